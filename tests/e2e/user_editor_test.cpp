// The sysop's user editor from end to end: a sysop on a terminal opens it
// with Alt-E while a caller is in the tag editor door, changes the caller's
// name, level, a flag set, a date, a setting and the time left, and
// leaves; the EXITINFO.BBS the door writes at its end carries exactly
// those changes.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/sysop_terminal_run.h"
#include "fakes/temp_dir.h"
#include "platform/local_console.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace offsets = tools::offsets;
// Where EXITINFO.BBS holds the caller's user record and the time limit.
constexpr std::size_t kRecord = offsets::kExitInfoUser;
constexpr std::size_t kTimeLimit = offsets::kExitInfoTimeLimit;
// The fields of the caller's record the sysop changes.
constexpr std::size_t kName = kRecord + offsets::kUserName + 1;  // its characters
constexpr std::size_t kLevel = kRecord + offsets::kUserLevel;
constexpr std::size_t kFlagsA = kRecord + offsets::kUserFlags;
constexpr std::size_t kBirthDate = kRecord + offsets::kUserBirthDate + 1;
constexpr std::size_t kAttributes1 = kRecord + offsets::kUserAttributes1;
constexpr std::size_t kMinutesUsed = kRecord + offsets::kUserMinutesUsedToday;

const std::string kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D", kBs = "\x7f";

std::string cellsOf(const platform::LocalConsole& s, int x, int y, int n) {
    return s.rowText(y).substr(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(n));
}

class UserEditorEndToEnd : public ::testing::Test {
public:
    void SetUp() override {
        tools::SampleOptions options;
        inst = tools::buildSampleInstallation(dir.path(), options);
        fs::copy_file(builtProgram(), inst.doorDir / "marq", fs::copy_options::overwrite_existing);
        fs::permissions(inst.doorDir / "marq", fs::perms::owner_all);
    }
    Invocation invocation() const { return doorInvocation(inst); }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

// The sysop types the keys, then waits until the screen shows what they
// did; a failure says which step it was.
bool sysopStep(SysopTerminalRun& run, const std::string& keys,
               const std::function<bool(const platform::LocalConsole&)>& done, const char* what) {
    if (!keys.empty()) run.type(keys);
    if (run.waitForScreen(done)) return true;
    const platform::LocalConsole s = run.screen();
    std::string rows;
    for (int y = 1; y <= 25; ++y) rows += s.rowText(y) + "\n";
    ADD_FAILURE() << what << " did not show\n" << rows;
    return false;
}

TEST_F(UserEditorEndToEnd, TheSysopsChangesReachExitInfoByteForByte) {
    const std::string before = dir.read("NODE1/EXITINFO.BBS");
    ASSERT_EQ(before.size(), 2363u);
    SysopTerminalRun run(invocation(), inst.doorDir / "marq");
    ASSERT_TRUE(run.caller().waitFor(" BaCK 2 BBS ")) << ::testing::PrintToString(run.caller().received());

    // Alt-E: the editor over the sysop's screen; the caller is told.
    ASSERT_TRUE(sysopStep(run, "\x1b" "e", [](const auto& s) {
        // Drawn down to the time left, which is read from the screen below.
        return cellsOf(s, 1, 1, 21) == "    Name \xf9 John Smith" && cellsOf(s, 54, 1, 15) == "Messages posted" &&
               std::isdigit(static_cast<unsigned char>(cellsOf(s, 43, 9, 5)[0]));
    }, "the editor"));
    EXPECT_TRUE(run.caller().waitFor("The sysop is editing your record, please wait..."));
    const int timeLeftShown = std::stoi(cellsOf(run.screen(), 43, 9, 5));

    // Name: "John Smith" becomes "John Jones".
    ASSERT_TRUE(sysopStep(run, "\r" + kBs + kBs + kBs + kBs + kBs + "Jones\r",
                          [](const auto& s) { return cellsOf(s, 12, 1, 11) == "John Jones "; }, "the name"));
    // Level (four fields down): 50 becomes 99.
    ASSERT_TRUE(sysopStep(run, kDown + kDown + kDown + kDown + "\r" + kBs + kBs + "99\r",
                          [](const auto& s) { return cellsOf(s, 12, 5, 3) == "99 "; }, "the level"));
    // A Flags (three further down): flags 1 and 2.
    ASSERT_TRUE(sysopStep(run, kDown + kDown + kDown + "\rxx\r",
                          [](const auto& s) { return cellsOf(s, 12, 8, 8) == "XX------"; }, "the flags"));
    // Birthdate (right of A Flags): 03-15-70 becomes 07-11-80.
    ASSERT_TRUE(sysopStep(run, kRight + "\r071180\r",
                          [](const auto& s) { return cellsOf(s, 43, 8, 8) == "07-11-80"; }, "the birth date"));
    // Clear Screen (right of Birthdate, then down): set with the space bar.
    ASSERT_TRUE(sysopStep(run, kRight + kDown + " ",
                          [](const auto& s) { return s.charAt(58, 9) == 251; }, "the setting"));
    // Time left today (left of Clear Screen): 45 minutes.
    ASSERT_TRUE(sysopStep(run, kLeft + "\r" + kBs + kBs + "45\r",
                          [](const auto& s) { return cellsOf(s, 43, 9, 3) == "45 "; }, "the time left"));
    // Esc, after the decoder's pause for a lone Esc: the caller's screen is back.
    ASSERT_TRUE(sysopStep(run, "\x1b", [](const auto& s) {
        return s.rowText(3).find("VeXIM! MARQ - your upload tag") != std::string::npos;
    }, "the door's screen"));
    EXPECT_EQ(run.cursorStyle(), 4) << "the underline cursor of insert mode";

    // The caller leaves through the light bar; the door writes the drop file.
    run.caller().send("\x1b[C\r");
    ASSERT_EQ(run.waitForExit(), 0);
    EXPECT_EQ(run.cursorStyle(), 0) << "the terminal's own cursor style is given back";

    const std::string after = dir.read("NODE1/EXITINFO.BBS");
    ASSERT_EQ(after.size(), before.size());
    // The minute may turn once while the test runs: the credit is 45 less
    // the time left when the sysop pressed Enter on it.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(after[at]); };
    const int timeLimit = byte(kTimeLimit) | (byte(kTimeLimit + 1) << 8);
    const int creditedMinutes = timeLimit - 30;
    EXPECT_TRUE(creditedMinutes == 45 - timeLeftShown || creditedMinutes == 46 - timeLeftShown) << creditedMinutes;
    const auto minutesUsed = static_cast<std::int16_t>(byte(kMinutesUsed) | (byte(kMinutesUsed + 1) << 8));
    EXPECT_EQ(minutesUsed, 10 - creditedMinutes);

    EXPECT_EQ(after.substr(kName, 10), "John Jones");
    EXPECT_EQ(byte(kLevel), 99);
    EXPECT_EQ(byte(kFlagsA), 0x03);
    EXPECT_EQ(after.substr(kBirthDate, 8), "07-11-80");
    EXPECT_EQ(byte(kAttributes1), 0x0A);

    std::set<std::size_t> expected{kName + 5, kName + 6, kName + 7, kName + 8, kName + 9,  // "Jones"
                                   kLevel,
                                   kFlagsA,
                                   kBirthDate + 1, kBirthDate + 4, kBirthDate + 6,  // "07-11-80" from "03-15-70"
                                   kAttributes1,                                    // Clear Screen
                                   kTimeLimit, kMinutesUsed, kMinutesUsed + 1};     // the time
    std::set<std::size_t> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed.insert(i);
    // The time limit's high byte and the minutes' bytes change only with
    // values that need them.
    for (std::size_t maybe : {kTimeLimit, kMinutesUsed, kMinutesUsed + 1})
        if (!changed.count(maybe)) expected.erase(maybe);
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(run.caller().received().find("John Jones"), std::string::npos) << "the caller saw nothing of the editor";
}

}  // namespace
}  // namespace marq::e2e
