#include "app/tag_colour.h"

#include <gtest/gtest.h>

#include <string>

namespace marq {
namespace {

const std::string E = "\x1b[";

struct SequenceCase {
    std::uint8_t newAttribute, oldAttribute;
    std::string expected;
};

TEST(ColourChangeSequence, Table) {
    const SequenceCase cases[] = {
        {0x07, 0x07, ""},
        {0x1F, 0x07, E + "1;44m"},        // bright on, blue background
        {0x07, 0x1F, E + "0m"},           // bright off: a reset reaches grey
        {0x0C, 0x07, E + "1;31m"},        // light red
        {0x04, 0x0C, E + "0;31m"},        // bright off, red counted from grey
        {0x84, 0x04, E + "5m"},           // blink on alone
        {0x04, 0x84, E + "0;31m"},        // blink off
        {0x00, 0x07, E + "30m"},          // foreground only
        {0x47, 0x07, E + "41m"},          // background only
        {0x1C, 0x8F, E + "0;1;31;44m"},  // blink off, bright kept: reset, then bright again
        {0xCC, 0x07, E + "1;5;31;41m"},
        {0x0E, 0x0A, E + "33m"},
        {0x70, 0x07, E + "30;47m"},
    };
    for (const SequenceCase& c : cases) {
        EXPECT_EQ(colourChangeSequence(c.newAttribute, c.oldAttribute).view(), c.expected)
            << std::hex << int(c.newAttribute) << " from " << int(c.oldAttribute);
    }
}

struct ConvertCase {
    std::string in, out;
};

TEST(ConvertColourCodes, Table) {
    const ConvertCase cases[] = {
        {"@X1FNew@X07", E + "0m" + E + "1;44mNew" + E + "0m"},
        {"@X0CHot", E + "0m" + E + "1;31mHot"},
        {"@X07Plain", E + "0mPlain"},
        {"no codes", E + "0mno codes"},
        {"", E + "0m"},
        {"@X1f", E + "0m" + E + "1;44m"},
        {"@x1F", E + "0m@x1F"},
        {"@XZZ@X0C!", E + "0m@XZZ" + E + "1;31m!"},
        {"a@X1", E + "0ma@X1"},
        {"@X", E + "0m@X"},
        {"@X@X0C", E + "0m@X" + E + "1;31m"},
        {"@X0C@X0Cx", E + "0m" + E + "1;31mx"},
        // A code equal to the colour before it leaves nothing, and the
        // characters around it do not form a new code.
        {"@@X07X07", E + "0m@X07"},
    };
    for (const ConvertCase& c : cases) {
        Text t(c.in);
        convertColourCodes(t);
        EXPECT_EQ(t.view(), c.out) << c.in;
    }
}

TEST(ConvertColourCodes, CutsToCapacity) {
    // 60 codes that each grow from 4 to 5 characters, alternating colours.
    std::string in;
    for (int i = 0; i < 60; ++i) in += (i % 2 == 0) ? "@X01" : "@X02";
    Text t(in);
    convertColourCodes(t);
    ASSERT_EQ(t.size(), 255u);
    EXPECT_EQ(t.view().substr(0, 4), E + "0m");
    EXPECT_EQ(t.view().substr(4, 5), E + "34m");
    EXPECT_EQ(t.view().substr(9, 5), E + "32m");
}

}  // namespace
}  // namespace marq
