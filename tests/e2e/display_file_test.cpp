// Display files in the built program: the tag editor's screen is a display
// file, shown while no key is read. A caller who hangs up during a long
// one ends the door then, and a screen that brings itself in again and
// again is shown within a bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/lib/run_marq.h"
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

}  // namespace
}  // namespace marq::e2e
