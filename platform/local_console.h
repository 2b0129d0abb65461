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

    std::uint8_t* memory() { return memory_.data(); }
    const std::uint8_t* memory() const { return memory_.data(); }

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

    std::array<std::uint8_t, kMemoryBytes> memory_{};
    Window window_{};
    std::uint8_t attribute_ = 7;
    CursorShape cursorShape_ = CursorShape::TerminalDefault;
    int cursorX_ = 1;
    int cursorY_ = 1;
};

}  // namespace marq::platform
