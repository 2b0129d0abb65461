#include "platform/plain_text_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/fd_output.h"

namespace marq::platform {

void PlainTextView::plainText(std::string_view bytes) {
    if (fd_ < 0) return;
    // Written as lines are ended: what a text ends goes out at once, in one
    // write for all its lines; the rest of it waits for its line end.
    const std::string text = cp437ToPlainText(bytes);
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos) {
        append(text.data(), text.size());
        return;
    }
    append(text.data(), end + 1);
    flushLine(false);
    append(text.data() + end + 1, text.size() - end - 1);
}

void PlainTextView::append(const char* bytes, std::size_t n) {
    // A text longer than the buffer goes out in pieces of it.
    while (n > 0) {
        if (length_ == line_.size()) flushLine(false);
        const std::size_t piece = std::min(n, line_.size() - length_);
        std::memcpy(line_.data() + length_, bytes, piece);
        length_ += piece;
        bytes += piece;
        n -= piece;
    }
}

void PlainTextView::flushLine(bool atSignal) {
    if (fd_ < 0 || length_ == 0) return;
    const std::size_t n = length_;
    length_ = 0;
    if (atSignal)
        writeAllSignalSafe(fd_, line_.data(), n);
    else
        writeAll(fd_, std::string_view(line_.data(), n));
}

}  // namespace marq::platform
