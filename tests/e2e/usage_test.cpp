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
    Invocation inv;
    inv.cwd = inst.nodeDir;
    inv.programDir = inst.doorDir;
    inv.env = {{"DOOR_DRIVE_C", inst.root.string()}, {"RA", inst.raPath}};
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

}  // namespace
}  // namespace marq::e2e
