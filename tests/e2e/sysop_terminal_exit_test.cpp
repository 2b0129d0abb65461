// Every way out of the door with the sysop watching on a terminal: the
// terminal is left as it was before (the alternate screen gone, the
// normal screen back, its mode restored), and what the program wrote on
// its standard output at the end is there to read on the normal screen.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/sysop_terminal_run.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct WayOut {
    const char* name;
    std::function<void(tools::ExitInfoFields&)> callerFields;
    long fileSizeLimit;
    std::function<void(SysopTerminalRun&)> act;
    int exitCode;
    // Lines expected from the top of the normal screen (none: it stays
    // blank, as the shell left it).
    std::vector<std::string> normalScreen;
    std::chrono::seconds timeout;
    // Started a few seconds before a minute of the door's clock turns.
    bool nearAMinute = false;
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

// A sample installation with the built program in its door directory, and
// the door's command line there: "/U" in the node's directory.
struct DoorInstallation {
    explicit DoorInstallation(const tools::SampleOptions& options = tools::SampleOptions{})
        : inst(tools::buildSampleInstallation(dir.path(), options)), inv(doorInvocation(inst)) {
        fs::copy_file(builtProgram(), program(), fs::copy_options::overwrite_existing);
        fs::permissions(program(), fs::perms::owner_all);
    }
    fs::path program() const { return inst.doorDir / "marq"; }

    testing::TempDir dir;
    tools::SampleInstallation inst;
    Invocation inv;
};

void noChange(tools::ExitInfoFields&) {}

class SysopTerminalExitTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(SysopTerminalExitTest, LeavesTheTerminalAsItWasWithTheEndMessagesReadable) {
    const WayOut& way = GetParam();
    tools::SampleOptions options;
    way.callerFields(options.exitInfo);
    DoorInstallation door(options);
    // A start that takes longer than that only waits for the next minute.
    if (way.nearAMinute) door.inv.env["TZ"] = zoneBeforeAMinute(6s);
    SysopTerminalRun run(door.inv, door.program(), way.fileSizeLimit);

    // The door is up: the caller has the light bar, the sysop the status line.
    ASSERT_TRUE(run.caller().waitFor(" BaCK 2 BBS ")) << ::testing::PrintToString(run.caller().received());
    ASSERT_TRUE(run.waitForScreen([](const platform::LocalConsole& s) {
        return s.rowText(24).find("(Node 1)") != std::string::npos;
    })) << run.screen().rowText(24);
    EXPECT_TRUE(run.terminal().onAlternateScreen());

    way.act(run);
    EXPECT_EQ(run.waitForExit(way.timeout), way.exitCode);

    const TerminalModel terminal = run.terminal();
    EXPECT_FALSE(terminal.onAlternateScreen());
    EXPECT_EQ(terminal.alternateEntered(), 1);
    EXPECT_EQ(terminal.alternateLeft(), 1);
    EXPECT_TRUE(sameMode(run.mode(), run.modeBefore()));
    const platform::LocalConsole& normal = terminal.normal();
    for (std::size_t i = 0; i < way.normalScreen.size(); ++i)
        EXPECT_TRUE(rowStartsWith(normal, static_cast<int>(i) + 1, way.normalScreen[i]))
            << "row " << i + 1 << ": " << normal.rowText(static_cast<int>(i) + 1);
    for (int y = static_cast<int>(way.normalScreen.size()) + 1; y <= 25; ++y)
        EXPECT_EQ(normal.rowText(y), std::string(80, ' ')) << "row " << y;
}

void pressRightAndEnter(SysopTerminalRun& run) {
    run.caller().send("\x1b[C");
    run.caller().waitFor("\x1b[1;41m BaCK 2 BBS ");
    run.caller().send("\r");
}

const std::string kReportAdvice = "Please call one of the Vexim! Reg or Distsites, upload the VXM!ERR.TXT";
const std::string kReportThanks = "and notify the coder of this program. Thanks for your support!";

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, SysopTerminalExitTest,
    ::testing::Values(
        WayOut{"LightBar", noChange, 0, pressRightAndEnter, 0, {}, 90s},
        WayOut{"AltX", noChange, 0, [](SysopTerminalRun& r) { r.type("\x1bx"); }, 0, {"\xfe EXITING..."}, 90s},
        WayOut{"AltH", noChange, 0, [](SysopTerminalRun& r) { r.type("\x1bh"); }, 0, {}, 90s},
        WayOut{"CarrierLost", noChange, 0, [](SysopTerminalRun& r) { r.caller().close(); }, 6,
               {"\xfe Carrier lost!"}, 90s},
        // No minute left: the door ends at the next minute.
        WayOut{"TimeLimit", [](tools::ExitInfoFields& f) { f.timeLimit = 0; }, 0, [](SysopTerminalRun&) {}, 0, {},
               150s, true},
        // The drop file written back at the light bar's exit fails as on
        // a full disk.
        WayOut{"RunTimeError", noChange, 1000, pressRightAndEnter, 101,
               {"ERROR: Disk write error (101) at ", "", kReportAdvice, kReportThanks}, 90s},
        WayOut{"Crash", noChange, 0, [](SysopTerminalRun& r) { kill(r.pid(), SIGSEGV); }, 216,
               {"ERROR: General Protection fault (216) at ", "", kReportAdvice, kReportThanks}, 90s},
        WayOut{"Sigterm", noChange, 0, [](SysopTerminalRun& r) { kill(r.pid(), SIGTERM); }, 0, {}, 90s}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// After a crash the report's beeps ring on the normal screen as well.
TEST(SysopTerminalCrash, TheReportBeepsAfterTheTerminalIsGivenBack) {
    DoorInstallation door;
    SysopTerminalRun run(door.inv, door.program());
    ASSERT_TRUE(run.caller().waitFor(" BaCK 2 BBS "));
    kill(run.pid(), SIGSEGV);
    ASSERT_EQ(run.waitForExit(), 216);
    const std::string written = run.written();
    const std::size_t left = written.find("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    const std::string after = written.substr(left);
    EXPECT_NE(after.find("ERROR: General Protection fault (216)"), std::string::npos);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 5);
}

// On xterm's default 80 x 24 the mirror of the caller's screen loses its
// top row and the status line keeps both of its rows at the bottom; the
// sysop is told once, on the normal screen, what size the view needs.
TEST(SysopTerminalSize, OnAn80x24TerminalTheStatusLineStaysWhole) {
    DoorInstallation door;
    SysopTerminalRun run(door.inv, door.program(), 0, SysopTerminalShape{24, 80, false});
    ASSERT_TRUE(run.caller().waitFor(" BaCK 2 BBS "));
    // The status line: its first row names the node, its second the
    // caller's time; both end at the terminal's last row.
    ASSERT_TRUE(run.waitForScreen([](const platform::LocalConsole& s) {
        return s.rowText(23).find("(Node 1)") != std::string::npos &&
               s.rowText(24).find_first_not_of(' ') != std::string::npos;
    })) << run.screen().rowText(23) << "\n" << run.screen().rowText(24);
    const platform::LocalConsole shown = run.screen();
    // The frame's top row is the one that does not fit; its second row is
    // the terminal's first.
    EXPECT_EQ(shown.rowText(1).substr(0, 3), "\xba  ") << shown.rowText(1);
    EXPECT_EQ(shown.rowText(25), std::string(80, ' '));
    EXPECT_EQ(run.written().find("\x1b[25;"), std::string::npos);

    run.type("\x1bx");
    EXPECT_EQ(run.waitForExit(), 0);
    const std::string written = run.written();
    const std::string note = "The sysop's view needs a terminal of 80 x 25; this one is 80 x 24";
    const std::size_t left = written.find("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(written.find(note, left), std::string::npos);
    EXPECT_EQ(written.find(note), written.rfind(note));
    EXPECT_TRUE(sameMode(run.mode(), run.modeBefore()));
}

// Started with "&", the door is not stopped by its terminal: it draws
// nothing there, changes nothing of its mode, reads none of the sysop's
// keys (an Alt-X typed there is the shell's), and the caller is served.
// Given the terminal ("fg"), it shows the view and takes the keys.
TEST(SysopTerminalBackground, ADoorStartedAsABackgroundJobRunsWithoutAViewUntilItIsInTheForeground) {
    DoorInstallation door;
    SysopTerminalRun run(door.inv, door.program(), 0, SysopTerminalShape{25, 80, true});
    termios background = run.modeBefore();
    background.c_lflag |= TOSTOP;
    ASSERT_TRUE(run.caller().waitFor(" BaCK 2 BBS ")) << ::testing::PrintToString(run.caller().received());
    run.type("\x1bx");
    run.caller().drain(1000ms);
    run.caller().send("\x1b[C");
    ASSERT_TRUE(run.caller().waitFor("\x1b[1;41m BaCK 2 BBS ")) << "the door ended or was stopped";
    EXPECT_EQ(run.written().find('\x1b'), std::string::npos) << ::testing::PrintToString(run.written());
    EXPECT_TRUE(sameMode(run.mode(), background));

    run.discardTyped();
    run.bringToForeground();
    ASSERT_TRUE(run.waitForScreen([](const platform::LocalConsole& s) {
        return s.rowText(24).find("(Node 1)") != std::string::npos;
    })) << ::testing::PrintToString(run.written());
    EXPECT_TRUE(run.terminal().onAlternateScreen());
    run.type("\x1bx");
    ASSERT_EQ(run.waitForExit(), 0) << "250: stopped by the terminal";
    EXPECT_FALSE(run.terminal().onAlternateScreen());
    // Behind the terminal's echo of the Alt-X typed in the background.
    EXPECT_EQ(run.terminal().normal().rowText(1).rfind("^[x\xfe EXITING...", 0), 0u) << run.terminal().normal().rowText(1);
    EXPECT_TRUE(sameMode(run.mode(), background));
}

// The door run with its caller on standard input and output, in a
// terminal (the README's local walk-through): after the farewell, which
// ends in bold white in the middle of a row, the terminal gets its colours
// back and the shell's prompt a line of its own, in the terminal's mode.
TEST(SysopTerminalStdio, TheStdioDoorLeavesTheTerminalInItsColoursWithThePromptOnALineOfItsOwn) {
    DoorInstallation door;
    door.inv.env["DOOR_COM1"] = "stdio";
    SysopTerminalRun run(door.inv, door.program());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (run.written().find(" BaCK 2 BBS ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_NE(run.written().find(" BaCK 2 BBS "), std::string::npos) << ::testing::PrintToString(run.written());
    run.type("6\r");
    ASSERT_EQ(run.waitForExit(), 0);
    const std::string written = run.written();
    // The banner's last step, the bright white blank at its end, then the
    // terminal's own colours and a new line.
    const std::string end = "\x1b[37m \x1b[0m\r\n";
    ASSERT_GE(written.size(), end.size());
    EXPECT_EQ(written.substr(written.size() - end.size()), end)
        << ::testing::PrintToString(written.substr(written.size() - std::min<std::size_t>(written.size(), 100)));
    EXPECT_TRUE(sameMode(run.mode(), run.modeBefore()));
}

}  // namespace
}  // namespace marq::e2e
