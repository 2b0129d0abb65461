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
// terminal is the ScreenView's business, not the console's; the console
// only rings its bell and hands over the program's standard output.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cell_run.h"
#include "platform/screen_view.h"

namespace marq::platform {

class LocalConsole {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr std::size_t kMemoryBytes = 8000;

    struct Window {
        int left = 1, top = 1, right = kColumns, bottom = kRows;  // screen coordinates, inclusive
    };

    // view: where the sysop's view is kept (the platform services' slot,
    // which may be filled or changed at any time). The console rings the
    // bell (7) and hands the program's standard output to the view it finds
    // there; without one (an image of its own, a model of the caller's
    // screen) both go nowhere.
    explicit LocalConsole(ScreenView* const* view = nullptr);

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
    void gotoXY(int x, int y) {
        if (x < 1 || y < 1 || x > window_.right - window_.left + 1 || y > window_.bottom - window_.top + 1) return;
        cursorX_ = x;
        cursorY_ = y;
    }
    int whereX() const { return cursorX_; }
    int whereY() const { return cursorY_; }

    // Writes bytes at the cursor in the current attribute. 7 rings the bell,
    // 8 moves left, 10 moves down, 13 goes to column 1; every other byte is
    // drawn as its glyph. Writing wraps at the window's right edge and
    // scrolls the window at its bottom.
    void write(std::string_view bytes);
    // What writing a line feed (10) does: the cursor one row down, the
    // window scrolled at its bottom.
    void lineFeed() { newLine(); }
    // Draws the leading bytes of text that `drawn` marks, each as its glyph,
    // with the same wrap and scroll as write(), and gives how many it drew.
    // `drawn` must not mark 7, 8, 10 or 13, and must mark every byte from
    // 32 up.
    std::size_t writeWhile(std::string_view text, const std::array<bool, 256>& drawn);

    // The cursor's column, its row's cells and the attribute, lent to a
    // caller that draws many short runs in a row (the interpreter), so that
    // they stay in its locals between runs instead of being read back
    // through the console after every store into the screen's bytes. While
    // a pen is out, the caller may change its column (inside 1..width) and
    // attribute and store cells into its row (platform/cell_run.h, up to
    // the window's right edge); before any other call on the
    // console it gives the pen back (returnPen), and it takes a new one
    // after that call, since a line feed or a scroll moves the row.
    struct Pen {
        std::uint8_t* row;  // the cell of the window's left column in the cursor's row
        int column;         // the cursor column, 1..width; width + 1 after a run that filled the row
        int width;          // the window's width
        std::uint8_t attribute;
    };
    Pen takePen() {
        return Pen{cellAt(window_.left, window_.top + cursorY_ - 1), cursorX_, window_.right - window_.left + 1,
                   attribute_};
    }
    // Takes the pen's column and attribute back; a column past the width
    // (a filled row) wraps to the next line, scrolling at the window's
    // bottom, as writing does.
    void returnPen(const Pen& pen) {
        cursorX_ = pen.column;
        attribute_ = pen.attribute;
        if (cursorX_ > pen.width) {
            cursorX_ = 1;
            newLine();
        }
    }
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
    // Draws the leading bytes of [p, end) that `drawn` marks (the same
    // rule as writeWhile()), each as its glyph in the pen's attribute, up
    // to the window's right edge, and gives where it stopped. The pen's
    // column moves past them, to width + 1 when the row is filled.
    static const std::uint8_t* drawRun(Pen& pen, const std::uint8_t* p, const std::uint8_t* end,
                                       const std::array<bool, 256>& drawn);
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
    // (Past the 4000 bytes of the screen: the runs of cell_run.h store 64
    // bytes at a time from any cell.)
    mutable std::array<std::uint8_t, kMemoryBytes> memory_{};
    ScreenView* const* view_ = nullptr;
    mutable int ringShift_ = 0;
    int ringTop_ = 1, ringRows_ = kRows;
    Window window_{};
    std::uint8_t attribute_ = 7;
    CursorShape cursorShape_ = CursorShape::TerminalDefault;
    int cursorX_ = 1;
    int cursorY_ = 1;
};

// Inline: every run of plain text written comes through it.
inline const std::uint8_t* LocalConsole::drawRun(Pen& pen, const std::uint8_t* p, const std::uint8_t* end,
                                                 const std::array<bool, 256>& drawn) {
    // Up to the window's right edge the characters are stored straight into
    // the row: the cursor is always inside the window.
    int room = pen.width - pen.column + 1;
    std::uint8_t* cell = pen.row + 2 * (pen.column - 1);
    const auto* const runStart = p;
    for (;;) {
        // 32 bytes a step; the last few of the text are copied out first,
        // behind them zeros, which end the run as any byte below 32.
        int n;
        do {
            std::uint8_t last[32] = {};
            const std::uint8_t* text = p;
            if (end - p < 32) {
                std::memcpy(last, p, static_cast<std::size_t>(end - p));
                text = last;
            }
            n = std::min(std::countr_zero(cell_run::below32Bits(text)), room);
            cell_run::storeCells(cell, text, n, pen.attribute);
            p += n;
            cell += 2 * n;
            room -= n;
        } while (n == 32);
        // A byte below 32 that is drawn as its glyph goes on its own.
        if (p == end || room == 0 || !drawn[*p]) break;
        cell[0] = *p++;
        cell[1] = pen.attribute;
        cell += 2;
        --room;
    }
    pen.column += static_cast<int>(p - runStart);
    return p;
}

inline std::size_t LocalConsole::writeWhile(std::string_view text, const std::array<bool, 256>& drawn) {
    // Row by row: a run up to the window's right edge, then the cursor wraps.
    const auto* const first = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = first + text.size();
    const auto* p = first;
    while (p != end && drawn[*p]) {
        Pen pen = takePen();
        p = drawRun(pen, p, end, drawn);
        returnPen(pen);
    }
    return static_cast<std::size_t>(p - first);
}

}  // namespace marq::platform
