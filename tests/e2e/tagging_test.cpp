// Upload tagging from the built program, as the BBS runs it after an
// upload: the file database afterwards, byte for byte, and the pass-through
// command with the caller-chosen file name as one whole argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& p) {
    auto b = tools::readFile(p);
    return std::string(b.begin(), b.end());
}

std::uint32_t u32At(const std::string& b, std::size_t off) {
    auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[off + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

std::string withU32(std::string b, std::size_t off, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[off + i] = static_cast<char>(v >> (8 * i));
    return b;
}

class TaggingRun : public ::testing::Test {
protected:
    void SetUp() override {
        tools::SampleOptions o;
        o.exitInfo.user.name = "John Smith";
        o.exitInfo.user.handle = "Smithy";
        inst = tools::buildSampleInstallation(dir.path(), o);
    }
    Invocation invocation(std::vector<std::string> args) const {
        Invocation inv = doorInvocation(inst, std::move(args));
        inv.withCallerSocket = true;  // the drop file says 2400 bps: a remote caller on fd 3
        return inv;
    }
    std::string db(const std::string& sub) const { return fileText(inst.root / "FDB" / sub); }
    void setExecute(const std::string& command) const {
        std::string ctl = fileText(inst.doorDir / "MARQ!.CTL");
        ctl.replace(ctl.find("EXECUTE=\r\n"), 10, "EXECUTE=" + command + "\r\n");
        tools::writeFile(inst.doorDir / "MARQ!.CTL", ctl);
    }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

TEST_F(TaggingRun, TheUploadersLineIsAppendedAsANewCopyAndBothPointersMove) {
    const std::string idx = db("IDX/FDB1.IDX"), hdr = db("HDR/FDB1.HDR"), txt = db("TXT/FDB1.TXT");
    Result r = runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out;

    // TOOL.ZIP is entry 0, its description "Fine tool" at offset 0. The
    // copy goes to the end of the TXT file; the old one stays, unreferenced.
    const std::string added = std::string("Fine tool\r\n") + "\x1b[0mUploaded by: Smithy\r\n" + '\0';
    EXPECT_EQ(db("TXT/FDB1.TXT"), txt + added);
    const auto newOffset = static_cast<std::uint32_t>(txt.size());
    // Only the offset fields changed: index entry 0 at 37, header 0 at 170;
    // every other byte, and the other entry and header, as they were.
    EXPECT_EQ(db("IDX/FDB1.IDX"), withU32(idx, tools::kIdxOffset, newOffset));
    EXPECT_EQ(db("HDR/FDB1.HDR"), withU32(hdr, tools::kHdrOffset, newOffset));
    EXPECT_EQ(u32At(db("IDX/FDB1.IDX"), 41 + tools::kIdxOffset), u32At(idx, 41 + tools::kIdxOffset));

    // A second upload of the same file copies the tagged description and
    // adds the line behind its last line end, so an empty line comes between.
    r = runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    EXPECT_EQ(r.exitCode, 0);
    const std::string twice =
        txt + added + "Fine tool\r\n\x1b[0mUploaded by: Smithy\r\n\r\n\x1b[0mUploaded by: Smithy\r\n" + '\0';
    EXPECT_EQ(db("TXT/FDB1.TXT"), twice);
    EXPECT_EQ(u32At(db("IDX/FDB1.IDX"), tools::kIdxOffset), txt.size() + added.size());
}

TEST_F(TaggingRun, AStoredTagLineIsUsedWithItsColourCodesAsAnsi) {
    // The store as another program would have written it, keyed by the
    // name's CRC; "JOHN SMITH" finds John Smith's record.
    tools::TagStoreFiles store = tools::tagStore({{"JOHN SMITH", "@X0EYellow @X1Fon blue@x07 @XZZ"}});
    tools::writeFile(inst.root / "MSGBASE/vxm_idx.bbs", store.index.data());
    tools::writeFile(inst.root / "MSGBASE/vxm_usr.bbs", store.data.data());
    const std::string txt = db("TXT/FDB1.TXT");
    Result r = runMarq(invocation({"C:\\FILES\\NEW\\GAME.ARJ"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(db("TXT/FDB1.TXT"), txt + "A game\r\nfor two players\r\n"
                                        "\x1b[0m\x1b[1;33mYellow \x1b[37;44mon blue@x07 @XZZ\r\n" + '\0');
    // Reading leaves the store as it was.
    EXPECT_EQ(fileText(inst.root / "MSGBASE/vxm_usr.bbs"),
              std::string(store.data.data().begin(), store.data.data().end()));
}

TEST_F(TaggingRun, UnknownAreaAndUnknownFileChangeNothingAndKeepTheExitCode) {
    const std::string idx = db("IDX/FDB1.IDX"), txt = db("TXT/FDB1.TXT");
    Result r = runMarq(invocation({"C:\\ELSEWHERE\\TOOL.ZIP"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("AREA not found!\n"), std::string::npos) << r.out;
    r = runMarq(invocation({"C:\\FILES\\NEW\\MISSING.ZIP"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("MISSING not found in IDX-File !!!\n"), std::string::npos) << r.out;
    EXPECT_EQ(db("IDX/FDB1.IDX"), idx);
    EXPECT_EQ(db("TXT/FDB1.TXT"), txt);
    // Nothing of the tagging reaches the caller.
    EXPECT_EQ(r.callerReceived, "");
}

TEST_F(TaggingRun, PassThroughCommandGetsTheWordsWholeAndGivesTheExitCode) {
    // A scanner that records its arguments, one per line in brackets, and
    // ends with 3.
    const fs::path scan = inst.doorDir / "SCAN.SH";
    tools::writeFile(scan, "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"" + (inst.root / "ARGS.TXT").string() +
                               "\"\nexit 3\n");
    chmod(scan.c_str(), 0755);
    setExecute("C:\\DOOR\\SCAN.SH");

    // The upload's DOS path on drive C: reaches the scanner as the file's
    // host path (C: is the installation's root), still one whole word.
    const std::string hostileName = "a b;touch PWNED $(touch PWNED2) `touch PWNED3` >out '\".ZIP";
    const std::string hostile = "C:\\FILES\\NEW\\" + hostileName;
    Result r = runMarq(invocation({hostile, "17", "x y"}));
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_EQ(fileText(inst.root / "ARGS.TXT"),
              "[" + (inst.root / "FILES/NEW" / hostileName).string() + "]\n[17]\n[x y]\n");
    for (const auto& e : fs::recursive_directory_iterator(inst.root))
        EXPECT_EQ(e.path().filename().string().find("PWNED"), std::string::npos) << e.path();
    EXPECT_FALSE(fs::exists(inst.nodeDir / "out"));

    // The file as the directory holds it, whatever the case of the DOS
    // text; the other words as the BBS wrote them, unexpanded.
    r = runMarq(invocation({"c:\\files\\new\\tool.zip", "C:\\FILES", "$HOME"}));
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_EQ(fileText(inst.root / "ARGS.TXT"),
              "[" + (inst.root / "FILES/NEW/TOOL.ZIP").string() + "]\n[C:\\FILES]\n[$HOME]\n");
    // A path on an unmapped drive, or a native one, goes as it is.
    for (const std::string& path : {std::string("D:\\UP\\TOOL.ZIP"), (inst.root / "FILES/NEW/TOOL.ZIP").string()}) {
        r = runMarq(invocation({path, "1"}));
        EXPECT_EQ(r.exitCode, 3) << r.out;
        EXPECT_EQ(fileText(inst.root / "ARGS.TXT"), "[" + path + "]\n[1]\n") << path;
    }

    // One word only: no command runs, whatever EXECUTE holds.
    fs::remove(inst.root / "ARGS.TXT");
    r = runMarq(invocation({"C:\\FILES\\NEW\\TOOL.ZIP"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(inst.root / "ARGS.TXT"));
}

// Where the switches stand: in front of the first word they are switches
// only, and the word after them is the upload (or /U); behind it they are
// switches and words for the command as well. A first word "--..." that is
// no question the program answers is a mistake, never an upload.
TEST_F(TaggingRun, SwitchWordsInFrontOfTheUploadAreSwitchesAndAnUnknownOptionIsRefused) {
    const fs::path scan = inst.doorDir / "SCAN.SH";
    const std::string args = (inst.root / "ARGS.TXT").string();
    tools::writeFile(scan, "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"" + args + "\"\nexit 0\n");
    chmod(scan.c_str(), 0755);
    setExecute("C:\\DOOR\\SCAN.SH");
    const std::string tool = "C:\\FILES\\NEW\\TOOL.ZIP";
    const std::string toolHost = (inst.root / "FILES/NEW/TOOL.ZIP").string();
    const std::string tagged = "Fine tool\r\n\x1b[0mUploaded by: Smithy\r\n";
    enum class Then { Tagged, Door, Usage, Refused };
    const struct Case {
        std::vector<std::string> words;
        Then then;
        std::string command;  // the scanner's arguments; empty: it did not run
    } cases[] = {
        {{"-L", tool}, Then::Tagged, ""},
        {{"/l", tool}, Then::Tagged, ""},
        {{"-D", "-Lxyz", tool, "2"}, Then::Tagged, "[" + toolHost + "]\n[2]\n"},
        {{tool, "-L"}, Then::Tagged, "[" + toolHost + "]\n[-L]\n"},
        {{"-D", "/U"}, Then::Door, ""},
        {{"/d+", "/u"}, Then::Door, ""},
        {{"-L"}, Then::Usage, ""},
        {{"--verison"}, Then::Refused, ""},
        {{"--bogus", tool}, Then::Refused, ""},
        {{"-L", "--bogus"}, Then::Refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        setExecute("C:\\DOOR\\SCAN.SH");
        tools::writeFile(scan, "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"" + args + "\"\nexit 0\n");
        chmod(scan.c_str(), 0755);
        const auto before = snapshot(inst.root);  // the program is not copied in yet
        const std::string txt = db("TXT/FDB1.TXT");
        Invocation inv = invocation(c.words);
        if (c.then == Then::Door)
            inv.caller = [](CallerSession& s) {
                if (!s.waitFor(" BaCK 2 BBS ")) return;
                s.send("6\r");
                s.waitFor("THANX 4 USiNG");
            };
        Result r = runMarq(inv);
        ASSERT_FALSE(r.timedOut);
        switch (c.then) {
            case Then::Tagged:
                EXPECT_EQ(r.exitCode, 0) << r.out;
                EXPECT_EQ(r.out.find("AREA not found"), std::string::npos) << r.out;
                EXPECT_EQ(db("TXT/FDB1.TXT").substr(txt.size()), tagged + std::string(1, '\0'));
                break;
            case Then::Door:
                EXPECT_EQ(r.exitCode, 0) << r.out;
                EXPECT_NE(r.callerReceived.find("THANX 4 USiNG"), std::string::npos);
                EXPECT_EQ(db("TXT/FDB1.TXT"), txt);
                break;
            case Then::Usage:
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out.rfind("VeXIM! MARQ v1.2\n\nMARQ! /U", 0), 0u) << r.out;
                break;
            case Then::Refused: {
                EXPECT_EQ(r.exitCode, 2);
                const std::string& word = c.words[c.words[0] == "-L" ? 1 : 0];
                EXPECT_NE(r.err.find("unknown option " + word), std::string::npos) << r.err;
                EXPECT_EQ(r.callerReceived, "");
                auto after = snapshot(inst.root);
                after.erase(inst.doorDir / "marq");
                EXPECT_TRUE(after == before) << "files changed";
                break;
            }
        }
        if (c.command.empty())
            EXPECT_FALSE(fs::exists(args));
        else
            EXPECT_EQ(fileText(args), c.command);
    }
}

}  // namespace
}  // namespace marq::e2e
