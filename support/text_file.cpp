#include "support/text_file.h"

#include "support/file_access.h"

namespace marq {

namespace {
constexpr char kCtrlZ = 0x1A;
}  // namespace

int TextReader::tryOpen(std::string_view path) {
    pos_ = len_ = 0;
    ended_ = cut_ = false;
    return file_.open(path, 1, OpenMode::ReadOnly);
}

bool TextReader::open(std::string_view path, int stopCode) {
    const int result = tryOpen(path);
    if (result == 0) return true;
    reportIoError(file_.path().view(), result, stopCode);
    return false;
}

bool TextReader::fill() {
    if (pos_ < len_) return true;
    if (!file_.isOpen() || ended_) return false;
    pos_ = 0;
    // A read gives fewer bytes than asked only at the end of the file
    // (platform/host_file.h).
    len_ = file_.blockRead(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
    ended_ = len_ < buffer_.size();
    return len_ > 0;
}

bool TextReader::atEnd() { return !fill() || buffer_[pos_] == kCtrlZ; }

Text TextReader::readLine() {
    Text line;
    cut_ = false;
    while (fill()) {
        char c = buffer_[pos_];
        if (c == kCtrlZ) break;  // left in place: the file stays at its end
        ++pos_;
        if (c == '\n') break;
        if (c == '\r' && fill() && buffer_[pos_] == '\n') {
            ++pos_;
            break;
        }
        if (line.size() < Text::capacity)
            line.append(c);
        else
            cut_ = true;
    }
    return line;
}

void TextReader::close() {
    // Only read from: a failing close loses nothing.
    file_.host().close();
    pos_ = len_ = 0;
    ended_ = false;
}

}  // namespace marq
