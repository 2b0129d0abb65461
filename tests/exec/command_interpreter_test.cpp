/*
 * Checks how the command interpreter is chosen: resolveInterpreter() tries COMSPEC, then SHELL,
 * then /bin/sh, and interpreterPath() and interpreterArgs() report the result. The choice is held
 * in a cache that outlives a change of the environment, so a test that wants a new choice calls
 * clearInterpreterCache() before it resolves again.
 */
#include "exec/command_interpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "exec_fixture.h"

namespace marq {
namespace {

using testing::canonicalBinSh;
using testing::InterpreterReset;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeProgram;

// The member order matters: bin_ and cwd_ need dir_, and at the end the old current directory is
// restored before dir_ deletes the temporary one. PATH holds bin_ alone, which keeps the host's
// programs out of the search.
class Interpreter : public ::testing::Test {
protected:
    Interpreter() : bin_(dir_.mkdir("bin")), cwd_(dir_.path()), path_("PATH", bin_), shell_("SHELL", std::nullopt) {
        writeProgram(bin_ + "/mysh", "");
    }
    TempDir dir_;
    std::string bin_;
    ScopedCwd cwd_;
    ScopedEnv path_;
    ScopedEnv shell_;
    InterpreterReset reset_;
};

TEST_F(Interpreter, ComspecGivesTheProgramAndItsOptions) {
    ScopedEnv drive("DOOR_DRIVE_C", dir_.path());
    struct Case {
        const char* comspec;
        const char* args;
    };
    // The name ends at a blank or a semicolon. Options are kept with one blank added, so "  mysh
    // -e -x " gives "-e -x  " with two blanks at the end.
    const Case cases[] = {
        {"mysh -e", "-e "},
        {"  mysh   -e -x ", "-e -x  "},
        {"mysh", ""},
        {"C:\\BIN\\MYSH /E:1024", "/E:1024 "},
        {"mysh;opt", ";opt "},
    };
    for (const Case& c : cases) {
        ScopedEnv comspec("COMSPEC", c.comspec);
        clearInterpreterCache();
        resolveInterpreter();
        EXPECT_EQ(interpreterPath().view(), bin_ + "/mysh") << c.comspec;
        EXPECT_EQ(interpreterArgs().view(), c.args) << c.comspec;
    }
}

TEST_F(Interpreter, WithoutAUsableComspecShellThenBinShAreTaken) {
    ScopedEnv comspec("COMSPEC", "nosuchshell -e");
    writeProgram(bin_ + "/othersh", "");
    {
        ScopedEnv shell("SHELL", bin_ + "/othersh");
        clearInterpreterCache();
        resolveInterpreter();
        EXPECT_EQ(interpreterPath().view(), bin_ + "/othersh");
        EXPECT_EQ(interpreterArgs().view(), "");
    }
    clearInterpreterCache();
    resolveInterpreter();
    EXPECT_EQ(interpreterPath().view(), canonicalBinSh());
    EXPECT_EQ(interpreterArgs().view(), "");
}

TEST_F(Interpreter, TheChoiceIsKeptUntilTheCacheIsCleared) {
    EXPECT_TRUE(interpreterPath().empty());
    {
        ScopedEnv comspec("COMSPEC", "mysh -i");
        resolveInterpreter();
    }
    // From here on later can be found, so only the cache keeps mysh and -i in place.
    writeProgram(bin_ + "/later", "");
    ScopedEnv comspec("COMSPEC", "later");
    resolveInterpreter();
    EXPECT_EQ(interpreterPath().view(), bin_ + "/mysh");
    EXPECT_EQ(interpreterArgs().view(), "-i ");
    clearInterpreterCache();
    resolveInterpreter();
    EXPECT_EQ(interpreterPath().view(), bin_ + "/later");
}

}  // namespace
}  // namespace marq
