/*
 * Checks dates and times as records and as text, where a date is written month-day-year with two
 * digits each. The current day and time come from the fake clock that a FakePlatform puts in
 * place, so a test sets it before asking for today, now or an age. The remaining functions work on
 * their arguments alone.
 */
#include "support/date_time.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"

namespace marq {
namespace {

using testing::FakePlatform;

// The day of the week stays -1, as textToDate leaves it too. The casts are needed because braces
// do not allow an int to be narrowed.
DateRec date(int y, int m, int d) {
    return DateRec{static_cast<std::int16_t>(y), static_cast<std::int16_t>(m), static_cast<std::int16_t>(d), -1};
}

TEST(DateTime, TodayAndNowComeFromTheClock) {
    FakePlatform fake;
    fake.clock.set(1996, 3, 5, 9, 5, 7, 42);
    DateRec today = getToday();
    EXPECT_EQ(today.year, 1996);
    EXPECT_EQ(today.month, 3);
    EXPECT_EQ(today.day, 5);
    EXPECT_EQ(today.dayOfWeek, 2);  // a Tuesday
    TimeRec now = getNow();
    EXPECT_EQ(now.hour, 9);
    EXPECT_EQ(now.minute, 5);
    EXPECT_EQ(now.second, 7);
    EXPECT_EQ(todayText(), "03-05-96");
    EXPECT_EQ(nowText(), "09:05:07");
}

TEST(DateTime, Texts) {
    EXPECT_EQ(dateToText(date(1996, 3, 5)), "03-05-96");
    EXPECT_EQ(dateToText(date(2000, 1, 1)), "01-01-00");
    EXPECT_EQ(dateToText(date(80, 12, 31)), "12-31-80");
    // A part of 100 or more has three digits; the text is cut to 8.
    EXPECT_EQ(dateToText(date(1996, 100, 5)), "100-05-9");
    EXPECT_EQ(timeToText(TimeRec{9, 5, 7}), "09:05:07");
    EXPECT_EQ(timeToText(TimeRec{23, 59, 59}), "23:59:59");
    // Day and month change places, and what follows the eighth character is dropped. With no year
    // in the text the second dot still stands.
    EXPECT_EQ(dayMonthYearText("12-31-96"), "31.12.96");
    EXPECT_EQ(dayMonthYearText("12-31-96 and more"), "31.12.96");
    EXPECT_EQ(dayMonthYearText("12-31"), "31.12.");
}

TEST(DateTime, TextToDateReadsThreeParts) {
    DateRec d = textToDate("12-31-80");
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.year, 80);
    EXPECT_EQ(d.dayOfWeek, -1);
    // Separators are not looked at; a part that is not a number is 0.
    d = textToDate("01.02.03");
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.year, 3);
    // A part counts only as a whole: "1a" gives 0, not 1.
    d = textToDate("xx-1a-  ");
    EXPECT_EQ(d.month, 0);
    EXPECT_EQ(d.day, 0);
    EXPECT_EQ(d.year, 0);
    // Only the first 8 characters: "801" would be the year otherwise.
    EXPECT_EQ(textToDate("12-31-801").year, 80);
    EXPECT_EQ(textToDate("").month, 0);
}

TEST(DateTime, ValidDates) {
    EXPECT_TRUE(isValidDate(date(96, 2, 29)));
    EXPECT_FALSE(isValidDate(date(97, 2, 29)));
    // Divisibility by four alone decides, which also lets two-digit years such as 96 work.
    EXPECT_TRUE(isValidDate(date(1900, 2, 29)));  // no century rule
    EXPECT_FALSE(isValidDate(date(96, 2, 30)));
    EXPECT_FALSE(isValidDate(date(96, 4, 31)));
    EXPECT_TRUE(isValidDate(date(96, 12, 31)));
    EXPECT_FALSE(isValidDate(date(96, 13, 1)));
    EXPECT_FALSE(isValidDate(date(96, 0, 1)));
    EXPECT_FALSE(isValidDate(date(96, 1, 0)));
    EXPECT_FALSE(isValidDate(date(-1, 1, 1)));
    EXPECT_TRUE(isValidDate(date(0, 1, 1)));
}

TEST(DateTime, AgesAroundTheBirthday) {
    FakePlatform fake;
    fake.clock.set(1996, 12, 30, 12, 0);
    // 96 - 80 is 16, less one because the birthday is a day away.
    EXPECT_EQ(ageFromText("12-31-80"), 15);
    fake.clock.set(1996, 12, 31, 12, 0);
    EXPECT_EQ(ageFromText("12-31-80"), 16);
    // A date that does not exist, here month 13 and then February 30, gives age 0.
    EXPECT_EQ(ageFromText("13-01-80"), 0);
    EXPECT_EQ(ageFromText("02-30-80"), 0);
    // Across the century, counted modulo 100.
    fake.clock.set(2026, 6, 15, 12, 0);
    EXPECT_EQ(ageFromText("06-15-26"), 0);
    EXPECT_EQ(ageFromText("06-16-25"), 0);
    // 26 - 99 is -73, and 100 more makes 27.
    EXPECT_EQ(ageFromText("06-15-99"), 27);
    EXPECT_EQ(ageFromText("06-16-26"), 99);  // tomorrow 100 years ago
    EXPECT_EQ(ageInYears(date(1980, 6, 15)), 46);
}

}  // namespace
}  // namespace marq

namespace marq {
namespace {

// Hours times 60 plus minutes, so 8 * 60 + 1 is 481. Seconds are ignored, and a missing or
// unreadable part counts as 0.
TEST(DateTime, MinuteOfDayOfATimeText) {
    struct Case {
        const char* text;
        int minutes;
    } cases[] = {{"08:01", 481}, {"23:59:30", 1439}, {"00:00", 0}, {"xx:30", 30}, {"12", 720}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(minuteOfDay(c.text), c.minutes) << c.text;
}

}  // namespace
}  // namespace marq
