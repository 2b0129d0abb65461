#include "door/screen/display_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/local_emulator.h"
#include "door/chat/online_message.h"
#include "door/door_output_fixture.h"
#include "door/door_test_support.h"
#include "door/input/key_input.h"
#include "door/runtime/caller_clock.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "records/bbs_config.h"
#include "support/timing.h"

namespace marq {
namespace {

using testing::DoorFilesTest;
using testing::Emulation;

class DisplayFileTest : public DoorFilesTest {
protected:
    // Each variant holds its own extension as text.
    void writeVariants(const std::vector<std::string>& extensions) {
        for (const std::string& ext : extensions) dir.write("TEXT/WELCOME." + ext, ext);
    }
    std::uint8_t show(std::string_view name, const CharSet& stop = {}, const CharSet& pause = {}) {
        return displayFile(doorState().textPath + std::string(name), stop, pause);
    }
};

TEST_F(DisplayFileTest, VariantForTheCallersEmulation) {
    struct Case {
        Emulation emulation;
        bool rip;
        std::vector<std::string> present;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {Emulation::plain, false, {"ASC", "ANS", "PCB"}, "ASC"},
        {Emulation::ansi, false, {"ASC", "ANS", "PCB"}, "PCB"},
        {Emulation::ansi, false, {"ASC"}, "ASC"},
        {Emulation::ansi, false, {"ASC", "ANS", "AVT"}, "ANS"},
        {Emulation::both, false, {"ASC", "ANS", "AVT"}, "AVT"},
        {Emulation::avatar, false, {"ASC", "ANS"}, "ASC"},
        {Emulation::ansi, true, {"ASC", "ANS", "PCB", "RIP"}, "RIP"},
        {Emulation::ansi, false, {"ASC", "RIP"}, "ASC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " of " + ::testing::PrintToString(c.present));
        testing::TempDir fresh;
        doorState().textPath = fresh.path() + "/";
        for (const std::string& ext : c.present) fresh.write("WELCOME." + ext, ext);
        setEmulation(c.emulation);
        doorState().ripOn = c.rip;
        clearSent();
        // An extension given is replaced.
        EXPECT_EQ(show("WELCOME.ANS"), 0);
        EXPECT_EQ(sent().substr(sent().size() - 3), c.shown);
    }
}

TEST_F(DisplayFileTest, ADotInADirectoryNameIsNoExtension) {
    dir.write("TEXT.D/WELCOME.ASC", "welcome");
    setEmulation(Emulation::plain);
    displayFile(dir.at("TEXT.D/WELCOME"), {}, {});
    EXPECT_EQ(sent(), "welcome");
}

TEST_F(DisplayFileTest, MissingFileIsReportedByTheVariantTheCallerNeededAndShowsNothing) {
    const struct {
        Emulation emulation;
        bool rip;
        const char* named;
    } cases[] = {
        {Emulation::plain, false, "NOWHERE.ASC"},
        {Emulation::ansi, false, "NOWHERE.ANS"},
        {Emulation::avatar, false, "NOWHERE.AVT"},
        {Emulation::ansi, true, "NOWHERE.RIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        setEmulation(c.emulation);
        doorState().ripOn = c.rip;
        view.plain.clear();
        clearSent();
        EXPECT_EQ(show("NOWHERE"), 0);
        EXPECT_EQ(sent(), "");
        EXPECT_EQ(view.plain, "! ERROR 002 : " + std::string(doorState().textPath.view()) + c.named + " NOT FOUND\r\n");
    }
    view.plain.clear();
    EXPECT_EQ(displayFile("", {}, {}), 0);
    EXPECT_EQ(view.plain, "");
}

TEST_F(DisplayFileTest, ColourCodeSplitAcrossTwoBlocks) {
    // "@X" are bytes 79 and 80, the digits 81 and 82.
    dir.write("TEXT/SPLIT.ANS", std::string(78, '.') + "@X1Ex");
    show("SPLIT");
    EXPECT_EQ(sent(), std::string(78, '.') + "\x1b[1;33;44mx");
    EXPECT_EQ(screen().attributeAt(79, 1), 0x1E);
}

TEST_F(DisplayFileTest, IncludedFileIsShownWholeInTheMiddle) {
    dir.write("TEXT/OUTER.ANS", "before \x0b!INNER|after");
    dir.write("TEXT/INNER.ANS", "inner " + std::string(100, 'i') + " ");
    show("OUTER");
    EXPECT_EQ(sent(), "before inner " + std::string(100, 'i') + " after");
}

TEST_F(DisplayFileTest, NestingEndsAtASmallDepth) {
    // Files and language texts that bring in themselves, or each other,
    // stop after a few levels; the rest of each level is still shown, and
    // nesting of three levels is shown whole.
    writeLanguageFile({{5, {0, "<\x0b]005>"}}, {6, {0, "(\x0b!MUTUAL|)"}}}, 6);
    dir.write("TEXT/SELF.ANS", "<\x0b!SELF|>");
    dir.write("TEXT/MUTUAL.ANS", "[\x0b]006]");
    dir.write("TEXT/ONE.ANS", "1\x0b!TWO|1");
    dir.write("TEXT/TWO.ANS", "2\x0b!THREE|2");
    dir.write("TEXT/THREE.ANS", "3");
    // The levels of an output such as "<<<>>>" or "[([])]": the opening
    // characters, then their closing ones in reverse order.
    auto depthOf = [](const std::string& out) {
        const std::string opens = "<[(", closes = ">])";
        std::size_t n = 0;
        while (n < out.size() && opens.find(out[n]) != std::string::npos) ++n;
        std::string expected = out.substr(0, n);
        for (std::size_t i = n; i-- > 0;) expected += closes[opens.find(out[i])];
        EXPECT_EQ(out, expected);
        return n;
    };
    show("SELF");
    const std::size_t files = depthOf(sent());
    clearSent();
    writeText("\x0b]005");
    const std::size_t texts = depthOf(sent());
    clearSent();
    show("MUTUAL");
    const std::size_t mutual = depthOf(sent());
    for (std::size_t depth : {files, texts, mutual}) {
        EXPECT_GE(depth, 3u);
        EXPECT_LE(depth, 8u);
    }
    clearSent();
    show("ONE");
    EXPECT_EQ(sent(), "12321");
    EXPECT_EQ(view.plain, "");  // nothing was reported missing
}

// The depth alone does not bound the work: a file that brings itself in k
// times costs k to the power of the depth. The whole display, includes of
// every depth together, brings in a bounded number of texts.
TEST_F(DisplayFileTest, AFileThatBringsItselfInManyTimesIsBoundedAsAWhole) {
    std::string loop = "L";
    for (int i = 0; i < 12; ++i) loop += "\x0b!LOOP|";
    dir.write("TEXT/LOOP.ANS", loop);
    show("LOOP");
    const std::string out = sent();
    const auto shown = static_cast<std::size_t>(std::count(out.begin(), out.end(), 'L'));
    EXPECT_GT(shown, 12u) << "includes still work";
    EXPECT_LE(shown, 257u);
    EXPECT_EQ(out.find_first_not_of('L'), std::string::npos) << "dropped codes leave nothing behind";
    // The next display has the whole allowance again.
    clearSent();
    show("LOOP");
    EXPECT_EQ(sent(), out);
}

// No key is read during a display, but the key poll's checks go on: a
// caller who hangs up, or whose time runs out, in a long display ends the
// door then, not when the display is over.
TEST_F(DisplayFileTest, AHangUpOrTheTimeLimitEndsALongDisplay) {
    std::string lines, pauses;
    for (int i = 10; i < 60; ++i) lines += "text " + std::to_string(i) + "\r\n";
    for (int i = 10; i < 99; ++i) pauses += "w " + std::to_string(i) + "\x17\r\n";
    struct Case {
        const char* what;
        std::string file;
        bool carrier;
        std::uint16_t timeLeft;
        std::int64_t before;  // ms that pass before the display
        int exitCode;
        const char* neverSent;
    } cases[] = {
        {"carrier lost", lines, false, 60, 2000, 6, "text 59"},
        {"carrier lost in pauses of one block", std::string(60, '\x17') + "END", false, 60, 0, 6, "END"},
        {"time limit", pauses, true, 1, 0, 0, "w 98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir fresh;
        doorState().textPath = fresh.path() + "/";
        fresh.write("LONG.ASC", c.file);
        line.setCarrier(c.carrier);
        doorState().timeLeft = c.timeLeft;
        doorState().lastClockMinute = callerClockMinute();
        doorState().lastHousekeeping = hundredthsInHour();
        clock.advanceMs(c.before);
        const std::int64_t sleptBefore = clock.sleptMs();
        clearSent();
        const auto end = testing::endOf([&] { show("LONG"); });
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->exitCode, c.exitCode);
        EXPECT_EQ(sent().find(c.neverSent), std::string::npos);
        if (c.timeLeft > 1) {
            EXPECT_LT(clock.sleptMs() - sleptBefore, 3000);
        }
    }
}

// The caller's terminal, fed with everything the door has sent.
struct CallerTerminal {
    platform::LocalConsole screen;
    LocalEmulator emulator{screen};
    std::size_t fed = 0;
    void catchUp(const std::string& sent) {
        emulator.feed(std::string_view(sent).substr(fed));
        fed = sent.size();
    }
    std::string row(int y) const {
        std::string s = screen.rowText(y);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

// Between the pieces of a screen the key poll's checks go on, but what they
// would draw on the caller's screen (the time warning, an online message)
// waits until the door waits for a key: the screen stands whole, and the
// warning or the box comes over it afterwards, for every kind of caller.
TEST_F(DisplayFileTest, WhatTheChecksWouldDrawComesAfterTheScreen) {
    const std::string top = "\x1b[2J\x1b[1;1Htop";
    const std::string rest = "\x1b[5;10Hrow five\x17\x17\x17\x1b[10;1Hrow ten\x1b[12;5Hend";
    struct Case {
        const char* what;
        bool rip;
        bool message;
        std::string waitAtTop;  // a wait for Enter before the pauses
        std::string typed;
        std::string waitsForTheScreen;
    } cases[] = {
        {"the time warning", false, false, "", "", "TIME REMAINING"},
        {"an online message", false, true, "", "\r", "ONLINE MESSAGE"},
        {"an online message to a RIP caller", true, true, "", "\r", "ONLINE MESSAGE"},
        // The local screen is not the RIP caller's: a box shown there could
        // not be taken off again.
        {"an online message at a RIP caller's wait for Enter", true, true, "\x01", "\r\r", "ONLINE MESSAGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir fresh;
        DoorState& st = doorState();
        st.textPath = fresh.path() + "/";
        st.semaphorePath = fresh.path() + "/";
        st.nodeNumber = 1;
        st.doorReady = true;
        st.ripOn = c.rip;
        fresh.write(c.rip ? "PICTURE.RIP" : "PICTURE.ANS", top + c.waitAtTop + rest);
        if (c.rip) fresh.write("PICTURE.ANS", top + rest);
        if (c.message) fresh.write("NODE1.RA", "Hello\r\n");
        doorHooks().showOnlineMessage = c.message ? &showOnlineMessage : nullptr;
        // The minute turns in the second pause, with six minutes left for
        // the warning.
        st.timeLeft = c.message ? 60 : 6;
        clock.set(2026, 12, 22, 10, 0, 58, 50);
        st.lastClockMinute = 600;
        st.lastHousekeeping = 0;
        screen().clearWindow();
        clearSent();
        line.type(c.typed);

        EXPECT_EQ(show("PICTURE"), 0);
        const std::string duringScreen = sent();
        EXPECT_EQ(duringScreen.find(c.waitsForTheScreen), std::string::npos);
        CallerTerminal caller;
        caller.catchUp(duringScreen);
        EXPECT_EQ(caller.row(5), "         row five");
        EXPECT_EQ(caller.row(10), "row ten");
        EXPECT_EQ(caller.row(12), "    end");
        const std::string screenImage(reinterpret_cast<const char*>(caller.screen.memory()), 24 * 160);

        // The door waits for a key: now it comes, over the screen.
        clock.advanceMs(1000);
        KeyEvent key;
        pollKey(key);
        EXPECT_NE(sent().find(c.waitsForTheScreen, duringScreen.size()), std::string::npos);
        caller.catchUp(sent());
        if (c.message) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(caller.screen.memory()), 24 * 160), screenImage)
                << "the box is taken off again";
            EXPECT_EQ(line.pendingInput(), "");
        } else {
            EXPECT_EQ(caller.row(24), "TIME REMAINING: 5 min.!");
            EXPECT_EQ(caller.row(12), "    end");
        }
    }
}

// A wait for Enter inside a text is a key wait: the warnings come there,
// and the text goes on where it was, in its colour, once Enter comes.
TEST_F(DisplayFileTest, AWarningInAWaitForEnterInsideTheScreenLeavesTheCursorWhereItWas) {
    struct Case {
        const char* what;
        std::uint16_t timeLeft;
        std::uint16_t idleSecondsLeft;
        std::string row24;
    } cases[] = {
        {"the time warning", 6, 0, "TIME REMAINING: 5 min.!"},
        {"the inactivity warning, erased by the key", 60, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorState& st = doorState();
        st.yieldWhenIdle = true;
        st.timeLeft = c.timeLeft;
        st.bbsConfig.setU16(BbsConfig::kInactivitySeconds, c.idleSecondsLeft == 0 ? 0 : 120);
        st.idleSecondsLeft = c.idleSecondsLeft;
        clock.set(2026, 12, 22, 10, 0, 58);
        st.lastClockMinute = 600;
        st.lastIdleTick = hundredthsInHour();
        st.lastHousekeeping = hundredthsInHour();
        dir.write("TEXT/WAIT.ANS", "\x1b[2J\x1b[5;10H\x1b[1;33mA\x01" "B");
        screen().clearWindow();
        clearSent();
        // Enter comes after the minute has turned, or three seconds of the
        // countdown have been warned of.
        line.typeAt(clock.elapsedMs() + 4000, "\r");
        show("WAIT");
        CallerTerminal caller;
        caller.catchUp(sent());
        EXPECT_EQ(caller.row(5), "         AB");
        EXPECT_EQ(caller.screen.attributeAt(11, 5), 0x0E);
        EXPECT_EQ(caller.row(24), c.row24);
        EXPECT_EQ(localRow(5), "         AB");
        EXPECT_NE(sent().find(c.timeLeft == 6 ? "TIME REMAINING" : "INACTIVITY TIMEOUT IN 27"), std::string::npos);
    }
}

TEST_F(DisplayFileTest, RipCallerGetsTheRipFileWhileTheLocalScreenShowsTheAnsiOne) {
    writeVariants({"ASC"});
    dir.write("TEXT/WELCOME.RIP", "!|1K|#");
    dir.write("TEXT/WELCOME.ANS", "\x1b[1;31mLocal picture");
    doorState().ripOn = true;
    show("WELCOME");
    EXPECT_EQ(sent(), "\r!|1K|#");
    EXPECT_EQ(localRow(1), "Local picture");
    EXPECT_EQ(screen().attributeAt(1, 1), 0x0C);
    EXPECT_FALSE(doorState().localMuted);
}

TEST_F(DisplayFileTest, AfterARipDisplayTheColourRecordIsWhatTheCallerGot) {
    // The local picture ends in light red, which the caller never saw: the
    // record keeps the caller's colour, so setting light red is still sent,
    // and text written next shows locally in the caller's colour too.
    dir.write("TEXT/WELCOME.RIP", "!|1K|#");
    dir.write("TEXT/WELCOME.ANS", "\x1b[1;31mLocal picture");
    doorState().ripOn = true;
    doorState().textColor = 0x0E;
    doorState().textBackground = 1;
    show("WELCOME");
    EXPECT_EQ(doorState().textColor, 0x0E);
    EXPECT_EQ(doorState().textBackground, 1);
    EXPECT_EQ(screen().attribute(), 0x1E);
    clearSent();
    setColor(0x0C);
    EXPECT_EQ(sent(), "\x1b[31;40m");
}

TEST_F(DisplayFileTest, RipDisplayLeavesAMutedScreenMuted) {
    dir.write("TEXT/WELCOME.RIP", "rip");
    dir.write("TEXT/WELCOME.ANS", "ansi");
    doorState().ripOn = true;
    doorState().localMuted = true;
    show("WELCOME");
    EXPECT_EQ(localRow(1), "");
    EXPECT_TRUE(doorState().localMuted);
}

TEST_F(DisplayFileTest, StopKeyEndsTheDisplayAfterTheBlockShown) {
    dir.write("TEXT/LONG.ANS", std::string(200, 'x'));
    CharSet stop;
    stop.set('S');
    line.type("s");
    EXPECT_EQ(show("LONG", stop), 'S');
    EXPECT_EQ(sent(), std::string(80, 'x'));
}

TEST_F(DisplayFileTest, PauseKeyHoldsTheDisplayUntilTheNextKey) {
    dir.write("TEXT/LONG.ANS", std::string(200, 'x'));
    CharSet stop, pause;
    stop.set('S');
    pause.set('P');
    doorState().yieldWhenIdle = true;
    line.type("p");
    line.typeOnWait("");
    line.typeOnWait("z");
    EXPECT_EQ(show("LONG", stop, pause), 0);
    EXPECT_EQ(sent(), std::string(200, 'x'));
    EXPECT_EQ(line.pendingInput(), "");
}

TEST_F(DisplayFileTest, NoKeyIsReadWithEmptyKeySets) {
    dir.write("TEXT/LONG.ANS", std::string(200, 'x'));
    line.type("s");
    EXPECT_EQ(show("LONG"), 0);
    EXPECT_EQ(line.pendingInput(), "s");
}

}  // namespace
}  // namespace marq
