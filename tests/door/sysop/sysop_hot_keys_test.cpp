// The sysop's keys that run programs, change the paging and lock the caller
// out, and the dispatch of the second layer, on a sample installation with
// the caller on a scripted line and the door's hooks as start-up installs
// them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "door/bbs/drop_files.h"
#include "door/door_test_support.h"
#include "door/door_wiring.h"
#include "door/input/key_input.h"
#include "door/lifecycle/door_start.h"
#include "door/runtime/caller_clock.h"
#include "fakes/scripted_keyboard.h"
#include "fakes/scripted_line.h"
#include "platform/pc_keys.h"
#include "records/exit_info.h"
#include "support/timing.h"

namespace marq {
namespace {

using testing::DoorInstallationTest;
using testing::endOf;
using testing::ScopedEnv;
namespace keys = platform::keys;

// The offset of the user record in the drop file image plus the offset of the level within that
// record.
constexpr std::size_t kLevelInExitInfo = tools::offsets::kExitInfoUser + tools::offsets::kUserLevel;

// Raised by the hooks that the tests install. Tests with two hooks add different amounts, so the
// total tells which of them ran.
int gHookCalls = 0;

// SetUp opens the door on the plain sample configuration. A test that needs other settings calls
// writeConfig again, which opens the door anew, and must do so before it changes any door state it
// relies on.
class SysopHotKeysTest : public DoorInstallationTest {
protected:
    void SetUp() override {
        DoorInstallationTest::SetUp();
        gHookCalls = 0;
        put("seer", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/seen.txt\"\n");
        chmod(dir.at("seer").c_str(), 0755);
        writeConfig([](tools::ConfigFields&) {});
    }
    void TearDown() override {
        // The services point at the clock, view and speaker of the base fixture, so they are
        // released before the base class takes its part down.
        services_.reset();
        DoorInstallationTest::TearDown();
    }

    // CONFIG.RA as the sample has it, changed by `change`; then the door
    // opened on it for the sample's remote caller.
    template <typename F>
    void writeConfig(F change) {
        // The order below matters: the file must be written before initDoorUnit reads the
        // configuration, the services must stand before anything draws or sends, and the state is
        // filled in before the screen is started from it.
        tools::ConfigFields cfg;
        cfg.textPath = "C:\\TEXT\\";
        cfg.msgBasePath = "C:\\MSGBASE\\";
        cfg.semaphorePath = "C:\\SEM\\";
        cfg.fileBasePath = "C:\\FDB\\";
        change(cfg);
        put("RA/CONFIG.RA", str(tools::configRa(cfg)));
        // The old services go first. Assigning alone would build the new object while the old one
        // still existed and destroy the old one afterwards, so the two scopes would overlap.
        services_.reset();
        services_ = std::make_unique<platform::ScopedServices>(
            platform::Services{&fake.clock, &keyboard, &fake.view, &fake.speaker, &line});
        // Opening the door can end the program, for example on a configuration it refuses. A
        // failed assertion here leaves only this function; the calling test goes on.
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        wireDoorHooks();
        installExitProcedure(nullptr);
        readExitInfo();
        DoorState& st = doorState();
        st.nodeNumber = 1;
        st.remoteActive = true;
        startDoorScreen();
        // Whatever start-up sent is forgotten, so that sent() holds only what a test causes.
        // Several tests compare it with nothing at all.
        line.flush();
        line.clearSent();
    }

    KeyEvent sysopKey(std::uint16_t code) {
        keyboard.push(code);
        KeyEvent e;
        pollKey(e);
        return e;
    }
    std::optional<ProgramEnd> endOfSysopKey(std::uint16_t code) {
        // Holds no value when the poll returned normally, which is how tests show that a key did
        // not end the program.
        return endOf([&] { sysopKey(code); });
    }
    std::string sent() const { return line.allSent(); }
    static std::string row(int y) { return platform::localConsole().rowText(y); }

    testing::ScriptedKeyboard keyboard;
    testing::ScriptedLine line{fake.clock};
    // Declared last and so destroyed first, before the keyboard and the line it points to.
    std::unique_ptr<platform::ScopedServices> services_;
};

TEST_F(SysopHotKeysTest, AnAltFunctionKeyRunsItsEntryWithTheScreenClearedAndDrawnAgain) {
    writeConfig([](tools::ConfigFields& c) {
        // Entries count from 0, so index 2 belongs to Alt-F3 and index 4 to Alt-F5. The blanks
        // around and between the words must not reach the program: it gets FILE.TXT as its one
        // argument.
        c.sysopCommands[2] = "   C:\\SEER    FILE.TXT   ";
        c.sysopCommands[4] = "C:\\SEER";
    });
    // The status line must be up beforehand, or finding it after the command would not show that
    // it was drawn again.
    ASSERT_EQ(row(24).substr(0, 10), "John Smith");
    const KeyEvent e = sysopKey(keys::altFunction(3));
    EXPECT_EQ(e.code, keys::altFunction(3)) << "the key stays in the event";
    EXPECT_EQ(file("seen.txt"), "[FILE.TXT]");
    // Black on black sent even though nothing seemed to change, the screen
    // cleared, then the old screen drawn again.
    EXPECT_EQ(sent().substr(0, 11), "\x1b[0;30m\x1b[2J") << ::testing::PrintToString(sent());
    // The local view is suspended once for the one program run, so that the program can have the
    // terminal.
    EXPECT_EQ(fake.view.suspends, 1);
    EXPECT_EQ(row(24).substr(0, 10), "John Smith");

    sysopKey(keys::altFunction(5));
    EXPECT_EQ(file("seen.txt"), "[]") << "an entry without a blank has no parameters";
}

TEST_F(SysopHotKeysTest, AnEmptyEntryDoesNothingAtAll) {
    // Index 9 is Alt-F10 and holds nothing but blanks, while Alt-F1 has the sample's own entry.
    // Neither may even clear the screen, hence the check that nothing was sent.
    writeConfig([](tools::ConfigFields& c) { c.sysopCommands[9] = "    "; });
    sysopKey(keys::altFunction(1));
    sysopKey(keys::altFunction(10));
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(fake.view.suspends, 0);
}

// A new file gets the name the BBS reads, also where the cases differ.
TEST_F(SysopHotKeysTest, AltOWritesTheChosenPagingIntoPagestat) {
    // The keys are those pressed after Alt-O. A null file means that no PAGESTAT.RA may be written
    // at all.
    struct Case {
        const char* label;
        std::vector<std::uint16_t> keys;
        const char* file;
        const char* pageStatus;
    } cases[] = {
        {"Right from 1", {keys::kRight, keys::kEnter}, "2\r\n", "2"},
        {"Left from 1 wraps to 3", {keys::kLeft, keys::kEnter}, "3\r\n", "3"},
        {"Right from 3 wraps to 1", {keys::kLeft, keys::kRight, keys::kEnter}, "1\r\n", "1"},
        {"Esc keeps it", {keys::kRight, keys::kEscape}, nullptr, "1"},
    };
    for (const Case& c : cases) {
        // Without this the Esc case would find the file left by the case before it. It is no error
        // when there is none to remove.
        std::remove(dir.at("RA/PAGESTAT.RA").c_str());
        doorState().pageStatus = "1";
        platform::LocalConsole& local = platform::localConsole();
        // An unusual cursor place and colour, so that the checks at the end can tell a restored
        // screen from a default one.
        local.gotoXY(7, 5);
        local.setAttribute(0x1E);
        // All keys are queued before the single poll. The poll takes Alt-O, and the bar reads the
        // others inside that same call, which is why no key may be left afterwards.
        keyboard.push(keys::kAltO);
        for (std::uint16_t k : c.keys) keyboard.push(k);
        KeyEvent e;
        pollKey(e);
        EXPECT_EQ(keyboard.keysLeft(), 0u) << c.label;
        if (c.file != nullptr)
            EXPECT_EQ(file("RA/PAGESTAT.RA"), c.file) << c.label;
        else
            EXPECT_FALSE(dir.exists("RA/PAGESTAT.RA")) << c.label;
        EXPECT_EQ(doorState().pageStatus, c.pageStatus) << c.label;
        // Everything as it was, the status line drawn again, nothing sent.
        EXPECT_EQ(local.window().bottom, 23) << c.label;
        EXPECT_EQ(local.whereX(), 7) << c.label;
        EXPECT_EQ(local.whereY(), 5) << c.label;
        EXPECT_EQ(local.attribute(), 0x1E) << c.label;
        EXPECT_EQ(row(24).substr(0, 10), "John Smith") << c.label;
        EXPECT_EQ(sent(), "") << c.label;
    }
}

TEST_F(SysopHotKeysTest, TheOverrideBarShowsTheSelectionInTheHighlightColour) {
    // A keyboard that looks at the bar before it gives its key.
    struct Peeking : platform::LocalKeyboard {
        // One entry for each key read, taken before the key is handed over: the first shows the
        // bar as it opens, the second the bar after Right. The bar's text is 33 characters wide.
        std::vector<std::string> rows;
        std::vector<std::uint8_t> attributeAt15;
        std::deque<std::uint16_t> keys{keys::kRight, keys::kEnter};
        bool keyReady() override { return !keys.empty(); }
        std::uint16_t readKey() override {
            rows.push_back(platform::localConsole().rowText(24).substr(0, 33));
            attributeAt15.push_back(platform::localConsole().attributeAt(15, 24));
            std::uint16_t k = keys.front();
            keys.pop_front();
            return k;
        }
        // There is no real descriptor behind this keyboard to wait on.
        int inputFd() const override { return -1; }
    } peeking;
    platform::services().keyboard = &peeking;
    KeyEvent e;
    // The hook is called directly, so the event is filled in as the poll would do it. Without
    // fromLocal the code would count as the caller's and be ignored.
    e.code = keys::kAltO;
    e.fromLocal = true;
    doorHooks().actOnHotKeysFirst(e);
    // The peeking keyboard is local to this test, so the services must stop pointing at it before
    // a failed assertion can leave the function.
    platform::services().keyboard = &keyboard;
    ASSERT_EQ(peeking.rows.size(), 2u);
    EXPECT_EQ(peeking.rows[0], "  PAGE HOURS  PAGE OFF  PAGE ON  ");
    // Bar colour 0 on 7; highlight 15 on 4. Column 15 is in " PAGE OFF ".
    EXPECT_EQ(platform::localConsole().attributeAt(1, 24), 0x70);
    EXPECT_EQ(peeking.attributeAt15[0], 0x70);
    // The bar opens with PAGE HOURS selected, so column 15 has the plain colour at first. Right
    // moves the selection to PAGE OFF, which gives background 4 and foreground 15, that is 0x4F.
    EXPECT_EQ(peeking.attributeAt15[1], 0x4F);
}

// The key poll's housekeeping passes go on under the bar, but the status
// line they would draw again waits for the bar to go: it would cover it.
TEST_F(SysopHotKeysTest, TheOverrideBarStaysWhileHousekeepingPassesGoBy) {
    // Counts the waits made while no key is queued. The first jumps the clock two seconds, which
    // makes a housekeeping pass due; a later one copies the two rows and sends Esc to end the bar.
    int waits = 0;
    std::string barRows;
    fake.clock.onWait = [&] {
        if (keyboard.keysLeft() > 0) return;
        if (++waits == 1) {
            fake.clock.advanceMs(2000);
        } else if (barRows.empty()) {
            barRows = row(24) + row(25);
            keyboard.push(keys::kEscape);
        }
    };
    KeyEvent e;
    pollKey(e);  // the first housekeeping pass
    sysopKey(keys::kAltO);
    fake.clock.onWait = nullptr;
    EXPECT_GE(waits, 2);
    // The bar's 33 characters are followed by 47 blanks in row 24 and 80 in row 25. Any status
    // text drawn by the pass would show among them.
    EXPECT_EQ(barRows, "  PAGE HOURS  PAGE OFF  PAGE ON  " + std::string(80 - 33 + 80, ' '));
    EXPECT_EQ(row(24).substr(0, 10), "John Smith") << "drawn again once the bar has gone";
    // Each hold must have been given back, or the status line would stay frozen after the bar.
    EXPECT_EQ(doorState().statusLineHolds, 0);
}

// Under the override bar the door still watches the line and the caller's
// time, and a sysop's terminal that has gone leaves the bar as Esc does.
TEST_F(SysopHotKeysTest, TheOverrideBarKeepsTheWatchdogsAndEndsWhenTheSysopsTerminalGoes) {
    // A bar that never ends would hang the test: after two minutes of the
    // fake clock the wait gives up.
    fake.clock.onWait = [this] {
        if (fake.clock.elapsedMs() > 120000) throw std::runtime_error("the bar never ended");
    };
    DoorState& st = doorState();
    KeyEvent e;
    pollKey(e);  // the first housekeeping pass
    const std::int64_t start = fake.clock.elapsedMs();

    // The poll above has used up the pass that was due, so the lost carrier is noticed by the
    // bar's own housekeeping and not before Alt-O is read.
    line.setCarrier(false);
    std::optional<ProgramEnd> end = endOfSysopKey(keys::kAltO);
    ASSERT_TRUE(end) << "a hang-up under the bar";
    EXPECT_EQ(end->exitCode, 6);
    EXPECT_LE(fake.clock.elapsedMs() - start, 1000) << "within a housekeeping pass";
    line.setCarrier(true);

    // Housekeeping is marked as just done and the clock's minute as just begun, so the caller's
    // last minute runs out while the bar is up.
    st.lastHousekeeping = hundredthsInHour();
    st.timeLeft = 1;
    stampClockMinute();
    end = endOfSysopKey(keys::kAltO);
    ASSERT_TRUE(end) << "the time limit under the bar";
    EXPECT_EQ(end->exitCode, 0);
    EXPECT_EQ(std::string(end->reason), "time limit");

    // The run goes on after the caught end, so the time and its stamp are set afresh. Otherwise
    // the time limit would strike again in the last part.
    st.timeLeft = 30;
    stampClockMinute();
    st.pageStatus = "1";
    std::remove(dir.at("RA/PAGESTAT.RA").c_str());
    platform::localConsole().gotoXY(7, 5);
    // Right has already moved the selection when the terminal goes, so a paging that is still 1
    // shows that the move was dropped and not taken as chosen.
    keyboard.push({keys::kAltO, keys::kRight});
    keyboard.goneAfterKeys();
    EXPECT_FALSE(endOf([&] { pollKey(e); }));
    EXPECT_EQ(st.pageStatus, "1") << "as Esc: the paging stays";
    EXPECT_FALSE(dir.exists("RA/PAGESTAT.RA"));
    EXPECT_EQ(platform::localConsole().window().bottom, 23);
    EXPECT_EQ(platform::localConsole().whereY(), 5);
    EXPECT_EQ(row(24).substr(0, 10), "John Smith");
}

TEST_F(SysopHotKeysTest, LockOutWritesLevelZeroTellsTheCallerHangsUpAndEndsWithFive) {
    // The scripted carrier falls when DTR does, so the hang-up succeeds at once.
    line.setCarrierFollowsDtr(true);
    const std::optional<ProgramEnd> end = endOfSysopKey(keys::kAltL);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 5);
    const std::string exitInfo = file("NODE1/EXITINFO.BBS");
    // The size is asserted first because the next lines index into the string. The level takes two
    // bytes, and both must be zero.
    ASSERT_EQ(exitInfo.size(), 2363u);
    EXPECT_EQ(exitInfo[kLevelInExitInfo], 0);
    EXPECT_EQ(exitInfo[kLevelInExitInfo + 1], 0);
    const std::string s = sent();
    // The text is the anchor for the order of the output: rfind looks for the colour before it,
    // and the find that starts at it looks for the second line and the bell after it.
    const std::size_t text = s.find("You have been locked out of this system.\r\n");
    ASSERT_NE(text, std::string::npos) << ::testing::PrintToString(s);
    EXPECT_NE(s.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(s.rfind("\x1b[1;31m", text), std::string::npos) << "light red";
    EXPECT_NE(s.find("Please contact the sysop.\r\n\a", text), std::string::npos);
    const std::vector<std::string> events = line.eventNames();
    EXPECT_NE(std::find(events.begin(), events.end(), "dtr low"), events.end()) << "the line was dropped";
    // At least 1375 ms have passed on the fake clock, so the program does not end the moment the
    // text is out.
    EXPECT_GE(fake.clock.elapsedMs(), 25 * 55);
}

TEST_F(SysopHotKeysTest, LockOutShowsTheLockoutFileWhenThereIsOne) {
    // The file is written after the door has been opened, so it has to be looked for when the key
    // is pressed. It replaces the built-in text and is not shown in addition to it.
    put("TEXT/LOCKOUT.ASC", "Go away.\r\n");
    EXPECT_EQ(endOfSysopKey(keys::kAltL)->exitCode, 5);
    EXPECT_NE(sent().find("Go away."), std::string::npos);
    EXPECT_EQ(sent().find("You have been locked out"), std::string::npos);
}

TEST_F(SysopHotKeysTest, LockOutAndTheUserEditorDoNothingInLocalMode) {
    doorHooks().userEditor = [] { ++gHookCalls; };
    doorState().localMode = true;
    // No end is reported: in local mode the key neither locks anyone out nor ends the run.
    EXPECT_FALSE(endOfSysopKey(keys::kAltL));
    sysopKey(keys::kAltE);
    EXPECT_EQ(gHookCalls, 0);
    EXPECT_EQ(sent(), "");
}

TEST_F(SysopHotKeysTest, AltSAndAltEReachTheirHooks) {
    // This hook adds 1 and the editor's adds 10, so a total of 11 means that each ran once.
    doorHooks().changeSecurity = [] { gHookCalls += 1; };
    doorHooks().userEditor = [] {
        gHookCalls += 10;
        platform::localConsole().clearWindow();
    };
    platform::localConsole().gotoXY(1, 3);
    platform::localConsole().write("caller's screen");
    sysopKey(keys::kAltS);
    EXPECT_EQ(gHookCalls, 1);
    sysopKey(keys::kAltE);
    EXPECT_EQ(gHookCalls, 11);
    EXPECT_EQ(row(3).substr(0, 15), "caller's screen") << "the screen is drawn again after the editor";
    // Without hooks the keys do nothing.
    doorHooks().changeSecurity = nullptr;
    doorHooks().userEditor = nullptr;
    sysopKey(keys::kAltS);
    sysopKey(keys::kAltE);
    EXPECT_EQ(gHookCalls, 11);
}

TEST_F(SysopHotKeysTest, AltJShellsOutAndDrawsTheScreenAndTheStatusLineAgain) {
    // Without COMSPEC the interpreter is SHELL.
    ScopedEnv comspec("COMSPEC", nullptr);
    // The script takes the place of the shell, so seen.txt proves that it was started, and [] that
    // it got no arguments.
    ScopedEnv shell("SHELL", dir.at("seer").c_str());
    platform::localConsole().gotoXY(1, 3);
    platform::localConsole().write("caller's screen");
    sysopKey(keys::kAltJ);
    EXPECT_EQ(file("seen.txt"), "[]");
    // Shelling out is not an exit: no drop file may be written for it.
    EXPECT_FALSE(dir.exists("NODE1/EXITINFO.BBS"));
    EXPECT_EQ(row(3).substr(0, 15), "caller's screen");
    EXPECT_EQ(row(24).substr(0, 10), "John Smith");
    EXPECT_NE(sent().find("Sysop shelled to DOS, please wait..."), std::string::npos);
    // The same key from the caller is only a key.
    line.type(std::string("\0\x24", 2));
    KeyEvent e;
    for (int i = 0; i < 50 && e.code == 0; ++i) pollKey(e);
    EXPECT_EQ(e.code, keys::kAltJ);
    // Still the single suspend from the sysop's own key, so the caller's Alt-J started nothing.
    EXPECT_EQ(fake.view.suspends, 1);
}

// A keyboard that notes whether the caller's clock ran when each key was
// read.
struct ClockWatchingKeyboard : platform::LocalKeyboard {
    explicit ClockWatchingKeyboard(std::initializer_list<std::uint16_t> k) : keys(k) {}
    std::deque<std::uint16_t> keys;
    std::vector<bool> clockRan;
    bool keyReady() override { return !keys.empty(); }
    std::uint16_t readKey() override {
        // Noted at the moment of reading, because by the time the poll returns the clock runs
        // again and a stop in between could not be seen.
        clockRan.push_back(doorState().clockRunning);
        const std::uint16_t k = keys.front();
        keys.pop_front();
        return k;
    }
    int inputFd() const override { return -1; }
};

TEST_F(SysopHotKeysTest, AltCChatsBetweenTheStartAndEndFilesWithTheClockStoppedAndTheScreenKept) {
    writeConfig([](tools::ConfigFields& c) { c.stopClockInChat = 1; });
    put("TEXT/STARTCHT.ASC", "Chat begins.\r\n");
    put("TEXT/ENDCHT.ASC", "Chat is over.\r\n");
    // The caller's wish for a chat is set beforehand to show that the chat clears it.
    doorState().exitInfo.setU8(ExitInfo::kWantsChat, 1);
    platform::localConsole().gotoXY(1, 3);
    platform::localConsole().write("caller's screen");
    // The poll reads Alt-C, and the chat it starts reads Esc, all within one call to pollKey.
    ClockWatchingKeyboard chatKeys{keys::kAltC, keys::kEscape};
    platform::services().keyboard = &chatKeys;
    KeyEvent e;
    pollKey(e);
    platform::services().keyboard = &keyboard;

    // Alt-C was read with the clock running and Esc, inside the chat, with the clock stopped.
    EXPECT_EQ(chatKeys.clockRan, (std::vector<bool>{true, false}));
    EXPECT_TRUE(doorState().clockRunning);
    EXPECT_EQ(doorState().exitInfo.u8(ExitInfo::kWantsChat), 0);
    const std::string s = sent();
    const std::size_t start = s.find("Chat begins.");
    // This piece of the split screen's frame marks where the chat itself begins in the output,
    // between the start file and the end file.
    const std::size_t frame = s.find("\xfe S");
    const std::size_t end = s.find("Chat is over.");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(frame, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(start, frame);
    EXPECT_LT(frame, end);
    EXPECT_EQ(row(3).substr(0, 15), "caller's screen");
}

// A sysop's terminal that goes during a chat ends it as the sysop's Esc
// does, in either chat: the end file, the clock running again, the
// caller's screen back. (With the clock stopped nothing else would end it.)
TEST_F(SysopHotKeysTest, AChatEndsAsByEscWhenTheSysopsTerminalGoes) {
    for (const bool ansi : {true, false}) {
        SCOPED_TRACE(ansi ? "split screen" : "line chat");
        // Opening the door again for each round also clears the record of what was sent, so the
        // second round cannot pass on the first one's output.
        writeConfig([](tools::ConfigFields& c) { c.stopClockInChat = 1; });
        put("TEXT/ENDCHT.ASC", "Chat is over.\r\n");
        fake.clock.onWait = [this] {
            if (fake.clock.elapsedMs() > 120000) throw std::runtime_error("the chat never ended");
        };
        DoorState& st = doorState();
        // The ANSI flag decides which chat runs: the split screen with it, the line chat without
        // it.
        st.ansiOn = ansi;
        st.plainAscii = !ansi;
        // Idle polls then wait on the fake clock. Without waits its time would stand still, and
        // the limit of two minutes above could not be reached.
        st.yieldWhenIdle = true;
        platform::localConsole().gotoXY(1, 3);
        platform::localConsole().write("caller's screen");
        keyboard.push(keys::kAltC);
        keyboard.goneAfterKeys();
        KeyEvent e;
        EXPECT_FALSE(endOf([&] { pollKey(e); }));
        EXPECT_TRUE(st.clockRunning);
        const std::string s = sent();
        EXPECT_NE(s.find(ansi ? "REDRAW SCREEN" : "Here is your Sysop :)"), std::string::npos) << "the chat ran";
        // Compares two truths: the closing line must be there after the line chat and must be
        // missing after the split screen.
        EXPECT_EQ(s.find("Sysop chat mode ended.") != std::string::npos, !ansi);
        EXPECT_NE(s.find("Chat is over."), std::string::npos);
        // A plain-text caller's screen scrolls on under the chat; the
        // split screen is taken off again.
        if (ansi) {
            EXPECT_EQ(row(3).substr(0, 15), "caller's screen");
        }
        EXPECT_EQ(row(24).substr(0, 10), "John Smith");
        fake.clock.onWait = nullptr;
    }
}

TEST_F(SysopHotKeysTest, AChatKeyInsideTheLineChatStartsNoSecondChat) {
    doorState().ansiOn = false;
    // The second Alt-C is read by the chat that the first one started, and Esc then ends that
    // chat.
    ClockWatchingKeyboard chatKeys{keys::kAltC, keys::kAltC, keys::kEscape};
    platform::services().keyboard = &chatKeys;
    KeyEvent e;
    pollKey(e);
    platform::services().keyboard = &keyboard;
    EXPECT_TRUE(chatKeys.keys.empty());
    const std::string s = sent();
    EXPECT_NE(s.find("Hi, "), std::string::npos);
    // The first and the last place of the greeting are the same, so it was sent exactly once.
    EXPECT_EQ(s.find("Hi, "), s.rfind("Hi, "));
    EXPECT_NE(s.find("Sysop chat mode ended."), std::string::npos);
}

TEST_F(SysopHotKeysTest, AltCRunsTheExternalChatProgramInsteadWhenOneIsConfigured) {
    // The blanks around the entry are dropped and the placeholders replaced before the program
    // runs: *N arrives as 1, the node number, and *B as 2400.
    writeConfig([](tools::ConfigFields& c) { c.externalChat = " C:\\SEER  *N *B "; });
    put("TEXT/ENDCHT.ASC", "Chat is over.\r\n");
    // No Esc is queued, because this chat is over when the program returns.
    ClockWatchingKeyboard chatKeys{keys::kAltC};
    platform::services().keyboard = &chatKeys;
    KeyEvent e;
    pollKey(e);
    platform::services().keyboard = &keyboard;
    EXPECT_EQ(file("seen.txt"), "[1][2400]");
    EXPECT_EQ(sent().find("\xfe S"), std::string::npos) << "no built-in chat";
    // The end file exists, yet it belongs to the built-in chat and is not shown after an external
    // one.
    EXPECT_EQ(sent().find("Chat is over."), std::string::npos);
    // The file's extension is the node number, and after the chat the file holds nothing but a
    // line end.
    EXPECT_EQ(file("SEM/USERDOES.1"), "\r\n");
    EXPECT_TRUE(doorState().clockRunning);
}

}  // namespace
}  // namespace marq
