/*
 * Compares the console's image with a remembered copy of the terminal and appends escape sequences
 * and UTF-8 for the cells that differ. The copy, the pen and the cursor are updated while the
 * bytes are still being built, so the output must reach the terminal whole and in order, or later
 * paints would skip cells that are wrong there. Invalidating drops this knowledge, which a change
 * of the visible part also does.
 */
#include "platform/screen_painter.h"

#include <algorithm>

#include "platform/cp437.h"

namespace marq::platform {

namespace {

// PC colour (blue = 1, red = 4) -> ANSI colour (red = 1, blue = 4).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Digits are produced lowest first and pushed in reverse; the do-while lets 0 print as one digit.
// n must not be negative.
void appendNumber(std::string& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(digits[--len]);
}

void appendMove(std::string& out, int x, int y) {
    out += "\x1b[";
    appendNumber(out, y);
    out.push_back(';');
    appendNumber(out, x);
    out.push_back('H');
}

// Attribute 1Eh, for example, gives foreground 90 + 3 and background 40 + 4, so ESC[0;93;44m.
void appendColours(std::string& out, std::uint8_t a) {
    out += "\x1b[0;";
    appendNumber(out, ((a & 0x08) ? 90 : 30) + kPcToAnsi[a & 0x07]);
    out.push_back(';');
    appendNumber(out, 40 + kPcToAnsi[(a >> 4) & 0x07]);
    if (a & 0x80) out += ";5";
    out.push_back('m');
}

}  // namespace

void ScreenPainter::invalidate() {
    valid_ = false;
    pen_ = -1;
    cursorX_ = 0;
    cursorY_ = 0;
    shape_ = LocalConsole::CursorShape::TerminalDefault;
}

void ScreenPainter::setTerminalSize(int columns, int rows) {
    const int c = columns > 0 ? std::min(columns, kColumns) : kColumns;
    // A terminal three rows short of kRows gives 4, so image row 4 lands on terminal row 1.
    const int first = rows > 0 && rows < kRows ? kRows - rows + 1 : 1;
    if (c == columns_ && first == firstRow_) return;
    columns_ = c;
    firstRow_ = first;
    invalidate();
}

void ScreenPainter::paint(const LocalConsole& console, std::string& out) {
    const std::uint8_t* image = console.memory();
    bool drew = false;
    // Image row y is the terminal's row y - firstRow_ + 1.
    const int rowShift = firstRow_ - 1;
    for (int y = firstRow_; y <= kRows; ++y) {
        for (int x = 1; x <= columns_; ++x) {
            const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
            const std::size_t mine = static_cast<std::size_t>(((y - 1) * kColumns + (x - 1)) * 2);
            const std::uint8_t ch = image[at];
            const std::uint8_t attr = image[at + 1];
            if (valid_ && shown_[mine] == ch && shown_[mine + 1] == attr) continue;
            if (!drew) {
                out += "\x1b[?25l";  // no cursor flicker while cells are drawn
                drew = true;
            }
            if (cursorX_ != x || cursorY_ != y) appendMove(out, x, y - rowShift);
            if (pen_ != attr) {
                appendColours(out, attr);
                pen_ = attr;
            }
            // Byte 0 is drawn as a blank, but the copy keeps the raw 0 so that the next comparison
            // matches.
            appendUtf8(out, ch == 0 ? U' ' : cp437ToUnicode(ch));
            shown_[mine] = ch;
            shown_[mine + 1] = attr;
            // After the last column the terminal waits to wrap; where its
            // cursor is then differs between terminals, so it is unknown.
            cursorX_ = x < columns_ ? x + 1 : 0;
            cursorY_ = y;
        }
    }
    valid_ = true;

    const LocalConsole::Window w = console.window();
    // The console's cursor counts from 1 within its window: left 10 and whereX 1 give column 10. A
    // cursor in a part that is not drawn is moved to the nearest visible cell.
    const int tx = std::clamp(w.left + console.whereX() - 1, 1, columns_);
    const int ty = std::clamp(w.top + console.whereY() - 1, firstRow_, kRows);
    if (drew || cursorX_ != tx || cursorY_ != ty) {
        appendMove(out, tx, ty - rowShift);
        cursorX_ = tx;
        cursorY_ = ty;
    }
    if (console.cursorShape() != shape_) {
        shape_ = console.cursorShape();
        out += shape_ == LocalConsole::CursorShape::Underline ? "\x1b[4 q"
               : shape_ == LocalConsole::CursorShape::Block   ? "\x1b[2 q"
                                                              : "\x1b[0 q";
    }
    if (drew) out += "\x1b[?25h";
}

}  // namespace marq::platform
