// marq --check on sample trees: a correct one checks out, each first-day
// mistake is a fault with its fix, what a run does without is a note, and
// nothing in the tree changes (no presence file, no drop file, no store
// change, no log line but the check's own).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

// Every entry under root, directories too, with the bytes of each file.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    // Paths are the keys, so comparing two of these maps shows a file that appeared, vanished or
    // changed its bytes.
    std::map<std::string, std::string> tree;
    for (const auto& [path, bytes] : snapshot(root)) tree[path.string()] = bytes;
    // A directory gets a key ending in a slash and no bytes, so an empty directory that is created
    // or removed also makes two trees differ, and its key cannot be taken for a file's.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_directory()) tree[e.path().string() + "/"] = "";
    return tree;
}

// Returns the lines in their order in the output. rfind with position 0 compares the tag at the
// start of the line and nowhere else. An empty tag matches any line, which checkUnchanged uses to
// count all the lines of the log.
std::vector<std::string> linesStarting(const std::string& out, const std::string& tag) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(tag, 0) == 0) found.push_back(line);
    return found;
}

bool hasLine(const std::string& out, const std::string& start) { return !linesStarting(out, start).empty(); }

std::string fileText(const fs::path& p) {
    const std::vector<std::uint8_t> bytes = tools::readFile(p);
    return std::string(bytes.begin(), bytes.end());
}

// Replaces the text from the first "KEY=" up to, but not including, the next CR LF, so the number
// of lines stays the same. The key must already be in the file: find's result is used unchecked,
// and replace throws when it is npos. An empty value leaves "KEY=" alone on its line.
void setControlLine(const tools::SampleInstallation& inst, const std::string& key, const std::string& value) {
    std::string ctl = fileText(inst.doorDir / "MARQ!.CTL");
    const std::size_t at = ctl.find(key + "=");
    ctl.replace(at, ctl.find("\r\n", at) - at, key + "=" + value);
    tools::writeFile(inst.doorDir / "MARQ!.CTL", ctl);
}

// The four directories a changed CONFIG.RA has to repeat, because tests write the whole file anew
// rather than patch one field. A test changes one of them and the others still lead into the
// sample tree, so the line it looks for comes from that one change.
tools::ConfigFields sampleConfig() {
    tools::ConfigFields cfg;
    cfg.textPath = "C:\\TEXT\\";
    cfg.msgBasePath = "C:\\MSGBASE\\";
    cfg.semaphorePath = "C:\\SEM\\";
    cfg.fileBasePath = "C:\\FDB\\";
    return cfg;
}

// Gives each test a sample tree of its own and a log outside it. A test changes the tree or the
// invocation first, then runs the check through checkUnchanged, which compares the tree before and
// after. A test that runs it more than once must remove the log in between, since one line is
// expected there per run.
class SetupCheck : public ::testing::Test {
protected:
    // The stored line for John Smith is what the tag store's report quotes later, and doorSys adds
    // the DOOR.SYS that the correct tree reports as "ok" and a later test removes.
    void SetUp() override {
        tools::SampleOptions o;
        o.storedTagLines = {{"John Smith", "@X0FSmithy"}};
        o.doorSys = true;
        inst = tools::buildSampleInstallation(dir.path(), o);
    }
    // Builds the invocation from inst as it stands at the call, so inst must be set before. What a
    // test changes in the environment or the socket goes into the returned copy.
    Invocation check(std::vector<std::string> args = {"--check"}) const {
        Invocation inv = doorInvocation(inst, std::move(args));
        // The logging driver takes the place of the program doorInvocation chose, and
        // MARQ_TEST_LOG names the file the tests read the log line back from.
        inv.program = MARQ_LOGGING_DRIVER;
        inv.env["MARQ_TEST_LOG"] = log();
        // The caller's line as the BBS hands it over: open during the check.
        inv.withCallerSocket = true;
        return inv;
    }
    // The log lies in a directory apart from the tree; inside the tree it would itself show up as
    // a change.
    std::string log() const { return logDir.at("system.log"); }
    std::string logged() const { return logDir.read("system.log"); }
    // Runs the check; expects the tree unchanged and the log holding the
    // check's line alone.
    Result checkUnchanged(const Invocation& inv) {
        // The entry of the program in the door directory is taken out of both maps, so a
        // difference there does not count as a change made by the check.
        const fs::path program = inst.doorDir / "marq";
        auto before = treeOf(inst.root);
        before.erase(program.string());
        Result r = runMarq(inv);
        auto after = treeOf(inst.root);
        after.erase(program.string());
        EXPECT_EQ(before, after) << r.out;
        // The empty tag counts all lines. A line left from an earlier run would make this two.
        EXPECT_EQ(linesStarting(logged(), "").size(), 1u) << logged();
        return r;
    }

    // Two separate directories: the sample tree that is compared, and the log that must stay out
    // of the comparison.
    testing::TempDir dir;
    testing::TempDir logDir;
    tools::SampleInstallation inst;
};

TEST_F(SetupCheck, ACorrectTreeChecksOutAndNothingChanges) {
    Result r = checkUnchanged(check());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(linesStarting(r.out, "FAULT").empty()) << r.out;
    // The findings belong on standard output. Standard error stays empty, and although the
    // caller's line is open during the check, no byte may go down it.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.callerReceived, "");
    // One line for each thing a run reads or needs.
    for (const char* line : {
             "ok    DOOR_DRIVE_C: ", "ok    RA: C:\\RA\\ (", "ok    CONFIG.RA: ", "ok    text directory: C:\\TEXT\\",
             "ok    message base directory: C:\\MSGBASE\\", "ok    semaphore directory: C:\\SEM\\",
             "ok    SYSINFO.BBS: 1234 calls, the last by Jane Roe", "ok    node directory: ",
             "ok    EXITINFO.BBS: the caller John Smith, 2400 bps, ANSI, 30 minutes left",
             "ok    LIMITS.RA: security level 50: download limit 500 KB", "ok    LANGUAGE.RA: language 1 (English)",
             "ok    DOOR.SYS: node 1, COM1", "ok    EVENTS.RA: ", "ok    DOOR_COM1: a socket or tty on descriptor 3, open now",
             "ok    drop files: ", "ok    MARQ!.CTL: ", "ok    positions: DISPLAYPOS 5,8, EDITPOS 5,14, LIGHTBARPOS 28,19",
             "ok    screen for ANSI callers: C:\\DOOR\\TAGEDIT.ANS (", "ok    USERON.BBS: ",
             "ok    FILES.RA: C:\\RA\\FILES.RA (", "ok    file database: C:\\FDB\\",
             "ok    area 1 (New uploads): C:\\FILES\\NEW\\ (", "ok    area 2 (Utilities): C:\\FILES\\UTILS (",
             "ok    tag store: C:\\MSGBASE\\ (", "ok    file system ", "ok    locks: a lock on ", "ok    VXM!ERR.TXT: ",
             "marq --check: 0 faults, "}) {
        // The texts are beginnings of lines: what follows, such as a host path after "(", differs
        // from run to run and is not compared.
        EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("1 entries; John Smith's line: \"@X0FSmithy\""), std::string::npos) << r.out;
    // The whole tree on one local disk: one line for its mount, none for
    // the directories a run reads there.
    EXPECT_EQ(linesStarting(r.out, "ok    file system ").size(), 1u) << r.out;
    EXPECT_TRUE(linesStarting(r.out, "note  file system ").empty()) << r.out;
    // This caller is an ANSI one; the screens other callers would miss are
    // notes.
    EXPECT_TRUE(hasLine(r.out, "note  screen for plain-text callers: ERROR 002 : C:\\DOOR\\TAGEDIT.ASC NOT FOUND")) << r.out;
    const std::string line = logged();
    // A correct tree is logged at level info with no faults. The number of notes is left open, as
    // the screens for other callers already add some.
    EXPECT_EQ(line.rfind("info mode=check node=1 faults=0 notes=", 0), 0u) << line;
    EXPECT_NE(line.find(" exit=0\n"), std::string::npos) << line;
}

// A directory a run reads that lies on a mount of its own, and no local
// disk, gets a line for that mount (here the semaphore directory on /proc,
// whose locks and caches the check cannot judge).
TEST_F(SetupCheck, ADirectoryOnAnotherMountGetsThatMountsLine) {
    // /proc/ is given as a host path, without a drive letter, while the other three directories
    // stay in the sample tree. Two mounts are therefore expected in the report: a note for /proc
    // and one "ok" line for the tree's own.
    tools::ConfigFields cfg = sampleConfig();
    cfg.semaphorePath = "/proc/";
    tools::writeFile(inst.root / "RA/CONFIG.RA", tools::configRa(cfg).data());
    const Result r = runMarq(check());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(linesStarting(r.out, "note  file system /proc: proc from proc: ").size(), 1u) << r.out;
    EXPECT_EQ(linesStarting(r.out, "ok    file system ").size(), 1u) << r.out;
}

// -L checks the call as the upload processor runs it: the caller from the
// drop file, no line.
TEST_F(SetupCheck, WithLTheCallIsALocalOneWhereverTheSwitchStands) {
    // The switch after --check, before it, and in its slash form with a small letter must all give
    // the same result.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--check", "-L"}, {"-L", "--check"}, {"--check", "/l"}}) {
        Invocation inv = check(args);
        inv.withCallerSocket = false;
        // Each pass needs an empty log for checkUnchanged's count of one line. On the first pass
        // there is no file yet, which fs::remove accepts.
        fs::remove(log());
        Result r = checkUnchanged(inv);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(hasLine(r.out, "ok    EXITINFO.BBS: the caller John Smith, a local call (-L), ANSI")) << r.out;
        EXPECT_TRUE(hasLine(r.out, "ok    caller's line: a local call: no line is opened")) << r.out;
    }
    // A word that is no switch is a mistake: nothing is checked.
    Result wrong = runMarq(check({"--check", "/U"}));
    // Exit code 2 sets a wrong call apart from a check that found faults, which ends with 1.
    // Standard output stays empty, so no finding is mistaken for a result.
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "marq: --check takes no word but -L, not /U\n");
}

// One row of the table below: make spoils the tree, the invocation or both, and the check must
// then print exactly one line that starts with fault and holds fix after its "; fix: ".
struct Mistake {
    const char* name;
    std::function<void(const tools::SampleInstallation&, Invocation&)> make;
    std::string fault;  // the start of the fault's line
    std::string fix;    // a part of its fix
};

TEST_F(SetupCheck, EachIsAFaultWithItsFixAndExitCode1) {
    using Inst = const tools::SampleInstallation&;
    // The path is captured by value because the returned function runs later, from the table.
    // remove_all takes files and directories alike, so the same helper serves for TAGEDIT.ANS and
    // for FDB/HDR.
    auto remove = [](std::string relative) { return [relative](Inst i, Invocation&) { fs::remove_all(i.root / relative); }; };
    // CONFIG.RA as the sample's, with a field changed.
    auto config = [](void (*change)(tools::ConfigFields&)) {
        // Starts from sampleConfig each time, so a row differs from the sample in the one field
        // that change sets. change is a plain function pointer, so the lambdas passed in can
        // capture nothing.
        return [change](Inst i, Invocation&) {
            tools::ConfigFields cfg = sampleConfig();
            change(cfg);
            tools::writeFile(i.root / "RA/CONFIG.RA", tools::configRa(cfg).data());
        };
    };
    const Mistake mistakes[] = {
        {"ANSI names a directory that is not there",
         [](Inst i, Invocation&) { setControlLine(i, "ANSI", "C:\\DOORS\\TAGEDIT"); },
         "FAULT ANSI: ERROR 003 : PATH C:\\DOORS\\ NOT FOUND: no caller gets the tag editor's screen",
         "create C:\\DOORS\\ and put the screen there, or correct ANSI= in "},
        {"the caller's screen is missing", remove("DOOR/TAGEDIT.ANS"),
         "FAULT screen for ANSI callers: ERROR 002 : C:\\DOOR\\TAGEDIT.ANS NOT FOUND", "draw C:\\DOOR\\TAGEDIT.ANS"},
        {"RA not set", [](Inst, Invocation& inv) { inv.env.erase("RA"); }, "FAULT RA: not set",
         "export RA='C:\\RA'"},
        {"a drive mapped to no directory", [](Inst, Invocation& inv) { inv.env["DOOR_DRIVE_C"] = "/srv/bss"; },
         "FAULT DOOR_DRIVE_C: \"/srv/bss\" is no directory", "set DOOR_DRIVE_C to the host directory"},
        {"RA on an unmapped drive", [](Inst, Invocation& inv) { inv.env["RA"] = "D:\\RA"; },
         "FAULT RA: ERROR 003 : PATH D:\\RA\\ NOT FOUND (Drive D: is not mapped: set DOOR_DRIVE_D", "export RA="},
        {"CONFIG.RA cut short",
         [](Inst i, Invocation&) { fs::resize_file(i.root / "RA/CONFIG.RA", 3000); },
         "FAULT CONFIG.RA: ERROR 100 : READING C:\\RA\\CONFIG.RA", "6331 bytes"},
        {"SYSINFO.BBS missing", remove("RA/SYSINFO.BBS"),
         "FAULT SYSINFO.BBS: ERROR 002 : C:\\RA\\SYSINFO.BBS NOT FOUND", "RA must name that directory"},
        {"CONFIG.RA names a semaphore directory that is not there",
         config([](tools::ConfigFields& cfg) { cfg.semaphorePath = "C:\\NOSEM\\"; }),
         "FAULT semaphore directory: ERROR 003 : PATH C:\\NOSEM\\ NOT FOUND", "CONFIG.RA"},
        {"CONFIG.RA names no message base directory",
         config([](tools::ConfigFields& cfg) { cfg.msgBasePath = ""; }),
         "FAULT message base directory: empty in CONFIG.RA: each node would keep a tag store of its own",
         "set the directory in the BBS's configuration"},
        {"no control file", remove("DOOR/MARQ!.CTL"), "FAULT MARQ!.CTL: ! ",
         "copy the sample (share/marq/MARQ!.CTL) there"},
        {"EXECUTE not executable",
         [](Inst i, Invocation&) {
             // The script is complete and would run; mode 0644 takes away the execute permission
             // alone, so the fault has to name that and not a missing file.
             tools::writeFile(i.doorDir / "SCAN", "#!/bin/sh\nexit 0\n");
             chmod((i.doorDir / "SCAN").c_str(), 0644);
             setControlLine(i, "EXECUTE", "C:\\DOOR\\SCAN");
         },
         "FAULT EXECUTE: ! Unable to run C:\\DOOR\\SCAN (0200h): not a program (not executable: chmod +x ",
         "correct EXECUTE= in "},
        {"EXECUTE with options",
         [](Inst i, Invocation&) {
             // The whole value, option included, is looked up as one program name, so the fault
             // reads "not found" whether or not clamscan is installed on the host.
             setControlLine(i, "EXECUTE", "/usr/bin/clamscan --no-summary");
         },
         "FAULT EXECUTE: ! Unable to run /usr/bin/clamscan --no-summary (0200h): not found: EXECUTE names one program",
         "its options in a wrapper script"},
        {"FILES.RA missing", remove("RA/FILES.RA"), "FAULT FILES.RA: ERROR 002 : C:\\RA\\FILES.RA NOT FOUND",
         "RA must name that directory"},
        {"a directory of the file database missing", remove("FDB/HDR"),
         "FAULT file database: ERROR 003 : PATH C:\\FDB\\HDR\\ NOT FOUND", "set the file database directory"},
        {"an area's headers fewer than its entries",
         [](Inst i, Invocation&) { fs::resize_file(i.root / "FDB/HDR/FDB1.HDR", tools::kHdrRecord); },
         "FAULT area 1 (New uploads): FDB1.IDX has 2 entries, FDB1.HDR 1 headers", "rebuild the area's file database"},
        {"the tag store's index without its data", remove("MSGBASE/vxm_usr.bbs"),
         "FAULT tag store: vxm_idx.bbs is there without vxm_usr.bbs", "marq-tags check"},
        {"a leftover exit semaphore",
         [](Inst i, Invocation&) { tools::writeFile(i.root / "SEM/RAXIT1.SEM", std::string()); },
         "FAULT RAXIT1: ", "remove it when no door runs on node 1"},
        {"a line setting that means nothing",
         [](Inst, Invocation& inv) { inv.env["DOOR_COM1"] = "fd:x"; }, "FAULT DOOR_COM1: ",
         "set DOOR_COM1 to the caller's line: a device"},
        {"a line device that is not there",
         [](Inst, Invocation& inv) { inv.env["DOOR_COM1"] = "/dev/ttyNOSUCH"; },
         "FAULT DOOR_COM1: /dev/ttyNOSUCH does not exist", "set DOOR_COM1 to the caller's line"},
        {"a character set that is neither",
         [](Inst, Invocation& inv) { inv.env["DOOR_CHARSET_1"] = "latin1"; },
         "FAULT DOOR_CHARSET_1: neither cp437 nor utf-8", "set it to cp437 or utf-8"},
        {"a drop file cut short",
         [](Inst i, Invocation&) { fs::resize_file(i.nodeDir / "EXITINFO.BBS", 1000); },
         "FAULT EXITINFO.BBS: ERROR 100 : READING EXITINFO.BBS", "2363 bytes"},
        {"a file system without locks",
         [](Inst, Invocation& inv) { inv.env["MARQ_TEST_NO_LOCKS"] = "1"; },
         "FAULT locks: the file system of ", "a file system with fcntl locks"},
    };
    // Each row gets a tree of its own, so no mistake carries over into the next. An ASSERT that
    // fails ends the whole test, and the rows after it are not run.
    for (const Mistake& m : mistakes) {
        SCOPED_TRACE(m.name);
        testing::TempDir fresh;
        tools::SampleOptions o;
        o.storedTagLines = {{"John Smith", "@X0FSmithy"}};
        o.doorSys = true;
        // inst is pointed at the fresh tree because check() and checkUnchanged both work from it.
        // The order matters: build the tree, then make the invocation from it, then let the row
        // spoil either one.
        inst = tools::buildSampleInstallation(fresh.path(), o);
        fs::remove(log());
        Invocation inv = check();
        m.make(inst, inv);
        Result r = checkUnchanged(inv);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        const std::vector<std::string> faults = linesStarting(r.out, m.fault);
        // Exactly one line may start with this text, but one mistake may cause other faults with
        // other beginnings, which are not counted here.
        ASSERT_EQ(faults.size(), 1u) << r.out;
        EXPECT_NE(faults[0].find("; fix: "), std::string::npos) << faults[0];
        // The search starts at "; fix: ", so words that merely occur in the description of the
        // fault do not pass for the advice.
        EXPECT_NE(faults[0].find(m.fix, faults[0].find("; fix: ")), std::string::npos) << faults[0];
        // With a fault found, the log line is at level warning instead of info and records the
        // same exit code the process returned.
        EXPECT_EQ(logged().rfind("warning mode=check ", 0), 0u) << logged();
        EXPECT_NE(logged().find(" exit=1\n"), std::string::npos) << logged();
    }
}

// What a run does without is a note: the check still ends with 0.
TEST_F(SetupCheck, WhatARunDoesWithoutIsANote) {
    // Both files of the tag store go together: with both gone the store counts as not begun, while
    // the index without its data is a fault in the table above.
    for (const char* file : {"NODE1/DOOR.SYS", "NODE1/EVENTS.RA", "RA/LIMITS.RA", "MSGBASE/vxm_idx.bbs",
                             "MSGBASE/vxm_usr.bbs"})
        fs::remove(inst.root / file);
    setControlLine(inst, "EXECUTE", "");
    // A single number instead of a pair is reported as 0,5, which is off the screen and yet a
    // note, so the exit code stays 0.
    setControlLine(inst, "EDITPOS", "5");
    tools::writeFile(inst.doorDir / "MARQ!.CTL", fileText(inst.doorDir / "MARQ!.CTL") + "EXECUT=C:\\SCAN\r\n");
    Result r = checkUnchanged(check());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const char* line : {"note  DOOR.SYS: none in the node directory: node 1, COM1",
                             "note  EVENTS.RA: none in the node directory", "note  LIMITS.RA: none in the system directory",
                             "note  EXECUTE: empty: uploads are tagged without a scan",
                             "note  EDITPOS: 0,5 lies off the 80 x 25 screen",
                             "note  MARQ!.CTL line 8: \"EXECUT=C:\\SCAN\" sets no key marq reads: the line is ignored",
                             "ok    tag store: none yet in "})
        EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;

    // No drop file: the sysop's own local session, which announces nothing.
    fs::remove(inst.nodeDir / "EXITINFO.BBS");
    // The second run uses the same tree, still without the files removed above, but needs a new
    // log for the count of one line.
    fs::remove(log());
    r = checkUnchanged(check());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(hasLine(r.out, "note  EXITINFO.BBS: none in the node directory: a run here is a local session")) << r.out;
    // With no drop file there is no caller to announce, so the "ok" line for USERON.BBS seen on
    // the correct tree must be absent, and the log marks the run as local.
    EXPECT_FALSE(hasLine(r.out, "ok    USERON.BBS")) << r.out;
    EXPECT_NE(logged().find("mode=check node=1 local faults=0"), std::string::npos) << logged();
}

}  // namespace
}  // namespace marq::e2e
