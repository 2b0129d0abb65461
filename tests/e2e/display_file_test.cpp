// Display files in the built program: the tag editor's screen is a display
// file, shown while no key is read. A caller who hangs up during a long
// one ends the door then, a screen that brings itself in again and again
// is shown within a bounded time, and a time warning that falls due during
// the screen comes after it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/terminal_model.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

using namespace std::chrono_literals;

struct HangUpRun {
    Result result;
    std::chrono::steady_clock::duration afterHangUp{};
};

// The door with this tag editor screen; the caller hangs up once the
// screen has begun, and the time from then to the door's end is taken.
HangUpRun hangUpDuring(const std::string& screen, const std::string& began, const std::string& other = {}) {
    testing::TempDir dir;
    const tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path());
    tools::writeFile(inst.doorDir / "TAGEDIT.ANS", screen);
    if (!other.empty()) tools::writeFile(inst.root / "TEXT/LOOP.ANS", other);
    Invocation inv = doorInvocation(inst);
    inv.withCallerSocket = true;
    std::chrono::steady_clock::time_point hungUp{};
    inv.caller = [&](CallerSession& c) {
        if (!c.waitFor(began)) return;
        hungUp = std::chrono::steady_clock::now();
        c.close();
    };
    HangUpRun run;
    run.result = runMarq(inv);
    run.afterHangUp = std::chrono::steady_clock::now() - hungUp;
    return run;
}

TEST(DisplayFileDoor, AHangUpDuringALongScreenEndsTheDoorThen) {
    struct Case {
        const char* what;
        std::string screen;
        std::string loop;
    } cases[] = {
        // 30 pauses of about a second each.
        {"pauses", "begin " + std::string(30, '\x17') + "end", ""},
        // A file that brings itself in 256 times: 256 to the power of the
        // depth, without a bound on the whole.
        {"a file that brings itself in", "begin \x0b!LOOP|end", [] {
             std::string loop = "L";
             for (int i = 0; i < 256; ++i) loop += "\x0b!LOOP|";
             return loop + "\r\n";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HangUpRun run = hangUpDuring(c.screen, "begin ", c.loop);
        ASSERT_FALSE(run.result.timedOut) << run.result.out;
        EXPECT_EQ(run.result.exitCode, 6) << run.result.out;
        EXPECT_LT(run.afterHangUp, 10s);
    }
}

// Five minutes left and a screen with pauses, the minute turning during
// them: the warning is not written at the cursor in the middle of the
// screen (from where the rest would be drawn), but on the last row once
// the screen stands and the door waits for the caller's keys.
TEST(DisplayFileDoor, ATimeWarningDuringTheScreenComesAfterIt) {
    testing::TempDir dir;
    tools::SampleOptions options;
    options.exitInfo.timeLimit = 5;
    const tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path(), options);
    // After the pauses the screen goes on from where it stands: four rows
    // down from the text on row 17.
    tools::writeFile(inst.doorDir / "TAGEDIT.ANS",
                     dir.read("DOOR/TAGEDIT.ANS") + std::string(8, '\x17') + "\r\n\r\n\r\n\r\n    after the pauses");
    Invocation inv = doorInvocation(inst);
    inv.withCallerSocket = true;
    // Started with the minute four seconds away: it turns in the pauses.
    inv.env["TZ"] = zoneBeforeAMinute(4s);
    std::string received;
    inv.caller = [&](CallerSession& c) {
        if (!c.waitFor("TIME REMAINING: 4 min.!")) return;
        // The whole screen and the light bar, whichever order they came in.
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (c.received().find("after the pauses") == std::string::npos ||
               c.received().find(" BaCK 2 BBS ") == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return;
            c.drain(100ms);
        }
        c.drain(500ms);
        received = c.received();
        c.send("\x1b[C");
        c.waitFor(" BaCK 2 BBS ");
        c.send("\r");
        c.waitFor("THANX 4 USiNG VEXIM! MARQ v1.2");
    };
    const Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ASSERT_FALSE(received.empty()) << ::testing::PrintToString(r.callerReceived);
    EXPECT_GT(received.find("TIME REMAINING"), received.find("after the pauses"));
    TerminalModel caller(TerminalModel::Encoding::cp437);
    caller.feed(received);
    const platform::LocalConsole& screen = caller.shown();
    EXPECT_NE(screen.rowText(12).find("Edit it here"), std::string::npos) << screen.rowText(12);
    EXPECT_NE(screen.rowText(17).find("Arrows or 4/6"), std::string::npos) << screen.rowText(17);
    EXPECT_EQ(screen.rowText(21).substr(0, 20), "    after the pauses");
    EXPECT_EQ(screen.rowText(24).substr(0, 23), "TIME REMAINING: 4 min.!");
}

}  // namespace
}  // namespace marq::e2e
