// The PC colour text screen as a memory image, and the console that writes
// on it.
//
// The image is laid out as the video memory at segment B800h: cell (x, y),
// both from 1, is at byte (y - 1) * 160 + (x - 1) * 2, a character byte
// followed by an attribute byte. 80 columns and 25 rows are shown; the image
// holds 8000 bytes so that whole-screen copies have the size they always had.
//
// The console works like the PC's: a text window in screen coordinates, a
// cursor relative to that window, a current attribute, and writing with wrap
// and scroll inside the window. Whether the image is shown on the sysop's
// terminal is the ScreenView's business, not the console's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace marq::platform {

class LocalConsole {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr std::size_t kMemoryBytes = 8000;

    struct Window {
        int left = 1, top = 1, right = kColumns, bottom = kRows;  // screen coordinates, inclusive
    };

    LocalConsole();

    // Whole screen as window, attribute 7, cleared, cursor at 1,1, the
    // terminal's cursor style.
    void reset();

    // The image in its video memory layout. (Scrolling a full-width window
    // only turns its rows over, see below; the layout is settled here.)
    std::uint8_t* memory() {
        settle();
        return memory_.data();
    }
    const std::uint8_t* memory() const {
        settle();
        return memory_.data();
    }

    // The BIOS last-row value: number of rows minus one.
    int lastRow() const { return kRows - 1; }

    // Sets the window (screen coordinates) and puts the cursor at its top
    // left; a window that does not fit the screen is ignored.
    void setWindow(int left, int top, int right, int bottom);
    Window window() const { return window_; }

    // The cursor's look, as the PC's cursor scan lines set it: the
    // terminal's own style until the program sets one.
    enum class CursorShape : std::uint8_t { TerminalDefault, Underline, Block };
    void setCursorShape(CursorShape shape) { cursorShape_ = shape; }
    CursorShape cursorShape() const { return cursorShape_; }

    void setAttribute(std::uint8_t attribute) { attribute_ = attribute; }
    std::uint8_t attribute() const { return attribute_; }

    // Cursor relative to the window; a position outside it is ignored.
    void gotoXY(int x, int y);
    int whereX() const { return cursorX_; }
    int whereY() const { return cursorY_; }

    // Writes bytes at the cursor in the current attribute. 7 rings the bell,
    // 8 moves left, 10 moves down, 13 goes to column 1; every other byte is
    // drawn as its glyph. Writing wraps at the window's right edge and
    // scrolls the window at its bottom.
    void write(std::string_view bytes);
    // Draws the leading bytes of text that `drawn` marks, each as its glyph,
    // with the same wrap and scroll as write(), and gives how many it drew.
    // `drawn` must not mark 7, 8, 10 or 13.
    std::size_t writeWhile(std::string_view text, const std::array<bool, 256>& drawn);
    // The program's standard output: written like write(), and handed to the
    // view as plain text (which, without a terminal, prints it as lines).
    void writeStdout(std::string_view bytes);

    // Clears the window in the current attribute, cursor to 1,1.
    void clearWindow();
    // Clears from the cursor to the window's right edge.
    void clearToEol();

    // Cell access in screen coordinates.
    std::uint8_t charAt(int x, int y) const;
    std::uint8_t attributeAt(int x, int y) const;
    void putCell(int x, int y, std::uint8_t ch, std::uint8_t attribute);
    // The characters of a screen row (code page 437), for inspection.
    std::string rowText(int y) const;

private:
    void newLine();
    void scrollWindowUp();
    // Scrolling a window as wide as the screen moves no bytes: its rows
    // form a ring turned by ringShift_ rows, so screen row y (from 1) of
    // the ring is kept in row physicalRow(y) of the image. settle() puts
    // the rows back in their places, as memory() hands out the image.
    int physicalRow(int y) const {
        if (ringShift_ == 0 || y < ringTop_ || y >= ringTop_ + ringRows_) return y;
        int r = y - ringTop_ + ringShift_;
        if (r >= ringRows_) r -= ringRows_;
        return ringTop_ + r;
    }
    std::uint8_t* cellAt(int x, int y) const {
        return memory_.data() + static_cast<std::size_t>(physicalRow(y) - 1) * 160 + static_cast<std::size_t>(x - 1) * 2;
    }
    void settle() const;
    // count cells of row y from column x on (all inside the screen) set to
    // ch in the current attribute.
    void fillCells(int x, int y, int count, std::uint8_t ch);

    // Mutable: reading the image settles its layout.
    mutable std::array<std::uint8_t, kMemoryBytes> memory_{};
    mutable int ringShift_ = 0;
    int ringTop_ = 1, ringRows_ = kRows;
    Window window_{};
    std::uint8_t attribute_ = 7;
    CursorShape cursorShape_ = CursorShape::TerminalDefault;
    int cursorX_ = 1;
    int cursorY_ = 1;
};

// Inline: the interpreter hands every run of plain text to it.
inline std::size_t LocalConsole::writeWhile(std::string_view text, const std::array<bool, 256>& drawn) {
    // Row by row: up to the window's right edge the characters are stored
    // straight into the row (the cursor is always inside the window), then
    // the cursor wraps.
    const auto* const first = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = first + text.size();
    const auto* p = first;
    const int width = window_.right - window_.left + 1;
    const std::uint8_t attribute = attribute_;
    while (p != end && drawn[*p]) {
        const auto* const stop = p + std::min<std::ptrdiff_t>(width - cursorX_ + 1, end - p);
        std::uint8_t* cell = cellAt(window_.left + cursorX_ - 1, window_.top + cursorY_ - 1);
        const auto* const rowStart = p;
        do {
            cell[0] = *p++;
            cell[1] = attribute;
            cell += 2;
        } while (p != stop && drawn[*p]);
        cursorX_ += static_cast<int>(p - rowStart);
        if (cursorX_ > width) {
            cursorX_ = 1;
            newLine();
        }
    }
    return static_cast<std::size_t>(p - first);
}

}  // namespace marq::platform
