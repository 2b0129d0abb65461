// The sysop's view on a terminal: the screen image drawn on it.
//
// On start the terminal goes into raw mode and over to its alternate screen,
// which is cleared; present() then draws only what changed since the last
// present(), in one write. The terminal is given back exactly as it was
// found, its normal screen with the sysop's shell on it, by restore() (at
// every way out: normal end, fatal signal, destruction) and for the run of
// a child program by suspend()/resume(). The image takes the top 80 x 25
// cells of the terminal. A smaller terminal shows the image's bottom rows
// (the status line whole) and its left columns; the sysop is told once,
// with the standard-output text, what size the view needs. The size is
// read again at every present(), so a resized terminal is redrawn to fit.
//
// What the program writes on its standard output (the usage text, the
// sysop's messages, "þ EXITING...", the error report) is drawn into the
// image like everything else, and is also kept as plain lines: restore()
// prints them on the normal screen, so that they are still there to read
// when the alternate screen has gone. Text that comes after restore() (the
// report of a crash, which is drawn after the terminal was given back) is
// printed there at once, as are its beeps.
//
// While the program is not in the terminal's foreground (started with "&",
// or stopped and sent on with "bg") nothing is drawn and the terminal's
// mode is left alone; once it is in the foreground ("fg") the view takes
// the terminal and draws the whole image.
#pragma once

#include <signal.h>

#include <string>

#include "platform/kept_lines.h"
#include "platform/screen_painter.h"
#include "platform/screen_view.h"
#include "platform/terminal_mode.h"

namespace marq::platform {

// Whether fd is the process's controlling terminal and the process is not
// in its foreground process group: a program started in the background
// (with "&"), which must neither draw on the terminal nor change its mode
// (the terminal would stop it). A terminal that is not the controlling one
// has no say in this.
bool inBackgroundOf(int fd);

class TtyScreenView final : public ScreenView {
public:
    // outFd is the terminal drawn on; inFd, when not -1, is a terminal the
    // sysop's keys are read from, which is put in raw mode as well.
    explicit TtyScreenView(int outFd, int inFd = -1);
    ~TtyScreenView() override;
    TtyScreenView(const TtyScreenView&) = delete;
    TtyScreenView& operator=(const TtyScreenView&) = delete;

    void present(const LocalConsole& console) override;
    // Kept for the normal screen (see above); after restore() printed.
    void plainText(std::string_view bytes) override;
    void bell() override;
    // The normal screen and mode for a child program, with the kept
    // standard-output lines printed on it, and back to the alternate
    // screen, redrawn whole, after it.
    void suspend() override;
    void resume() override;
    // Colours reset, cursor shown in the terminal's own style, the normal
    // screen back, mode as at start, then the kept standard-output lines.
    // Only write(2) and tcsetattr(3); does nothing the second time. After it
    // present() draws nothing.
    void restore() override;

private:
    void takeTerminal();
    // Follows the terminal's size: the painter is told, a new size clears
    // the screen for a whole redraw, and the first time the view does not
    // fit the sysop is told.
    void followSize();
    // The kept standard-output lines on the normal screen, then forgotten.
    void printKept();

    int outFd_;
    int inFd_;
    TerminalMode mode_;
    bool captured_ = false;   // mode_ holds the terminal's own mode
    bool suspended_ = false;  // between suspend() and resume()
    ScreenPainter painter_;
    std::string buffer_;
    // Standard-output text as plain UTF-8 lines, for restore(); a fixed
    // buffer, so that restore() at the end of a signal allocates nothing.
    KeptLines<16384> kept_;
    volatile sig_atomic_t drawing_ = 0;     // raw and ours: present() draws
    volatile sig_atomic_t onAlternate_ = 0;  // the terminal shows the alternate screen we put up
    volatile sig_atomic_t restored_ = 0;
    volatile sig_atomic_t cursorStyled_ = 0;  // the terminal shows a cursor style of ours
    int columns_ = 0;  // the terminal's size as last read
    int rows_ = 0;
    bool toldSize_ = false;
};

}  // namespace marq::platform
