// The program's path as it was started: through a link in a door directory
// it is that directory's, with a bare name it is the program's own file.
#include "platform/program_path.h"

#include <gtest/gtest.h>

namespace marq::platform {
namespace {

TEST(ProgramPath, StartedPathIsArgvZeroMadeAbsolute) {
    struct Case {
        const char* argv0;
        const char* cwd;
        const char* path;
    } cases[] = {
        {"/srv/bbs/DOOR/marq", "/tmp", "/srv/bbs/DOOR/marq"},
        {"./marq", "/srv/bbs/DOOR", "/srv/bbs/DOOR/marq"},
        {"../DOOR/marq", "/srv/bbs/NODE1", "/srv/bbs/DOOR/marq"},
        {"DOOR//marq", "/srv/bbs", "/srv/bbs/DOOR/marq"},
        // A bare name was found along PATH: no directory to take.
        {"marq", "/srv/bbs/DOOR", ""},
        {"./marq", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(startedPath(c.argv0, c.cwd), c.path) << c.argv0 << " in " << c.cwd;
}

TEST(ProgramPath, WithoutAPathItIsTheProgramsOwnFile) {
    noteProgramStart("platform_tests");
    std::string p = programPath();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), '/');
    EXPECT_EQ(p.substr(p.rfind('/') + 1), "platform_tests");
    noteProgramStart("/srv/bbs/DOOR/marq");
    EXPECT_EQ(programPath(), "/srv/bbs/DOOR/marq");
    noteProgramStart(nullptr);
}

}  // namespace
}  // namespace marq::platform
