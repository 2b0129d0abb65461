// The tag editor door (/U): the sysop's screen with the caller's current
// tag line and a two-item light bar,
//
//    EDiT STRiNG   opens a one-line editor for the tag line ("@X" colour
//                  codes shown as typed and in their colours); the line is
//                  stored in the tag store for the caller's next uploads
//    BaCK 2 BBS    writes the drop file back and ends with a farewell
//
// Positions come from the control file (DISPLAYPOS, EDITPOS, LIGHTBARPOS);
// the screen is its ANSI display file. Everything goes through the output
// layer, so the caller's and the sysop's screens stay alike, and every key
// wait is the key poll, so the watchdogs and the sysop's keys work inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/user_record.h"
#include "support/counted_string.h"

namespace marq {

// The longest tag line a caller may type. The editor is given one column
// more (editLine's maximum): the cursor's place behind the last character.
inline constexpr std::size_t kTagLineLongest = 65;

// The light bar's items, in order.
inline constexpr std::string_view kEditItem = " EDiT STRiNG ";
inline constexpr std::string_view kBackItem = " BaCK 2 BBS ";

// Runs the screen until the caller leaves through the second item; then the
// drop file has been written back and the banner shown. caller: the record
// of the caller whose line it edits, the tag store's key (the name) and the
// default line (defaultTagLine) taken from it at each use, since the sysop
// may change the name or the handle in the user editor meanwhile.
void tagEditorScreen(const UserRecord& caller);

// Edits text (its first 80 characters) at column, row. The caller may type
// maximum - 1 characters at most: a longer text loses its last characters,
// wherever the cursor is. Left, Right, Home, End, Delete, Backspace and the
// characters 32..255 (inserted at the cursor); Enter gives the edited text,
// Esc the whole text as it came in (its first 255 characters).
Text editLine(std::string_view text, std::uint8_t maximum, std::uint8_t column, std::uint8_t row);

// Shows text with its "@X" codes: each valid code in light grey as its four
// characters, the text behind it in the code's colour. "@X" without two hex
// digits is shown as it is.
void showCodedText(std::string_view text);

// Both items at LIGHTBARPOS, the selected one (1 or 2) white on red, the
// other dark grey; the cursor then goes to column 1 of that row.
void drawLightBar(int selection);

// The farewell: the text in dark grey in the middle of a cleared screen,
// with a bright white character running across it.
void closingBanner(std::string_view text);

}  // namespace marq
