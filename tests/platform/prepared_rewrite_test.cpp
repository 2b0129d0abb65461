/*
 * Replaces files in a real temporary directory in two steps: prepare() settles the target and a
 * temporary name, write() puts a whole new image in place. The results are judged from outside, by
 * the file's bytes, its mode and the directory's listing, where a stray temporary file would show
 * as an extra name. A write needs a successful prepare() first, and one prepared object can serve
 * several writes.
 */
#include "platform/prepared_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "fakes/temp_dir.h"

namespace marq::platform {
namespace {

namespace fs = std::filesystem;
using marq::testing::TempDir;

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The mask drops the file type, so a plain file gives 0640 and not 0100640. If stat fails, the
// zeroed struct makes the result 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

bool put(PreparedRewrite& rewrite, const std::string& bytes) { return rewrite.write(bytes.data(), bytes.size()); }

TEST(PreparedRewrite, ReplacesTheFileWholeKeepingItsModeAndLeavesNothingElse) {
    TempDir dir;
    dir.write("EXITINFO.BBS", std::string(3000, 'o'));
    chmod(dir.at("EXITINFO.BBS").c_str(), 0640);
    PreparedRewrite rewrite;
    ASSERT_TRUE(rewrite.prepare(dir.at("EXITINFO.BBS")));
    // A temporary name taken already (an earlier process of the same id
    // that was cut off) is passed over and left alone.
    dir.write(fs::path(rewrite.temporaryPath()).filename().string(), "someone's");
    // Kept before the write, as the rewrite must move on to another name and the listing below has
    // to name the file planted here.
    const std::string taken = fs::path(rewrite.temporaryPath()).filename().string();
    EXPECT_TRUE(put(rewrite, "new image"));
    EXPECT_EQ(dir.read("EXITINFO.BBS"), "new image");
    EXPECT_EQ(modeOf(dir.at("EXITINFO.BBS")), 0640u);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"EXITINFO.BBS", taken}));
    // Ready for another write.
    EXPECT_TRUE(put(rewrite, "again"));
    EXPECT_EQ(dir.read("EXITINFO.BBS"), "again");
}

TEST(PreparedRewrite, CreatesAMissingFileFromARelativePathAndFollowsALink) {
    TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    PreparedRewrite made;
    // Held and asserted only after changing back: a failed ASSERT returns from the test, which
    // would leave later tests in the temporary directory.
    const bool prepared = made.prepare("NEW.BBS");
    // The current directory may change before the write: the path was
    // made absolute.
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(put(made, "made"));
    EXPECT_EQ(dir.read("NEW.BBS"), "made");

    dir.write("real/EXITINFO.BBS", "old");
    fs::create_symlink(dir.at("real/EXITINFO.BBS"), dir.at("EXITINFO.BBS"));
    PreparedRewrite linked;
    ASSERT_TRUE(linked.prepare(dir.at("EXITINFO.BBS")));
    EXPECT_TRUE(put(linked, "through the link"));
    // A rename onto the link's own path would have put a plain file where the link was.
    EXPECT_TRUE(fs::is_symlink(dir.at("EXITINFO.BBS")));
    EXPECT_EQ(dir.read("real/EXITINFO.BBS"), "through the link");
}

TEST(PreparedRewrite, AFailedRewriteLeavesTheOldFileAndNoTemporaryOne) {
    TempDir dir;
    dir.makeDir("EXITINFO.BBS/inside");  // a directory: the rename fails
    PreparedRewrite rewrite;
    ASSERT_TRUE(rewrite.prepare(dir.at("EXITINFO.BBS")));
    // prepare() accepted the directory, so the failure comes at the last step, when a temporary
    // file may be left behind.
    EXPECT_FALSE(put(rewrite, "new"));
    EXPECT_TRUE(fs::is_directory(dir.at("EXITINFO.BBS/inside")));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"EXITINFO.BBS"}));

    PreparedRewrite never;
    EXPECT_FALSE(put(never, "x"));
    // The name alone is PATH_MAX characters, so with the directory in front the path is over the
    // limit.
    EXPECT_FALSE(never.prepare(dir.path() + "/" + std::string(PATH_MAX, 'x')));
    EXPECT_FALSE(never.ready());
}

}  // namespace
}  // namespace marq::platform
