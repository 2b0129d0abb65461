#include "platform/terminal_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/fd_output.h"

namespace marq::platform {

namespace {
// The terminal's own cursor style back, once the program has set one.
constexpr char kOwnCursorStyle[] = "\x1b[0 q";
// The alternate screen (the terminal saves the cursor of the normal one),
// cleared in default colours.
constexpr char kTake[] = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";
// Default colours, a visible cursor, the normal screen and its cursor back.
constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Screen cleared in default colours, for a redraw at a new size.
constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";

}  // namespace

bool inBackgroundOf(int fd) {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground != -1 && foreground != getpgrp();
}

TtyScreenView::TtyScreenView(int outFd, int inFd) : outFd_(outFd), inFd_(inFd) {
    // Started in the background, the view waits for the foreground.
    if (!inBackgroundOf(outFd_)) takeTerminal();
}

TtyScreenView::~TtyScreenView() { restore(); }

void TtyScreenView::takeTerminal() {
    // The mode the sysop's shell had, read when the terminal is first ours.
    if (!captured_) {
        mode_.capture(outFd_, inFd_);
        captured_ = true;
    }
    mode_.enterRaw();
    writeAll(outFd_, kTake);
    onAlternate_ = 1;
    painter_.invalidate();
    drawing_ = 1;
    followSize();
}

void TtyScreenView::followSize() {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) != 0) return;  // no size known: taken as 80 x 25
    const int columns = size.ws_col, rows = size.ws_row;
    if (columns == columns_ && rows == rows_) return;
    const bool first = columns_ == 0 && rows_ == 0;
    columns_ = columns;
    rows_ = rows;
    painter_.setTerminalSize(columns, rows);
    if (!first) {
        // What the old size left on the screen goes; everything is drawn anew.
        writeAll(outFd_, kClear);
        painter_.invalidate();
    }
    if (painter_.fits() || toldSize_) return;
    toldSize_ = true;
    plainText("The sysop's view needs a terminal of 80 x 25; this one is " + std::to_string(columns) + " x " +
              std::to_string(rows) + ", so rows at the top or columns at the right were not shown.\n");
}

void TtyScreenView::present(const LocalConsole& console) {
    if (restored_ != 0 || suspended_) return;
    const bool background = inBackgroundOf(outFd_);
    if (drawing_ == 0) {
        if (background) return;
        // In the foreground at last ("fg"), or again: drawn whole.
        takeTerminal();
    } else if (background) {
        // Stopped and sent on in the background: the terminal is the
        // shell's until the program is in the foreground again.
        drawing_ = 0;
        return;
    }
    followSize();
    buffer_.clear();
    painter_.paint(console, buffer_);
    if (!buffer_.empty()) writeAll(outFd_, buffer_);
    cursorStyled_ = painter_.cursorStyled() ? 1 : 0;
}

void TtyScreenView::plainText(std::string_view bytes) {
    // Kept as the plain view prints it; an LF is printed when the terminal is
    // in its own mode again, which turns it into a new line as for any
    // program.
    const std::string lines = cp437ToPlainText(bytes);
    if (restored_ != 0)
        writeAll(outFd_, lines);
    else
        kept_.append(lines);
}

void TtyScreenView::bell() { writeAll(outFd_, "\a"); }

void TtyScreenView::suspend() {
    if (suspended_ || restored_ != 0) return;
    suspended_ = true;
    drawing_ = 0;
    // The child finds the normal screen, default colours, a visible cursor
    // in the terminal's own style and the mode the sysop's shell had.
    if (onAlternate_ != 0) {
        writeAll(outFd_, kGiveBack);
        if (cursorStyled_ != 0) writeAll(outFd_, kOwnCursorStyle);
        onAlternate_ = 0;
    }
    cursorStyled_ = 0;
    mode_.leaveRaw();
    // What was written so far (the shell's " þ Shelling to DOS...") stands
    // above the child's output, as it did on DOS, and not behind it at the
    // end.
    printKept();
}

void TtyScreenView::printKept() {
    const std::string_view kept = kept_.view();
    if (kept.empty()) return;
    writeAllSignalSafe(outFd_, kept.data(), kept.size());
    // What follows starts on a line of its own.
    if (kept.back() != '\n') writeAllSignalSafe(outFd_, "\n", 1);
    kept_.clear();
}

void TtyScreenView::resume() {
    if (!suspended_ || restored_ != 0) return;
    suspended_ = false;
    // The alternate screen again, cleared and drawn anew; in the
    // background, once the program is in the foreground.
    if (!inBackgroundOf(outFd_)) takeTerminal();
}

void TtyScreenView::restore() {
    if (restored_ != 0) return;
    restored_ = 1;
    drawing_ = 0;
    if (onAlternate_ != 0) {
        onAlternate_ = 0;
        writeAllSignalSafe(outFd_, kGiveBack, sizeof kGiveBack - 1);
        if (cursorStyled_ != 0) writeAllSignalSafe(outFd_, kOwnCursorStyle, sizeof kOwnCursorStyle - 1);
    }
    mode_.leaveRaw();
    printKept();
}

}  // namespace marq::platform
