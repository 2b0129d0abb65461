/*
 * Checks applyRendition, which takes a screen attribute and one rendition number and returns the
 * new attribute.
 */
#include "console/rendition.h"

#include <gtest/gtest.h>

namespace marq {
namespace {

TEST(Rendition, AnsiColourNumbersBecomePcColours) {
    // red, green, yellow/brown, blue, magenta, cyan in ANSI order
    const std::uint8_t pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int n = 0; n < 8; ++n) {
        // 0x88 has the blink and intensity bits set and colour 0, so 31 must give 0x8C: red is PC
        // colour 4 and both bits stay.
        EXPECT_EQ(applyRendition(0x88, 30 + n), 0x88 | pc[n]) << "foreground " << n;
        EXPECT_EQ(applyRendition(0x8F, 40 + n), 0x8F | (pc[n] << 4)) << "background " << n;
    }
}

TEST(Rendition, ReverseSwapsColoursKeepsBlinkDropsIntensity) {
    EXPECT_EQ(applyRendition(0x9E, 7), 0xE1);
    EXPECT_EQ(applyRendition(0x0F, 7), 0x70);
    EXPECT_EQ(applyRendition(0x70, 7), 0x07);
}

TEST(Rendition, OtherNumbersChangeNothing) {
    for (int n : {2, 4, 8, 22, 27, 38, 39, 48, 49, 90, 100, 32767}) EXPECT_EQ(applyRendition(0x5A, n), 0x5A) << n;
}

}  // namespace
}  // namespace marq
