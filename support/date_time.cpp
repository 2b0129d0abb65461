/*
 * Reads the clock into date and time records, converts records to and from fixed-layout text, and
 * derives ages and minute counts. Text is cut by character position and separators are not
 * checked, so "03/15/85" parses like "03-15-85". A parsed date keeps its two-digit year; the age
 * calculation folds the century away, so it accepts parsed and clock dates alike.
 */
#include "support/date_time.h"

#include <algorithm>

#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {
// February has 29 here so that a leap day passes the table; isValidDate then rejects it by year.
constexpr int kDaysPerMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Characters from (1-based) position pos, as many as the text has of them.
std::string_view part(std::string_view text, std::size_t pos, std::size_t n) {
    text = text.substr(0, 8);
    // substr throws when its start lies past the end, so a text too short for the part gives an
    // empty one instead.
    if (pos - 1 >= text.size()) return {};
    return text.substr(pos - 1, n);
}

// A part as a two-digit field; the value is passed as the word it is stored
// as, so a negative part shows as a large number, cut by the text's capacity.
NumberText two(int value) { return twoDigits(static_cast<std::uint16_t>(value)); }
}  // namespace

DateRec getToday() {
    platform::LocalTime t = localNow();
    return DateRec{static_cast<std::int16_t>(t.year), static_cast<std::int16_t>(t.month),
                   static_cast<std::int16_t>(t.day), static_cast<std::int16_t>(t.dayOfWeek)};
}

TimeRec getNow() {
    platform::LocalTime t = localNow();
    return TimeRec{static_cast<std::int16_t>(t.hour), static_cast<std::int16_t>(t.minute),
                   static_cast<std::int16_t>(t.second)};
}

bool isValidDate(const DateRec& date) {
    if (date.month < 1 || date.month > 12 || date.year < 0) return false;
    if (date.day < 1 || date.day > kDaysPerMonth[date.month - 1]) return false;
    if (date.month == 2 && date.day == 29 && date.year % 4 != 0) return false;
    return true;
}

int ageInYears(const DateRec& birth) {
    if (!isValidDate(birth)) return 0;
    DateRec today = getToday();
    int a = today.year - birth.year;
    if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --a;
    // Drops the century left over from a two-digit birth year: born 03-15-85, on 1 June 2024,
    // gives 2024 - 85 = 1939, hence 39. A birth date after today gives a negative remainder, which
    // is lifted into 0..99.
    a %= 100;
    if (a < 0) a += 100;
    return a;
}

DateText dateToText(const DateRec& date) {
    int year = date.year % 100;
    if (year < 0) year += 100;
    DateText out(two(date.month));
    out.append("-").append(two(date.day).view()).append("-").append(two(year).view());
    return out;
}

DateRec textToDate(std::string_view text) {
    DateRec d;
    d.month = static_cast<std::int16_t>(textToWord(part(text, 1, 2)));
    d.day = static_cast<std::int16_t>(textToWord(part(text, 4, 2)));
    d.year = static_cast<std::int16_t>(textToWord(part(text, 7, 2)));
    d.dayOfWeek = -1;
    return d;
}

DateText timeToText(const TimeRec& time) {
    DateText out(two(time.hour));
    out.append(":").append(two(time.minute).view()).append(":").append(two(time.second).view());
    return out;
}

int ageFromText(std::string_view text) { return ageInYears(textToDate(text)); }

DateText todayText() { return dateToText(getToday()); }

DateText nowText() { return timeToText(getNow()); }

DateText dayMonthYearText(std::string_view text) {
    // Copies characters without parsing or validating: "03-15-85" becomes "15.03.85", and missing
    // parts stay empty between the dots.
    DateText out(part(text, 4, 2));
    out.append(".").append(part(text, 1, 2)).append(".").append(part(text, 7, 2));
    return out;
}

int minuteOfDay(std::string_view hhmm) {
    const std::string_view hours = hhmm.substr(0, std::min<std::size_t>(2, hhmm.size()));
    // Guards substr against a text with no minutes, which then count 0; "13:45" gives 13 * 60 + 45
    // = 825.
    const std::string_view minutes = hhmm.size() > 3 ? hhmm.substr(3, 2) : std::string_view();
    return textToWord(hours) * 60 + textToWord(minutes);
}

}  // namespace marq
