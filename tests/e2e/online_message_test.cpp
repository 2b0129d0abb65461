// A message from another node reaching a caller inside the built program:
// the tag editor door waits for the caller's keys, the BBS drops NODE1.RA
// into the semaphore directory, the box appears, Enter gives the caller the
// screen back as it was, and the file is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "console/local_emulator.h"
#include "e2e/lib/run_marq.h"
#include "fakes/byte_spelling.h"
#include "fakes/temp_dir.h"
#include "platform/local_console.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using marq::testing::esc;

// The caller's terminal: every byte received, on an 80 x 25 screen.
struct CallerTerminal {
    platform::LocalConsole screen;
    LocalEmulator emulator{screen};
    std::size_t fed = 0;
    void catchUp(const std::string& received) {
        emulator.feed(std::string_view(received).substr(fed));
        fed = received.size();
    }
    std::string image() const {
        return std::string(reinterpret_cast<const char*>(screen.memory()), platform::LocalConsole::kMemoryBytes);
    }
};

// The first cell where two screen images differ, or "".
std::string firstDifference(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < 25 * 160; ++i)
        if (a[i] != b[i]) return "cell " + std::to_string(i % 160 / 2 + 1) + "," + std::to_string(i / 160 + 1);
    return "";
}

TEST(OnlineMessageDoor, AMessageFromAnotherNodeIsShownAndTheScreenComesBack) {
    testing::TempDir dir;
    const tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path());
    const fs::path message = inst.root / "SEM/NODE1.RA";
    // The sysop's screen with "@" texts where the box will cover them
    // ("@XZ" shows as "@X": no colour code).
    tools::writeFile(inst.doorDir / "TAGEDIT.ANS",
                     dir.read("DOOR/TAGEDIT.ANS") + esc("[2;50H") + esc("[1;36m") + "sysop@bbs a@XZb @CLx" + esc("[0m"));

    Invocation inv;
    inv.args = {"/U"};
    inv.cwd = inst.nodeDir;
    inv.programDir = inst.doorDir;
    inv.env = {{"DOOR_DRIVE_C", inst.root.string()}, {"RA", inst.raPath}};
    inv.withCallerSocket = true;
    inv.timeout = 60s;

    CallerTerminal terminal;
    std::string before, during, after;
    bool fileGoneDuringBox = false;
    inv.caller = [&](CallerSession& c) {
        // The editor's screen with its light bar, then quiet.
        if (!c.waitFor(" BaCK 2 BBS ", 20s)) return;
        c.drain(500ms);
        terminal.catchUp(c.received());
        before = terminal.image();

        tools::writeFile(message, std::string("\r\nHi John, mail@node2 @X0Ewaits\r\nSysop\r\n"));
        // Housekeeping runs every 0.9 s while the door waits for a key.
        if (!c.waitFor("HiT ENTER", 20s) || !c.waitFor("\a", 10s)) return;
        terminal.catchUp(c.received());
        during = terminal.image();
        fileGoneDuringBox = !fs::exists(message);

        c.send("\r");
        // The redraw ends with the cursor back where the bar left it.
        if (!c.waitFor(esc("[19;1H"), 10s)) return;
        c.drain(500ms);
        terminal.catchUp(c.received());
        after = terminal.image();

        // Out through the light bar's second item.
        c.send(esc("[C"));
        c.waitFor(" BaCK 2 BBS ", 10s);
        c.send("\r");
        c.waitFor("THANX 4 USiNG VEXIM! MARQ v1.2", 10s);
    };
    const Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    ASSERT_FALSE(after.empty()) << ::testing::PrintToString(r.callerReceived);

    // The box over the top rows; the message's "@" shown as typed, its
    // colour code at work.
    auto row = [](const std::string& image, int y) {
        std::string s;
        for (int x = 0; x < 80; ++x) s += image[static_cast<std::size_t>((y - 1) * 160 + x * 2)];
        return s;
    };
    EXPECT_EQ(row(during, 1).substr(31, 18), "\xC4[ONLINE MESSAGE]\xC4");
    EXPECT_EQ(row(during, 2), "\xB3Hi John, mail@node2 waits" + std::string(53, ' ') + "\xB3");
    EXPECT_EQ(row(during, 3), "\xB3Sysop" + std::string(73, ' ') + "\xB3");
    EXPECT_EQ(row(during, 4).substr(34, 13), "\xC4[HiT ENTER]\xC4");
    EXPECT_TRUE(fileGoneDuringBox);

    EXPECT_EQ(firstDifference(after, before), "");
    EXPECT_EQ(row(before, 2).substr(49, 20), "sysop@bbs a@Xb @CLx ");
    EXPECT_FALSE(fs::exists(message));
}

}  // namespace
}  // namespace marq::e2e
