#include "support/timing.h"

#include "platform/services.h"

namespace marq {

namespace {
constexpr int kPlainDos = 0;

// Asked for anew on every call, so a clock installed or removed later takes effect at once; the
// fallback is made on first need.
platform::Clock& clock() {
    // No state of its own: the system clock for what runs before the
    // platform services are installed, or after.
    static platform::SystemClock fallback;
    platform::Clock* c = platform::services().clock;
    return c != nullptr ? *c : fallback;
}
}  // namespace

platform::LocalTime localNow() { return clock().now(); }

std::int64_t steadyMs() { return clock().steadyMs(); }

platform::Clock& installedClock() { return clock(); }

void pauseMs(int ms) {
    platform::flushBeforeWait();
    clock().sleepMs(ms);
}

void delayTicks(int count) {
    if (count > 0) pauseMs(count * 55);
}

// Adding 35, half the divisor, does the rounding: 1 frame gives 1035 / 70 = 14 ms, 7 frames give
// 100 ms.
void waitRetraces(int count) {
    // count frames of 1/70 s, rounded to the nearest millisecond.
    if (count > 0) pauseMs((count * 1000 + 35) / 70);
}

std::int32_t hundredthsInHour() {
    platform::LocalTime t = localNow();
    return t.minute * 6000 + t.second * 100 + t.hundredths;
}

bool timeElapsed(std::int32_t start, std::int32_t duration) {
    std::int64_t now = hundredthsInHour();
    // A stamp smaller than start means the hour has turned, so one hour is added: start 359000,
    // duration 2000 and a clock at 1500 compare 361000 with 361500, which has elapsed. Only one
    // turn can be seen, so durations must stay below 360000.
    if (now < start) now += 360000;
    return static_cast<std::int64_t>(start) + duration <= now;
}

int multitaskerKind() { return kPlainDos; }

void detectMultitasker() {
    // None of the DOS multitaskers exists here; the kind is "plain DOS"
    // and giveUpTimeSlice waits on the kernel instead.
}

void giveUpTimeSlice() {
    platform::flushBeforeWait();
    clock().waitForInput(55);
}

void waitForInputUntil(std::int64_t untilSteadyMs, bool watchLine) {
    platform::flushBeforeWait();
    clock().waitUntil(untilSteadyMs, watchLine);
}

void setUnderlineCursor() { platform::localConsole().setCursorShape(platform::LocalConsole::CursorShape::Underline); }

bool scrollLockOn() { return false; }

void toneOn(int hertz) {
    if (platform::services().speaker != nullptr) platform::services().speaker->tone(hertz);
}

void toneOff() {
    if (platform::services().speaker != nullptr) platform::services().speaker->silence();
}

void beepTicks(int hertz, int ticks) {
    toneOn(hertz);
    delayTicks(ticks);
    toneOff();
}

void beepFrames(int hertz, int count) {
    toneOn(hertz);
    waitRetraces(count);
    toneOff();
    // The silence after the tone keeps beeps called in a row apart.
    waitRetraces(count);
}

}  // namespace marq
