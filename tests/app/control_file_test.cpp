/*
 * Feeds control file lines to applyControlLine and compares the resulting settings with tables of
 * expected values, one test for the text keys and one for the screen positions.
 */
#include "app/control_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marq {
namespace {

// All lines go into one fresh object in their order, so a case can show that a later line replaces
// the value of an earlier one.
ControlSettings settingsOf(const std::vector<std::string>& lines) {
    ControlSettings s;
    for (const std::string& line : lines) applyControlLine(s, line);
    return s;
}

// The ";" cases show that it ends the value even without a blank in front: "CMD A;B" leaves "CMD
// A".
TEST(ControlFile, TextKeys) {
    struct Case {
        std::vector<std::string> lines;
        std::string ansi, userDoes, execute;
    } cases[] = {
        {{"ansi = MENU"}, "MENU", "", ""},
        {{"EXECUTE=C:\\BBS\\SCAN.BAT ; virus check"}, "", "", "C:\\BBS\\SCAN.BAT"},
        {{"EXECUTE=CMD A;B"}, "", "", "CMD A"},
        {{"ANSI=FIRST", "ANSI=Second"}, "Second", "", ""},
        {{"  UserDoes  =  Editing the upload tag  "}, "", "Editing the upload tag", ""},
        {{"USERDOES=a=b"}, "", "a=b", ""},  // split at the first "="
        // Cut to the field: 79, 80 and 79 characters.
        {{"ANSI=" + std::string(100, 'a'), "USERDOES=" + std::string(100, 'u'), "EXECUTE=" + std::string(100, 'e')},
         std::string(79, 'a'), std::string(80, 'u'), std::string(79, 'e')},
        // Ignored: no "=", a comment before the "=", an unknown key, an empty key.
        {{"ANSI MENU", "; ANSI=MENU", "COLOR=7", "=MENU", ""}, "", "", ""},
        {{"ANSI=MENU", "ANSI="}, "", "", ""},  // an empty value is a value
    };
    for (const Case& c : cases) {
        // Names the case by its first line, so a new case needs at least one line, if only an
        // empty one.
        SCOPED_TRACE(c.lines[0]);
        ControlSettings s = settingsOf(c.lines);
        // All three fields are compared in each case, so a value that lands in the wrong field
        // fails too.
        EXPECT_EQ(s.ansiScreen.str(), c.ansi);
        EXPECT_EQ(s.userDoesText.str(), c.userDoes);
        EXPECT_EQ(s.executeCommand.str(), c.execute);
    }
}

// A number alone is the second coordinate: "10" gives {0, 10}. A part that is no number gives 0
// and leaves the other part valid, as "255,1,2" shows, where "1,2" is the second part.
TEST(ControlFile, PositionKeys) {
    struct Case {
        std::string line;
        ScreenPos display, edit, lightBar;
    } cases[] = {
        {"DISPLAYPOS=5,10", {5, 10}, {}, {}},
        {"DISPLAYPOS=10", {0, 10}, {}, {}},
        {"EDITPOS=5, 7", {}, {5, 7}, {}},
        {"EDITPOS=5 ,7", {}, {0, 7}, {}},  // "5 " is no number
        {"LIGHTBARPOS=X,3", {}, {}, {0, 3}},
        {"lightbarpos = 30,20 ; bar", {}, {}, {30, 20}},
        {"DISPLAYPOS=256,300", {0, 0}, {}, {}},  // beyond a byte: no position
        {"DISPLAYPOS=255,1,2", {255, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        ControlSettings s = settingsOf({c.line});
        EXPECT_EQ(s.displayPos, c.display) << c.line;
        EXPECT_EQ(s.editPos, c.edit) << c.line;
        EXPECT_EQ(s.lightBarPos, c.lightBar) << c.line;
    }
}

}  // namespace
}  // namespace marq
