// How the number editors read the typed text back.
#include "usered/number_text.h"

#include <gtest/gtest.h>

namespace marq {
namespace {

// Too large a number stops at the top of its type instead of wrapping: 300 gives 255, not 44. An
// empty text counts as 0.
TEST(NumberText, UnsignedTextsAreCutToTheirRange) {
    EXPECT_EQ(byteFromText("300"), 255);
    EXPECT_EQ(byteFromText("255"), 255);
    EXPECT_EQ(byteFromText(""), 0);
    EXPECT_EQ(byteFromText("007"), 7);
    EXPECT_EQ(wordFromText("99999"), 65535);
    EXPECT_EQ(wordFromText(""), 0);
    EXPECT_EQ(longFromText("99999999"), 99999999);
    EXPECT_EQ(longFromText(""), 0);
}

// An empty text is no number here, unlike in the unsigned readers, so it can be told from a typed
// 0. A minus must stand once, in front of the digits.
TEST(NumberText, ASignedTextIsANumberOrNothing) {
    EXPECT_EQ(signedFromText("45"), std::optional<std::int16_t>(45));
    EXPECT_EQ(signedFromText("-9999"), std::optional<std::int16_t>(-9999));
    EXPECT_EQ(signedFromText("99999"), std::optional<std::int16_t>(32767));
    EXPECT_EQ(signedFromText("0"), std::optional<std::int16_t>(0));
    for (const char* invalid : {"", "-", "5-", "--5", "1-2"}) EXPECT_EQ(signedFromText(invalid), std::nullopt) << invalid;
}

}  // namespace
}  // namespace marq
