// The tag editor door from end to end: the built program run as the BBS
// runs it with /U, a caller on a socket pair who edits and stores a tag
// line, the tag store and the drop file afterwards, and the caller's next
// upload carrying the line. Then the same for a plain-text and an AVATAR
// caller, and a sysop who watches on a terminal and uses the hot keys.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/lib/run_marq.h"
#include "e2e/lib/sysop_terminal_run.h"
#include "fakes/byte_spelling.h"
#include "fakes/temp_dir.h"
#include "platform/local_console.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using marq::testing::esc;
std::string avt(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}
std::string u16le(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string u32le(std::uint32_t v) {
    return u16le(static_cast<std::uint16_t>(v)) + u16le(static_cast<std::uint16_t>(v >> 16));
}
std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// The tag store's key of a name: the CRC-32 register over the upper-cased
// name, without the final inversion.
std::uint32_t storeKey(const std::string& upperName) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : upperName) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return crc;
}

ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The light bar as an ANSI caller receives it, with the colour in force
// before it: black after the blank in front of the bar, light grey after
// an earlier bar.
std::string ansiBar(int selection, bool fromBlack) {
    const std::string red = fromBlack ? esc("[1;37;41m") : esc("[1;41m");
    const std::string edit = selection == 1 ? red : esc("[1;30m");
    const std::string back = selection == 2 ? esc("[1;41m") : esc("[1;30m");
    return esc("[19;28H") + edit + " EDiT STRiNG " + esc("[0m") + " " + back + " BaCK 2 BBS " + esc("[0m") + " " +
           esc("[19;1H");
}

// What an ANSI caller receives for the editor's line at EDITPOS (5,14).
std::string ansiEditor(const std::string& drawn, int cursorColumn) {
    return esc("[14;5H") + drawn + esc("[14;" + std::to_string(cursorColumn) + "H");
}

class TagEditorDoorTest : public ::testing::Test {
public:
    void build(const tools::ExitInfoFields& exitInfo) {
        tools::SampleOptions options;
        options.exitInfo = exitInfo;
        inst = tools::buildSampleInstallation(dir.path(), options);
    }
    Invocation invocation(std::vector<std::string> args) const {
        Invocation inv = doorInvocation(inst, std::move(args));
        inv.withCallerSocket = true;
        return inv;
    }
    std::string file(const std::string& relative) const { return dir.read(relative); }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

// Sends the keys, then waits for the bytes; false (and a failure saying
// what was missing) when they do not come.
bool step(CallerSession& caller, const std::string& keys, const std::string& expected,
          std::chrono::milliseconds timeout = 10s) {
    if (!keys.empty()) caller.send(keys);
    if (caller.waitFor(expected, timeout)) return true;
    ADD_FAILURE() << "after " << ::testing::PrintToString(keys) << " the caller did not get "
                  << ::testing::PrintToString(expected) << "\nreceived: " << ::testing::PrintToString(caller.received());
    return false;
}

TEST_F(TagEditorDoorTest, AnAnsiCallerEditsAndStoresTheLineAndTheNextUploadCarriesIt) {
    build(tools::ExitInfoFields{});
    const std::string exitInfoBefore = file("NODE1/EXITINFO.BBS");
    const ino_t exitInfoInode = inodeOf(inst.nodeDir / "EXITINFO.BBS");
    const std::string coloured = esc("[1;33m");
    const std::string grey = esc("[0m");

    Invocation inv = invocation({"/U"});
    inv.caller = [&](CallerSession& c) {
        // The screen, the stored line (none yet: the default line) and the bar.
        if (!step(c, "", "VeXIM! MARQ - your upload tag")) return;
        if (!step(c, "", esc("[8;5H") + "Uploaded by: John Smith " + esc("[19;1H") + esc("[30m") + " " + ansiBar(1, true))) return;
        if (!step(c, esc("[C"), ansiBar(2, false))) return;
        if (!step(c, esc("[D"), ansiBar(1, false))) return;
        // Into the editor: the line, the cursor behind it.
        if (!step(c, "\r", ansiEditor("Uploaded by: John Smith", 28))) return;
        // Home, a colour code in front: shown as typed, the text behind in yellow.
        if (!step(c, esc("[H") + "@X0E", ansiEditor("@X0E" + coloured + "Uploaded by: John Smith" + grey, 9))) return;
        // End, ten Backspaces: each shorter text wipes the old end.
        if (!step(c, esc("[K"), ansiEditor("", 32))) return;
        if (!step(c, std::string(10, '\b'), ansiEditor("@X0E" + coloured + "Uploaded by: " + grey + " ", 22))) return;
        if (!step(c, "Smithy", ansiEditor("@X0E" + coloured + "Uploaded by: Smithy" + grey, 28))) return;
        // Six to the left, Delete (7Fh) takes the "S", then "s".
        std::string sixLeft;
        for (int i = 0; i < 6; ++i) sixLeft += esc("[D");
        if (!step(c, sixLeft + "\x7f", ansiEditor("@X0E" + coloured + "Uploaded by: mithy" + grey + " ", 22))) return;
        if (!step(c, "s", ansiEditor("@X0E" + coloured + "Uploaded by: smithy" + grey, 23))) return;
        // Enter stores it; the display shows it in its colours.
        const std::string stored = esc("[14;5H") + esc("[K") + esc("[8;5H") + coloured + "Uploaded by: smithy" + grey +
                                   esc("[K") + esc("[19;1H");
        if (!step(c, "\r", stored)) return;
        // Again: 50 more characters, of which 42 fit (65 in all); Esc keeps
        // the stored line, which is stored once more.
        if (!step(c, "\r", ansiEditor("@X0E" + coloured + "Uploaded by: smithy" + grey, 28))) return;
        if (!step(c, std::string(50, 'x'),
                  ansiEditor("@X0E" + coloured + "Uploaded by: smithy" + std::string(42, 'x') + grey, 70)))
            return;
        if (!step(c, "\x1b", stored)) return;
        // Out through the second item.
        if (!step(c, esc("[C"), ansiBar(2, false))) return;
        step(c, "\r", "THANX 4 USiNG VEXIM! MARQ v1.2");
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.callerReceived.find("smithy" + std::string(43, 'x')), std::string::npos);

    // The store: one index entry (key, slot 0, payload length) and one slot
    // (header, the tag line item, 64 spare bytes).
    const std::string line = "@X0EUploaded by: smithy";
    const std::uint32_t key = storeKey("JOHN SMITH");
    const auto payload = static_cast<std::uint16_t>(6 + line.size());
    EXPECT_EQ(file("MSGBASE/vxm_idx.bbs"), u32le(key) + u32le(0) + u16le(payload));
    EXPECT_EQ(file("MSGBASE/vxm_usr.bbs"), "VXM!" + u16le(payload) + u16le(64) + u32le(key) + u32le(0) + u32le(10) +
                                                 u16le(static_cast<std::uint16_t>(line.size())) + line + zeros(64));
    // The drop file was written back (a new file in its place) with the
    // caller as the BBS handed them over.
    EXPECT_EQ(file("NODE1/EXITINFO.BBS"), exitInfoBefore);
    EXPECT_NE(inodeOf(inst.nodeDir / "EXITINFO.BBS"), exitInfoInode);

    // The caller's next upload is tagged with the stored line, in ANSI.
    const std::string txtBefore = file("FDB/TXT/FDB1.TXT");
    Result tagged = runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    ASSERT_FALSE(tagged.timedOut) << tagged.out;
    EXPECT_EQ(tagged.exitCode, 0) << tagged.out;
    const std::string description =
        "Fine tool\r\n" + esc("[0m") + esc("[1;33m") + "Uploaded by: smithy" + "\r\n" + std::string(1, '\0');
    EXPECT_EQ(file("FDB/TXT/FDB1.TXT"), txtBefore + description);
    const std::string idx = file("FDB/IDX/FDB1.IDX");
    const std::string hdr = file("FDB/HDR/FDB1.HDR");
    ASSERT_GE(idx.size(), tools::kIdxRecord);
    ASSERT_GE(hdr.size(), tools::kHdrRecord);
    EXPECT_EQ(idx.substr(tools::kIdxOffset, 4), u32le(static_cast<std::uint32_t>(txtBefore.size())));
    EXPECT_EQ(hdr.substr(tools::kHdrOffset, 4), u32le(static_cast<std::uint32_t>(txtBefore.size())));
}

TEST_F(TagEditorDoorTest, APlainTextCallerGetsTheBarAndTheCodesWithoutAnySequence) {
    tools::ExitInfoFields fields;
    fields.user.attributes1 = 0;
    build(fields);
    const std::string bar = std::string(" EDiT STRiNG ") + " " + " BaCK 2 BBS " + " ";
    Invocation inv = invocation({"/U"});
    inv.caller = [&](CallerSession& c) {
        if (!step(c, "", "Uploaded by: John Smith " + std::string(" ") + bar)) return;
        if (!step(c, "\r", "Uploaded by: John Smith")) return;
        if (!step(c, " @X0Ehi", "Uploaded by: John Smith @X0Ehi")) return;
        // Stored; the display line has the code at work, which a plain
        // caller does not see.
        if (!step(c, "\r", "Uploaded by: John Smith hi")) return;
        // "6" moves the bar like Right.
        if (!step(c, "6", bar)) return;
        step(c, "\r", "THANX 4 USiNG VEXIM! MARQ v1.2");
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.callerReceived.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.callerReceived.find('\x16'), std::string::npos);
    // No plain-text variant of the screen: the sysop is told, the door goes on.
    EXPECT_NE(r.out.find("TAGEDIT.ASC"), std::string::npos) << r.out;
    const std::string line = "Uploaded by: John Smith @X0Ehi";
    EXPECT_NE(file("MSGBASE/vxm_usr.bbs").find(u16le(static_cast<std::uint16_t>(line.size())) + line),
              std::string::npos);
}

TEST_F(TagEditorDoorTest, AnAvatarCallerGetsTheBarAndTheCodesAsAvatarCommands) {
    tools::ExitInfoFields fields;
    fields.user.attributes1 = 0;
    fields.user.attributes2 = 0x02;
    build(fields);
    const auto at = [](int row, int column) { return avt({22, 8, row, column}); };
    const auto colour = [](int a) { return avt({22, 1, a}); };
    Invocation inv = invocation({"/U"});
    inv.caller = [&](CallerSession& c) {
        const std::string bar1 = at(19, 28) + colour(0x4F) + " EDiT STRiNG " + colour(7) + " " + colour(8) +
                                 " BaCK 2 BBS " + colour(7) + " " + at(19, 1);
        if (!step(c, "", at(8, 5) + "Uploaded by: John Smith " + at(19, 1) + colour(0) + " " + bar1)) return;
        if (!step(c, "\r", at(14, 5) + "Uploaded by: John Smith" + at(14, 28))) return;
        if (!step(c, " @X0Ehi", at(14, 5) + "Uploaded by: John Smith @X0E" + colour(0x0E) + "hi" + colour(7) + at(14, 35)))
            return;
        if (!step(c, "\r", at(8, 5) + "Uploaded by: John Smith " + colour(0x0E) + "hi" + colour(7) + avt({22, 7})))
            return;
        const std::string bar2 = at(19, 28) + colour(8) + " EDiT STRiNG " + colour(7) + " " + colour(0x4F) +
                                 " BaCK 2 BBS " + colour(7) + " " + at(19, 1);
        if (!step(c, esc("[C"), bar2)) return;
        step(c, "\r", "THANX 4 USiNG VEXIM! MARQ v1.2");
    };
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // No ANSI at all up to the banner (whose cursor moves carry column 27,
    // 1Bh, as an operand).
    const std::string beforeBanner = r.callerReceived.substr(0, r.callerReceived.find('\x0c'));
    EXPECT_NE(beforeBanner.find("Uploaded by: John Smith"), std::string::npos);
    EXPECT_EQ(beforeBanner.find('\x1b'), std::string::npos);
}

TEST_F(TagEditorDoorTest, ASysopOnATerminalSeesTheCallersScreenAndTheStatusLineAndUsesTheKeys) {
    tools::ExitInfoFields fields;
    fields.user.handle = "Smithy";
    build(fields);
    fs::copy_file(builtProgram(), inst.doorDir / "marq", fs::copy_options::overwrite_existing);
    fs::permissions(inst.doorDir / "marq", fs::perms::owner_all);
    SysopTerminalRun run(invocation({"/U"}), inst.doorDir / "marq");

    ASSERT_TRUE(run.caller().waitFor(ansiBar(1, true))) << ::testing::PrintToString(run.caller().received());
    const std::string page1 = "John Smith (Smithy) of Springfield at 2400 BPS ";
    EXPECT_TRUE(run.waitForScreen([&](const platform::LocalConsole& s) {
        return rowStartsWith(s, 24, page1) && s.rowText(24).substr(69, 8) == "(Node 1)" &&
               s.rowText(3).find("VeXIM! MARQ - your upload tag") != std::string::npos &&
               s.rowText(19).find(" EDiT STRiNG ") != std::string::npos;
    })) << run.screen().rowText(24);
    {
        const platform::LocalConsole s = run.screen();
        // The bar in its CONFIG.RA colour (black on light grey), the caller's
        // screen above it in its own.
        EXPECT_EQ(s.attributeAt(1, 24), 0x70);
        EXPECT_EQ(s.attributeAt(28, 19), 0x4F);
        EXPECT_EQ(s.rowText(8).substr(4, 19), "Uploaded by: Smithy");
    }

    // F2 as xterm sends it: the caller's history.
    run.type("\x1bOQ");
    EXPECT_TRUE(run.waitForScreen([](const platform::LocalConsole& s) { return rowStartsWith(s, 24, "Voice#: 555-0100"); }))
        << run.screen().rowText(24);
    EXPECT_TRUE(rowStartsWith(run.screen(), 25, "Data #: 555-0101"));

    // Alt-X (Esc, x): the local screen cleared, the line on it, exit code 0;
    // the line is left on the normal screen for the sysop to read.
    run.type("\x1bx");
    EXPECT_EQ(run.waitForExit(), 0);
    const TerminalModel terminal = run.terminal();
    EXPECT_TRUE(rowStartsWith(terminal.alternate(), 1, "\xfe EXITING..."));
    EXPECT_TRUE(rowStartsWith(terminal.alternate(), 24, std::string(80, ' ')));
    EXPECT_FALSE(terminal.onAlternateScreen());
    EXPECT_TRUE(rowStartsWith(terminal.normal(), 1, "\xfe EXITING..."));
    // The caller saw none of the sysop's side.
    EXPECT_EQ(run.caller().received().find("(Node 1)"), std::string::npos);
    EXPECT_EQ(run.caller().received().find("Voice#"), std::string::npos);
    EXPECT_EQ(run.caller().received().find("EXITING"), std::string::npos);
}

}  // namespace
}  // namespace marq::e2e
