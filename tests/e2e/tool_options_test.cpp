// The helper tools and scripts answer --help and refuse an option they do
// not know, instead of taking it for a directory or a file.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fakes/temp_dir.h"

namespace marq::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell in cwd and returns its exit code, or -1 if the shell did not
// exit normally. std::system gives a wait status, not the code itself, so a plain comparison with
// 2 would fail without WEXITSTATUS.
int run(const std::string& command, const fs::path& cwd, const std::string& log) {
    // The command goes in unquoted, so each case quotes its own paths and may begin with an
    // assignment such as MARQ_JOBS=0. The redirection belongs to the command alone: if cd fails,
    // no log is written.
    const std::string line = "cd \"" + cwd.string() + "\" && " + command + " > \"" + log + "\" 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ToolOptions, HelpIsAnsweredAndAnUnknownOptionRefused) {
    testing::TempDir dir;
    const std::string source = MARQ_SOURCE_DIR;
    struct Case {
        std::string command;
        // 0 when help was asked for, 2 for a refused word or value and for a call without
        // arguments.
        int exitCode;
        // A part of the output is enough, from stdout or stderr alike.
        std::string says;
    } cases[] = {
        {std::string("\"") + MAKE_SAMPLE_BBS + "\" --help", 0, "usage: make-sample-bbs DIR"},
        {std::string("\"") + MAKE_SAMPLE_BBS + "\" -h", 0, "usage: make-sample-bbs DIR"},
        {std::string("\"") + MAKE_SAMPLE_BBS + "\" --bogus", 2, "unknown option --bogus"},
        {std::string("\"") + MAKE_SAMPLE_BBS + "\" bbs --bogus", 2, "unknown option --bogus"},
        {std::string("\"") + MAKE_SAMPLE_BBS + "\" bbs --nodes 0", 2, "--nodes takes 1 to 9"},
        {std::string("\"") + MAKE_SAMPLE_BBS + "\"", 2, "usage: make-sample-bbs DIR"},
        {std::string("\"") + FDB_SHOW + "\" --help", 0, "usage: fdb-show FDB_DIR AREA FILE"},
        {std::string("\"") + FDB_SHOW + "\" -x FDB 1 TOOL.ZIP", 2, "unknown option -x"},
        {"sh \"" + source + "/tools/test.sh\" --help", 0, "usage: sh tools/test.sh"},
        {"sh \"" + source + "/tools/test.sh\" --fast", 2, "unknown option --fast"},
        {"MARQ_JOBS=lots sh \"" + source + "/tools/test.sh\"", 2, "MARQ_JOBS takes a number of jobs from 1 up (lots)"},
        {"MARQ_JOBS=0 sh \"" + source + "/tools/test.sh\"", 2, "MARQ_JOBS takes a number"},
        {"MARQ_JOBS=many sh \"" + source + "/tools/demo.sh\"", 2, "MARQ_JOBS takes a number of compile jobs"},
        {"sh \"" + source + "/tools/demo.sh\" --help", 0, "usage: sh tools/demo.sh"},
        {"sh \"" + source + "/tools/demo.sh\" -q", 2, "unknown option -q"},
        {"sh \"" + source + "/tools/setup-deps.sh\" --help", 0, "usage: sh tools/setup-deps.sh"},
        {"sh \"" + source + "/tools/setup-deps.sh\" --yes", 2, "unknown option --yes"},
    };
    // Every case runs inside the temporary directory, so a tool that took "--bogus" for a
    // directory to create would leave it where the last loop looks.
    for (const Case& c : cases) {
        // The same log serves each case; ">" empties it first, so a text left by the case before
        // cannot satisfy this one.
        const std::string log = dir.at("out.txt");
        EXPECT_EQ(run(c.command, dir.path(), log), c.exitCode) << c.command;
        EXPECT_NE(dir.read("out.txt").find(c.says), std::string::npos) << c.command << ": " << dir.read("out.txt");
    }
    // Nothing was built in a directory named like an option.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string(), "out.txt") << e.path();
}

}  // namespace
}  // namespace marq::e2e
