/*
 * Checks the small text helpers one by one, mostly with tables of input and expected result:
 * trimming, upper case, hexadecimal, repeated characters, bit arrays and conversions between
 * numbers and text. Many cases sit on a limit, because these routines cut, clamp or return a fixed
 * value for bad input and do not report an error.
 */
#include "support/text_routines.h"

#include <gtest/gtest.h>

#include <string>

namespace marq {
namespace {

TEST(TextRoutines, TrimSpacesRemovesOnlyBlanks) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"  ab c  ", "ab c"}, {"     ", ""}, {"", ""}, {"\tx\t", "\tx\t"}, {" \t x", "\t x"}};
    // Tabs stay, and a blank behind a leading tab stays with it; the blanks inside "ab c" are kept
    // too.
    for (const Case& c : cases) {
        CountedString<20> t(c.in);
        trimSpaces(t);
        EXPECT_EQ(t, c.out) << '"' << c.in << '"';
    }
}

TEST(TextRoutines, UpperTextCutsTo80AndMapsNationalLetters) {
    std::string hundred(100, 'q');
    CountedString<80> up = upperText(hundred);
    EXPECT_EQ(up.view(), std::string(80, 'Q'));

    EXPECT_EQ(upperText("abz AZ 09 {}"), "ABZ AZ 09 {}");
    const std::string lower = "\x81\x82\x84\x87\x91\x94\xA4";
    const std::string upper = "\x9A\x90\x8E\x80\x92\x99\xA5";
    EXPECT_EQ(upperText(lower).view(), upper);
    // Letters already in upper case map to themselves, so applying the routine twice changes
    // nothing.
    EXPECT_EQ(upperText(upper).view(), upper);
    // Other high characters stay.
    EXPECT_EQ(upperText("\x83\xE1").view(), "\x83\xE1");
}

TEST(TextRoutines, HexDigits) {
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('A'), 10);
    EXPECT_EQ(hexDigitValue('f'), 15);
    // 255 is the answer for a character that is no hex digit. ':' follows '9' in the character
    // set, '@' precedes 'A' and 'G' follows 'F', so these catch a range that is off by one.
    for (char c : {'g', 'G', ' ', '@', '\0', ':'}) EXPECT_EQ(hexDigitValue(c), 255) << int(c);
    EXPECT_EQ(wordToHex(0), "0000");
    EXPECT_EQ(wordToHex(0x1F), "001F");
    EXPECT_EQ(wordToHex(0xBEEF), "BEEF");
}

TEST(TextRoutines, RepeatCharIsCutToCapacity) {
    EXPECT_TRUE(repeatChar('x', -3).empty());
    EXPECT_TRUE(repeatChar('x', 0).empty());
    EXPECT_EQ(repeatChar('x', 3), "xxx");
    EXPECT_EQ(repeatChar('x', 300).view(), std::string(255, 'x'));
}

TEST(TextRoutines, BitArraysCountFromTheLowestBit) {
    // 32 bytes hold bits 0 to 255. Bit 9 is in byte 9 / 8 = 1 at position 9 % 8 = 1, which gives
    // the mask 0x02.
    std::uint8_t bits[32] = {};
    setBit(bits, 0, 1);
    setBit(bits, 9, 3);  // only the lowest bit of the value counts
    setBit(bits, 255, 1);
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[1], 0x02);
    EXPECT_EQ(bits[31], 0x80);
    EXPECT_TRUE(testBit(bits, 9));
    EXPECT_FALSE(testBit(bits, 8));
    // The lowest bit of 2 is 0, so this clears the bit.
    setBit(bits, 9, 2);
    EXPECT_FALSE(testBit(bits, 9));
    EXPECT_EQ(bits[1], 0x00);
}

TEST(TextRoutines, NumbersToText) {
    EXPECT_EQ(wordToText(0), "0");
    EXPECT_EQ(wordToText(65535), "65535");
    EXPECT_EQ(longToText(-5), "-5");
    EXPECT_EQ(longToText(2147483647), "2147483647");
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is not
    // part of the literal.
    EXPECT_EQ(longToText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(twoDigits(10), "10");
    // Two digits is a minimum; a longer number is not cut.
    EXPECT_EQ(twoDigits(100), "100");
}

TEST(TextRoutines, TextToLongValidAndInvalid) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Only the first 11 characters are read.
        {"   12345678901", 12345678},
        // Invalid: 0.
        {"", 0},
        {"   ", 0},
        {"12a", 0},
        {"12 ", 0},
        {"1 2", 0},
        {"+", 0},
        {"-", 0},
        {"$", 0},
        {"$G", 0},
        {"0x10", 0},
        {"--1", 0},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"$100000000", 0},
        {"\t5", 0},
    };
    // A bad text gives 0, the same as a real "0", so a caller cannot tell them apart. Leading
    // blanks are skipped but count towards the 11 characters: three blanks leave room for
    // 12345678. Hex digits fill all 32 bits, which makes $FFFFFFFF -1, while $100000000 is out of
    // range.
    for (const Case& c : cases) EXPECT_EQ(textToLong(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextRoutines, TextToWordRefusesNegativesAndStopsAt65535) {
    EXPECT_EQ(textToWord("-5"), 0);
    EXPECT_EQ(textToWord("12a"), 0);
    EXPECT_EQ(textToWord(""), 0);
    EXPECT_EQ(textToWord("65535"), 65535);
    EXPECT_EQ(textToWord(" 5"), 5);
    EXPECT_EQ(textToWord("5 "), 0);
    EXPECT_EQ(textToWord("$FFFF"), 65535);
    // Too large a number becomes 65535, whereas a negative one becomes 0.
    EXPECT_EQ(textToWord("70000"), 65535);
    EXPECT_EQ(textToWord("$FFFFFFFF"), 0);  // the pattern of -1
}

// The code holds both width and style. Up to 10 it is the width, padded with blanks; above 10, 20
// or 30 that amount is taken off first. Above 10 pads with zeros, above 20 with blanks and shows 0
// as a dash, above 30 with zeros and a dash. So 33 is width 3, and 0 becomes "00-". Padding goes
// before the sign, as in "0-5", and 255 leaves a width of 225, which is held to 11.
TEST(TextRoutines, FormatNumberCodes) {
    struct Case {
        std::int32_t value;
        std::uint8_t code;
        const char* text;
    } cases[] = {
        {5, 13, "005"},
        {2, 13, "002"},
        {123, 13, "123"},
        {987, 2, "98"},     // longer than the width: the first digits
        {0, 23, "  -"},
        {0, 33, "00-"},
        {7, 25, "    7"},
        {0, 25, "    -"},
        {0, 5, "    0"},
        {42, 5, "   42"},
        {-5, 13, "0-5"},
        {5, 0, ""},
        {5, 10, "         5"},
        {5, 20, "0000000005"},  // 20 is not above 20, but above 10
        {5, 30, "         5"},
        {0, 21, "-"},
        {12, 1, "1"},
        {5, 19, "000000005"},
        // A width beyond the capacity is the capacity.
        {5, 255, "00000000005"},
        {0, 45, "0000000000-"},
        {-2147483647 - 1, 255, "-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.code), c.text) << c.value << " code " << int(c.code);
}

}  // namespace
}  // namespace marq
