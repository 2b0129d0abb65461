// A rewrite prepared for a crash that was cut off before its rename (the
// handler's time limit) leaves its temporary file; the door's next ordinary
// rewrite of the file removes it as a killed rewrite's.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>

#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"
#include "platform/prepared_rewrite.h"
#include "support/replace_file.h"

namespace marq {
namespace {

namespace fs = std::filesystem;

TEST(PreparedRewriteLeftover, IsRemovedByTheNextRewriteOfTheFile) {
    testing::FakePlatform fake;
    testing::TempDir dir;
    testing::ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
    dir.write("NODE1/EXITINFO.BBS", "old");
    platform::PreparedRewrite rewrite;
    ASSERT_TRUE(rewrite.prepare(dir.at("NODE1/EXITINFO.BBS")));
    const std::string leftover = rewrite.temporaryPath();
    ASSERT_EQ(fs::path(leftover).parent_path(), fs::path(dir.at("NODE1")));
    dir.write("NODE1/" + fs::path(leftover).filename().string(), "half");
    timeval now{};
    gettimeofday(&now, nullptr);
    const timeval times[2] = {{now.tv_sec - 120, 0}, {now.tv_sec - 120, 0}};
    utimes(leftover.c_str(), times);
    EXPECT_EQ(replaceFile("C:\\NODE1\\EXITINFO.BBS", "new"), 0);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(dir.read("NODE1/EXITINFO.BBS"), "new");
}

}  // namespace
}  // namespace marq
