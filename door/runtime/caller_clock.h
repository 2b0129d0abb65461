// The caller's clock: the minute of the day the caller's time limit and the
// status line count in, taken from the local time once and carried on by the
// steady clock.
#pragma once

#include <cstdint>

namespace marq {

// lastClockMinute := the minute of the day now; the caller's clock is set
// to the local time.
void stampClockMinute();
// The minute of the day (0..1439) on the caller's clock: the local time at
// the stamp, carried on by the steady clock. A daylight-saving change or a
// set wall clock does not move it.
std::uint16_t callerClockMinute();

}  // namespace marq
