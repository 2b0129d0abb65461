// Opening a file by its DOS name while other nodes change the directory:
// what a run remembers of the directory (platform/directory_cache.h) never
// makes an open miss the file as it is now.
#include "support/dos_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.h"
#include "platform/dos_path.h"
#include "support/erase_file.h"

namespace marq {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

class DosFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir.write("NODE1/DORINFO1.DEF", "old"); }

    std::string readAll(DosFile& file) {
        std::string bytes(16, '\0');
        bytes.resize(file.readAvailable(bytes.data(), bytes.size()));
        return bytes;
    }

    TempDir dir;
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
    DosFile file;
};

TEST_F(DosFileTest, ANameAnotherNodeRewroteInOtherCaseIsOpenedAsItIsNow) {
    ASSERT_EQ(file.open("C:\\NODE1\\DORINFO1.DEF", 1, OpenMode::ReadOnly), 0);
    file.close();
    std::filesystem::remove(dir.at("NODE1/DORINFO1.DEF"));
    dir.write("NODE1/dorinfo1.def", "new");
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Existing, OpenMode::ExistingOrCreate}) {
        ASSERT_EQ(file.open("C:\\NODE1\\DORINFO1.DEF", 1, mode), 0) << static_cast<int>(mode);
        EXPECT_EQ(readAll(file), "new");
        file.close();
    }
    // Removed altogether: a missing file, and one made afresh where that is
    // the mode, under the name as written.
    std::filesystem::remove(dir.at("NODE1/dorinfo1.def"));
    EXPECT_EQ(file.open("C:\\NODE1\\DORINFO1.DEF", 1, OpenMode::ReadOnly), 2);
    ASSERT_EQ(file.open("C:\\NODE1\\DORINFO1.DEF", 1, OpenMode::ExistingOrCreate), 0);
    file.close();
    EXPECT_TRUE(dir.exists("NODE1/DORINFO1.DEF"));
    EXPECT_FALSE(dir.exists("NODE1/dorinfo1.def"));
}

TEST_F(DosFileTest, AFileTheRunRemovedIsGoneForEveryLookup) {
    ASSERT_EQ(file.open("C:\\NODE1\\dorinfo1.def", 1, OpenMode::ReadOnly), 0);
    file.close();
    ASSERT_EQ(eraseFile("C:\\NODE1\\DORINFO1.DEF"), 0);
    EXPECT_EQ(platform::hostPathOf("C:\\NODE1\\dorinfo1.def").dosError, 2);
    // And one it created is there for every lookup.
    ASSERT_EQ(file.open("C:\\NODE1\\Exitinfo.Bbs", 1, OpenMode::Create), 0);
    file.close();
    EXPECT_EQ(platform::hostPathOf("C:\\NODE1\\EXITINFO.BBS").path, dir.at("NODE1/Exitinfo.Bbs"));
}

}  // namespace
}  // namespace marq
