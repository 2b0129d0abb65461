// The sysop's status line: the bottom two rows of the local screen, never
// sent to the caller. F1..F9 choose one of nine pages of facts about the
// caller and the call; page 10 (F10) hides the line and gives its rows to
// the text window.
//
//   1 caller, speed, paging, node, security, time, emulation, chat request
//   2 phones, call dates, age          3 transfers and flag sets
//   4 system, printer, local screen, next event
//   5 messages, language, group, credit, handle
//   6 the caller's page reason         7 the caller's IEMSI software
//   8 the program and the next event   9 the sysop's keys
//
// Any other page number draws an empty bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Page 10 hides the bar (kNoStatusLinePage, beside the page in
// door_state.h).

// Draws the current page over the bottom two rows, straight into the screen
// image, in the CONFIG.RA bar colours. Afterwards the local cursor and
// attribute are as they were, and so is the text window, except that its
// bottom row is the row above the bar. Nothing before startDoorScreen, and
// nothing on page 10.
void drawStatusLine();

// The key poll's redraw (the drawStatusLine hook, at every housekeeping pass
// and turned minute): drawStatusLine, unless a StatusLineHeld lives.
void redrawStatusLineUnlessHeld();

// While one lives, the key poll's redraws leave the bar rows alone: the
// sysop's prompt or choice is drawn there (Alt-S's field, Alt-O's bar). A
// drawStatusLine called by name still draws. A count in the door's state
// (DoorState::statusLineHolds), so that one inside another gives nothing
// back early.
class StatusLineHeld {
public:
    StatusLineHeld();
    ~StatusLineHeld();
    StatusLineHeld(const StatusLineHeld&) = delete;
    StatusLineHeld& operator=(const StatusLineHeld&) = delete;
};

// Blanks both bar rows in light grey on black and extends the text window
// down to the last screen row (keeping its top left corner and the cursor):
// what page 10 looks like.
void hideStatusLine();

// 8 characters for bit 0 to bit 7 of a flag set: "X" set, "-" clear.
CountedString<8> flagSetText(std::uint8_t flags);
// flagSetText at the local cursor, in the local attribute.
void writeFlagSet(std::uint8_t flags);

// Whether now lies strictly inside today's CONFIG.RA paging hours
// (start < now < end, in minutes of the day); hours that run over midnight
// never do.
bool withinPagingHours();

// A stored MM-DD-YY date as DD-Mon-YY ("01-05-95" -> "05-Jan-95"); an
// empty date stays empty, a month outside 1..12 shows as "???".
CountedString<9> dayMonthNameYear(std::string_view mmddyy);

}  // namespace marq
