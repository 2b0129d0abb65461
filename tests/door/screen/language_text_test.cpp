#include "door/screen/language_text.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"

namespace marq {
namespace {

using testing::DoorFilesTest;

class LanguageTextTest : public DoorFilesTest {};

TEST_F(LanguageTextTest, TextsWithAndWithoutColour) {
    writeLanguageFile({{1, {0x0E, "Yellow"}}, {2, {0, "Plain"}}, {3, {0x4F, "Last one"}}}, 3);
    EXPECT_EQ(languageText(1), "@X0EYellow");
    EXPECT_EQ(languageText(2), "Plain");
    // The last text runs to the end of the file.
    EXPECT_EQ(languageText(3), "@X4FLast one");
    // The file holds 3 texts, so 0 and 4 are outside it. 665 is also past the header's table,
    // which has room for 664 entries.
    EXPECT_EQ(languageText(0), "");
    EXPECT_EQ(languageText(4), "");
    EXPECT_EQ(languageText(665), "");
}

TEST_F(LanguageTextTest, AnEntryLessItsHighByteIsThePosition) {
    // N = 1, E[1] = 1335 (1335 - 5 = 1330): the text right behind the header.
    tools::Bytes b(1330);
    b.u16(0, 1);
    // 1335 is 0x0537, and its high byte is 5.
    b.u16(2, 1335);
    std::string file(b.data().begin(), b.data().end());
    file += "\x0a" "Green";
    dir.write("LANG.LNG", file);
    EXPECT_EQ(languageText(1), "@X0AGreen");
}

TEST_F(LanguageTextTest, EmptyEntryAndLongTexts) {
    // Text 1 is left out, so its entry is empty and reads as an empty text, with no colour prefix.
    writeLanguageFile({{2, {0x0F, std::string(300, 'x')}}}, 2);
    EXPECT_EQ(languageText(1), "");
    // The colour byte and at most 255 characters are read; the result with
    // its prefix is cut to 255.
    EXPECT_EQ(languageText(2).str(), "@X0F" + std::string(251, 'x'));
}

// The report goes to the local view only; the caller is sent nothing and the lookup still returns.
TEST_F(LanguageTextTest, MissingFileGivesEmptyTextsAfterAReport) {
    EXPECT_EQ(languageText(1), "");
    EXPECT_NE(view.plain.find("! ERROR 002"), std::string::npos) << view.plain;
    EXPECT_EQ(sent(), "");
}

}  // namespace
}  // namespace marq
