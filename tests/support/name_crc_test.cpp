/*
 * Checks the name checksum against known CRC-32 values: first the result for whole names, then the
 * single table step, then national letters and names longer than 80 characters.
 */
#include "support/name_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace marq {
namespace {

TEST(NameCrc, IsTheUninvertedCrc32OfTheUpperCasedName) {
    EXPECT_EQ(nameCrc("abc"), 0x5C7CFCB7u);
    EXPECT_EQ(nameCrc("ABC"), 0x5C7CFCB7u);
    EXPECT_EQ(nameCrc("aBc"), 0x5C7CFCB7u);
    EXPECT_EQ(~nameCrc("ABC"), 0xA3830348u);  // the standard CRC-32 of ABC
    EXPECT_EQ(nameCrc(""), 0xFFFFFFFFu);
    EXPECT_EQ(~nameCrc("123456789"), 0xCBF43926u);  // the CRC-32 check value
}

TEST(NameCrc, StepFollowsTheReflectedTable) {
    EXPECT_EQ(crc32Step(0, 0), 0u);
    EXPECT_EQ(crc32Step(1, 0), 0x77073096u);  // table entry 1
    EXPECT_EQ(crc32Step(0, 0xFF), 0x2D02EF8Du);  // table entry 255
    // The table index is the byte XORed with the low byte of the running value, here 0x41 ^ 0xFF =
    // 0xBE; a running value of 0 gives the bare entry.
    EXPECT_EQ(crc32Step(0x41, 0xFFFFFFFFu), (0xFFFFFFFFu >> 8) ^ crc32Step(0xBE, 0));
}

TEST(NameCrc, NationalLettersAndTheFirst80Characters) {
    EXPECT_EQ(nameCrc("J\x81rgen M\x94ller"), nameCrc("J\x9Argen M\x99LLER"));
    EXPECT_NE(nameCrc("J\x81rgen"), nameCrc("Jurgen"));
    std::string a(80, 'n');
    std::string b = a;
    a += "tail one";
    b += "TAIL TWO";
    EXPECT_EQ(nameCrc(a), nameCrc(b));
    // 79 and 80 characters differ, so the 80th still counts.
    EXPECT_NE(nameCrc(a.substr(0, 79)), nameCrc(a));
}

}  // namespace
}  // namespace marq
