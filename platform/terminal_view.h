// The sysop's view on a terminal: the screen image drawn on it.
//
// On start the terminal goes into raw mode and is cleared; present() then
// draws only what changed since the last present(), in one write. The
// terminal is given back exactly as it was found by restore() (at every way
// out: normal end, fatal signal, destruction) and for the run of a child
// program by suspend()/resume(). The image takes the top 80 x 25 cells of
// the terminal, which is expected to be at least that large.
#pragma once

#include <signal.h>

#include <string>

#include "platform/screen_painter.h"
#include "platform/screen_view.h"
#include "platform/terminal_mode.h"

namespace marq::platform {

class TtyScreenView final : public ScreenView {
public:
    // outFd is the terminal drawn on; inFd, when not -1, is a terminal the
    // sysop's keys are read from, which is put in raw mode as well.
    explicit TtyScreenView(int outFd, int inFd = -1);
    ~TtyScreenView() override;
    TtyScreenView(const TtyScreenView&) = delete;
    TtyScreenView& operator=(const TtyScreenView&) = delete;

    void present(const LocalConsole& console) override;
    // The text is in the image already; nothing more to show.
    void plainText(std::string_view) override {}
    void bell() override;
    void suspend() override;
    void resume() override;
    // Colours reset, cursor shown (in the terminal's own style) and on a
    // fresh line, mode as at start.
    // Only write(2) and tcsetattr(3); does nothing the second time. After it
    // present() draws nothing.
    void restore() override;

private:
    void takeTerminal();

    int outFd_;
    TerminalMode mode_;
    ScreenPainter painter_;
    std::string buffer_;
    volatile sig_atomic_t drawing_ = 0;     // raw and ours: present() draws
    volatile sig_atomic_t restored_ = 0;
    volatile sig_atomic_t cursorColumn_ = 1;
    volatile sig_atomic_t cursorStyled_ = 0;  // the terminal shows a cursor style of ours
};

}  // namespace marq::platform
