/*
 * Runs the timing helpers against a fake clock, speaker and view, so that pauses are summed in
 * milliseconds instead of waited for. Each test installs its fakes first, because the helpers take
 * no clock as an argument. The clock counts slept time apart from elapsed time, which lets the
 * tests tell a pause from an idle wait.
 */
#include "support/timing.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "platform/services.h"

namespace marq {
namespace {

using testing::FakePlatform;

TEST(Timing, PausesPassOnTheInstalledClockAfterAFlush) {
    FakePlatform fake;
    delayTicks(18);
    EXPECT_EQ(fake.clock.sleptMs(), 990);
    EXPECT_EQ(fake.view.presents, 1);
    waitRetraces(10);  // ten frames of 1/70 s
    // 10/70 s is 142.86 ms, counted as 143.
    EXPECT_EQ(fake.clock.sleptMs(), 990 + 143);
    EXPECT_EQ(fake.view.presents, 2);
    // Zero and negative counts add no sleep.
    delayTicks(0);
    waitRetraces(-1);
    EXPECT_EQ(fake.clock.sleptMs(), 990 + 143);
}

TEST(Timing, GiveUpTimeSliceIsTheIdleWaitOfOneTick) {
    FakePlatform fake;
    int waits = 0;
    fake.clock.onWait = [&] { ++waits; };
    detectMultitasker();
    EXPECT_EQ(multitaskerKind(), 0);
    giveUpTimeSlice();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(fake.clock.elapsedMs(), 55);
    EXPECT_EQ(fake.clock.sleptMs(), 0);
    EXPECT_EQ(fake.view.presents, 1);
}

TEST(Timing, HundredthsInHourLeaveTheHourOut) {
    FakePlatform fake;
    fake.clock.set(2026, 1, 1, 10, 59, 59, 0);
    EXPECT_EQ(hundredthsInHour(), 59 * 6000 + 59 * 100);
    fake.clock.advanceMs(990);
    EXPECT_EQ(hundredthsInHour(), 359999);
    // 359999 + 1 would be 360000, a full hour, so the count starts again at 0.
    fake.clock.advanceMs(10);
    EXPECT_EQ(hundredthsInHour(), 0);
}

TEST(Timing, TimeElapsedAcrossTheTurnOfTheHour) {
    FakePlatform fake;
    fake.clock.set(2026, 1, 1, 10, 59, 59, 0);
    std::int32_t start = hundredthsInHour();  // 100 hundredths before the hour
    EXPECT_FALSE(timeElapsed(start, 200));
    fake.clock.set(2026, 1, 1, 11, 0, 0, 99);
    EXPECT_FALSE(timeElapsed(start, 200));
    fake.clock.set(2026, 1, 1, 11, 0, 1, 0);
    // Across the hour, 100 - 359900 + 360000 gives exactly the 200 asked for.
    EXPECT_TRUE(timeElapsed(start, 200));
    EXPECT_TRUE(timeElapsed(start, 0));
}

TEST(Timing, SpeakerHelpers) {
    FakePlatform fake;
    beepTicks(1000, 15);
    EXPECT_EQ(fake.speaker.events, (std::vector<int>{1000, 0}));
    EXPECT_EQ(fake.clock.sleptMs(), 825);
    EXPECT_FALSE(scrollLockOn());
    setUnderlineCursor();
}

TEST(Timing, WorksWithoutSpeakerOrView) {
    testing::FakeClock clock;
    platform::ScopedServices none(platform::Services{&clock, nullptr, nullptr, nullptr, nullptr});
    beepTicks(440, 1);
    giveUpTimeSlice();
    // Only the beep's one tick is sleep; the idle wait adds none.
    EXPECT_EQ(clock.sleptMs(), 55);
}

}  // namespace
}  // namespace marq
