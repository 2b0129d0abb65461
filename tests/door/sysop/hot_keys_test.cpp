/*
 * Drives the first layer of hot keys through the real key poll. A code pushed on the scripted
 * keyboard counts as the sysop's, bytes typed on the scripted line as the caller's, and the hook
 * installed by the fixture acts while pollKey runs. The tests then look at the door state, the two
 * status rows, the line's events and the count of drop file writes. Keys that end the program
 * never return from the poll, so their exit code or reason is caught around it.
 */
#include "door/sysop/hot_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/door_output_fixture.h"
#include "door/input/key_input.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/sysop/status_line.h"
#include "fakes/program_ends.h"
#include "platform/pc_keys.h"
#include "records/bbs_config.h"
#include "support/program_end.h"
#include "support/timing.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
namespace keys = platform::keys;

// Raised by the writeDropFiles hook and set back to 0 by the fixture's constructor, so each test
// counts from nothing.
int gDropFileWrites = 0;

// A remote call on a scripted line with the status line up, the hot keys and the
// status line installed as start-up installs them.
class HotKeysTest : public DoorOutputTest {
protected:
    HotKeysTest() {
        gDropFileWrites = 0;
        DoorHooks& h = doorHooks();
        h.actOnHotKeysFirst = &actOnHotKeysFirst;
        h.drawStatusLine = &redrawStatusLineUnlessHeld;
        h.writeDropFiles = [] { ++gDropFileWrites; };
        DoorState& st = doorState();
        st.callerRecord.setName("John Smith");
        st.callerRecord.setOrganisation("Acme");
        st.nodeNumber = 1;
        st.timeLeft = 30;
        st.pageStatus = "1";
        st.statusLineOn = true;
        st.setStatusPage(1);
        st.bbsConfig.setU8(BbsConfig::kStatusBackground, 7);
        // The window ends at row 23, which leaves rows 24 and 25 to the status line drawn next.
        screen().setWindow(1, 1, 80, 23);
        drawStatusLine();
    }

    // The sysop presses the key; one poll takes it.
    KeyEvent sysopKey(std::uint16_t code) {
        keyboard.push(code);
        KeyEvent e;
        pollKey(e);
        return e;
    }
    // The exit code of an end inside the poll; -1 when the poll returned.
    int endOfSysopKey(std::uint16_t code) {
        return testing::exitCodeOf([&] { sysopKey(code); });
    }
    // Polls until the caller's bytes have been taken as one key.
    KeyEvent callerKey(std::string_view bytes) {
        line.type(bytes);
        KeyEvent e;
        // One poll need not deliver the caller's key, so this goes on until a code appears. The
        // limit of 100 lets a key that never comes fail the test instead of hanging it.
        for (int i = 0; i < 100 && e.code == 0; ++i) pollKey(e);
        return e;
    }

    static std::string upper() { return screen().rowText(24); }
    static std::string lower() { return screen().rowText(25); }
};

TEST_F(HotKeysTest, FunctionKeysOfTheSysopChooseTheStatusPage) {
    const char* starts[] = {"John Smith", "Voice#: ", "Uploads: ", "Last caller: ", "Msgs posted",
                            "",           "",         "VeXIM! MARQ", "ALT: (C)hat"};
    // Counting down makes each press a real change of page. The fixture starts on page 1, so F1
    // pressed first would prove nothing.
    for (int n = 9; n >= 1; --n) {
        SCOPED_TRACE(std::string("F").append(std::to_string(n)));
        const KeyEvent e = sysopKey(keys::function(n));
        // The key stays in the event for the code that polled.
        EXPECT_EQ(e.code, keys::function(n));
        EXPECT_EQ(doorState().statusPage(), n);
        EXPECT_EQ(upper().substr(0, std::string(starts[n - 1]).size()), starts[n - 1]);
    }
}

TEST_F(HotKeysTest, KeysFromTheCallerAreOrdinaryInput) {
    DoorState& st = doorState();
    struct Case {
        const char* what;
        std::string bytes;
        std::uint16_t code;
    };
    // The caller sends an extended key as a zero byte and a scan code, and the scan code becomes
    // the high byte: 0 and 0x3F give 0x3F00. These are the same codes the sysop's keys have, so
    // only fromLocal tells the two apart.
    const Case cases[] = {
        {"F5", std::string("\0\x3f", 2), 0x3F00},
        {"F10", std::string("\0\x44", 2), 0x4400},
        {"Ctrl-Up", std::string("\0\x8d", 2), 0x8D00},
        {"Alt-N", std::string("\0\x31", 2), 0x3100},
        {"Alt-P", std::string("\0\x19", 2), 0x1900},
        {"Alt-H", std::string("\0\x23", 2), 0x2300},
        {"Alt-X", std::string("\0\x2d", 2), 0x2D00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyEvent e = callerKey(c.bytes);
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.fromLocal);
    }
    // Page, minutes, sysop-next flag, password view and line are as the fixture left them, so none
    // of the keys above was acted on.
    EXPECT_EQ(st.statusPage(), 1);
    EXPECT_EQ(st.timeLeft, 30);
    EXPECT_EQ(st.creditedMinutes, 0);
    EXPECT_EQ(st.exitInfo.u8(tools::offsets::kExitInfoSysopNext), 0);
    EXPECT_FALSE(st.showPassword);
    EXPECT_EQ(line.eventNames(), std::vector<std::string>{});
}

TEST_F(HotKeysTest, PageTenHidesTheBarAndAnotherPageBringsItBack) {
    platform::LocalConsole& s = screen();
    // The cursor is put at an unusual place to show that hiding the bar does not move it.
    s.gotoXY(7, 3);
    sysopKey(keys::function(10));
    EXPECT_EQ(doorState().statusPage(), 10);
    EXPECT_EQ(upper(), std::string(80, ' '));
    EXPECT_EQ(lower(), std::string(80, ' '));
    EXPECT_EQ(s.attributeAt(40, 24), 7);
    // With the bar gone the window takes in the two rows it used, and it shrinks to row 23 again
    // when page 2 comes back.
    EXPECT_EQ(s.window().bottom, 25);
    EXPECT_EQ(s.whereX(), 7);
    EXPECT_EQ(s.whereY(), 3);
    // The housekeeping's redraws leave the rows alone now.
    drawStatusLine();
    EXPECT_EQ(upper(), std::string(80, ' '));

    sysopKey(keys::function(2));
    EXPECT_EQ(doorState().statusPage(), 2);
    EXPECT_EQ(upper().substr(0, 8), "Voice#: ");
    // Background 7 from the configuration and foreground 0 make 0x70.
    EXPECT_EQ(s.attributeAt(40, 24), 0x70);
    EXPECT_EQ(s.window().bottom, 23);
}

TEST_F(HotKeysTest, TimeKeysCreditTheCallerOneMinuteEach) {
    DoorState& st = doorState();
    // Page 4 is chosen first to show that a time key also switches to page 1, where the new time
    // can be read.
    st.setStatusPage(4);
    for (int i = 0; i < 5; ++i) sysopKey(keys::kCtrlUp);
    for (int i = 0; i < 2; ++i) sysopKey(keys::kCtrlDown);
    // Five up and two down credit 5 - 2 = 3 minutes, and the 30 minutes left become 33.
    EXPECT_EQ(st.creditedMinutes, 3);
    EXPECT_EQ(st.timeLeft, 33);
    EXPECT_EQ(st.statusPage(), 1);
    EXPECT_EQ(lower().substr(0, 28), "Security: 0  Time: 33 mins  ");
}

TEST_F(HotKeysTest, TimeKeysStopAtTheirLimitsAndNeedACaller) {
    DoorState& st = doorState();
    st.timeLeft = 32000;
    sysopKey(keys::kCtrlUp);
    EXPECT_EQ(st.timeLeft, 32000);
    st.timeLeft = 0;
    sysopKey(keys::kCtrlDown);
    EXPECT_EQ(st.timeLeft, 0);
    // Both presses met a limit, at 32000 and at 0, so neither may be booked as credit.
    EXPECT_EQ(st.creditedMinutes, 0);

    st.callerRecord.setName("");
    st.timeLeft = 30;
    // A time key that works switches to page 1, so a page that stays at 3 shows that the press was
    // ignored altogether.
    st.setStatusPage(3);
    sysopKey(keys::kCtrlUp);
    sysopKey(keys::kCtrlDown);
    EXPECT_EQ(st.timeLeft, 30);
    EXPECT_EQ(st.statusPage(), 3);
}

TEST_F(HotKeysTest, AltNTogglesSysopNextInTheDropFileImage) {
    DoorState& st = doorState();
    sysopKey(keys::kAltN);
    EXPECT_EQ(st.exitInfo.u8(tools::offsets::kExitInfoSysopNext), 1);
    // The mark takes the four columns from 53 on. Switched off, it is overwritten with four
    // blanks, so nothing of it stays behind.
    EXPECT_EQ(lower().substr(52, 4), "(SN)");
    sysopKey(keys::kAltN);
    EXPECT_EQ(st.exitInfo.u8(tools::offsets::kExitInfoSysopNext), 0);
    EXPECT_EQ(lower().substr(52, 4), "    ");
}

TEST_F(HotKeysTest, AltPTogglesThePasswordView) {
    sysopKey(keys::kAltP);
    EXPECT_TRUE(doorState().showPassword);
    // From offset 59 the 80-column row has 21 characters left. Both texts fill them exactly, so
    // neither leaves a remnant of the other.
    EXPECT_EQ(lower().substr(59), "VXM!LOGIN REQUiRED!  ");
    sysopKey(keys::kAltP);
    EXPECT_FALSE(doorState().showPassword);
    EXPECT_EQ(lower().substr(59), "          (F9)=Help  ");
}

TEST_F(HotKeysTest, AltHDropsTheLineAndEndsWithoutDropFiles) {
    // The scripted carrier drops with DTR, so the hang-up is seen to work as soon as DTR goes low.
    // DTR is raised again before the end.
    line.setCarrierFollowsDtr(true);
    screen().write("caller's screen");
    EXPECT_EQ(endOfSysopKey(keys::kAltH), 0);
    EXPECT_EQ(line.eventNames(), (std::vector<std::string>{"dtr low", "dtr high"}));
    EXPECT_EQ(gDropFileWrites, 0);
    EXPECT_EQ(screen().rowText(1), std::string(80, ' '));
    EXPECT_EQ(upper(), std::string(80, ' '));
}

TEST_F(HotKeysTest, AltHInALocalSessionLeavesTheLineAlone) {
    doorState().remoteActive = false;
    doorState().localMode = true;
    EXPECT_EQ(endOfSysopKey(keys::kAltH), 0);
    EXPECT_EQ(line.eventNames(), std::vector<std::string>{});
    EXPECT_EQ(gDropFileWrites, 0);
}

TEST_F(HotKeysTest, AltXClearsTheScreenAndSaysSoOnStandardOutput) {
    // A colour other than 7 is set so that the checks below can tell a cleared screen from an
    // untouched one.
    screen().setAttribute(0x1E);
    screen().write("caller's screen");
    // Start-up output is thrown away here, so that whatever sent() holds at the end comes from the
    // key itself.
    clearSent();
    EXPECT_EQ(endOfSysopKey(keys::kAltX), 0);
    EXPECT_EQ(view.plain, "\xfe EXITING...\r\n");
    // The message is 12 characters long, and 68 blanks fill the row to 80.
    EXPECT_EQ(screen().rowText(1), "\xfe EXITING..." + std::string(68, ' '));
    EXPECT_EQ(screen().attributeAt(1, 1), 7);
    EXPECT_EQ(upper(), std::string(80, ' '));
    EXPECT_EQ(screen().attributeAt(1, 25), 7);
    EXPECT_EQ(gDropFileWrites, 0);
    // The caller keeps the line: nothing is said or done to them.
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(line.eventNames(), std::vector<std::string>{});
}

// The sysop's ways out say which they were, for the run's line in the
// system log; the inactivity watch, which ends an idle call with the same
// Alt-H, is told apart from the sysop's own.
std::string reasonOfEnd(const std::function<void()>& act) { return testing::reasonOf(act); }

TEST_F(HotKeysTest, TheSysopsEndsSayWhich) {
    EXPECT_EQ(reasonOfEnd([&] { sysopKey(keys::kAltX); }), "sysop exit (Alt-X)");
    EXPECT_EQ(reasonOfEnd([&] { sysopKey(keys::kAltH); }), "sysop hang-up (Alt-H)");
}

TEST_F(HotKeysTest, AnIdleCallerThrownOutIsInactivity) {
    DoorState& st = doorState();
    st.bbsConfig.setU16(BbsConfig::kInactivitySeconds, 30);
    // Only two seconds are left of the 30 allowed, and the tick is stamped with the present time
    // so that the count starts here.
    st.idleSecondsLeft = 2;
    st.lastIdleTick = hundredthsInHour();
    // Idle polls wait a tick on the fake clock, so that seconds pass.
    st.yieldWhenIdle = true;
    EXPECT_EQ(reasonOfEnd([] {
                  KeyEvent e;
                  // The program's end breaks out of this loop. The bound only stops a watch that
                  // never fires.
                  for (int i = 0; i < 100000; ++i) pollKey(e);
              }),
              "inactivity");
}

}  // namespace
}  // namespace marq
