#include "platform/plain_text_view.h"

#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/fd_output.h"

namespace marq::platform {

void PlainTextView::plainText(std::string_view bytes) {
    if (fd_ < 0) return;
    std::string glyph;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        switch (b) {
            case '\r':
            case '\a':
            case '\b':
                break;
            case '\n':
                append("\n", 1);
                flushLine(false);
                break;
            case '\t':
                append("\t", 1);
                break;
            case 0:
                append(" ", 1);
                break;
            default:
                glyph.clear();
                appendUtf8(glyph, cp437ToUnicode(b));
                append(glyph.data(), glyph.size());
                break;
        }
    }
}

void PlainTextView::append(const char* bytes, std::size_t n) {
    if (length_ + n > line_.size()) flushLine(false);
    std::memcpy(line_.data() + length_, bytes, n);
    length_ += n;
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
