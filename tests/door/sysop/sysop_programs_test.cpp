// The programs the sysop runs from the door: the command-line macros, the
// CONFIG.RA command entries, runCommandMacros with the files around the run,
// and the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/door_test_support.h"
#include "door/input/key_input.h"
#include "door/lifecycle/door_start.h"
#include "door/lifecycle/error_report.h"
#include "door/runtime/caller_clock.h"
#include "door/sysop/external_command.h"
#include "door/sysop/hot_keys_second.h"
#include "door/sysop/sysop_shell.h"
#include "fakes/scripted_line.h"
#include "records/bbs_config.h"

namespace marq {
namespace {

namespace offsets = tools::offsets;

using testing::DoorInstallationTest;
using testing::endOf;
using testing::ScopedEnv;

// Cases differ only in speed and text, while node and port stay fixed. Macro letters are
// case-sensitive, so *n and the unknown *X stay as typed, and a second *N survives because one
// replacement is made per macro.
TEST(CommandMacros, EachMacroIsReplacedAtItsFirstOccurrence) {
    struct Case {
        const char* label;
        std::uint16_t speed;
        const char* text;
        const char* expanded;
    } cases[] = {
        {"node, speed, port of a remote call", 2400, "*N *B *P", "2 2400 2"},
        {"a local call has speed and port 0", 0, "*N *B *P", "2 0 0"},
        {"only the first *N", 2400, "*N-*N", "2-*N"},
        {"*M is removed", 2400, "/a*M/b", "/a/b"},
        {"no macro, no change", 2400, "*X plain *n", "*X plain *n"},
        {"macros inside words", 2400, "-p*P -b*B", "-p2 -b2400"},
    };
    for (const Case& c : cases) {
        resetDoorState();
        doorState().nodeNumber = 2;
        // comPort counts from 0, so *P gives comPort + 1 = 2. With connectSpeed 0 the same port
        // value must give 0, which the local case checks.
        doorState().comPort = 1;  // COM2
        doorState().connectSpeed = c.speed;
        Text text(c.text);
        expandCommandMacros(text);
        EXPECT_EQ(text.str(), c.expanded) << c.label;
    }
}

// Outer blanks go first, then the first blank inside ends the command. "RUN.BAT a  b " gives
// "RUN.BAT" and "a  b": the two blanks inside the parameters are kept. An empty or all-blank entry
// gives two empty strings.
TEST(CommandEntry, IsSplitAtTheFirstBlankWithBlanksAroundBothRemoved) {
    struct Case {
        const char* entry;
        const char* command;
        const char* parameters;
    } cases[] = {
        {"   EDIT.EXE    FILE.TXT   ", "EDIT.EXE", "FILE.TXT"},
        {"EDIT.EXE", "EDIT.EXE", ""},
        {"  TOOL.EXE  ", "TOOL.EXE", ""},
        {"RUN.BAT a  b ", "RUN.BAT", "a  b"},
        {"", "", ""},
        {"     ", "", ""},
    };
    for (const Case& c : cases) {
        const CommandEntry e = splitCommandEntry(c.entry);
        EXPECT_EQ(e.command.str(), c.command) << '"' << c.entry << '"';
        EXPECT_EQ(e.parameters.str(), c.parameters) << '"' << c.entry << '"';
    }
}

// A remote caller's installation, read as the door reads it, with a script
// that writes what it saw into seen.txt in the installation's root: its
// arguments in brackets, its current directory, which of the drop files
// and of this node's USERDOES file were there.
class SysopProgramsTest : public DoorInstallationTest {
protected:
    // The order matters: the installation has to be on disk before initDoorUnit and readExitInfo
    // read it, and nodeNumber is set after both so that neither can change it. A fatal failure
    // here keeps the test body from running.
    void SetUp() override {
        DoorInstallationTest::SetUp();
        tools::SampleOptions o;
        o.exitInfo.user.handle = "Smithy";
        build(o);
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        installExitProcedure(nullptr);
        readExitInfo();
        doorState().nodeNumber = 1;
        script_ = dir.at("seer");
        // Without arguments printf still runs its format once, so the first line is then "[]".
        // Octal 055 is 45, written over the low byte of the time limit alone; conv=notrunc keeps
        // the rest of the file, which dd would otherwise cut off after that byte.
        put("seer",
            "#!/bin/sh\n"
            "{ printf '[%s]' \"$@\"; echo; pwd\n"
            "  for f in EXITINFO.BBS DOOR.SYS DORINFO1.DEF ../SEM/USERDOES.1; do [ -e \"$f\" ] && echo \"$f\"; done\n"
            "} > \"$(dirname \"$0\")/seen.txt\"\n"
            // The BBS's own programs change the drop file: 45 minutes left.
            "printf '\\055' | dd of=EXITINFO.BBS bs=1 seek=" + std::to_string(offsets::kExitInfoTimeLimit) +
                " conv=notrunc 2>/dev/null\n"
            "cd /\n");
        chmod(script_.c_str(), 0755);
    }
    std::string seen() const { return file("seen.txt"); }

    std::string script_;
    // As a member it is set before SetUp runs and lasts until the fixture is destroyed, so the
    // whole test sees this SHELL. A test that needs another value puts its own ScopedEnv on top.
    ScopedEnv shell_{"SHELL", "/bin/sh"};
};

// COMSPEC names the script, so the script stands in for the interpreter and records what it was
// given. "DIR" and "/W" are joined with no blank between them and arrive as the single argument
// "DIR/W".
TEST_F(SysopProgramsTest, ACommandStartingWithStarCRunsTheInterpreterWithTheRestBeforeTheParameters) {
    ScopedEnv comspec("COMSPEC", script_.c_str());
    EXPECT_EQ(runCommandMacros("*cDIR", "/W"), 0);
    EXPECT_EQ(seen().substr(0, seen().find('\n')), "[DIR/W]");
}

// Taking *A out leaves a blank in front of /X, which must not turn into an empty argument: the
// child sees "/X" and the node number 1. DORINFO1.DEF is still there after the run, so it can be
// read here.
TEST_F(SysopProgramsTest, StarAWritesTheHandleIntoDorinfoAndIsTakenOutOfTheParameters) {
    EXPECT_EQ(runCommandMacros(script_, "*A /X *N"), 0);
    EXPECT_EQ(seen().substr(0, seen().find('\n')), "[/X][1]");
    const std::string dorinfo = file("NODE1/DORINFO1.DEF");
    EXPECT_NE(dorinfo.find("\r\n0\r\nSmithy\r\n\r\nSpringfield\r\n"), std::string::npos) << dorinfo;
}

// Traces the time through the files: the limit goes out as 30 + 5 = 35, the script makes it 45,
// and the difference of 10 is added to the time left, 33 + 10 = 43. Copying the limit over the
// time left would give 45 instead.
TEST_F(SysopProgramsTest, TheRunFindsTheDropFilesAndTheDoorReadsThemBackAndFreesTheNode) {
    writeUserDoes("Editing the upload tag");
    doorState().creditedMinutes = 5;
    doorState().timeLeft = 33;  // 30 at the start, 5 given and 2 gone
    EXPECT_EQ(runCommandMacros(script_, ""), 0);
    // The script lists what it finds in the order of its loop. USERDOES.1 is missing from the list
    // although it was written just before, so it has to be gone by the time the child starts.
    EXPECT_EQ(seen(), "[]\n" + inst.nodeDir.string() + "\nEXITINFO.BBS\nDOOR.SYS\nDORINFO1.DEF\n");
    // What the child left in EXITINFO.BBS is the door's now: the limit
    // written, 35, went up by 10, and so does the time left.
    EXPECT_EQ(doorState().timeLeft, 43);
    // The credit is already part of the limit that was written out. Left standing, it would be
    // added again at the next write.
    EXPECT_EQ(doorState().creditedMinutes, 0);
    EXPECT_EQ(file("SEM/USERDOES.1"), "\r\n");
    const std::string useron = file("RA/USERON.BBS");
    ASSERT_EQ(useron.size(), 214u);
    EXPECT_EQ(useron, std::string(214, '\0'));
}

TEST_F(SysopProgramsTest, TheShellTellsTheCallerRunsTheInterpreterAndLeavesNoExitInfo) {
    ScopedEnv comspec("COMSPEC", script_.c_str());
    testing::ScriptedLine line(fake.clock);
    // The door gets a plain pointer to a local object, so it is set back to null right after the
    // shell returns; what was sent is then read from the object itself.
    platform::services().line = &line;
    doorState().remoteActive = true;
    platform::LocalConsole& local = platform::localConsole();
    // A window that ends at row 23 differs from the full screen, so the last check can tell
    // whether the shell put it back.
    local.setWindow(1, 1, 80, 23);

    EXPECT_EQ(sysopShell(), 0);
    platform::services().line = nullptr;

    EXPECT_EQ(seen(), "[]\n" + inst.nodeDir.string() + "\nEXITINFO.BBS\nDOOR.SYS\nDORINFO1.DEF\n");
    EXPECT_FALSE(dir.exists("NODE1/EXITINFO.BBS"));
    EXPECT_TRUE(dir.exists("NODE1/DOOR.SYS"));
    // The caller's notice goes to the start of row 24, and the ESC [K after the text clears what
    // was left on that row.
    EXPECT_NE(line.allSent().find("\x1b[24;1H"), std::string::npos);
    EXPECT_NE(line.allSent().find("Sysop shelled to DOS, please wait...\x1b[K"), std::string::npos);
    EXPECT_EQ(local.rowText(1).substr(0, 21), " \xfe Shelling to DOS...");
    EXPECT_NE(fake.view.plain.find(" \xfe Shelling to DOS...\r\n\r\n"), std::string::npos);
    // The sysop's terminal was handed over and taken back, once.
    EXPECT_EQ(fake.view.suspends, 1);
    EXPECT_EQ(fake.view.resumes, 1);
    // The door's window is its own again.
    EXPECT_EQ(local.window().bottom, 23);
}

// The BBS takes the caller back with the EXITINFO.BBS it finds; after the
// shell deleted it, every end of the door writes it again.
TEST_F(SysopProgramsTest, AfterTheShellEveryEndWritesTheDropFileAgain) {
    ScopedEnv comspec("COMSPEC", script_.c_str());
    for (int code : {0, 6}) {  // Alt-X, Alt-H, SIGTERM; carrier lost
        SCOPED_TRACE(code);
        readExitInfo();
        // Set after readExitInfo, which fills the record from the file. The level 77 exists only
        // in memory, so finding it in the file later proves that the door's own record was
        // written.
        doorState().callerRecord.setLevel(77);
        sysopShell();
        // Without this the checks below could pass on a file the shell had never removed.
        ASSERT_FALSE(dir.exists("NODE1/EXITINFO.BBS"));
        installDoorExitProc();
        EXPECT_EQ(runExitProcedures(ProgramEnd{code, false, 0, "sysop exit (Alt-X)"}), code);
        const std::string written = file("NODE1/EXITINFO.BBS");
        // The size is checked first because the reads below use fixed offsets into the string.
        ASSERT_EQ(written.size(), 2363u);
        // The name is stored with a length byte in front: 0Ah is 10, followed by the ten
        // characters of "John Smith", 11 bytes in all.
        EXPECT_EQ(written.substr(offsets::kExitInfoUser + offsets::kUserName, 11), "\x0aJohn Smith");
        EXPECT_EQ(static_cast<std::uint8_t>(written[offsets::kExitInfoUser + offsets::kUserLevel]), 77);
    }
}

// The counterpart of the test above: the level is changed in memory in the same way, but no shell
// ran, so the file must stay byte for byte as it was.
TEST_F(SysopProgramsTest, WithoutTheShellAnEndLeavesTheBbsItsOwnDropFile) {
    const std::string before = file("NODE1/EXITINFO.BBS");
    doorState().callerRecord.setLevel(77);
    installDoorExitProc();
    runExitProcedures(ProgramEnd{0, false, 0, "sysop exit (Alt-X)"});
    EXPECT_EQ(file("NODE1/EXITINFO.BBS"), before);
}

// The external chat program of CONFIG.RA, run by the sysop's chat key.
class ExternalChatTest : public SysopProgramsTest {
protected:
    // Sysop's terminal that lets the chat take its time: while the child
    // has the terminal the clock moves on.
    class ChatView final : public platform::ScreenView {
    public:
        explicit ChatView(testing::FakeClock& clock) : clock_(clock) {}
        void present(const platform::LocalConsole&) override {}
        void plainText(std::string_view) override {}
        void bell() override {}
        // Moving the clock at the hand-over makes the chat seem to last chatMs without any real
        // waiting. With the default of 0 the chat takes no time.
        void suspend() override { clock_.advanceMs(chatMs); }
        void resume() override {}
        void restore() override {}
        std::int64_t chatMs = 0;

    private:
        testing::FakeClock& clock_;
    };

    void SetUp() override {
        SysopProgramsTest::SetUp();
        platform::services().view = &view_;
        DoorState& st = doorState();
        st.clockRunning = true;
        // Counting starts at the current minute, so the first checkTime charges only for time that
        // a test itself lets pass.
        st.lastClockMinute = callerClockMinute();
        st.bbsConfig.setText<60>(BbsConfig::kExternalChat, dir.at("chat"));
    }
    void TearDown() override {
        // The view is put back before the base class cleans up, because view_ is destroyed with
        // this fixture and must not stay registered.
        platform::services().view = &fake.view;
        SysopProgramsTest::TearDown();
    }
    void chatProgram(const std::string& body) {
        put("chat", "#!/bin/sh\n" + body);
        chmod(dir.at("chat").c_str(), 0755);
    }
    std::uint16_t writtenWord(std::size_t at) const {
        const std::string f = file("NODE1/EXITINFO.BBS");
        // Low byte first: 20h 00h reads as 32. The casts to an unsigned byte keep values from 80h
        // up from being sign-extended, and at() throws if the file is too short.
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(f.at(at)) |
                                          static_cast<std::uint8_t>(f.at(at + 1)) << 8);
    }

    ChatView view_{fake.clock};
};

// The drop file is first removed, then cut to 100 bytes. In both cases the door must keep the
// state it has in memory; a session without a drop file would otherwise count as local.
TEST_F(ExternalChatTest, AChatThatLosesTheDropFileLeavesTheCallAsItWas) {
    for (const char* body : {"rm EXITINFO.BBS\n", "head -c 100 EXITINFO.BBS > x; mv x EXITINFO.BBS\n"}) {
        SCOPED_TRACE(body);
        readExitInfo();
        chatProgram(body);
        doorState().callerRecord.setLevel(77);
        sysopChat();
        const DoorState& st = doorState();
        EXPECT_FALSE(st.localMode);
        EXPECT_EQ(st.callerRecord.name().view(), "John Smith");
        EXPECT_EQ(st.connectSpeed, 2400);
        EXPECT_EQ(st.timeLeft, 30);
        // The door's end writes the record back.
        installDoorExitProc();
        runExitProcedures(ProgramEnd{0, false, 0, "sysop exit (Alt-X)"});
        const std::string written = file("NODE1/EXITINFO.BBS");
        ASSERT_EQ(written.size(), 2363u);
        EXPECT_EQ(written.substr(offsets::kExitInfoUser + offsets::kUserName, 11), "\x0aJohn Smith");
        EXPECT_EQ(static_cast<std::uint8_t>(written[offsets::kExitInfoUser + offsets::kUserLevel]), 77);
    }
}

// The limit in the drop file is still 30 while 29 minutes are left. Taking the limit read back as
// the time left would hand the caller the used minute again.
TEST_F(ExternalChatTest, TheTimeLeftIsCarriedAcrossTheChat) {
    chatProgram("true\n");
    fake.clock.advanceMs(60'000);
    checkTime();
    ASSERT_EQ(doorState().timeLeft, 29);
    sysopChat();
    EXPECT_EQ(doorState().timeLeft, 29) << "no minute given back";
}

// The clock is charged by minutes that turn, not by seconds: 65 seconds from 10:00:55 cross 10:01
// and 10:02, so two minutes are credited. The limit written is then 30 + 2 = 32, while the time
// left stays at 30.
TEST_F(ExternalChatTest, WithTheStopClockTheChatsMinutesAreNotCharged) {
    chatProgram("true\n");
    doorState().bbsConfig.setU8(BbsConfig::kStopClockInChat, 1);
    fake.clock.advanceMs(55'000);
    view_.chatMs = 65'000;  // 10:00:55 to 10:02:00
    sysopChat();
    // Run after the chat to show that its two minutes are not charged late, at the next look at
    // the clock.
    checkTime();
    const DoorState& st = doorState();
    EXPECT_EQ(st.timeLeft, 30);
    EXPECT_TRUE(st.clockRunning);
    EXPECT_EQ(st.creditedMinutes, 2);
    writeExitInfo();
    EXPECT_EQ(writtenWord(offsets::kExitInfoTimeLimit), 32);
    EXPECT_EQ(writtenWord(offsets::kExitInfoUser + offsets::kUserMinutesUsedToday), 8);
}

TEST_F(SysopProgramsTest, TheShellOfALocalSessionSendsTheCallerNothing) {
    // With COMSPEC unset the shell falls back to SHELL, which names the script here.
    ScopedEnv comspec("COMSPEC", nullptr);
    ScopedEnv shell("SHELL", script_.c_str());
    testing::ScriptedLine line(fake.clock);
    // A line is connected on purpose: the silence checked below then comes from remoteActive being
    // false and not from the lack of a line.
    platform::services().line = &line;
    doorState().remoteActive = false;
    sysopShell();
    platform::services().line = nullptr;
    EXPECT_EQ(line.allSent().find("Sysop shelled"), std::string::npos);
    EXPECT_EQ(platform::localConsole().rowText(1).substr(0, 21), " \xfe Shelling to DOS...");
}

}  // namespace
}  // namespace marq
