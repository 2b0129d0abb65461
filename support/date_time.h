// Dates and times as the BBS's files and the door's screens show them:
// MM-DD-YY, DD.MM.YY and HH:MM:SS, each a text of 8 characters, and the age
// in years from a birth date kept as MM-DD-YY text.
//
// Two-digit years are the BBS's: an age is counted modulo 100, which gives
// the right age for everyone below 100 whatever the century.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

using DateText = CountedString<8>;

struct DateRec {
    // From the clock: the full year and day of week 0 (Sunday) .. 6. Parsed
    // from text: the two-digit year as written and day of week -1.
    std::int16_t year = 0;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t dayOfWeek = 0;
};

struct TimeRec {
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
};

DateRec getToday();
TimeRec getNow();

// Month 1..12, year not negative, day within the month; 29 February only in
// a year divisible by 4 (no century rule, as DOS-era software had it).
bool isValidDate(const DateRec& date);
// Whole years from the date to today, 0..99; 0 for an invalid date.
int ageInYears(const DateRec& birth);

// MM-DD-YY; parts of 100 or more get three digits and the text is cut to 8.
DateText dateToText(const DateRec& date);
// Month from characters 1-2, day from 4-5, year from 7-8 of the first 8
// characters; a part that is not a number gives 0. Day of week -1.
DateRec textToDate(std::string_view text);
// HH:MM:SS.
DateText timeToText(const TimeRec& time);
// ageInYears of textToDate.
int ageFromText(std::string_view text);
DateText todayText();
DateText nowText();
// DD.MM.YY from MM-DD-YY.
DateText dayMonthYearText(std::string_view text);
// Minutes of the day of a time text HH:MM (or HH:MM:SS): hours from
// characters 1-2, minutes from 4-5; a part that is not a number counts 0.
int minuteOfDay(std::string_view hhmm);

}  // namespace marq
