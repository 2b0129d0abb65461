// Time of day and the ways of letting time pass.
//
// The door has no timers: it asks the clock for the time and sleeps between
// polls. Tests replace the clock with one that moves only when the door
// sleeps or waits, so that no test waits for a real pause.
#pragma once

#include <cstdint>

struct flock;

namespace marq::platform {

// Local time of day, as the PC clock gives it.
struct LocalTime {
    int year = 2000;     // full year
    int month = 1;       // 1..12
    int day = 1;         // 1..31
    int dayOfWeek = 6;   // 0 = Sunday .. 6 = Saturday
    int hour = 0;        // 0..23
    int minute = 0;      // 0..59
    int second = 0;      // 0..59
    int hundredths = 0;  // 0..99
};

class Clock {
public:
    virtual ~Clock() = default;
    // The wall clock: what is shown and compared (dates, times, paging
    // hours, events). It jumps when daylight saving starts or ends and when
    // the clock is set.
    virtual LocalTime now() = 0;
    // Milliseconds on a clock that never jumps (CLOCK_MONOTONIC), counted
    // from an unspecified start: what the caller's minutes are counted on.
    // A test clock overrides it to keep it in step with its now().
    virtual std::int64_t steadyMs();
    // A plain pause.
    virtual void sleepMs(int ms) = 0;
    // An idle wait of at most maxMs: returns when a byte may have arrived
    // from the caller or the local keyboard, or after maxMs at the latest.
    virtual void waitForInput(int maxMs) = 0;
    // The idle wait of the key poll: sleeps until steadyMs() reaches
    // untilMs, and returns earlier when a byte arrives from the local
    // keyboard or (with watchLine) from the caller, when the caller's line
    // closes, or when a signal comes. A clock without a wait of its own
    // waits with waitForInput.
    virtual void waitUntil(std::int64_t untilMs, bool watchLine);
    // Waits for a region lock that another open holds: takes lock (an
    // F_OFD_SETLK request) on fd once it is free, or gives up when
    // steadyMs() reaches untilMs. 0 when it was taken; -1 with errno EAGAIN
    // when it was still held then, or the lock call's errno. The system
    // clock blocks until the holder lets go (platform/lock_wait.h); a
    // clock without a wait of its own (a test's) tries the lock once a
    // tick (55 ms) and lets the time pass with sleepMs.
    virtual int waitForLock(int fd, struct flock& lock, std::int64_t untilMs);
};

// The system clock in local time; waits use poll(2) on the caller's line and
// the local keyboard, a lock's wait a blocking lock call ended by a timer.
class SystemClock final : public Clock {
public:
    LocalTime now() override;
    void sleepMs(int ms) override;
    void waitForInput(int maxMs) override;
    void waitUntil(std::int64_t untilMs, bool watchLine) override;
    int waitForLock(int fd, struct flock& lock, std::int64_t untilMs) override;
};

}  // namespace marq::platform
