/*
 * Keeps simulated time as one millisecond count from the start of 2000, which waits and sleeps
 * push forward. The wall clock is that count plus an offset, turned into a date only in now(). Two
 * day-count conversions, inverse to each other, link calendar dates to the count.
 */
#include "fakes/fake_clock.h"

#include <algorithm>

namespace marq::testing {

namespace {
// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2000-01-01, era is 4 and doe 146037, which gives 584388 + 146037 - 719468 = 10957.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

const std::int64_t kEpochDays = daysFromCivil(2000, 1, 1);
}  // namespace

FakeClock::FakeClock(int year, int month, int day, int hour, int minute, int second) {
    set(year, month, day, hour, minute, second);
}

void FakeClock::set(int year, int month, int day, int hour, int minute, int second, int hundredths) {
    std::int64_t days = daysFromCivil(year, month, day) - kEpochDays;
    wallOffsetMs_ = 0;
    ms_ = ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + hundredths * 10;
    // elapsedMs() restarts from here, while the slept total and recorded deadlines are kept.
    startMs_ = ms_;
}

platform::LocalTime FakeClock::now() {
    const std::int64_t wall = ms_ + wallOffsetMs_;
    // Floor division: a time before 2000 has a negative count.
    std::int64_t totalDays = wall / 86400000 - (wall % 86400000 < 0 ? 1 : 0);
    // One millisecond before 2000 gives day -1 and 86399999 ms, that is 23:59:59.99 on 1999-12-31.
    std::int64_t inDay = wall - totalDays * 86400000;
    platform::LocalTime t;
    civilFromDays(totalDays + kEpochDays, t.year, t.month, t.day);
    // 1970-01-01 was a Thursday (4).
    t.dayOfWeek = static_cast<int>(((totalDays + kEpochDays) % 7 + 7 + 4) % 7);
    t.hour = static_cast<int>(inDay / 3600000);
    t.minute = static_cast<int>(inDay / 60000 % 60);
    t.second = static_cast<int>(inDay / 1000 % 60);
    t.hundredths = static_cast<int>(inDay / 10 % 100);
    return t;
}

void FakeClock::sleepMs(int ms) {
    if (ms > 0) {
        ms_ += ms;
        slept_ += ms;
    }
}

void FakeClock::waitForInput(int maxMs) {
    if (onWait) onWait();
    if (maxMs > 0) ms_ += maxMs;
}

void FakeClock::waitUntil(std::int64_t untilMs, bool watchLine) {
    // Recorded before input can shorten the wait, so tests see the deadline as asked for.
    deadlines_.push_back(untilMs);
    if (onWait) onWait();
    std::int64_t target = untilMs;
    if (watchLine && nextInputAtMs) {
        const std::int64_t at = nextInputAtMs();
        // nextInputAtMs counts from the start, the deadline from 2000; adding startMs_ makes them
        // comparable.
        if (at >= 0) target = std::min(target, startMs_ + at);
    }
    if (target > ms_) ms_ = target;
}

}  // namespace marq::testing
