// The flag-set editor's keys and the toggle of a setting.
#include "usered/flag_set_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "key_script.h"

namespace marq {
namespace {

using testing::KeyScript;
namespace k = testing::k;

// One row of the key table: the flags the editor opens with, the keys sent, and the flags and
// cursor expected afterwards. The cursor counts from 1, and flag n is bit n-1 of the byte.
struct FlagCase {
    const char* name;
    std::uint8_t start;
    KeyScript keys;
    std::uint8_t flags;
    int cursor;
};

// The case's name in the test's name.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class FlagSetKeys : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagSetKeys, ChangeTheCopyAndTheCursor) {
    const FlagCase& c = GetParam();
    FlagSetEditor editor(c.start);
    // Each key must leave the editor open, so Enter and Esc do not belong in this table.
    for (std::uint16_t key : c.keys.codes) EXPECT_EQ(editor.apply(key), EditResult::Editing);
    EXPECT_EQ(editor.flags(), c.flags);
    EXPECT_EQ(editor.cursor(), c.cursor);
}

// From 0xFF two minuses clear bits 0 and 1, giving 0xFC. In the wrap rows Left goes from flag 1 to
// flag 8, where X sets 0x80 and moves on to flag 1; a second X there adds 0x01, giving 0x81.
INSTANTIATE_TEST_SUITE_P(
    Script, FlagSetKeys,
    ::testing::Values(FlagCase{"XSetsAndMovesOn", 0, "XX", 0x03, 3},
                      FlagCase{"LowerCaseXCountsToo", 0, "x", 0x01, 2},
                      FlagCase{"MinusClearsAndMovesOn", 0xFF, "--", 0xFC, 3},
                      FlagCase{"DigitsFlipTheirFlagInPlace", 0x01, "18", 0x80, 1},
                      FlagCase{"SpaceFlipsTheFlagUnderTheCursor", 0, k::Right + " " + " " + " ", 0x02, 2},
                      FlagCase{"RightWrapsFromEightToOne", 0, k::Left + "X", 0x80, 1},
                      FlagCase{"XOnTheLastWrapsToTheFirst", 0, k::Left + "XX", 0x81, 2},
                      FlagCase{"OtherKeysDoNothing", 0x10, "9a" + k::Up + k::Home, 0x10, 1}));

TEST(FlagSetEditor, EnterAndEscEnd) {
    FlagSetEditor kept(0);
    kept.apply(KeyScript("X").codes[0]);
    EXPECT_EQ(kept.apply(k::Enter.codes[0]), EditResult::Accepted);
    EXPECT_EQ(kept.flags(), 0x01);
    FlagSetEditor dropped(0);
    EXPECT_EQ(dropped.apply(k::Esc.codes[0]), EditResult::Cancelled);
}

// The glyph tells the state after the flip. Flag 8 is mask 0x80, so the last call must leave flag
// 4's 0x08 alone and give 0x88.
TEST(ToggleSetting, FlipsTheBitAndGivesTheGlyph) {
    std::uint8_t bits = 0x08;
    EXPECT_EQ(toggleSetting(bits, 4), kSettingOff);
    EXPECT_EQ(bits, 0x00);
    EXPECT_EQ(toggleSetting(bits, 4), kSettingOn);
    EXPECT_EQ(bits, 0x08);
    EXPECT_EQ(toggleSetting(bits, 8), kSettingOn);
    EXPECT_EQ(bits, 0x88);
}

}  // namespace
}  // namespace marq
