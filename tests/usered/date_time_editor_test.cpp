// The masked date and time editor: validation with the cursor on the
// faulty part, the normalised text it returns, and the cursor's steps over
// the separators.
#include "usered/date_time_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "key_script.h"

namespace marq {
namespace {

using testing::KeyScript;
namespace k = testing::k;

struct EnterCase {
    const char* text;
    DateTimeKind kind;
    int faultyAt;          // 0: taken
    const char* returned;  // the text after a taken Enter
};

// The kind and the text in the test's name: date "12-31-99".
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << (c.kind == DateTimeKind::Date ? "date \"" : "time \"") << c.text << '"';
}

class DateTimeEnter : public ::testing::TestWithParam<EnterCase> {};

TEST_P(DateTimeEnter, TakesAValidTextOrPutsTheCursorOnTheFault) {
    const EnterCase& c = GetParam();
    DateTimeEditor editor(c.text, c.kind);
    // End first puts the cursor behind the last character, so a position of 1, 4 or 7 afterwards
    // can only come from Enter moving it to the start of the faulty part.
    editor.apply(k::End.codes[0]);
    const EditResult result = editor.apply(k::Enter.codes[0]);
    if (c.faultyAt == 0) {
        EXPECT_EQ(result, EditResult::Accepted);
        EXPECT_EQ(editor.text().view(), c.returned);
    } else {
        EXPECT_EQ(result, EditResult::Editing);
        EXPECT_EQ(editor.position(), c.faultyAt);
        EXPECT_EQ(editor.text().view(), c.text) << "an invalid text stays as typed";
    }
}

constexpr auto D = DateTimeKind::Date;
constexpr auto T = DateTimeKind::Time;

// Positions count from 1 with the separators included, so a date's month starts at 1, its day at 4
// and its year at 7. A lone digit gets a leading zero whichever side its blank is on: "1 -2 -95"
// becomes 01-02-95. All blanks or all zeros pass unchanged, but a blank year behind a filled month
// and day does not.
INSTANTIATE_TEST_SUITE_P(
    Validation, DateTimeEnter,
    ::testing::Values(EnterCase{"12-31-99", D, 0, "12-31-99"}, EnterCase{"13-01-95", D, 1, ""},
                      EnterCase{"02-00-95", D, 4, ""}, EnterCase{"00-05-95", D, 1, ""},
                      EnterCase{"02-32-95", D, 4, ""}, EnterCase{"  -  -  ", D, 0, "  -  -  "},
                      EnterCase{"00-00-00", D, 0, "00-00-00"}, EnterCase{"1 -2 -95", D, 0, "01-02-95"},
                      EnterCase{" 1- 2- 9", D, 0, "01-02-09"}, EnterCase{"01-05-  ", D, 7, ""},
                      // the day is looked at before the month
                      EnterCase{"13-00-95", D, 4, ""}, EnterCase{"03.15.70", D, 0, "03.15.70"},
                      EnterCase{"23:59", T, 0, "23:59"}, EnterCase{"24:00", T, 1, ""},
                      EnterCase{"12:60", T, 4, ""}, EnterCase{"9 :5 ", T, 0, "09:05"},
                      EnterCase{"  :  ", T, 0, "  :  "}));

TEST(DateTimeEditor, AShortOrZeroFilledTextGetsTheFormsBlanksAndSeparators) {
    EXPECT_EQ(DateTimeEditor("", D).text().view(), "  -  -  ");
    // The explicit length of 8 keeps the two zero bytes in the string; a plain literal would end
    // at the first.
    EXPECT_EQ(DateTimeEditor(std::string("12-\0\0-99", 8), D).text().view(), "12-  -99");
    EXPECT_EQ(DateTimeEditor("", T).text().view(), "  :  ");
    // The three given characters stay, and positions 4 to 8 are filled from the form: two blanks,
    // a dash, two blanks. shown() displays each of these blanks as 0xB1.
    EXPECT_EQ(DateTimeEditor("1-2", D).shown().view(), std::string("1-2") + "\xb1\xb1-\xb1\xb1");
}

struct StepCase {
    const char* name;
    const char* start;
    KeyScript keys;
    const char* text;
    int position;
};

// The case's name in the test's name.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class DateTimeKeys : public ::testing::TestWithParam<StepCase> {};

TEST_P(DateTimeKeys, ChangeTextAndPosition) {
    const StepCase& c = GetParam();
    // The kind follows from the length: five characters make a time, anything else a date, so a
    // case's start text must be given in full. No script may hold a key that ends the edit, as
    // each one is expected to return Editing.
    DateTimeEditor editor(c.start, std::string_view(c.start).size() == 5 ? T : D);
    for (std::uint16_t key : c.keys.codes) EXPECT_EQ(editor.apply(key), EditResult::Editing);
    EXPECT_EQ(editor.text().view(), c.text);
    EXPECT_EQ(editor.position(), c.position);
}

// Delete and Backspace shift characters only within one part. Two Rights go from 1 to 2 and then
// over the dash to 4; Delete there pulls the 1 of 31 over the 3 and blanks position 5, giving
// "12-1 -99". Backspace from 4 steps over the dash to 2 and blanks that digit instead. Behind the
// last digit the cursor rests at 9, where 12345678 loses its 7 and 8.
INSTANTIATE_TEST_SUITE_P(
    Script, DateTimeKeys,
    ::testing::Values(
        StepCase{"DigitsJumpOverTheSeparators", "  -  -  ", "010295", "01-02-95", 9},
        StepCase{"TypingStopsAtTheEnd", "12-31-99", "12345678", "12-34-56", 9},
        StepCase{"ATimeJumpsOverTheColon", "12:30", "0915", "09:15", 6},
        StepCase{"RightMovesWithoutChanging", "12-31-99", k::Right + k::Right + k::Right, "12-31-99", 5},
        StepCase{"LeftJumpsBackOverASeparator", "12-31-99", k::End + k::Left + k::Left + k::Left, "12-31-99", 5},
        StepCase{"LeftStopsAtOne", "12-31-99", k::Left + k::Left, "12-31-99", 1},
        StepCase{"AFullStopIsASeparatorBothWays", "03.15.70", k::Right + k::Right + k::Left, "03.15.70", 2},
        StepCase{"DeleteTakesTheNextCharacter", "12-31-99", k::Right + k::Right + k::Del, "12-1 -99", 4},
        StepCase{"DeleteBeforeASeparatorBlanks", "12-31-99", k::Right + k::Del, "1 -31-99", 2},
        StepCase{"DeleteOnTheLastCharacter", "12-31-99", k::End + k::Left + k::Del, "12-31-9 ", 8},
        StepCase{"BackspaceOverASeparatorBlanksTheDigitBefore", "12-31-99", k::Right + k::Right + k::Bs, "1 -31-99", 2},
        StepCase{"BackspaceInsideMovesTheCharacterLeft", "12-31-99", k::Right + k::Right + k::Right + k::Bs,
                 "12-1 -99", 4},
        StepCase{"BackspaceAtTheEndBlanksTheLast", "12-31-99", k::End + k::Bs, "12-31-9 ", 8},
        StepCase{"LettersAndTabAreIgnored", "12-31-99", "a" + k::Tab, "12-31-99", 1},
        StepCase{"ABlankReplacesLikeADigit", "12-31-99", " ", " 2-31-99", 2}));

TEST(DateTimeEditor, EscGivesBackTheStartingText) {
    DateTimeEditor editor("12-31-99", D);
    for (std::uint16_t key : KeyScript("0101").codes) editor.apply(key);
    EXPECT_EQ(editor.apply(k::Esc.codes[0]), EditResult::Cancelled);
    EXPECT_EQ(editor.text().view(), "12-31-99");
}

TEST(DateTimeEditor, AFaultPutRightIsTaken) {
    DateTimeEditor editor("13-01-95", D);
    editor.apply(k::Enter.codes[0]);
    ASSERT_EQ(editor.position(), 1);
    // Enter left the cursor at 1, so the two digits overwrite the 13. The second Enter comes with
    // the cursor inside the text, at 4, and is taken all the same.
    for (std::uint16_t key : KeyScript("01").codes) editor.apply(key);
    EXPECT_EQ(editor.apply(k::Enter.codes[0]), EditResult::Accepted);
    EXPECT_EQ(editor.text().view(), "01-01-95");
}

}  // namespace
}  // namespace marq
