// The start of a call from the built program: each way the start-up can
// fail, and a remote call over a socket that opens, announces the node and
// frees it again at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

// Each test starts from a freshly built sample installation, changes files or the environment in
// it, runs the built program once per invocation, and judges the run by its exit code, its output
// and the files left on disk.
class DoorCallTest : public ::testing::Test {
public:
    void SetUp() override { inst = tools::buildSampleInstallation(dir.path()); }
    Invocation invocation(std::vector<std::string> args = {"C:\\FILES\\NEW\\TOOL.ZIP"}) const {
        return doorInvocation(inst, std::move(args));
    }
    // The program shows the resolved path, so the directory is resolved here too. Only the
    // directory goes through canonical, which fails on a missing path, because the cases ask for
    // this name after MARQ!.CTL has been removed.
    std::string controlFilePath() const { return (fs::canonical(inst.doorDir) / "MARQ!.CTL").string(); }

    testing::TempDir dir;
    tools::SampleInstallation inst;
};

// Each case breaks one thing in prepare and gives the expected start of the output in shown. Both
// are functions because they depend on the installation, which is built anew inside the loop.
TEST_F(DoorCallTest, EachStartUpFailureShowsItsMessageAndEndsWithExitCode1) {
    struct Case {
        const char* what;
        std::function<void(DoorCallTest&, Invocation&)> prepare;
        std::function<std::string(const DoorCallTest&)> shown;  // the start of standard output
    } cases[] = {
        {"RA not set", [](DoorCallTest&, Invocation& inv) { inv.env.erase("RA"); },
         [](const DoorCallTest&) { return std::string("\n! Please set RA-Environment-Variable\nErrorlevel 1\n"); }},
        {"CONFIG.RA missing", [](DoorCallTest& t, Invocation&) { fs::remove(t.inst.root / "RA/CONFIG.RA"); },
         [](const DoorCallTest&) { return std::string("! ERROR 002 : C:\\RA\\CONFIG.RA NOT FOUND\n"); }},
        {"CONFIG.RA short", [](DoorCallTest& t, Invocation&) { fs::resize_file(t.inst.root / "RA/CONFIG.RA", 6000); },
         [](const DoorCallTest&) { return std::string("! ERROR 100 : READING C:\\RA\\CONFIG.RA\n"); }},
        {"SYSINFO.BBS missing", [](DoorCallTest& t, Invocation&) { fs::remove(t.inst.root / "RA/SYSINFO.BBS"); },
         [](const DoorCallTest&) { return std::string("! ERROR 002 : C:\\RA\\SYSINFO.BBS NOT FOUND\n"); }},
        {"DOOR.SYS not openable", [](DoorCallTest& t, Invocation&) { fs::create_directory(t.inst.nodeDir / "DOOR.SYS"); },
         [](const DoorCallTest&) { return std::string("! ERROR 005 : ACCESS TO DOOR.SYS DENIED\n"); }},
        // A remote caller (the drop file says 2400 bps) and no line on fd 3.
        {"no line for the caller", [](DoorCallTest&, Invocation& inv) { inv.env["DOOR_COM1"] = "fd:3"; },
         [](const DoorCallTest&) { return std::string("! FOSSIL NOT FOUND FOR COM PORT 1\n"); }},
        {"control file missing", [](DoorCallTest& t, Invocation& inv) {
             fs::remove(t.inst.doorDir / "MARQ!.CTL");
             inv.args.push_back("-L");
         },
         [](const DoorCallTest& t) { return "\n! " + t.controlFilePath() + " MISSING\nErrorlevel 1\n"; }},
        {"control file not openable", [](DoorCallTest& t, Invocation& inv) {
             fs::remove(t.inst.doorDir / "MARQ!.CTL");
             // A directory under the file's name exists but cannot be opened as a file. Unlike
             // permission bits, this also holds when the tests run as root.
             fs::create_directory(t.inst.doorDir / "MARQ!.CTL");
             inv.args.push_back("-L");
         },
         // A native path is shown as written.
         [](const DoorCallTest& t) { return "! ERROR 005 : ACCESS TO " + t.controlFilePath() + " DENIED\n"; }},
        {"RA on an unmapped drive", [](DoorCallTest&, Invocation& inv) { inv.env.erase("DOOR_DRIVE_C"); },
         [](const DoorCallTest&) {
             return std::string("! ERROR 003 : PATH C:\\RA\\ NOT FOUND\n"
                                "! Drive C: is not mapped: set DOOR_DRIVE_C to its host directory\n");
         }},
        {"RA a native path that does not exist", [](DoorCallTest&, Invocation& inv) { inv.env["RA"] = "/nonexistent/Ra"; },
         [](const DoorCallTest&) { return std::string("! ERROR 003 : PATH /nonexistent/Ra/ NOT FOUND\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases delete, shorten or replace files, so everything is rebuilt for the next one.
        // The invocation is made after that, since it takes its paths from inst.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        inst = tools::buildSampleInstallation(dir.path());
        Invocation inv = invocation();
        c.prepare(*this, inv);
        Result r = runMarq(inv);
        EXPECT_EQ(r.exitCode, 1);
        // rfind with position 0 matches only at the very start. Further lines, such as the reason
        // a line would not open, may follow.
        EXPECT_EQ(r.out.rfind(c.shown(*this), 0), 0u) << r.out;
        // A start that fails must not have announced the node, so USERON.BBS is not created in any
        // of these cases.
        EXPECT_FALSE(fs::exists(inst.root / "RA/USERON.BBS"));
    }
}

TEST_F(DoorCallTest, TheFossilMessageSaysWhyTheLineWouldNotOpen) {
    Invocation inv = invocation();
    inv.env["DOOR_COM1"] = "fd:3";
    Result r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 1);
    // Takes what follows the first line. If there is no line break, npos + 1 wraps to 0 and the
    // whole output is searched.
    std::string second = r.out.substr(r.out.find('\n') + 1);
    EXPECT_NE(second.find("DOOR_COM1"), std::string::npos) << r.out;
}

TEST_F(DoorCallTest, ARemoteCallAnnouncesTheNodeAndFreesItAtTheEnd) {
    // A second name for USERDOES.1 keeps its contents after the end of the
    // run has removed the node's name for it.
    tools::writeFile(inst.root / "SEM/USERDOES.1", std::string("stale\r\n"));
    // Both names share one file, so KEPT shows what the door wrote only if it writes into the
    // existing file. Replacing USERDOES.1 with a new file would leave "stale" here.
    fs::create_hard_link(inst.root / "SEM/USERDOES.1", inst.root / "SEM/KEPT");
    tools::writeFile(inst.root / "SEM/RAREADY.1", std::string());
    // Kept for comparison: a call that ends normally, with no shell or outside program run, leaves
    // the drop file as it found it.
    const std::string exitInfoBefore = dir.read("NODE1/EXITINFO.BBS");

    Invocation inv = invocation();
    inv.withCallerSocket = true;
    Result r = runMarq(inv);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out;

    tools::UseronFields node1;
    node1.activity = "VXM!MARQ";
    node1.callCount = 42;
    const tools::Bytes record = tools::useronRecord(node1);
    // The whole file is compared, so it must hold this one record and nothing after it.
    EXPECT_EQ(dir.read("RA/USERON.BBS"), std::string(record.data().begin(), record.data().end()));

    // The old text is gone and not added to: the file holds just the new line.
    EXPECT_EQ(dir.read("SEM/KEPT"), "Editing the upload tag\r\n");
    EXPECT_FALSE(fs::exists(inst.root / "SEM/USERDOES.1"));
    EXPECT_FALSE(fs::exists(inst.root / "SEM/RAREADY.1"));
    EXPECT_EQ(dir.read("NODE1/EXITINFO.BBS"), exitInfoBefore);
}

TEST_F(DoorCallTest, ALocalCallTouchesNoFileOfTheBbs) {
    // Without the drop file the session is local, even though the rest of the installation is
    // unchanged.
    fs::remove(inst.nodeDir / "EXITINFO.BBS");
    // A remote call removes this file, as the test above shows; here it has to survive.
    tools::writeFile(inst.root / "SEM/RAREADY.1", std::string());
    auto before = snapshot(inst.root);
    // A file in no area: whatever the tagging does, it changes nothing.
    Result r = runMarq(invocation({"C:\\ELSEWHERE\\X.ZIP"}));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    auto after = snapshot(inst.root);
    // The entry is taken out of both snapshots, so a difference there does not count. Any other
    // file added, removed or changed makes the comparison fail.
    before.erase(inst.doorDir / "marq");
    after.erase(inst.doorDir / "marq");
    EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace marq::e2e
