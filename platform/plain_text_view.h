// The sysop's view when standard output is not a terminal (a log, a pipe,
// a test): nothing is drawn; the program's standard-output text goes out as
// plain UTF-8 lines.
//
// Line handling is kept simple: a line goes out when its LF arrives; CR,
// BEL and BS are dropped (they move the cursor or ring, nothing to print);
// a tab stays a tab; byte 0 is a blank; every other byte is its code page
// 437 glyph. No colour codes are ever written. A line without its LF yet
// goes out at restore() (and at the end), so no text is lost.
#pragma once

#include <array>
#include <cstddef>

#include "platform/screen_view.h"

namespace marq::platform {

class PlainTextView final : public ScreenView {
public:
    // fd -1 prints nothing at all (standard output is the caller's line).
    explicit PlainTextView(int fd) : fd_(fd) {}
    ~PlainTextView() override { restore(); }
    PlainTextView(const PlainTextView&) = delete;
    PlainTextView& operator=(const PlainTextView&) = delete;

    void present(const LocalConsole&) override {}
    void plainText(std::string_view bytes) override;
    void bell() override {}
    void suspend() override { flushLine(false); }
    void resume() override {}
    // Writes the unfinished line; only write(2), no allocation.
    void restore() override { flushLine(true); }

private:
    void append(const char* bytes, std::size_t n);
    void flushLine(bool atSignal);

    int fd_;
    // The line so far, in UTF-8; a very long line goes out in pieces.
    std::array<char, 4096> line_{};
    std::size_t length_ = 0;
};

}  // namespace marq::platform
