// Saving the local screen before something covers it (chat, shell, user
// editor, an external command, an online message), and drawing it again
// for the caller and locally afterwards.
//
// The redraw is made for a slow line: blank stretches become cursor moves
// (ANSI) or are left out at row ends, repeated cells become AVATAR repeat
// codes, and colours are only sent where they change.
#pragma once

#include <cstdint>

#include "support/byte_image.h"

namespace marq {

// A copy of the colour text screen memory: up to 50 rows of 80 cells, each
// a character byte followed by its attribute byte.
class ScreenImage : public ByteImage<8000> {
public:
    static std::size_t cellOffset(int column, int row) {
        return static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
    }
    std::uint8_t charAt(int column, int row) const { return u8(cellOffset(column, row)); }
    std::uint8_t attributeAt(int column, int row) const { return u8(cellOffset(column, row) + 1); }
};

// Copies the screen into image and remembers the local cursor and the
// caller's colour (one set for the whole program: a second save replaces
// the cursor and colour of the first).
void saveScreen(ScreenImage& image);

// Draws image on the caller's and the local screen, then puts back the
// remembered colour and cursor. Does nothing at all for a plain-text caller.
void restoreScreen(const ScreenImage& image);

// Puts image back on the local screen alone (the rows of the door's window),
// with the remembered cursor and colour: after something that covered only
// the sysop's screen, for a caller whose screen restoreScreen cannot draw.
void restoreLocalScreen(const ScreenImage& image);

// Rewrites, on the caller's and the local screen, every cell of the door's
// rows whose character or attribute differs between current and saved,
// with the saved cell: only what something drawn over the screen covered.
// The cells go out as they were saved (the byte raw, in its colour), never
// through the code reader, so a saved "@" stays an "@". Nothing for a
// plain-text caller, whose screen cannot be drawn on by position.
void redrawDifferences(const ScreenImage& current, const ScreenImage& saved);

// The colour and the cursor the last saveScreen remembered, set again.
void restoreSavedColourAndCursor();

}  // namespace marq
