// The BBS's next scheduled event, read from EVENTS.RA in the current
// directory: shown on the status line, passed on in DOOR.SYS.
#pragma once

namespace marq {

// Picks the nearest enabled event within the next 24 hours into
// doorState().nextEvent and minutesToEvent (1440 when there is none). The
// caller marks nextEvent absent first.
void scanEvents();

}  // namespace marq
