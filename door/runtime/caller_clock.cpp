/*
 * Keeps the caller's minute of the day by storing, at the stamp, how far the local time is from
 * the steady clock and adding that offset at each reading.
 */
#include "door/runtime/caller_clock.h"

#include "door/runtime/door_state.h"
#include "support/timing.h"

namespace marq {

namespace {

constexpr int kDayMinutes = 1440;

}  // namespace

void stampClockMinute() {
    platform::LocalTime t = localNow();
    const std::int64_t timeOfDayMs = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.hundredths * 10;
    DoorState& st = doorState();
    st.steadyToTimeOfDayMs = timeOfDayMs - steadyMs();
    st.lastClockMinute = static_cast<std::uint16_t>(t.hour * 60 + t.minute);
}

std::uint16_t callerClockMinute() {
    const std::int64_t ms = steadyMs() + doorState().steadyToTimeOfDayMs;
    // Division truncates towards zero, so this rounds down: -1 ms gives minute -1, which wraps to
    // 1439.
    const std::int64_t minutes = ms / 60000 - (ms % 60000 < 0 ? 1 : 0);
    const std::int64_t inDay = minutes % kDayMinutes;
    return static_cast<std::uint16_t>(inDay < 0 ? inDay + kDayMinutes : inDay);
}

}  // namespace marq
