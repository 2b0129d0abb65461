/*
 * Runs real shell scripts through runCommand and checks the exit code it hands back and the exact
 * arguments the child received. Each script writes its arguments to a file beside itself, so a
 * test creates the script, runs it and then reads that file. The fixture resets the run state
 * before and after a test and fixes the shell environment while it lasts.
 */
#include "door/sysop/external_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/run_reset.h"
#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"

namespace marq {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

class RunCommand : public ::testing::Test {
protected:
    RunCommand() { testing::resetRun(); }
    ~RunCommand() override { testing::resetRun(); }

    // An executable script that writes each argument it gets, in brackets,
    // into args.txt beside it, and ends with the given exit code.
    std::string script(const std::string& relative, int exitCode = 0) const {
        std::string path = dir_.at(relative);
        dir_.write(relative, "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit " +
                                 std::to_string(exitCode) + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string argsOf(const std::string& dirRelative) const { return dir_.read(dirRelative + "/args.txt"); }

    testing::FakePlatform fake_;
    TempDir dir_;
    ScopedEnv comspec_{"COMSPEC", nullptr};
    ScopedEnv shell_{"SHELL", "/bin/sh"};
};

TEST_F(RunCommand, GivesTheChildsExitCode) {
    EXPECT_EQ(runCommand(script("bin/code", 3), ""), 3);
}

TEST_F(RunCommand, ParametersAreSplitAndLiteralWordsFollowWhole) {
    std::string program = script("bin/args");
    EXPECT_EQ(runCommand(program, "-a  \"b c\"", {"x y", "", "$(z)"}), 0);
    EXPECT_EQ(argsOf("bin"), "[-a]\n[b c]\n[x y]\n[]\n[$(z)]\n");
}

TEST_F(RunCommand, CommandAndParametersAreCutTo79CharactersButLiteralWordsAreNot) {
    // A program whose path is exactly 79 characters long.
    if (dir_.path().size() > 60) GTEST_SKIP() << "temporary directory too long";
    // The path is the directory, a slash, this name and "/prog". A temporary directory of 40
    // characters leaves 79 - 40 - 1 - 5 = 33 letters.
    std::string dirName(79 - dir_.path().size() - 1 - 5, 'd');
    std::string program = script(dirName + "/prog");
    ASSERT_EQ(program.size(), 79u);
    // 77 letters, a blank and q make 79 characters, so the cut falls just before "rest" and the
    // second argument arrives as q alone.
    std::string parameters = std::string(77, 'p') + " q" + "rest";
    std::string literal(300, 'L');
    EXPECT_EQ(runCommand(program + "EXTRA", parameters, {literal}), 0);
    EXPECT_EQ(argsOf(dirName), "[" + std::string(77, 'p') + "]\n[q]\n[" + literal + "]\n");
}

TEST_F(RunCommand, AMissingProgramGivesTheFailureWord) {
    EXPECT_EQ(runCommand(dir_.at("nothing-here"), ""), 0x0200);
}

}  // namespace
}  // namespace marq
