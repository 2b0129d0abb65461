#include "platform/terminal_view.h"

#include <cstring>

#include "platform/fd_output.h"

namespace marq::platform {

namespace {
constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";
constexpr char kNormal[] = "\x1b[0m\x1b[?25h";
constexpr char kNormalNewLine[] = "\x1b[0m\x1b[?25h\r\n";
// The terminal's own cursor style back, once the program has set one.
constexpr char kOwnCursorStyle[] = "\x1b[0 q";
}  // namespace

TtyScreenView::TtyScreenView(int outFd, int inFd) : outFd_(outFd) {
    mode_.capture(outFd, inFd);
    takeTerminal();
}

TtyScreenView::~TtyScreenView() { restore(); }

void TtyScreenView::takeTerminal() {
    mode_.enterRaw();
    writeAll(outFd_, kClear);
    painter_.invalidate();
    drawing_ = 1;
}

void TtyScreenView::present(const LocalConsole& console) {
    if (drawing_ == 0) return;
    buffer_.clear();
    painter_.paint(console, buffer_);
    if (!buffer_.empty()) writeAll(outFd_, buffer_);
    cursorColumn_ = painter_.cursorColumn();
    cursorStyled_ = painter_.cursorStyled() ? 1 : 0;
}

void TtyScreenView::bell() {
    if (restored_ == 0) writeAll(outFd_, "\a");
}

void TtyScreenView::suspend() {
    if (drawing_ == 0) return;
    drawing_ = 0;
    // The child finds default colours, a visible cursor and the mode the
    // sysop's shell had; the cursor stays where the screen had it.
    writeAll(outFd_, kNormal);
    if (cursorStyled_ != 0) writeAll(outFd_, kOwnCursorStyle);
    cursorStyled_ = 0;
    mode_.leaveRaw();
}

void TtyScreenView::resume() {
    if (drawing_ != 0 || restored_ != 0) return;
    // What the child left on the terminal is unknown: clear and draw anew.
    takeTerminal();
}

void TtyScreenView::restore() {
    if (restored_ != 0) return;
    restored_ = 1;
    const bool wasDrawing = drawing_ != 0;
    drawing_ = 0;
    if (wasDrawing) {
        // The shell's prompt should start on a line of its own.
        if (cursorColumn_ == 1)
            writeAllSignalSafe(outFd_, kNormal, sizeof kNormal - 1);
        else
            writeAllSignalSafe(outFd_, kNormalNewLine, sizeof kNormalNewLine - 1);
        if (cursorStyled_ != 0) writeAllSignalSafe(outFd_, kOwnCursorStyle, sizeof kOwnCursorStyle - 1);
    }
    mode_.leaveRaw();
}

}  // namespace marq::platform
