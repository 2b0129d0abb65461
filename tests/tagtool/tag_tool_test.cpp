// The whole tool on a sample BBS, found through RA as the sysop runs it.
#include "tagtool/tag_tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "fakes/temp_dir.h"
#include "platform/shared_file.h"
#include "tools/bbs_builder.h"

namespace marq::tags {
namespace {

using marq::testing::ScopedEnv;
using marq::testing::TempDir;

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

ToolRun runTool(const std::vector<std::string>& words) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = runTagTool(words, in, out, err, false);
    return {code, out.str(), err.str()};
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A file system without locks: the store is used unlocked, as the door and
// the tagging use it, and the sysop is told once what that means.
TEST(TagTool, OnAFileSystemWithoutLocksItSaysSoOnce) {
    TempDir dir;
    tools::SampleOptions options;
    options.storedTagLines = {{"John Smith", "John's line"}};
    const tools::SampleInstallation inst = tools::buildSampleInstallation(dir.path(), options);
    ScopedEnv drive("DOOR_DRIVE_C", inst.root.c_str());
    ScopedEnv ra("RA", inst.raPath.c_str());
    const std::string warning = "the BBS tree's file system gives no locks; nodes sharing it may lose data";

    ToolRun locked = runTool({"set", "John Smith", "a new line"});
    EXPECT_EQ(locked.code, 0) << locked.err;
    EXPECT_EQ(count(locked.err, warning), 0u) << locked.err;

    platform::resetLocksUnsupported();
    platform::SharedFileCalls calls = platform::sharedFileCalls();
    calls.setLock = [](int, struct flock*) {
        errno = ENOSYS;
        return -1;
    };
    platform::ScopedSharedFileCalls noLocks(calls);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"set", "John Smith", "the line unlocked"}, {"list"}, {"check"}}) {
        SCOPED_TRACE(words[0]);
        const ToolRun r = runTool(words);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(count(r.err, warning), 1u) << r.err;
    }
    EXPECT_NE(runTool({"show", "John Smith"}).out.find("the line unlocked"), std::string::npos);
    platform::resetLocksUnsupported();
}

}  // namespace
}  // namespace marq::tags
