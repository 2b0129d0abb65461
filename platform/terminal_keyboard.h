// The sysop's keys, read from the terminal.
//
// keyReady() reads what the terminal has sent without waiting (poll(2) with
// a zero time-out, then one read(2)), and decodes it into PC key codes. The
// descriptor is never switched to non-blocking: a terminal's standard input
// and output usually share one open file, and O_NONBLOCK on one would make
// the screen's writes fail with EAGAIN. At end of file or a read error (the
// terminal hung up) the keyboard goes quiet, inputFd() becomes -1, so
// that a wait does not wake up for it again and again, and gone() says so.
// While the program is not in the terminal's foreground nothing is read.
// msUntilSettled() tells a wait when a lone ESC becomes the Esc key.
//
// The terminal is put in raw mode by the view (TtyScreenView's inFd).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/key_decoder.h"
#include "platform/local_keyboard.h"

namespace marq::platform {

class TerminalKeyboard final : public LocalKeyboard {
public:
    // nowMs gives a steady millisecond count for the decoder's ESC time-out;
    // empty means CLOCK_MONOTONIC.
    explicit TerminalKeyboard(int fd, std::function<std::int64_t()> nowMs = {});

    bool keyReady() override;
    std::uint16_t readKey() override;
    // -1 as well while the program is in the terminal's background.
    int inputFd() const override;
    bool gone() const override { return gone_; }
    int msUntilSettled() override;

private:
    void pump();

    int fd_;
    bool gone_ = false;
    std::function<std::int64_t()> nowMs_;
    KeyDecoder decoder_;
};

}  // namespace marq::platform
