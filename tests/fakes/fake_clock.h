// A clock that stands still until the code under test waits: sleeps and idle
// waits move it forward by exactly the time asked for, so that timing rules
// (a 990 ms pause, a 0.9 s housekeeping pass, a minute change at midnight)
// are tested without real waiting.
//
// Its steady clock (the one that never jumps) counts the milliseconds since
// 2000-01-01 00:00 of the local time it was set to, so it reads as the wall
// clock does until a test jumps the wall clock alone (a daylight-saving
// change, a clock set by hand).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"

namespace marq::testing {

class FakeClock final : public platform::Clock {
public:
    // Starts at the given local date and time.
    FakeClock(int year = 2026, int month = 12, int day = 22, int hour = 10, int minute = 0, int second = 0);

    platform::LocalTime now() override;
    std::int64_t steadyMs() override { return ms_; }
    void sleepMs(int ms) override;
    void waitForInput(int maxMs) override;
    // Moves the clock to untilMs, or only to the time the next input arrives
    // when that is sooner (nextInputAtMs); at once when it is there already.
    void waitUntil(std::int64_t untilMs, bool watchLine) override;

    // Both clocks to the local time given: the wall clock's jumps are undone.
    void set(int year, int month, int day, int hour, int minute, int second = 0, int hundredths = 0);
    // Time passes: both clocks move on.
    void advanceMs(std::int64_t ms) { ms_ += ms; }
    // The wall clock alone moves by ms (negative: back); the steady clock
    // does not notice.
    void jumpWallClock(std::int64_t ms) { wallOffsetMs_ += ms; }
    std::int64_t elapsedMs() const { return ms_ - startMs_; }
    // Total of the plain pauses asked for.
    std::int64_t sleptMs() const { return slept_; }

    // Called on every idle wait, before the clock moves; a test uses it to
    // let input "arrive" while the door waits.
    std::function<void()> onWait;
    // Where input comes from (a scripted line): the elapsedMs() at which its
    // next byte is there, or -1 when none is coming. Consulted by waitUntil
    // when it watches the line.
    std::function<std::int64_t()> nextInputAtMs;
    // The idle waits of waitUntil, with the deadlines they were given
    // (steadyMs() values).
    const std::vector<std::int64_t>& waitDeadlines() const { return deadlines_; }
    int waits() const { return static_cast<int>(deadlines_.size()); }

private:
    std::int64_t ms_ = 0;  // steady clock: since 2000-01-01 00:00:00 local
    std::int64_t wallOffsetMs_ = 0;  // the wall clock's jumps
    std::int64_t startMs_ = 0;
    std::int64_t slept_ = 0;
    std::vector<std::int64_t> deadlines_;
};

}  // namespace marq::testing
