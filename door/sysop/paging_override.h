// The sysop's paging override (Alt-O): a three-item bar over the status
// line rows chooses whether callers may page the sysop only within the
// paging hours (1), never (2) or always (3). The choice is kept in the door
// and in the system directory's PAGESTAT.RA, which the BBS's nodes read.
#pragma once

namespace marq {

// Reads the sysop's keys directly from the local keyboard (not through the
// key poll): Left and Right move, Enter takes the choice, Esc keeps the old
// one. A sysop's terminal that has gone counts as Esc. Meanwhile the time
// limit and the carrier are watched as in the key poll, which may end the
// program; the caller's bytes wait. The window, colour and cursor are as
// before afterwards, and the status line is drawn again.
void pagingOverride();

}  // namespace marq
