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
#include <bit>
#include <cstdint>
#include <cstring>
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
    // Draws the leading bytes of text that `drawn` marks, each as its glyph,
    // with the same wrap and scroll as write(), and gives how many it drew.
    // `drawn` must not mark 7, 8, 10 or 13, and must mark every byte from
    // 32 up.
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

namespace detail {
// Eight bytes at a time, as one little-endian word: the high bit of each
// byte below 32 (exact for every byte, no carry crosses a byte).
inline std::uint64_t bytesBelow32(std::uint64_t x) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    return ~(((x & kLow7) + 0x6060606060606060ull) | x) & kHigh;
}
// The bytes b0 b1 b2 b3 of a word's low half as b0 0 b1 0 b2 0 b3 0.
inline std::uint64_t spreadBytes(std::uint64_t x) {
    x &= 0xFFFFFFFFull;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}
// The bytes of the first n (0..16) cells of sixteen, as four words.
inline constexpr std::array<std::array<std::uint64_t, 4>, 17> kFirstCells = [] {
    std::array<std::array<std::uint64_t, 4>, 17> t{};
    for (int n = 0; n <= 16; ++n)
        for (int w = 0; w < 4; ++w) {
            const int cells = std::clamp(n - 4 * w, 0, 4);
            t[static_cast<std::size_t>(n)][static_cast<std::size_t>(w)] = cells == 4 ? ~0ull : (1ull << (16 * cells)) - 1;
        }
    return t;
}();
}  // namespace detail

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
        if constexpr (std::endian::native == std::endian::little) {
            // Sixteen characters a step while sixteen are left in the row:
            // the run up to the first byte below 32 goes into the cells at
            // once (the sixteen cells read, the run's merged in, written
            // back; the image reaches 32 bytes past any cell of the screen).
            // The rest, and a byte below 32 that `drawn` marks, go on one by
            // one below.
            const std::uint64_t attributes = 0x0100010001000100ull * attribute;
            while (stop - p >= 16) {
                std::uint64_t x[2];
                std::memcpy(x, p, 16);
                const int n0 = std::countr_zero(detail::bytesBelow32(x[0])) / 8;  // 8 without one
                const int n1 = std::countr_zero(detail::bytesBelow32(x[1])) / 8;
                const int n = n0 < 8 ? n0 : 8 + n1;
                const std::array<std::uint64_t, 4>& keep = detail::kFirstCells[static_cast<std::size_t>(n)];
                std::uint64_t cells[4];
                std::memcpy(cells, cell, 32);
                cells[0] = (cells[0] & ~keep[0]) | ((detail::spreadBytes(x[0]) | attributes) & keep[0]);
                cells[1] = (cells[1] & ~keep[1]) | ((detail::spreadBytes(x[0] >> 32) | attributes) & keep[1]);
                cells[2] = (cells[2] & ~keep[2]) | ((detail::spreadBytes(x[1]) | attributes) & keep[2]);
                cells[3] = (cells[3] & ~keep[3]) | ((detail::spreadBytes(x[1] >> 32) | attributes) & keep[3]);
                std::memcpy(cell, cells, 32);
                p += n;
                cell += 2 * n;
                if (n < 16) break;
            }
        }
        while (p != stop && drawn[*p]) {
            cell[0] = *p++;
            cell[1] = attribute;
            cell += 2;
        }
        cursorX_ += static_cast<int>(p - rowStart);
        if (cursorX_ > width) {
            cursorX_ = 1;
            newLine();
        }
    }
    return static_cast<std::size_t>(p - first);
}

}  // namespace marq::platform
