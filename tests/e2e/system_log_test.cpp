// The one system-log line of each run, read through the test build of the
// program that writes its log into a file: the mode, the node, the caller,
// for tagging the file and the outcome, for the door how it ended.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/sysop_terminal_run.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SystemLogTest : public ::testing::Test {
protected:
    void SetUp() override { inst = tools::buildSampleInstallation(dir.path()); }
    Invocation invocation(std::vector<std::string> args) const {
        Invocation inv = doorInvocation(inst, std::move(args));
        inv.program = MARQ_LOGGING_DRIVER;
        inv.env["MARQ_TEST_LOG"] = log();
        inv.withCallerSocket = true;
        return inv;
    }
    std::string log() const { return (fs::path(dir.path()) / "system.log").string(); }
    std::string logged() const { return fs::exists(log()) ? dir.read("system.log") : std::string(); }
    void setExecute(const std::string& command) const {
        std::string ctl = dir.read("DOOR/MARQ!.CTL");
        ctl.replace(ctl.find("EXECUTE=\r\n"), 10, "EXECUTE=" + command + "\r\n");
        tools::writeFile(inst.doorDir / "MARQ!.CTL", ctl);
    }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

// The caller goes to "BaCK 2 BBS" and leaves there.
void leaveThroughTheLightBar(CallerSession& c) {
    if (!c.waitFor(" BaCK 2 BBS ")) return;
    c.send("\x1b[C");
    if (!c.waitFor("\x1b[1;41m BaCK 2 BBS ")) return;
    c.send("\r");
    c.waitFor("THANX 4 USiNG");
}

// The sample's node directory has no DOOR.SYS: node 1, which the line says
// was assumed.
const std::string kCaller = " node=1 (assumed: DOOR.SYS names no node) caller=\"John Smith\"";

TEST_F(SystemLogTest, EachTaggingOutcomeGetsOneLine) {
    const fs::path scan = inst.doorDir / "SCAN.SH";
    tools::writeFile(scan, "#!/bin/sh\nexit 3\n");
    chmod(scan.c_str(), 0755);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"C:\\FILES\\NEW\\TOOL.ZIP"},
         "info mode=tagging" + kCaller + " file=\"C:\\FILES\\NEW\\TOOL.ZIP\" outcome=\"tagged\" exit=0"},
        {{"C:\\ELSEWHERE\\TOOL.ZIP"},
         "warning mode=tagging" + kCaller + " file=\"C:\\ELSEWHERE\\TOOL.ZIP\" outcome=\"area not found\" exit=0"},
        {{"C:\\FILES\\NEW\\MISSING.ZIP"},
         "warning mode=tagging" + kCaller + " file=\"C:\\FILES\\NEW\\MISSING.ZIP\" outcome=\"not in the index\" exit=0"},
        // The scanner's exit code is the run's; any but 0 is its verdict
        // against the upload, which the BBS acts on: a warning.
        {{"C:\\FILES\\NEW\\GAME.ARJ", "x"},
         "warning mode=tagging" + kCaller +
             " file=\"C:\\FILES\\NEW\\GAME.ARJ\" command=3 verdict=\"refused\" outcome=\"tagged\" exit=3"},
        // The caller chose the name: it cannot start a line of its own or
        // close the quotes.
        {{"C:\\FILES\\NEW\\a\"b\nc.ZIP"},
         "warning mode=tagging" + kCaller + " file=\"C:\\FILES\\NEW\\a?b?c.ZIP\" outcome=\"not in the index\" exit=0"},
    };
    setExecute("C:\\DOOR\\SCAN.SH");
    for (const Case& c : cases) {
        fs::remove(log());
        Result r = runMarq(invocation(c.args));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(logged(), c.line + "\n") << r.out;
    }
}

// The scanner's verdict, as the example scanner and clamscan give it: 0
// clean (an info line), 1 refused, 2 not scanned (warnings naming it).
TEST_F(SystemLogTest, TheScannersVerdictAgainstAnUploadIsAWarningThatNamesIt) {
    const fs::path scan = inst.doorDir / "SCAN.SH";
    setExecute("C:\\DOOR\\SCAN.SH");
    const struct {
        int code;
        std::string line;
    } cases[] = {
        {0, "info mode=tagging" + kCaller + " file=\"C:\\FILES\\NEW\\TOOL.ZIP\" command=0 outcome=\"tagged\" exit=0"},
        {1, "warning mode=tagging" + kCaller +
                " file=\"C:\\FILES\\NEW\\TOOL.ZIP\" command=1 verdict=\"refused\" outcome=\"tagged\" exit=1"},
        {2, "warning mode=tagging" + kCaller +
                " file=\"C:\\FILES\\NEW\\TOOL.ZIP\" command=2 verdict=\"not scanned\" outcome=\"tagged\" exit=2"},
    };
    for (const auto& c : cases) {
        tools::writeFile(scan, "#!/bin/sh\nexit " + std::to_string(c.code) + "\n");
        chmod(scan.c_str(), 0755);
        fs::remove(log());
        EXPECT_EQ(runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP", "x"})).exitCode, c.code);
        EXPECT_EQ(logged(), c.line + "\n");
    }
}

// A screen the caller should have seen and did not: the door goes on (a
// bare screen), and its line is a warning naming the file.
TEST_F(SystemLogTest, AScreenFileThatCouldNotBeShownIsAWarningNamingIt) {
    std::string ctl = dir.read("DOOR/MARQ!.CTL");
    const std::string sample = "ANSI=C:\\DOOR\\TAGEDIT";
    ctl.replace(ctl.find(sample), sample.size(), "ANSI=C:\\DOORS\\TAGEDIT");
    tools::writeFile(inst.doorDir / "MARQ!.CTL", ctl);
    Invocation inv = invocation({"/U"});
    inv.caller = leaveThroughTheLightBar;
    EXPECT_EQ(runMarq(inv).exitCode, 0);
    EXPECT_EQ(logged(), "warning mode=door" + kCaller +
                            " screen=\"C:\\DOORS\\TAGEDIT.ANS not found\" ended=\"light bar\" exit=0\n");
}

// A command that could not be run at all: the upload was tagged but not
// scanned, which the line says as a warning.
TEST_F(SystemLogTest, ACommandThatDidNotRunIsAWarning) {
    setExecute("C:\\DOOR\\NOSUCH.SH");
    runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP", "x"}));
    const std::string expected = "warning mode=tagging" + kCaller +
                                 " file=\"C:\\FILES\\NEW\\TOOL.ZIP\" command=\"not run (0200h)\" outcome=\"tagged\" exit=";
    EXPECT_EQ(logged().rfind(expected, 0), 0u) << logged();
}

// The node number comes from DOOR.SYS (line 4); without it, or with no
// number there, the node is node 1 and the line says it was assumed.
TEST_F(SystemLogTest, TheNodeComesFromDoorSysAndAnAssumedOneIsSaidSo) {
    const struct {
        const char* doorSys;  // nullptr: none
        std::string node;
    } cases[] = {
        {"COM1:\r\n2400\r\n8\r\n2\r\n2400\r\nY\r\nN\r\n", " node=2 caller="},
        {"COM1:\r\n2400\r\n8\r\n0\r\n2400\r\nY\r\nN\r\n", " node=1 (assumed: DOOR.SYS names no node) caller="},
        {nullptr, " node=1 (assumed: DOOR.SYS names no node) caller="},
    };
    for (const auto& c : cases) {
        fs::remove(log());
        fs::remove(inst.nodeDir / "DOOR.SYS");
        if (c.doorSys != nullptr) tools::writeFile(inst.nodeDir / "DOOR.SYS", std::string(c.doorSys));
        runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
        EXPECT_NE(logged().find(c.node), std::string::npos) << logged();
    }
    // A local session has no node of its own to mix up: nothing is said.
    fs::remove(log());
    fs::remove(inst.nodeDir / "DOOR.SYS");
    fs::remove(inst.nodeDir / "EXITINFO.BBS");
    runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    EXPECT_NE(logged().find(" node=1 local caller="), std::string::npos) << logged();
}

// A file system without locks: the tagging and the store go on unlocked,
// as the run has no other way, but the line says once, as a warning, that
// the nodes were not kept apart (the run takes several locks).
TEST_F(SystemLogTest, AFileSystemWithoutLocksIsNamedOnceInTheLine) {
    Invocation inv = invocation({"C:\\FILES\\NEW\\TOOL.ZIP"});
    inv.env["MARQ_TEST_NO_LOCKS"] = "1";
    Result r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(logged(), "warning mode=tagging" + kCaller +
                            " file=\"C:\\FILES\\NEW\\TOOL.ZIP\" outcome=\"tagged\""
                            " locks=\"none: the BBS tree's file system gives no locks; nodes sharing it may lose data\""
                            " exit=0\n")
        << r.out;
    EXPECT_NE(dir.read("FDB/TXT/FDB1.TXT").find("Uploaded by: "), std::string::npos);

    fs::remove(log());
    runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    EXPECT_EQ(logged().find("locks="), std::string::npos) << logged();
}

TEST_F(SystemLogTest, UsageAndStartUpFailuresGetALineToo) {
    Invocation usage = invocation({});
    runMarq(usage);
    EXPECT_EQ(logged(), "info mode=usage exit=0\n");
    fs::remove(log());
    Invocation noRa = invocation({"C:\\FILES\\NEW\\TOOL.ZIP"});
    noRa.env.erase("RA");
    EXPECT_EQ(runMarq(noRa).exitCode, 1);
    EXPECT_EQ(logged(), "warning mode=tagging file=\"C:\\FILES\\NEW\\TOOL.ZIP\" outcome=\"not tagged\" exit=1\n");
    // A mistyped option is refused before anything starts: no tagging run.
    fs::remove(log());
    EXPECT_EQ(runMarq(invocation({"--verison"})).exitCode, 2);
    EXPECT_EQ(logged(), "");
}

TEST_F(SystemLogTest, TheDoorSaysHowItEnded) {
    Invocation lightBar = invocation({"/U"});
    lightBar.caller = leaveThroughTheLightBar;
    EXPECT_EQ(runMarq(lightBar).exitCode, 0);
    EXPECT_EQ(logged(), "info mode=door" + kCaller + " ended=\"light bar\" exit=0\n");

    fs::remove(log());
    Invocation dropped = invocation({"/U"});
    dropped.caller = [](CallerSession& c) {
        c.waitFor(" BaCK 2 BBS ");
        c.close();
    };
    EXPECT_EQ(runMarq(dropped).exitCode, 6);
    EXPECT_EQ(logged(), "info mode=door" + kCaller + " ended=\"carrier lost\" exit=6\n");

    // The caller hangs up while a message from another node waits for Enter.
    fs::remove(log());
    Invocation droppedInMessage = invocation({"/U"});
    droppedInMessage.caller = [this](CallerSession& c) {
        if (!c.waitFor(" BaCK 2 BBS ")) return;
        tools::writeFile(inst.root / "SEM/NODE1.RA", "From node 2\r\n");
        c.waitFor("HiT ENTER");
        c.close();
    };
    EXPECT_EQ(runMarq(droppedInMessage).exitCode, 6);
    EXPECT_EQ(logged(), "info mode=door" + kCaller + " ended=\"carrier lost\" exit=6\n");

    // A crash, with the sysop on a terminal: the line is written on the
    // way out of the signal handler too.
    fs::remove(log());
    Invocation crashed = invocation({"/U"});
    fs::copy_file(MARQ_LOGGING_DRIVER, inst.doorDir / "marq", fs::copy_options::overwrite_existing);
    fs::permissions(inst.doorDir / "marq", fs::perms::owner_all);
    SysopTerminalRun run(crashed, inst.doorDir / "marq");
    ASSERT_TRUE(run.caller().waitFor(" BaCK 2 BBS "));
    kill(run.pid(), SIGSEGV);
    EXPECT_EQ(run.waitForExit(), 216);
    EXPECT_EQ(logged(), "warning mode=door" + kCaller + " ended=\"run-time error 216\" exit=216\n");

    // The sysop locks the caller out.
    fs::remove(log());
    SysopTerminalRun lockedOut(invocation({"/U"}), inst.doorDir / "marq");
    ASSERT_TRUE(lockedOut.caller().waitFor(" BaCK 2 BBS "));
    lockedOut.type("\x1bl");
    EXPECT_EQ(lockedOut.waitForExit(), 5);
    EXPECT_EQ(logged(), "info mode=door" + kCaller + " ended=\"lock-out (Alt-L)\" exit=5\n");
}

}  // namespace
}  // namespace marq::e2e
