// The programs the sysop runs from the door: the command-line macros, the
// CONFIG.RA command entries, runCommandMacros with the files around the run,
// and the shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/door_start.h"
#include "door/door_test_support.h"
#include "door/drop_files.h"
#include "door/external_command.h"
#include "door/node_presence.h"
#include "door/sysop_shell.h"
#include "exec/command_interpreter.h"
#include "fakes/scripted_line.h"

namespace marq {
namespace {

using testing::DoorInstallationTest;
using testing::endOf;
using testing::ScopedEnv;

// The table runs with node 2 and comPort 1. The stored port counts from 0, so *P gives 1 + 1 = 2,
// while a speed of 0 makes it 0 whatever comPort holds. In "*N-*N" the second macro stays as text,
// and *n shows that case matters.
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
        // The state is global, so it is reset before each case and nothing set by the one before
        // can leak in.
        resetDoorState();
        doorState().nodeNumber = 2;
        doorState().comPort = 1;  // COM2
        doorState().connectSpeed = c.speed;
        // The expansion works in place on the Text, so each case needs its own copy of the
        // template.
        Text text(c.text);
        expandCommandMacros(text);
        EXPECT_EQ(text.str(), c.expanded) << c.label;
    }
}

// Only the first run of blanks separates: "RUN.BAT a  b " gives "RUN.BAT" and "a  b", with the two
// inner blanks kept. An entry that is empty or all blanks gives two empty parts.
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
    // The order matters: the installation is built before initDoorUnit reads it, and the node
    // number is set after readExitInfo. A failed ASSERT here ends SetUp, and the test body does
    // not run.
    void SetUp() override {
        DoorInstallationTest::SetUp();
        tools::SampleOptions o;
        o.exitInfo.user.handle = "Smithy";
        build(o);
        clearInterpreterCache();
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        installExitProcedure(nullptr);
        readExitInfo();
        doorState().nodeNumber = 1;
        script_ = dir.at("seer");
        // The script writes seen.txt beside itself because its current directory is the node's.
        // With no arguments printf still prints one "[]". Octal 055 is 45, and conv=notrunc
        // replaces that single byte while keeping the rest of the drop file. The closing cd gives
        // exit code 0, and it moves only the child's directory, not the door's.
        put("seer",
            "#!/bin/sh\n"
            "{ printf '[%s]' \"$@\"; echo; pwd\n"
            "  for f in EXITINFO.BBS DOOR.SYS DORINFO1.DEF ../SEM/USERDOES.1; do [ -e \"$f\" ] && echo \"$f\"; done\n"
            "} > \"$(dirname \"$0\")/seen.txt\"\n"
            // The BBS's own programs change the drop file: 45 minutes left.
            "printf '\\055' | dd of=EXITINFO.BBS bs=1 seek=1293 conv=notrunc 2>/dev/null\n"
            "cd /\n");
        // The script is started as a program, so it needs the execute bits.
        chmod(script_.c_str(), 0755);
    }
    // The cache is cleared here too, so that no later test can meet an interpreter remembered from
    // this one, whose script is in this test's directory.
    void TearDown() override {
        clearInterpreterCache();
        DoorInstallationTest::TearDown();
    }
    std::string seen() const { return file("seen.txt"); }

    std::string script_;
    // A member, so it is already set when SetUp runs and lasts until after TearDown.
    ScopedEnv shell_{"SHELL", "/bin/sh"};
};

TEST_F(SysopProgramsTest, ACommandStartingWithStarCRunsTheInterpreterWithTheRestBeforeTheParameters) {
    ScopedEnv comspec("COMSPEC", script_.c_str());
    // After *c is taken off, "DIR" and "/W" are joined with no blank between them, and the
    // interpreter gets one argument, DIR/W. The small c works as well as the capital.
    EXPECT_EQ(runCommandMacros("*cDIR", "/W"), 0);
    EXPECT_EQ(seen().substr(0, seen().find('\n')), "[DIR/W]");
}

TEST_F(SysopProgramsTest, StarAWritesTheHandleIntoDorinfoAndIsTakenOutOfTheParameters) {
    // Taking out *A leaves a leading blank, which must not become an empty argument: the script
    // sees just /X and the node number 1.
    EXPECT_EQ(runCommandMacros(script_, "*A /X *N"), 0);
    EXPECT_EQ(seen().substr(0, seen().find('\n')), "[/X][1]");
    const std::string dorinfo = file("NODE1/DORINFO1.DEF");
    EXPECT_NE(dorinfo.find("\r\n0\r\nSmithy\r\n\r\nSpringfield\r\n"), std::string::npos) << dorinfo;
}

TEST_F(SysopProgramsTest, TheRunFindsTheDropFilesAndTheDoorReadsThemBackAndFreesTheNode) {
    // This file exists before the run so that its absence from the script's list proves it was
    // removed for the child. Afterwards it is back, holding only an empty line.
    writeUserDoes("Editing the upload tag");
    // Not zero beforehand, so the 0 expected below shows that reading the drop file back clears
    // it.
    doorState().creditedMinutes = 5;
    EXPECT_EQ(runCommandMacros(script_, ""), 0);
    EXPECT_EQ(seen(), "[]\n" + inst.nodeDir.string() + "\nEXITINFO.BBS\nDOOR.SYS\nDORINFO1.DEF\n");
    // What the child left in EXITINFO.BBS is the door's now.
    EXPECT_EQ(doorState().timeLeft, 45);
    EXPECT_EQ(doorState().creditedMinutes, 0);
    EXPECT_EQ(file("SEM/USERDOES.1"), "\r\n");
    const std::string useron = file("RA/USERON.BBS");
    // The size is asserted first. One record of 214 bytes, all zero, is a node with nobody on it.
    ASSERT_EQ(useron.size(), 214u);
    EXPECT_EQ(useron, std::string(214, '\0'));
}

TEST_F(SysopProgramsTest, TheShellTellsTheCallerRunsTheInterpreterAndLeavesNoExitInfo) {
    ScopedEnv comspec("COMSPEC", script_.c_str());
    testing::ScriptedLine line(fake.clock);
    // The services keep a bare pointer to a local object, so it is reset before the test returns;
    // the check in between is an EXPECT, which does not leave the function early.
    platform::services().line = &line;
    doorState().remoteActive = true;
    platform::LocalConsole& local = platform::localConsole();
    local.setWindow(1, 1, 80, 23);

    EXPECT_EQ(sysopShell(), 0);
    platform::services().line = nullptr;

    EXPECT_EQ(seen(), "[]\n" + inst.nodeDir.string() + "\nEXITINFO.BBS\nDOOR.SYS\nDORINFO1.DEF\n");
    // The child saw EXITINFO.BBS, so it was written for the run and deleted afterwards, while
    // DOOR.SYS stays.
    EXPECT_FALSE(dir.exists("NODE1/EXITINFO.BBS"));
    EXPECT_TRUE(dir.exists("NODE1/DOOR.SYS"));
    // Row 24 is just below the window of 23 rows set above.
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

TEST_F(SysopProgramsTest, TheShellOfALocalSessionSendsTheCallerNothing) {
    ScopedEnv comspec("COMSPEC", nullptr);
    // This hides the fixture's own SHELL setting. As a local it is destroyed before the member, so
    // the two are undone in the right order.
    ScopedEnv shell("SHELL", script_.c_str());
    // A line is attached although the session is local: the silence must come from remoteActive
    // being false, not from having nowhere to send.
    testing::ScriptedLine line(fake.clock);
    platform::services().line = &line;
    doorState().remoteActive = false;
    sysopShell();
    platform::services().line = nullptr;
    EXPECT_EQ(line.allSent().find("Sysop shelled"), std::string::npos);
    EXPECT_EQ(platform::localConsole().rowText(1).substr(0, 21), " \xfe Shelling to DOS...");
}

}  // namespace
}  // namespace marq
