/*
 * Converts numbers to and from text and does the small character and bit work around that, with no
 * state kept between calls. Reading goes through parseNumber, which tells an invalid text from a
 * zero; textToLong turns invalid into 0 and textToWord then limits the result to 16 bits. Writing
 * goes through longToText, on which the word, two-digit and padded forms are built. Results are
 * counted strings returned by value, except that trimmedSpaces gives a view into the caller's
 * text, which must outlive it.
 */
#include "support/text_routines.h"

#include <optional>

namespace marq {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Code page 437 national letters and their capitals.
std::uint8_t upperCp437(std::uint8_t c) {
    switch (c) {
        case 0x81: return 0x9A;  // u with diaeresis
        case 0x82: return 0x90;  // e with acute
        case 0x84: return 0x8E;  // a with diaeresis
        case 0x87: return 0x80;  // c with cedilla
        case 0x91: return 0x92;  // ae ligature
        case 0x94: return 0x99;  // o with diaeresis
        case 0xA4: return 0xA5;  // n with tilde
        default: return c;
    }
}

// The number a text stands for, or nothing when it is not a valid number.
std::optional<std::int32_t> parseNumber(std::string_view text) {
    // Blanks and the sign count towards the 11 characters, just enough for "-2147483648". What
    // lies behind them is not looked at, so it cannot make the text invalid.
    text = text.substr(0, 11);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t magnitude = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
        // A "$" with no digit behind it is invalid, not zero.
        if (i == text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            std::uint8_t d = hexDigitValue(text[i]);
            if (d == 255) return std::nullopt;
            magnitude = magnitude * 16 + d;
            // Tested after every digit, so the 64-bit sum stays far from overflowing.
            if (magnitude > 0xFFFFFFFFLL) return std::nullopt;
        }
        // A hex number is a 32-bit pattern: $FFFFFFFF is -1.
        auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        // Negated as unsigned, where wrapping is defined: "-$FFFFFFFF" gives 1, and "-$80000000"
        // stays -2147483648 instead of overflowing.
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
    }
    // An empty text, blanks alone or a lone sign end here; the loop below would pass them as a
    // valid 0.
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one above the largest positive value because the sign is not applied yet:
        // "-2147483648" must get through, and "2147483648" is turned away after the sign is known.
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}
}  // namespace

std::string_view trimmedSpaces(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

CountedString<80> upperText(std::string_view text) {
    CountedString<80> out(text);
    // The two conversions touch separate ranges, "a"-"z" and codes from 81h up, so a character is
    // changed by at most one of them.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(upperCp437(static_cast<std::uint8_t>(asciiUpper(out[i]))));
    return out;
}

std::uint8_t hexDigitValue(char c) {
    c = asciiUpper(c);
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return 255;
}

CountedString<4> wordToHex(std::uint16_t value) {
    CountedString<4> out;
    // Takes four bits at a time from the top: 1A2Fh gives 1, A, 2, F with shifts 12, 8, 4 and 0.
    // Leading zeros stay.
    for (int shift = 12; shift >= 0; shift -= 4) out.append(kHexDigits[(value >> shift) & 0xF]);
    return out;
}

Text repeatChar(char c, int count) {
    Text out;
    for (int i = 0; i < count && i < 255; ++i) out.append(c);
    return out;
}

// Bit 10 is bit 2 of byte 1. The caller must keep n at 0 or above and inside the array.
bool testBit(const std::uint8_t* bits, int n) { return (bits[n / 8] >> (n % 8)) & 1; }

void setBit(std::uint8_t* bits, int n, int value) {
    auto mask = static_cast<std::uint8_t>(1u << (n % 8));
    if (value & 1)
        bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] | mask);
    else
        bits[n / 8] = static_cast<std::uint8_t>(bits[n / 8] & ~mask);
}

NumberText wordToText(std::uint16_t value) { return longToText(value); }

NumberText longToText(std::int32_t value) {
    char digits[12];
    int n = 0;
    // Through the unsigned magnitude, so that -2147483648 has one.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Digits come out lowest first and are appended in reverse below. The test stands at the end
    // so that 0 still yields one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    NumberText out;
    if (value < 0) out.append('-');
    while (n > 0) out.append(digits[--n]);
    return out;
}

std::int32_t textToLong(std::string_view text) { return parseNumber(text).value_or(0); }

std::uint16_t textToWord(std::string_view text) {
    std::int32_t v = textToLong(text);
    if (v < 0) return 0;
    return v > 65535 ? 65535 : static_cast<std::uint16_t>(v);
}

NumberText twoDigits(std::uint16_t value) {
    NumberText out;
    if (value < 10) out.append('0');
    out.append(wordToText(value).view());
    return out;
}

NumberText formatNumber(std::int32_t value, std::uint8_t code) {
    int width = code;
    NumberText digits;
    // The test for 20 must come before the one for 10, since a code above 20 is above 10 too. Code
    // 33 passes both: 33 - 20 - 10 leaves width 3 with zero padding, so 7 becomes "007" and 0
    // becomes "00-".
    if (width > 20) {
        digits = value == 0 ? NumberText("-") : longToText(value);
        width -= 20;
    } else {
        digits = longToText(value);
    }
    char pad = ' ';
    if (width > 10) {
        pad = '0';
        width -= 10;
    }
    // A width beyond the capacity could never be reached by padding; the
    // field is as wide as the result can be.
    if (width > static_cast<int>(NumberText::capacity)) width = static_cast<int>(NumberText::capacity);
    // Cutting first keeps the pad count below from going negative: 12345 at width 3 becomes "123"
    // and gets no padding.
    digits.cut(static_cast<std::size_t>(width));
    NumberText out = repeatChar(pad, width - static_cast<int>(digits.size()));
    out.append(digits.view());
    return out;
}

}  // namespace marq
