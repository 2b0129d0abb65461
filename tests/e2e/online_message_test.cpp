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

    Invocation inv = doorInvocation(inst);
    inv.withCallerSocket = true;

    CallerTerminal terminal;
    std::string before, during, after;
    bool fileGoneDuringBox = false;
    inv.caller = [&](CallerSession& c) {
        // The editor's screen with its light bar, which ends with the cursor
        // at the bar's row, then quiet.
        if (!c.waitFor(" BaCK 2 BBS ") || !c.waitFor(esc("[19;1H"))) return;
        c.drain(500ms);
        terminal.catchUp(c.received());
        before = terminal.image();

        tools::writeFile(message, std::string("\r\nHi John, mail@node2 @X0Ewaits\r\nSysop\r\n"));
        // Housekeeping runs every 0.9 s while the door waits for a key.
        if (!c.waitFor("HiT ENTER") || !c.waitFor("\a")) return;
        terminal.catchUp(c.received());
        during = terminal.image();
        fileGoneDuringBox = !fs::exists(message);

        c.send("\r");
        // The redraw ends with the cursor back where the bar left it.
        if (!c.waitFor(esc("[19;1H"))) return;
        c.drain(500ms);
        terminal.catchUp(c.received());
        after = terminal.image();

        // Out through the light bar's second item.
        c.send(esc("[C"));
        c.waitFor(" BaCK 2 BBS ");
        c.send("\r");
        c.waitFor("THANX 4 USiNG VEXIM! MARQ v1.2");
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

// A caller on another node writes the message, so its bytes must not act as
// display-file codes on this node: a hang-up code, the page-pausing code,
// waits for Enter, pauses, a display file, a clear and a raw escape
// sequence, all shown as text.
TEST(OnlineMessageDoor, AHostileMessageIsOnlyText) {
    testing::TempDir dir;
    const tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path());
    const fs::path message = inst.root / "SEM/NODE1.RA";
    tools::writeFile(inst.root / "TEXT/NEWS.ASC", "THE NEWS FILE");
    const std::string exitInfoBefore = dir.read("NODE1/EXITINFO.BBS");
    constexpr std::size_t kAttributes1 = tools::offsets::kExitInfoUser + tools::offsets::kUserAttributes1;
    ASSERT_GT(exitInfoBefore.size(), kAttributes1);

    Invocation inv = doorInvocation(inst);
    inv.withCallerSocket = true;

    std::size_t boxStart = std::string::npos, boxEnd = 0;
    std::chrono::steady_clock::duration untilBox{};
    inv.caller = [&](CallerSession& c) {
        if (!c.waitFor(" BaCK 2 BBS ")) return;
        c.drain(500ms);
        boxStart = c.received().size();
        const auto written = std::chrono::steady_clock::now();
        tools::writeFile(message, "Bye\x0bX now\x04\x01\x01" + std::string(20, '\x17') +
                                      "@CLS@\x1b[2J\x0b!NEWS|end\r\n");
        if (!c.waitFor("HiT ENTER") || !c.waitFor("\a")) return;
        untilBox = std::chrono::steady_clock::now() - written;
        c.send("\r");
        if (!c.waitFor(esc("[19;1H"))) return;
        // A few housekeeping passes: no second box.
        c.drain(3s);
        boxEnd = c.received().size();
        c.send(esc("[C"));
        c.waitFor(" BaCK 2 BBS ");
        c.send("\r");
        c.waitFor("THANX 4 USiNG VEXIM! MARQ v1.2");
    };
    const Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << "the door ended through the light bar, not by a hang-up";
    ASSERT_GT(boxEnd, boxStart) << ::testing::PrintToString(r.callerReceived);
    // From the message to the light bar's keys.
    const std::string box = r.callerReceived.substr(boxStart, boxEnd - boxStart);
    EXPECT_NE(box.find("Bye X now   " + std::string(20, ' ') + "@CLS@ [2J !NEWS|end"), std::string::npos)
        << ::testing::PrintToString(box);
    EXPECT_EQ(box.find("THE NEWS FILE"), std::string::npos);
    EXPECT_EQ(box.find(esc("[2J")), std::string::npos);
    std::size_t boxes = 0;
    for (std::size_t at = box.find("ONLINE MESSAGE"); at != std::string::npos; at = box.find("ONLINE MESSAGE", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 1u);
    EXPECT_LT(untilBox, 15s) << "the pauses were kept";
    EXPECT_FALSE(fs::exists(message));
    const std::string exitInfoAfter = dir.read("NODE1/EXITINFO.BBS");
    ASSERT_GT(exitInfoAfter.size(), kAttributes1);
    EXPECT_EQ(static_cast<int>(static_cast<std::uint8_t>(exitInfoAfter[kAttributes1])),
              static_cast<int>(static_cast<std::uint8_t>(exitInfoBefore[kAttributes1])));
}

}  // namespace
}  // namespace marq::e2e
