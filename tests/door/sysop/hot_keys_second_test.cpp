// Alt-E and Alt-S from the sysop's keyboard reach the editor hooks; the
// same codes from the caller, and Alt-E in local mode, do nothing.
#include "door/sysop/hot_keys_second.h"

#include <gtest/gtest.h>

#include "door/door_output_fixture.h"
#include "door/input/key_input.h"
#include "door/runtime/door_hooks.h"
#include "door/sysop/hot_keys.h"
#include "platform/pc_keys.h"

namespace marq {
namespace {

namespace keys = platform::keys;

int gEditorRuns = 0;
int gSecurityRuns = 0;

class EditorHotKeysTest : public testing::DoorOutputTest {
protected:
    EditorHotKeysTest() {
        gEditorRuns = gSecurityRuns = 0;
        DoorHooks& h = doorHooks();
        h.actOnHotKeysFirst = &actOnHotKeysFirst;
        h.actOnHotKeysSecond = &actOnHotKeysSecond;
        h.userEditor = [] {
            ++gEditorRuns;
            platform::localConsole().putCell(1, 1, 'E', 0x1F);
        };
        h.changeSecurity = [] { ++gSecurityRuns; };
        screen().putCell(1, 1, 'c', 7);
    }
    void sysopKey(std::uint16_t code) {
        keyboard.push(code);
        KeyEvent e;
        pollKey(e);
        EXPECT_EQ(e.code, code) << "a hot key is still handed on";
    }
};

TEST_F(EditorHotKeysTest, AltERunsTheEditorOverTheSavedScreen) {
    sysopKey(keys::kAltE);
    EXPECT_EQ(gEditorRuns, 1);
    EXPECT_EQ(screen().charAt(1, 1), 'c') << "the covered screen is drawn again";
}

// The editor leaves the caller's rows at the record's new screen length;
// what the caller had on screen goes back with the rows it had.
TEST_F(EditorHotKeysTest, TheCallersScreenComesBackWithTheRowsItHad) {
    doorHooks().userEditor = [] {
        platform::localConsole().putCell(1, 20, 'E', 0x1F);
        doorState().callerRows = 10;
    };
    screen().putCell(1, 20, 'r', 7);
    sysopKey(keys::kAltE);
    EXPECT_EQ(screen().charAt(1, 20), 'r');
    EXPECT_NE(sent().find(testing::esc("[20;1Hr")), std::string::npos) << sent();
    EXPECT_EQ(doorState().callerRows, 10);
}

TEST_F(EditorHotKeysTest, AltEDoesNothingInLocalMode) {
    doorState().localMode = true;
    sysopKey(keys::kAltE);
    EXPECT_EQ(gEditorRuns, 0);
}

TEST_F(EditorHotKeysTest, AltSRunsTheSecurityKey) {
    sysopKey(keys::kAltS);
    EXPECT_EQ(gSecurityRuns, 1);
    EXPECT_EQ(gEditorRuns, 0);
}

TEST_F(EditorHotKeysTest, TheCallersSameCodesAreNoHotKeys) {
    line.type(std::string("\0\x12\0\x1f", 4));
    KeyEvent e;
    pollKey(e);
    pollKey(e);
    EXPECT_EQ(gEditorRuns + gSecurityRuns, 0);
}

}  // namespace
}  // namespace marq
