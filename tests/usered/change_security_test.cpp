// The security-level key: the level edited on the status line's rows, and
// the screen as it was afterwards.
#include <gtest/gtest.h>

#include <stdexcept>

#include "door/chat/online_message.h"
#include "door/door_output_fixture.h"
#include "door/input/key_input.h"
#include "door/runtime/door_hooks.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/status_line.h"
#include "key_script.h"
#include "records/bbs_config.h"
#include "usered/user_editor.h"

namespace marq {
namespace {

namespace k = testing::k;
using testing::KeyScript;

class ChangeSecurityTest : public testing::DoorOutputTest {
protected:
    ChangeSecurityTest() {
        DoorState& st = doorState();
        st.bbsConfig.setU8(BbsConfig::kStatusForeground, 0);
        st.bbsConfig.setU8(BbsConfig::kStatusBackground, 7);
        st.callerRecord.setName("John Smith");
        st.callerRecord.setLevel(50);
        st.statusLineOn = true;
        st.setStatusPage(1);
        screen().setWindow(1, 1, 80, 23);
        screen().gotoXY(5, 3);
        screen().setAttribute(0x0E);
    }
    void type(const testing::KeyScript& keys) {
        for (std::uint16_t key : keys.codes) keyboard.push(key);
    }
};

TEST_F(ChangeSecurityTest, TheLevelIsEditedOnTheBarRowsAndTheScreenComesBack) {
    type(k::Bs + k::Bs + "9");
    std::string shownWhileEditing;
    int attributeWhileEditing = 0;
    clock.onWait = [&] {
        if (keyboard.keysLeft() > 0 || !shownWhileEditing.empty()) return;
        shownWhileEditing = screen().rowText(24).substr(0, 20);
        attributeWhileEditing = screen().attributeAt(15, 24);
        type("9" + k::Enter);
    };
    changeSecurity();
    clock.onWait = nullptr;
    EXPECT_EQ(shownWhileEditing, "New security: 9\xb1\xb1\xb1\xb1 ");
    EXPECT_EQ(attributeWhileEditing, 0x70);
    EXPECT_EQ(doorState().callerRecord.level(), 99);
    EXPECT_EQ(screen().rowText(24).find("New security"), std::string::npos) << "the status line is drawn again";
    EXPECT_NE(screen().rowText(24).find("John Smith"), std::string::npos);
    const platform::LocalConsole::Window w = screen().window();
    EXPECT_EQ((std::vector<int>{w.left, w.top, w.right, w.bottom}), (std::vector<int>{1, 1, 80, 23}));
    EXPECT_EQ(screen().whereX(), 5);
    EXPECT_EQ(screen().whereY(), 3);
    EXPECT_EQ(screen().attribute(), 0x0E);
    EXPECT_EQ(sent(), "") << "the caller sees nothing of it";
}

// The status line is drawn again at every housekeeping pass of the key
// poll; while the level is typed, that would cover the prompt and the field.
TEST_F(ChangeSecurityTest, TheBarStaysThePromptWhileTimePassesDuringTheEdit) {
    doorHooks().drawStatusLine = &redrawStatusLineUnlessHeld;
    type(k::Bs + k::Bs + "9");
    int waits = 0;
    std::string shownLater;
    clock.onWait = [&] {
        if (keyboard.keysLeft() > 0) return;
        if (++waits == 1) {
            clock.advanceMs(2000);
        } else if (shownLater.empty()) {
            shownLater = screen().rowText(24).substr(0, 20);
            type("9" + k::Enter);
        }
    };
    changeSecurity();
    clock.onWait = nullptr;
    EXPECT_EQ(shownLater, "New security: 9\xb1\xb1\xb1\xb1 ");
    EXPECT_EQ(doorState().callerRecord.level(), 99);
    EXPECT_NE(screen().rowText(24).find("John Smith"), std::string::npos);
    EXPECT_EQ(doorState().statusLineHolds, 0) << "the periodic redraw is back";
}

// A message from another node would be drawn into the bar rows and its box
// left on the caller's top rows: it waits in its file until the level is
// typed, as it does for the user editor, and comes up at the next pass.
TEST_F(ChangeSecurityTest, AnOnlineMessageWaitsUntilTheLevelIsTyped) {
    testing::TempDir sem;
    DoorState& st = doorState();
    st.semaphorePath = sem.path() + "/";
    st.nodeNumber = 1;
    st.doorReady = true;
    st.yieldWhenIdle = true;
    doorHooks().showOnlineMessage = &showOnlineMessage;
    sem.write("NODE1.RA", "From node 2\r\n");
    int waits = 0;
    clock.onWait = [&] {
        // Many housekeeping passes (every 0.9 s) go by during the edit.
        if (++waits == 60) type("7" + k::Enter);
    };
    changeSecurity();
    EXPECT_EQ(st.callerRecord.level(), 507);
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(sem.exists("NODE1.RA"));
    // Afterwards the next pass shows it; Enter once the box is up.
    clock.onWait = [&] {
        if (!sem.exists("NODE1.RA")) line.type("\r");
    };
    KeyEvent key;
    for (int i = 0; i < 200 && sem.exists("NODE1.RA"); ++i) pollKey(key);
    clock.onWait = nullptr;
    EXPECT_NE(sent().find("From node 2"), std::string::npos);
}

TEST_F(ChangeSecurityTest, EscKeepsTheLevelAndAHiddenStatusLineStaysHidden) {
    doorState().setStatusPage(kNoStatusLinePage);
    type(k::Bs + "7" + k::Esc);
    changeSecurity();
    EXPECT_EQ(doorState().callerRecord.level(), 50);
    EXPECT_EQ(screen().rowText(24), std::string(80, ' '));
}

TEST_F(ChangeSecurityTest, TheSysopsCommandKeysDoNothingWhileTheLevelIsEdited) {
    doorState().bbsConfig.setText<60>(BbsConfig::kSysopCommands + 61 * 2, "NOSUCHPROGRAM.EXE");
    doorHooks().actOnHotKeysFirst = &actOnHotKeysFirst;
    screen().putCell(1, 3, 'r', 7);
    type(KeyScript{platform::keys::altFunction(3)} + "1" + k::Enter);
    changeSecurity();
    EXPECT_EQ(doorState().callerRecord.level(), 501);
    EXPECT_EQ(sent(), "") << "nothing is cleared or drawn again for the caller";
    EXPECT_EQ(screen().charAt(1, 3), 'r');
}

TEST_F(ChangeSecurityTest, NothingWithoutACallerRecord) {
    doorState().callerRecord.setName("");
    type(k::Enter);
    changeSecurity();
    EXPECT_EQ(keyboard.keysLeft(), 1u);
    EXPECT_EQ(screen().rowText(24), std::string(80, ' '));
}

}  // namespace
}  // namespace marq

namespace marq {
namespace {

// The sysop's terminal goes away while the level is typed: the edit ends
// as Esc does, and the door goes on.
TEST_F(ChangeSecurityTest, ASysopsTerminalThatGoesEndsTheEditAsEsc) {
    clock.onWait = [this] {
        if (clock.elapsedMs() > 120000) throw std::runtime_error("the edit never ended");
    };
    type(k::Bs + "7");
    keyboard.goneAfterKeys();
    changeSecurity();
    EXPECT_EQ(doorState().callerRecord.level(), 50);
    EXPECT_NE(screen().rowText(24).find("John Smith"), std::string::npos);
}

}  // namespace
}  // namespace marq
