// The sysop's in-place field editors on the local screen: each starts at
// the local cursor, draws its field in the current attribute, takes the
// sysop's keys through the key poll (so the time, carrier and status line
// go on; the caller's keys are passed over; see nextSysopKey) and returns
// on Enter or Esc.
// Nothing of them goes to the caller. The key rules are the pure editors'
// (line_editor.h, date_time_editor.h, flag_set_editor.h).
#pragma once

#include <cstdint>

#include "support/counted_string.h"
#include "usered/line_editor.h"

namespace marq {

// Insert (false) or overwrite (true), shared by every line edit and kept
// between them; false at start. Kept in the door's state
// (DoorState::editorOverwrite), so that its reset clears it.
bool& overwriteMode();

// Underline cursor for insert, block for overwrite.
void setCursorShape(bool overwrite);

// The next key of the sysop's keyboard, through the key poll's time check,
// raw read and first layer of hot keys (status pages, time, exit keys);
// the caller's keys are passed over.
std::uint16_t nextSysopKey();

// Line editor: Enter keeps the edited text, Esc restores the old one. When
// masked, a mask character stands for each character on the screen. The
// field is left showing the text followed by blanks up to the maximum.
void editText(Text& text, std::uint8_t maximum, const CharSet& allowed, bool masked = false);

// Number editors of 3, 5, 5 and 11 positions (the long one takes every
// value of its 32 bits, "-2147483648" too). A number above its range is
// stored as the largest value, an empty or invalid text as 0. The signed editor
// beeps and edits again until the text is a number; Esc leaves the value
// as it was. The field behind the digits is blanked afterwards.
inline constexpr std::uint8_t kLongFieldWidth = 11;
void editByte(std::uint8_t& value);
void editWord(std::uint16_t& value);
void editSigned(std::int16_t& value);
void editLong(std::int32_t& value);

// Date (8 characters) or time (5) in white on black with the underline
// cursor; Enter is only taken for a valid text, and an invalid one puts the
// cursor on its faulty part.
void editDateTime(CountedString<8>& text, bool isTime);

// The eight flags of one set in white on blue, the cursor on the flag in
// hand; Enter keeps the changes, Esc drops them. The flags are left drawn.
void editFlagSet(std::uint8_t& flags);

}  // namespace marq
