// What a caller types on a UTF-8 line and what the sysop types on a UTF-8
// terminal decode by the same rules: one table through both.
#include "platform/utf8_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/utf8_charset.h"

namespace marq::platform {
namespace {

struct Utf8Case {
    const char* what;
    std::string typed;
    std::string arrives;  // code page 437 bytes
};

// Both decoders run over this one table, so it holds no escape sequences: the caller's line passes
// them on as bytes, while the keyboard turns them into keys. Some literals are split in two
// because a hex digit follows, and "\xbfd" would be read as a single escape.
const std::vector<Utf8Case>& utf8Cases() {
    static const std::vector<Utf8Case> cases = {
        {"ASCII", "ab", "ab"},
        {"letters", "é ß ü", "\x82 \xe1 \x81"},
        {"box characters", "┌─┐│█", "\xda\xc4\xbf\xb3\xdb"},
        {"a non-breaking space", "\xc2\xa0", "\xff"},
        {"no counterpart in the code page", "a€b😀c", "abc"},
        {"a glyph on a control byte", "☺⌂x", "x"},
        {"a smiling face is not ctrl-a", "☺x", "x"},
        {"a house is not delete", "⌂y", "y"},
        {"an overlong e acute is not e acute", "\xe0\x83\xa9" "z", "z"},
        {"overlong forms", "\xc0\x80\xe0\x80\x80\xe0\x81\xbf" "d", "d"},
        {"overlong forms of every length", "\xc0\x80\xc1\x81\xe0\x80\x80\xe0\x81\xbf\xf0\x80\x80\x80" "d", "d"},
        {"cut short by another byte", "\xe2\x94" "e\xe2" "f", "ef"},
        {"cut short by another character", "\xe2\xc3\xa9", "\x82"},
        {"stray continuation and invalid bytes", "\x80\xbf\xfe\xff" "g", "g"},
        {"a lead byte above the range", "\xf5\x80\x80\x80" "g", "g"},
    };
    return cases;
}

// Empties the decoder after each byte, since a byte may release nothing: of "\xe2\x94" "e" the
// first two bytes give no data and only the "e" arrives.
std::string throughCallerLine(std::string_view typed) {
    Utf8Decoder d;
    std::string got;
    for (char ch : typed) {
        d.feed(static_cast<std::uint8_t>(ch));
        while (d.hasData()) got.push_back(static_cast<char>(d.takeData()));
    }
    return got;
}

TEST(Utf8Reader, TheCallersLineDecodesTheTable) {
    for (const Utf8Case& c : utf8Cases()) EXPECT_EQ(throughCallerLine(c.typed), c.arrives) << c.what;
}

// Here 0xc3 0xa9 between two arrow sequences becomes the single byte 0x82, and the ESC bytes
// around it do not disturb the decoding.
TEST(Utf8Reader, TheCallersSequencesGoThroughAsTheyAre) {
    const Utf8Case cases[] = {
        {"ASCII and the caller's sequences", "ab\x1b[3~\r", "ab\x1b[3~\r"},
        {"sequences around a character", "\x1b[A\xc3\xa9\x1b[B", "\x1b[A\x82\x1b[B"},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(throughCallerLine(c.typed), c.arrives) << c.what;
}

TEST(Utf8Reader, TheSysopsKeyboardDecodesTheSameTable) {
    for (const Utf8Case& c : utf8Cases()) {
        SCOPED_TRACE(c.what);
        KeyDecoder d;
        std::string got;
        // The time can stay at 0 because no case holds an ESC, so no time-out has to pass before a
        // key is ready. The keys are taken only after the last byte, so the decoder has to queue
        // them in order.
        for (char ch : c.typed) d.feed(static_cast<std::uint8_t>(ch), 0);
        while (d.hasKey()) {
            const std::uint16_t key = d.takeKey();
            // A typed character has no scan code; ASCII has its key's.
            if (static_cast<std::uint8_t>(key) >= 0x80) {
                // So é must come as 0x0082, with nothing in the high byte.
                EXPECT_EQ(key >> 8, 0);
            }
            // The low byte is the character: 0x1E61, the key "a", gives "a".
            got.push_back(static_cast<char>(key & 0xFF));
        }
        EXPECT_EQ(got, c.arrives);
    }
}

}  // namespace
}  // namespace marq::platform
