// The callers of today from end to end: the built program on a Telnet
// socket, the keys PuTTY and xterm send, a terminal that decodes UTF-8, and
// a local session started where no one can answer it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/terminal_model.h"
#include "fakes/byte_spelling.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using marq::testing::bytes;
using marq::testing::esc;
const std::string kIac = bytes({255});

bool step(CallerSession& caller, const std::string& keys, const std::string& expected) {
    if (!keys.empty()) caller.send(keys);
    if (caller.waitFor(expected)) return true;
    ADD_FAILURE() << "after " << ::testing::PrintToString(keys) << " the caller did not get "
                  << ::testing::PrintToString(expected) << "\nreceived: " << ::testing::PrintToString(caller.received());
    return false;
}

// The light bar with its first item chosen, as the editor's end draws it.
const std::string kBarShown = " EDiT STRiNG ";
const std::string kFarewell = "THANX 4 USiNG VEXIM! MARQ v1.2";

class CallerTerminalTest : public ::testing::Test {
public:
    void SetUp() override { inst = tools::buildSampleInstallation(dir.path()); }
    Invocation invocation() const {
        Invocation inv;
        inv.args = {"/U"};
        inv.cwd = inst.nodeDir;
        inv.programDir = inst.doorDir;
        inv.env = {{"DOOR_DRIVE_C", inst.root.string()}, {"RA", inst.raPath}};
        inv.withCallerSocket = true;
        return inv;
    }
    std::string store() const { return dir.read("MSGBASE/vxm_usr.bbs"); }
    static std::string storedItem(const std::string& line) {
        return bytes({static_cast<int>(line.size()), 0}) + line;
    }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

TEST_F(CallerTerminalTest, ATelnetCallerStoresALineWithFfAndSeesNoStrayBytes) {
    const std::string windowSize = kIac + bytes({250, 31, 0, 132, 0, 43}) + kIac + bytes({240});
    Invocation inv = invocation();
    inv.env["DOOR_COM1"] = "telnet:3";
    inv.caller = [&](CallerSession& c) {
        // An option the door does not take part in, asked for at the start.
        c.send(kIac + bytes({253, 0x99}));
        if (!step(c, "", kBarShown)) return;
        // Enter as a Telnet client sends it: CR LF, one key.
        if (!step(c, "\r\n", esc("[14;28H"))) return;
        // A non-breaking space (FFh) typed as IAC IAC, a window-size report
        // in the middle of the typing: the screen gets FFh doubled.
        if (!step(c, " x" + windowSize + kIac + kIac + "y", "Smith x\xff\xffy")) return;
        // Enter as CR NUL stores the line; out through the second item.
        if (!step(c, "\r" + bytes({0}), esc("[8;5H") + "Uploaded by: John Smith x\xff\xffy")) return;
        if (!step(c, esc("[C"), " BaCK 2 BBS ")) return;
        step(c, "\r\n", kFarewell);
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;

    EXPECT_NE(store().find(storedItem("Uploaded by: John Smith x\xffy")), std::string::npos);
    EXPECT_EQ(store().find("\xfa"), std::string::npos);
    // On the way back every FFh is doubled; the one command is the refusal.
    const std::string& got = r.callerReceived;
    int refusals = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != '\xff') continue;
        ASSERT_LT(i + 1, got.size());
        if (got.compare(i, 3, kIac + bytes({252, 0x99})) == 0) {
            ++refusals;
            i += 2;
            continue;
        }
        EXPECT_EQ(got[i + 1], '\xff') << "an FFh not doubled at " << i;
        ++i;
    }
    EXPECT_EQ(refusals, 1);
    // A CR the door sends alone goes as CR NUL.
    for (std::size_t at = got.find('\r'); at != std::string::npos; at = got.find('\r', at + 1)) {
        ASSERT_LT(at + 1, got.size());
        EXPECT_TRUE(got[at + 1] == '\n' || got[at + 1] == '\0') << "a bare CR at " << at;
    }
}

// A Telnet client's erase character (IAC EC, sent by clients in line mode
// for the erase key) takes back the last character typed, as Backspace.
TEST_F(CallerTerminalTest, ATelnetCallersEraseCharacterIsBackspace) {
    Invocation inv = invocation();
    inv.env["DOOR_COM1"] = "telnet:3";
    inv.caller = [&](CallerSession& c) {
        if (!step(c, "", kBarShown)) return;
        if (!step(c, "\r\n", esc("[14;28H"))) return;
        if (!step(c, " abc" + kIac + bytes({247}) + "d", "John Smith abd")) return;
        if (!step(c, "\r\n", esc("[8;5H") + "Uploaded by: John Smith abd")) return;
        if (!step(c, esc("[C"), " BaCK 2 BBS ")) return;
        step(c, "\r\n", kFarewell);
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(store().find(storedItem("Uploaded by: John Smith abd")), std::string::npos);
}

TEST_F(CallerTerminalTest, TheKeysOfTodaysTerminalsEditTheLineAndUnknownOnesAreDropped) {
    Invocation inv = invocation();
    inv.caller = [&](CallerSession& c) {
        if (!step(c, "", kBarShown)) return;
        if (!step(c, "\r", esc("[14;28H"))) return;
        // Home (VT220 and SS3 forms), End (both VT220 forms), Delete.
        if (!step(c, esc("[1~") + "A" + esc("[4~") + "Z", "AUploaded by: John SmithZ")) return;
        if (!step(c, esc("OH") + esc("[3~") + esc("[8~") + "!", esc("[14;5H") + "Uploaded by: John SmithZ!")) return;
        if (!step(c, esc("[7~") + esc("[3~") + esc("OF") + "?", esc("[14;5H") + "ploaded by: John SmithZ!?")) return;
        // Ctrl-Right, F5, Page Up/Down, Insert: nothing is typed, the edit
        // is not thrown away as by an Esc.
        c.send(esc("[1;5C") + esc("[15~") + esc("[5~") + esc("[6~") + esc("[2~") + esc("OP") + ".");
        if (!step(c, "", "ploaded by: John SmithZ!?.")) return;
        if (!step(c, "\r", esc("[8;5H") + "ploaded by: John SmithZ!?.")) return;
        if (!step(c, esc("[C"), " BaCK 2 BBS ")) return;
        step(c, "\r", kFarewell);
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(store().find(storedItem("ploaded by: John SmithZ!?.")), std::string::npos);
}

// The same keys from a DOS terminal and from today's: 7Fh is Delete or
// Backspace as DOOR_ERASE_1 says; ESC [ 3 ~ is Delete either way.
TEST_F(CallerTerminalTest, TheCallersDelIsDeleteOrBackspaceAsTheEraseSettingSays) {
    struct Case {
        const char* erase;
        std::string edited;
    };
    for (const Case& c : {Case{nullptr, "ploaded by: John Smith"}, Case{"delete", "ploaded by: John Smith"},
                          Case{"backspace", "ploaded by: John Smit"}}) {
        SCOPED_TRACE(c.erase != nullptr ? c.erase : "(unset)");
        // Each case starts without a stored line.
        for (const auto& entry : fs::directory_iterator(inst.root / "MSGBASE"))
            if (entry.path().filename().string().rfind("vxm_", 0) == 0) fs::remove(entry.path());
        Invocation inv = invocation();
        if (c.erase != nullptr) inv.env["DOOR_ERASE_1"] = c.erase;
        inv.caller = [&](CallerSession& cs) {
            if (!step(cs, "", kBarShown)) return;
            if (!step(cs, "\r", esc("[14;28H"))) return;
            // 7Fh at the end of the line, then Home and ESC [ 3 ~.
            if (!step(cs, "\x7f" + esc("[1~") + esc("[3~"), esc("[14;5H") + c.edited)) return;
            if (!step(cs, "\r", esc("[8;5H") + c.edited)) return;
            if (!step(cs, esc("[C"), " BaCK 2 BBS ")) return;
            step(cs, "\r", kFarewell);
        };
        Result r = runMarq(inv);
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(store().find(storedItem(c.edited)), std::string::npos);
    }
}

// The sample screen as it comes with the program, through a whole
// session: the light bar and the editor as the door draws them, a line
// stored, stored again after Esc. Every frame character the screen file
// draws is still on the caller's screen when the caller leaves.
TEST_F(CallerTerminalTest, TheSampleScreensFrameStaysWholeThroughASession) {
    const fs::path dist = fs::path(MARQ_SOURCE_DIR) / "dist";
    fs::copy_file(dist / "MARQ!.CTL", inst.doorDir / "MARQ!.CTL", fs::copy_options::overwrite_existing);
    fs::copy_file(dist / "TAGEDIT.ANS", inst.doorDir / "TAGEDIT.ANS", fs::copy_options::overwrite_existing);
    Invocation inv = invocation();
    inv.caller = [&](CallerSession& c) {
        if (!step(c, "", kBarShown)) return;
        if (!step(c, "\r", esc("[14;28H"))) return;
        if (!step(c, " xy", "John Smith xy")) return;
        if (!step(c, "\r", esc("[8;5H") + "Uploaded by: John Smith xy")) return;
        if (!step(c, esc("[C"), " BaCK 2 BBS ")) return;
        if (!step(c, esc("[D") + "\r", esc("[14;31H"))) return;
        if (!step(c, "\x1b", esc("[8;5H") + "Uploaded by: John Smith xy")) return;
        if (!step(c, esc("[C"), " BaCK 2 BBS ")) return;
        step(c, "\r", kFarewell);
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    ASSERT_EQ(r.exitCode, 0) << r.out;

    TerminalModel frame(TerminalModel::Encoding::cp437);
    frame.feed(dir.read("DOOR/TAGEDIT.ANS"));
    // The caller's screen up to the farewell, which clears it.
    const std::size_t farewell = r.callerReceived.rfind(esc("[2J"));
    ASSERT_NE(farewell, std::string::npos);
    ASSERT_GT(farewell, 0u);
    TerminalModel session(TerminalModel::Encoding::cp437);
    session.feed(r.callerReceived.substr(0, farewell));
    int frameCells = 0;
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            const auto ch = static_cast<unsigned char>(frame.shown().rowText(y)[static_cast<std::size_t>(x - 1)]);
            if (ch < 0xB3 || ch > 0xDA) continue;  // the box-drawing characters
            ++frameCells;
            EXPECT_EQ(session.shown().rowText(y)[static_cast<std::size_t>(x - 1)], static_cast<char>(ch))
                << "frame cell at column " << x << ", row " << y << " is gone";
        }
    }
    EXPECT_GT(frameCells, 600);
}

TEST_F(CallerTerminalTest, AUtf8CallerSeesTheBoxCharactersAndTypesThem) {
    Invocation inv = invocation();
    inv.env["DOOR_CHARSET_1"] = "utf-8";
    std::string frame = "╔";
    for (int i = 0; i < 78; ++i) frame += "═";
    frame += "╗";
    inv.caller = [&](CallerSession& c) {
        if (!step(c, "", esc("[1;1H") + esc("[1;34m") + frame)) return;
        if (!step(c, "", esc("[2;80H") + "║")) return;
        if (!step(c, "", kBarShown)) return;
        if (!step(c, "\r", esc("[14;28H"))) return;
        if (!step(c, " ─│é", "John Smith ─│é")) return;
        if (!step(c, "\r", esc("[8;5H") + "Uploaded by: John Smith ─│é")) return;
        if (!step(c, esc("[C"), " BaCK 2 BBS ")) return;
        step(c, "\r", kFarewell);
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The store keeps code page 437.
    EXPECT_NE(store().find(storedItem("Uploaded by: John Smith \xc4\xb3\x82")), std::string::npos);
    EXPECT_EQ(r.callerReceived.find("\xc9\xcd"), std::string::npos);
}

TEST_F(CallerTerminalTest, ALocalSessionWithoutTheSysopsTerminalEndsWithExitCode1) {
    fs::remove(inst.nodeDir / "EXITINFO.BBS");
    Invocation inv = invocation();
    inv.withCallerSocket = false;
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 1);
    const std::string dirShown = fs::canonical(inst.nodeDir).string();
    EXPECT_NE(r.out.find("! No drop file EXITINFO.BBS found in the node directory " + dirShown + "\n"
                         "! No sysop terminal for a local session\nErrorlevel 1\n"),
              std::string::npos)
        << r.out;
    // The node was never taken: nothing of the BBS's is left behind.
    EXPECT_FALSE(fs::exists(inst.root / "SEM/USERDOES.1"));
}

}  // namespace
}  // namespace marq::e2e
