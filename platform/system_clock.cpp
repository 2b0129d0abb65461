#include <fcntl.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/clock.h"
#include "platform/lock_wait.h"
#include "platform/services.h"
#include "platform/shared_file.h"

namespace marq::platform {

std::int64_t Clock::steadyMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

LocalTime SystemClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.dayOfWeek = local.tm_wday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return t;
}

void SystemClock::sleepMs(int ms) {
    if (ms <= 0) return;
    timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep is restarted with the time left when a signal interrupts it,
    // so a pause lasts as long as it was asked to.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

namespace {

// poll(2) on the caller's line (when watched) and the sysop's keyboard for
// timeoutMs; returns at once when input is there, the line has closed
// (end of file and hang-up read as input) or a signal interrupts it.
void pollInputs(int timeoutMs, bool watchLine) {
    pollfd fds[2];
    nfds_t n = 0;
    if (watchLine && services().line != nullptr && services().line->inputFd() >= 0)
        fds[n++] = pollfd{services().line->inputFd(), POLLIN, 0};
    if (services().keyboard != nullptr && services().keyboard->inputFd() >= 0)
        fds[n++] = pollfd{services().keyboard->inputFd(), POLLIN, 0};
    // An interrupted poll simply returns early; the caller polls again.
    poll(n > 0 ? fds : nullptr, n, timeoutMs < 0 ? 0 : timeoutMs);
}

}  // namespace

void Clock::waitUntil(std::int64_t untilMs, bool) {
    const std::int64_t left = untilMs - steadyMs();
    waitForInput(left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left));
}

// A lock tried once a tick on the clock's own time: what a test's clock
// waits with, so that a lock held by another process is waited for on a
// clock that moves only when the program waits.
int Clock::waitForLock(int fd, struct flock& lock, std::int64_t untilMs) {
    constexpr std::int64_t kTickMs = 55;
    for (;;) {
        if (sharedFileCalls().setLock(fd, &lock) == 0) return 0;
        if (errno != EAGAIN && errno != EACCES) return -1;
        const std::int64_t left = untilMs - steadyMs();
        if (left <= 0) break;
        sleepMs(static_cast<int>(std::min(left, kTickMs)));
    }
    errno = EAGAIN;
    return -1;
}

int SystemClock::waitForLock(int fd, struct flock& lock, std::int64_t untilMs) {
    return waitForOfdLock(fd, lock, untilMs);
}

void SystemClock::waitForInput(int maxMs) { pollInputs(maxMs, true); }

void SystemClock::waitUntil(std::int64_t untilMs, bool watchLine) {
    // steadyMs() counts whole milliseconds and poll(2) sleeps at least its
    // time-out, so the wait never ends before untilMs.
    const std::int64_t left = untilMs - steadyMs();
    pollInputs(left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left), watchLine);
}

}  // namespace marq::platform
