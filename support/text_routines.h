// Small text and number routines used all over the program: trimming and
// upper-casing, hex digits, bit arrays, and numbers to and from decimal text.
//
// Results are counted strings whose capacity is part of the rule: an
// upper-cased text keeps at most 80 characters, a number text 11.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ascii.h"
#include "support/counted_string.h"

namespace marq {

// A number turned into text, or a text read as a number: at most 11
// characters ("-2147483648").
using NumberText = CountedString<11>;

// The text without its leading and trailing blanks; only the blank (20h)
// counts, tabs stay.
std::string_view trimmedSpaces(std::string_view text);
template <std::size_t N>
void trimSpaces(CountedString<N>& text) {
    text = CountedString<N>(trimmedSpaces(text.view()));
}

// Upper-case copy of the first 80 characters: "a"-"z" and the national
// letters of code page 437 (81h u-umlaut, 82h e-acute, 84h a-umlaut, 87h
// c-cedilla, 91h ae, 94h o-umlaut, A4h n-tilde) become capitals.
CountedString<80> upperText(std::string_view text);
// "a"-"z" only, as DOS paths are upper-cased for messages.
using platform::asciiUpper;

// 0-9 for "0"-"9", 10-15 for "A"-"F" or "a"-"f", 255 for anything else.
std::uint8_t hexDigitValue(char c);
// Four upper-case hex digits, most significant first.
CountedString<4> wordToHex(std::uint16_t value);

// count copies of c; none for a count below 0, at most 255.
Text repeatChar(char c, int count);

// Bit n (0..255) of a bit array: byte n / 8, bit n % 8 from the lowest.
bool testBit(const std::uint8_t* bits, int n);
// Sets bit n when value's lowest bit is 1, clears it otherwise.
void setBit(std::uint8_t* bits, int n, int value);

NumberText wordToText(std::uint16_t value);
NumberText longToText(std::int32_t value);

// Reads the first 11 characters of text as a number: leading blanks, an
// optional "+" or "-", then decimal digits or "$" and hex digits, and
// nothing behind (a trailing blank makes the text invalid). A decimal value
// outside the signed 32-bit range is invalid; a hex value is taken as a
// 32-bit pattern, so "$FFFFFFFF" is -1. An invalid text gives 0.
std::int32_t textToLong(std::string_view text);
// The same as an unsigned 16-bit value: an invalid or negative text gives
// 0; a value above 65535 gives 65535.
std::uint16_t textToWord(std::string_view text);

// Decimal digits, a single digit with a leading "0".
NumberText twoDigits(std::uint16_t value);

// Padded decimal text. A code above 20 shows 0 as "-" (code - 20 goes on);
// a code then above 10 pads with "0" instead of blanks (code - 10 goes on);
// what is left is the width: a longer text is cut to its first width
// characters, a shorter one padded in front. Code 13 gives "005", code 25 a
// field of five with "-" for zero, code 0 the empty text. The width is at
// most the result's capacity of 11.
NumberText formatNumber(std::int32_t value, std::uint8_t code);

}  // namespace marq
