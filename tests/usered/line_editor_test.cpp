// The line editor's key rules, as scripts of keys and the text, position
// and field they leave.
#include "usered/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "key_script.h"

namespace marq {
namespace {

using testing::KeyScript;
namespace k = testing::k;

const std::string kFill(1, kFillCharacter);
// The fill expected behind a text: field width minus text length. n must not be negative, since
// the cast would turn it into a huge size.
std::string fills(int n) { return std::string(static_cast<std::size_t>(n), kFillCharacter); }

// The position counts from 1, and the place behind the last character is valid: "ABC" opens at 4,
// and a full field of 5 puts the cursor at 6.
struct LineCase {
    const char* name;
    const char* start;
    std::size_t maximum;
    bool overwrite;
    KeyScript keys;
    const char* text;
    std::size_t position;
};

// The case's name in the test's name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineEditorKeys : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEditorKeys, LeaveTextAndPosition) {
    const LineCase& c = GetParam();
    // The editor takes the mode by reference and the Ins key writes to it, so it gets a local copy
    // instead of the const case.
    bool overwrite = c.overwrite;
    LineEditor editor(c.start, c.maximum, textCharacters(), false, overwrite);
    for (std::uint16_t key : c.keys.codes) EXPECT_EQ(editor.apply(key), EditResult::Editing) << key;
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.position(), c.position);
}

// In BackspaceInsideClosesUp the cursor starts at 5, two Lefts bring it to 3, and backspace
// removes the B at 2 and stays there. A full field refuses an insert without moving the cursor,
// while overwriting still works because the length does not grow.
INSTANTIATE_TEST_SUITE_P(
    Script, LineEditorKeys,
    ::testing::Values(
        LineCase{"StartsBehindTheText", "ABC", 5, false, {}, "ABC", 4},
        LineCase{"BackspaceAtTheEnd", "ABC", 5, false, k::Bs, "AB", 3},
        LineCase{"BackspaceInsideClosesUp", "ABCD", 5, false, k::Left + k::Left + k::Bs, "ACD", 2},
        LineCase{"BackspaceAtTheStartDoesNothing", "ABC", 5, false, k::Home + k::Bs, "ABC", 1},
        LineCase{"TypedAtTheEndAppends", "AB", 5, false, "cd", "ABcd", 5},
        LineCase{"InsertModeInsertsBeforeTheCursor", "ABC", 5, false, k::Home + "x", "xABC", 2},
        LineCase{"FullFieldRefusesAnInsert", "ABCDE", 5, false, k::Home + "x", "ABCDE", 1},
        LineCase{"OverwriteReplacesInAFullField", "ABCDE", 5, true, k::Home + "x", "xBCDE", 2},
        LineCase{"NothingTypedPastTheMaximum", "ABCDE", 5, false, "x", "ABCDE", 6},
        LineCase{"DeleteAtTheCursor", "ABC", 5, false, k::Home + k::Del, "BC", 1},
        LineCase{"DeleteBehindTheTextDoesNothing", "ABC", 5, false, k::Del, "ABC", 4},
        LineCase{"LeftStopsAtOne", "AB", 5, false, k::Left + k::Left + k::Left, "AB", 1},
        LineCase{"RightStopsBehindTheText", "AB", 5, false, k::Home + k::Right + k::Right + k::Right, "AB", 3},
        LineCase{"EndGoesBehindTheText", "ABC", 5, false, k::Home + k::End, "ABC", 4},
        LineCase{"TabAndControlCharactersAreIgnored", "AB", 5, false, k::Tab + "\x01", "AB", 3},
        LineCase{"InsertKeySwitchesToOverwrite", "ABC", 5, false, k::Home + k::Ins + "xy", "xyC", 3}));

// The shown text keeps the field's width of 5 throughout: "ABC" has 2 fills, "AB" has 3, and Enter
// turns those 3 into blanks.
TEST(LineEditor, ShowsFillWhileEditingAndBlanksAfterEnter) {
    bool overwrite = false;
    LineEditor editor("ABC", 5, textCharacters(), false, overwrite);
    EXPECT_EQ(editor.shown().view(), "ABC" + fills(2));
    editor.apply(k::Bs.codes[0]);
    EXPECT_EQ(editor.shown().view(), "AB" + fills(3));
    EXPECT_EQ(editor.apply(k::Enter.codes[0]), EditResult::Accepted);
    EXPECT_EQ(editor.shown().view(), "AB   ");
}

TEST(LineEditor, EscGivesBackTheStartingText) {
    bool overwrite = false;
    LineEditor editor("Smith", 10, textCharacters(), false, overwrite);
    // "Smith" becomes "Smi", then "Smiers", and loses its S at the start. Looping over the codes
    // of a temporary script is sound, since binding to its member keeps the whole script alive.
    for (std::uint16_t key : (k::Bs + k::Bs + "ers" + k::Home + k::Del).codes) editor.apply(key);
    EXPECT_EQ(editor.text(), "miers");
    EXPECT_EQ(editor.apply(k::Esc.codes[0]), EditResult::Cancelled);
    EXPECT_EQ(editor.text(), "Smith");
    EXPECT_EQ(editor.shown().view(), "Smith     ");
}

TEST(LineEditor, InsertKeyChangesTheSharedMode) {
    bool overwrite = false;
    {
        // The inner block ends the editor before the check, which proves that the mode lives in
        // the caller's variable and not in the editor. That variable must outlive the editor.
        LineEditor editor("", 5, textCharacters(), false, overwrite);
        editor.apply(k::Ins.codes[0]);
    }
    EXPECT_TRUE(overwrite);
}

// The mask is a matter of display: text() still gives the typed characters. Six masks and nine
// fills make up the width of 15.
TEST(LineEditor, MaskedShowsOneMaskPerCharacter) {
    bool overwrite = false;
    LineEditor editor("", 15, textCharacters(), true, overwrite);
    for (std::uint16_t key : KeyScript("secret").codes) editor.apply(key);
    EXPECT_EQ(editor.text(), "secret");
    EXPECT_EQ(editor.shown().view(), std::string(6, kMaskCharacter) + fills(9));
}

TEST(LineEditor, TheCharacterSetDecidesWhatIsTaken) {
    bool overwrite = false;
    LineEditor digits("", 5, digitCharacters(), false, overwrite);
    for (std::uint16_t key : KeyScript("1a-2 ").codes) digits.apply(key);
    EXPECT_EQ(digits.text(), "12");
    LineEditor signedDigits("", 5, signedDigitCharacters(), false, overwrite);
    for (std::uint16_t key : KeyScript("-1a2").codes) signedDigits.apply(key);
    EXPECT_EQ(signedDigits.text(), "-12");
    LineEditor text("", 5, textCharacters(), false, overwrite);
    // KeyScript casts through an unsigned byte, so 0xE9 arrives as 233 and not as a negative char.
    // The text set takes it and the tilde but refuses the control character 0x1F.
    for (std::uint16_t key : KeyScript("\x1f\xe9~").codes) text.apply(key);
    EXPECT_EQ(text.text(), "\xe9~");
}

}  // namespace
}  // namespace marq
