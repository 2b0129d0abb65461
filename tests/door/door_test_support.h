// A sample BBS installation on drive C: of a temporary directory, with the
// node's directory as the current directory and fake platform services,
// for the tests of the door's start-up, drop files and presence files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "door/run_reset.h"
#include "door/runtime/door_state.h"
#include "fakes/fake_platform.h"
#include "fakes/program_ends.h"
#include "fakes/temp_dir.h"
#include "support/program_end.h"
#include "tools/bbs_builder.h"

namespace marq::testing {

class DoorInstallationTest : public ::testing::Test {
public:
    void SetUp() override {
        resetRun();
        build(tools::SampleOptions{});
        oldCwd_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(inst.nodeDir.c_str()), 0);
    }
    void TearDown() override {
        resetRun();
        if (chdir(oldCwd_) != 0) ADD_FAILURE();
        std::free(oldCwd_);
    }

    // (Re)builds the installation with other options.
    void build(const tools::SampleOptions& options) { inst = tools::buildSampleInstallation(dir.path(), options); }

    // A file of the installation, by its path under the root.
    std::string file(const std::string& relative) const { return dir.read(relative); }
    void put(const std::string& relative, const std::string& bytes) const { dir.write(relative, bytes); }
    static std::string str(const tools::Bytes& b) { return std::string(b.data().begin(), b.data().end()); }

    FakePlatform fake;
    TempDir dir;
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
    ScopedEnv ra{"RA", "C:\\RA"};
    tools::SampleInstallation inst;

protected:
    char* oldCwd_ = nullptr;
};

}  // namespace marq::testing
