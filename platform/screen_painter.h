// Turns the screen image into the bytes that show it on an ANSI terminal.
//
// The painter remembers what the terminal shows (characters, attributes,
// its cursor and its current colours) and emits only what changed: a cursor
// move where the next changed cell does not follow the last one written, a
// colour change where the attribute differs from the last one set, and each
// character as the UTF-8 of its code page 437 glyph.
//
// Attributes become the 16 ANSI colours: the PC foreground as 30-37 (90-97
// with intensity), the background as 40-47, bit 7 as blink (5). Every
// colour change starts with 0 so that nothing of the previous one is left.
//
// The cursor's shape goes as the terminal's cursor style (DECSCUSR,
// ESC [ n SP q): 4 a steady underline, 2 a steady block, 0 the terminal's
// own style.
//
// On a terminal smaller than the image the bottom rows are kept, so that
// the status line at the bottom stays whole: the rows at the top and the
// columns at the right that do not fit are not drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/local_console.h"

namespace marq::platform {

class ScreenPainter {
public:
    static constexpr int kColumns = LocalConsole::kColumns;
    static constexpr int kRows = LocalConsole::kRows;

    // The terminal's contents are unknown (start, after a child program):
    // the next paint draws every cell. Its cursor style is taken to be its
    // own (the view gives it back before a child runs).
    void invalidate();

    // Appends to out what brings the terminal up to the image and places the
    // cursor where the console's cursor is. Appends nothing when the
    // terminal already shows it all.
    void paint(const LocalConsole& console, std::string& out);

    // The terminal's size; 0 or less for either is taken as the image's.
    // A change invalidates what the terminal shows.
    void setTerminalSize(int columns, int rows);
    // Whether the whole image fits on the terminal.
    bool fits() const { return columns_ == kColumns && firstRow_ == 1; }

    // The image column the terminal's cursor was last put at (1..80).
    int cursorColumn() const { return cursorX_; }
    // Whether the terminal's cursor has a style of the program's.
    bool cursorStyled() const { return shape_ != LocalConsole::CursorShape::TerminalDefault; }

private:
    std::array<std::uint8_t, kColumns * kRows * 2> shown_{};
    bool valid_ = false;
    int pen_ = -1;    // attribute the terminal draws in; -1 unknown
    int cursorX_ = 0;  // terminal cursor; 0 unknown
    int cursorY_ = 0;
    // The image's part on the terminal: columns 1..columns_, rows
    // firstRow_..kRows, the latter at the terminal's rows from 1.
    int columns_ = kColumns;
    int firstRow_ = 1;
    LocalConsole::CursorShape shape_ = LocalConsole::CursorShape::TerminalDefault;
};

}  // namespace marq::platform
