// Terminal key sequences -> PC key codes, fed in pieces with explicit times.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/pc_keys.h"

namespace marq::platform {
namespace {

// Runs tables of terminal input through a KeyDecoder and compares the PC key codes that come out.
// A case's chunks are fed byte by byte with made-up times, settle() follows each chunk, and the
// finished keys are taken only at the end, so a table checks both the codes and their order. No
// real clock is involved, which makes the time-out cases exact. Two plain tests at the end check
// the named Alt constants and the decoder's pending state.
struct KeyCase {
    const char* what;
    std::vector<std::string> chunks;  // chunk i arrives at i * gapMs
    // The high byte is the scan code and the low byte the character: 0x1E61 is 'a' on key 0x1E.
    // Cursor and function keys have a zero low byte, and characters decoded from UTF-8 a zero high
    // byte.
    std::vector<std::uint16_t> want;
    std::int64_t gapMs = 1;
    // After the last chunk: settle this much later (-1: no settle).
    std::int64_t settleAfterMs = -1;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase;
// failures then name the case instead of dumping its bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class KeyDecoderTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTable, Decodes) {
    const KeyCase& c = GetParam();
    KeyDecoder d;
    std::int64_t t = 1000;
    // A late chunk reaches feed() before settle() sees the new time. With a gap of 200, Esc comes
    // at 1000 and 'h' at 1200, so feed() itself has to give up the old Esc first, or the pair
    // would become Alt-H.
    for (const std::string& chunk : c.chunks) {
        for (char b : chunk) d.feed(static_cast<std::uint8_t>(b), t);
        d.settle(t);  // what the keyboard does after every read
        t += c.gapMs;
    }
    // The loop has stepped one gap past the last chunk; going back makes settleAfterMs count from
    // that chunk's arrival.
    t -= c.gapMs;
    if (c.settleAfterMs >= 0) d.settle(t + c.settleAfterMs);
    std::vector<std::uint16_t> got;
    while (d.hasKey()) got.push_back(d.takeKey());
    EXPECT_EQ(got, c.want);
}

// Kept apart from the text that follows it, since a hex escape takes in every hex digit after it:
// "\x1bc" in one literal would not be Esc and 'c'.
const std::string E = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Plain, KeyDecoderTable,
    ::testing::Values(KeyCase{"letters", {"aA"}, {0x1E61, 0x1E41}}, KeyCase{"digit and blank", {"1 "}, {0x0231, 0x3920}},
                      KeyCase{"punctuation", {"-?~"}, {0x0C2D, 0x353F, 0x297E}},
                      KeyCase{"enter", {"\r"}, {0x1C0D}}, KeyCase{"del is backspace", {"\x7f"}, {0x0E08}},
                      KeyCase{"ctrl-h is backspace", {"\b"}, {0x0E08}}, KeyCase{"tab", {"\t"}, {0x0F09}},
                      KeyCase{"ctrl-a", {"\x01"}, {0x1E01}}, KeyCase{"ctrl-c", {"\x03"}, {0x2E03}}));

// The number after the semicolon is one plus the modifier bits (Shift 1, Alt 2, Ctrl 4), so 5 is
// Ctrl and 3 is Alt. Ctrl and Alt turn Up into codes of their own, while Shift leaves it at
// 0x4800. The split cases also show that a settle() at the same moment must not end an open
// sequence.
INSTANTIATE_TEST_SUITE_P(
    Cursor, KeyDecoderTable,
    ::testing::Values(KeyCase{"up", {E + "[A"}, {0x4800}}, KeyCase{"up split in three", {E, "[", "A"}, {0x4800}},
                      KeyCase{"down right left", {E + "[B" + E + "[C" + E + "[D"}, {0x5000, 0x4D00, 0x4B00}},
                      KeyCase{"application mode up", {E + "OA"}, {0x4800}},
                      KeyCase{"home end", {E + "[H" + E + "[F" + E + "OH" + E + "OF"}, {0x4700, 0x4F00, 0x4700, 0x4F00}},
                      KeyCase{"vt220 home end", {E + "[1~" + E + "[4~" + E + "[7~" + E + "[8~"}, {0x4700, 0x4F00, 0x4700, 0x4F00}},
                      KeyCase{"insert delete", {E + "[2~" + E + "[3~"}, {0x5200, 0x5300}},
                      KeyCase{"page up down", {E + "[5~", E + "[6~"}, {0x4900, 0x5100}},
                      KeyCase{"ctrl up down", {E + "[1;5A" + E + "[1;5B"}, {0x8D00, 0x9100}},
                      KeyCase{"ctrl up split", {E + "[1", ";", "5", "A"}, {0x8D00}},
                      KeyCase{"rxvt ctrl up down", {E + "Oa" + E + "Ob"}, {0x8D00, 0x9100}},
                      KeyCase{"shift up is up", {E + "[1;2A"}, {0x4800}},
                      KeyCase{"ctrl left right", {E + "[1;5D" + E + "[1;5C"}, {0x7300, 0x7400}},
                      KeyCase{"alt up", {E + "[1;3A"}, {0x9800}}, KeyCase{"shift tab", {E + "[Z"}, {0x0F00}}));

// The tilde numbers have holes: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23. The PC codes
// jump too, from 0x4400 for F10 to 0x8500 for F11. In the Linux console form the second '[' must
// not end the sequence, as one more letter follows.
INSTANTIATE_TEST_SUITE_P(
    Function, KeyDecoderTable,
    ::testing::Values(KeyCase{"f1 to f4", {E + "OP" + E + "OQ" + E + "OR" + E + "OS"}, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
                      KeyCase{"f5 to f10",
                              {E + "[15~" + E + "[17~" + E + "[18~" + E + "[19~" + E + "[20~" + E + "[21~"},
                              {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
                      KeyCase{"rxvt f1", {E + "[11~"}, {0x3B00}}, KeyCase{"linux console f1 f5", {E + "[[A" + E + "[[E"}, {0x3B00, 0x3F00}},
                      KeyCase{"alt f1", {E + "[1;3P"}, {0x6800}}, KeyCase{"alt f5", {E + "[15;3~"}, {0x6C00}},
                      KeyCase{"alt f10", {E + "[21;3~"}, {0x7100}}, KeyCase{"shift f1 ctrl f10", {E + "[1;2P" + E + "[21;5~"}, {0x5400, 0x6700}},
                      KeyCase{"f11 f12", {E + "[23~" + E + "[24~"}, {0x8500, 0x8600}},
                      KeyCase{"f10 split", {E + "[2", "1", "~"}, {0x4400}}));

// An Esc stays undecided for less than 100 ms: at 99 there is no key yet, at 100 it is the Esc
// key. Esc and 'O' also begin F1 to F4, so they become Alt-O only by time-out. An unfinished "Esc
// [" that times out gives no key at all, and a control byte inside a sequence drops the sequence
// but still counts as a key.
INSTANTIATE_TEST_SUITE_P(
    Escape, KeyDecoderTable,
    ::testing::Values(KeyCase{"alt letters", {E + "h" + E + "x" + E + "X" + E + "n" + E + "p"}, {0x2300, 0x2D00, 0x2D00, 0x3100, 0x1900}},
                      KeyCase{"more alt letters", {E + "c" + E + "j" + E + "e" + E + "l" + E + "o" + E + "s"},
                              {0x2E00, 0x2400, 0x1200, 0x2600, 0x1800, 0x1F00}},
                      KeyCase{"alt letter split", {E, "h"}, {0x2300}}, KeyCase{"alt digit", {E + "1" + E + "0"}, {0x7800, 0x8100}},
                      KeyCase{"lone esc waits", {E}, {}, 1, 99},
                      KeyCase{"lone esc after the time-out", {E}, {0x011B}, 1, 100},
                      KeyCase{"esc then a late letter", {E, "h"}, {0x011B, 0x2368}, 200},
                      KeyCase{"shifted alt-o after the time-out", {E + "O"}, {0x1800}, 1, 150},
                      KeyCase{"esc esc sequence", {E + E + "[A"}, {0x011B, 0x4800}},
                      KeyCase{"esc and punctuation", {E + ","}, {0x011B, 0x332C}},
                      KeyCase{"esc and enter", {E + "\r"}, {0x011B, 0x1C0D}},
                      KeyCase{"unknown csi dropped", {E + "[99~a"}, {0x1E61}},
                      KeyCase{"mouse report dropped", {E + "[<0;10;5M", "b"}, {0x3062}},
                      KeyCase{"focus report dropped", {E + "[I" + E + "[O"}, {}},
                      KeyCase{"broken csi after the time-out", {E + "[", "A"}, {0x1E41}, 200},
                      KeyCase{"control breaks a csi", {E + "[1\r"}, {0x1C0D}}));

// Characters come out as code page 437 bytes. The smiley is byte 0x01 there, which would read as
// Ctrl-A, so it gives no key. The overlong pairs would decode to '/' and 'A' if their length went
// unchecked. When ASCII breaks off a character, only the unfinished part is lost.
INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyDecoderTable,
    ::testing::Values(KeyCase{"e acute", {"\xC3\xA9"}, {0x0082}}, KeyCase{"split", {"\xC3", "\xA9"}, {0x0082}},
                      KeyCase{"box drawing", {"\xE2\x94\x82"}, {0x00B3}}, KeyCase{"smiley is not ctrl-a", {"\xE2\x98\xBA"}, {}},
                      KeyCase{"euro not in the code page", {"\xE2\x82\xAC" "a"}, {0x1E61}},
                      KeyCase{"four bytes dropped", {"\xF0\x9F\x98\x80"}, {}},
                      KeyCase{"broken by ascii", {"\xC3" "a"}, {0x1E61}},
                      KeyCase{"overlong dropped", {"\xC0\xAF" "\xC1\x81"}, {}},
                      KeyCase{"stray continuation dropped", {"\x80" "b"}, {0x3062}}));

// Ties each named constant to what altKey() computes for its lower-case letter, so that neither
// can change alone.
TEST(PcKeys, TheNamedAltKeysAreTheKeysAltLettersGive) {
    const std::pair<char, std::uint16_t> named[] = {{'c', keys::kAltC}, {'e', keys::kAltE}, {'h', keys::kAltH},
                                                     {'j', keys::kAltJ}, {'l', keys::kAltL}, {'n', keys::kAltN},
                                                     {'o', keys::kAltO}, {'p', keys::kAltP}, {'s', keys::kAltS},
                                                     {'x', keys::kAltX}};
    for (const auto& [letter, key] : named) EXPECT_EQ(keys::altKey(letter), key) << letter;
}

TEST(KeyDecoder, PendingWhileASequenceIsOpen) {
    KeyDecoder d;
    d.feed(27, 0);
    EXPECT_TRUE(d.pending());
    d.feed('[', 5);
    d.feed('1', 6);
    EXPECT_TRUE(d.pending());
    EXPECT_FALSE(d.hasKey());
    // The final byte closes the sequence and makes its key ready at once, with no settle() needed.
    d.feed('~', 7);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.takeKey(), 0x4700);
    // With no key left takeKey() returns 0 and does not wait.
    EXPECT_EQ(d.takeKey(), 0);
}

}  // namespace
}  // namespace marq::platform
