// The program without words: only the usage text, nothing else touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/lib/run_marq.h"
#include "fakes/temp_dir.h"
#include "tools/bbs_builder.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

TEST(Usage, NoWordsShowsTheUsageTextAndTouchesNoFile) {
    testing::TempDir dir;
    tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path());
    Invocation inv = doorInvocation(inst, {});
    auto before = snapshot(inst.root);
    Result r = runMarq(inv);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "VeXIM! MARQ v1.2\n"
              "\n"
              "MARQ! /U = User interface\n"
              "MARQ! <filename> = Add MARQ string to file description\n");
    auto after = snapshot(inst.root);
    after.erase(inst.doorDir / "marq");
    before.erase(inst.doorDir / "marq");
    EXPECT_EQ(before, after);
}

// --help and --version answer at once: no RA needed, no drop file read, no
// line opened for the remote caller the drop file names, nothing written.
TEST(Usage, HelpAndVersionAnswerWithoutTouchingAnything) {
    testing::TempDir dir;
    tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path());
    struct Case {
        const char* word;
        const char* startsWith;
    } cases[] = {
        {"--help", "VeXIM! MARQ v1.2\n\nMARQ! /U = User interface\nMARQ! <filename> = Add MARQ string to file description\n\n"},
        {"-h", "VeXIM! MARQ v1.2\n\nMARQ! /U"},
        {"--version", "VeXIM! MARQ v1.2\n"},
        {"-V", "VeXIM! MARQ v1.2\n"},
    };
    for (const Case& c : cases) {
        Invocation inv;
        inv.args = {c.word, "/U"};
        inv.cwd = inst.nodeDir;
        inv.programDir = inst.doorDir;
        inv.env = {{"DOOR_DRIVE_C", inst.root.string()}};
        inv.withCallerSocket = true;
        auto before = snapshot(inst.root);
        Result r = runMarq(inv);
        EXPECT_EQ(r.exitCode, 0) << c.word;
        EXPECT_EQ(r.out.rfind(c.startsWith, 0), 0u) << c.word << ": " << r.out;
        EXPECT_EQ(r.callerReceived, "") << c.word;
        auto after = snapshot(inst.root);
        before.erase(inst.doorDir / "marq");
        after.erase(inst.doorDir / "marq");
        EXPECT_TRUE(after == before) << c.word << ": files changed";
    }
    Invocation version;
    version.args = {"--version"};
    EXPECT_EQ(runMarq(version).out, "VeXIM! MARQ v1.2\n");
}

// --help names every setting the program reads, so that a message about
// one of them can be looked up there.
TEST(Usage, HelpListsEverySettingAndWhereTheSwitchesGo) {
    Invocation help;
    help.args = {"--help"};
    const Result r = runMarq(help);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* setting : {"  RA ", "DOOR_DRIVE_<X>", "DOOR_COM<n>", "DOOR_CHARSET_<n>", "DOOR_ERASE_<n>",
                                "COMSPEC", "PATH", "TMP", "marq -L <file>", "DOOR.SYS"})
        EXPECT_NE(r.out.find(setting), std::string::npos) << setting;
}

}  // namespace
}  // namespace marq::e2e
