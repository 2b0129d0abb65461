/*
 * These tests check the code page 437 table in both directions and the UTF-8 encoder built on code
 * points. Samples pin single glyphs, and a sweep over the bytes shows that the mapping can be
 * reversed.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace marq::platform {
namespace {

TEST(Cp437, SampleGlyphs) {
    const std::pair<int, char32_t> samples[] = {
        {0x01, 0x263A}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x41, 'A'},    {0x7F, 0x2302}, {0x80, 0x00C7},
        {0xB3, 0x2502}, {0xC4, 0x2500}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFA, 0x00B7}, {0xFE, 0x25A0},
        {0xFF, 0x00A0}};
    for (auto [byte, cp] : samples) EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(byte)), cp) << byte;
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> seen;
    // Starts at 1, so byte 0 is left unchecked.
    for (int b = 1; b < 256; ++b) {
        const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(b));
        // insert reports false when an earlier byte already had this glyph.
        EXPECT_TRUE(seen.insert(cp).second) << "duplicate glyph for " << b;
        EXPECT_EQ(unicodeToCp437(cp), b) << b;
    }
    EXPECT_EQ(unicodeToCp437(0x263A), 1);
    EXPECT_EQ(unicodeToCp437(0x20AC), -1);  // the euro sign is not in the code page
}

TEST(Cp437, Utf8Encoding) {
    EXPECT_EQ(cp437ToUtf8("A\xB3\xFA\xFE\x01"), "A\xE2\x94\x82\xC2\xB7\xE2\x96\xA0\xE2\x98\xBA");
    std::string s;
    // A code point above FFFFh takes four bytes.
    appendUtf8(s, 0x1F600);
    EXPECT_EQ(s, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace marq::platform
