/*
 * Checks which directory findSwapDirectory picks, and that the path comes back absolute with a
 * closing slash, for several settings of TMP and TEMP.
 */
#include "exec/swap_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "exec_fixture.h"

namespace marq {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeFile;

TEST(FindSwapDirectory, TakesTheFirstWritableDirectoryOfTmpTempAndTheCurrentOne) {
    TempDir dir;
    const std::string locked = dir.mkdir("locked");
    const std::string temp = dir.mkdir("temp");
    const std::string work = dir.mkdir("work");
    writeFile(dir / "afile", "");
    chmod(locked.c_str(), 0555);
    ScopedCwd cwd(work);

    struct Case {
        std::optional<std::string> tmp, temp;
        std::string expected;
    };
    // In turn, TMP is read-only, missing, empty and a plain file. The third TEMP is relative to
    // work and differs in case; the last is unset, which leaves the current directory.
    const Case cases[] = {
        {locked, temp, temp + "/"},
        {dir / "missing", temp, temp + "/"},
        {std::string(""), std::string("../TEMP"), temp + "/"},
        {dir / "afile", std::nullopt, work + "/"},
    };
    for (const Case& c : cases) {
        ScopedEnv tmp("TMP", c.tmp);
        ScopedEnv tempVar("TEMP", c.temp);
        Text found;
        ASSERT_TRUE(findSwapDirectory(found));
        EXPECT_EQ(found.view(), c.expected);
    }
}

}  // namespace
}  // namespace marq
