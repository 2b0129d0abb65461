/*
 * Checks how a typed program name becomes a full path and a kind: program, batch file, interpreter
 * alone, not found or a name error. Each test lays out small files in a working directory and two
 * PATH directories, resolves a name through the fixture, then compares the returned kind and often
 * the path left in found_. The search depends on the process's current directory and environment,
 * which the fixture sets for each test and puts back afterwards.
 */
#include "exec/program_resolution.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "exec/command_interpreter.h"
#include "exec/name_qualification.h"
#include "exec_fixture.h"

namespace marq {
namespace {

using testing::InterpreterReset;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeFile;
using testing::writeProgram;

// Members are built in the order they are declared and destroyed in reverse. The directories must
// therefore stand before cwd_ and path_, which use them, and the old PATH and current directory
// are back before dir_ removes the tree.
class ResolveProgram : public ::testing::Test {
protected:
    ResolveProgram()
        : work_(dir_.mkdir("work")),
          p1_(dir_.mkdir("p1")),
          p2_(dir_.mkdir("p2")),
          cwd_(work_),
          path_("PATH", p1_ + ":" + p2_) {}

    // resolveProgram rewrites its argument in place, so found_ holds the full path after a
    // success; read it before the next call.
    ProgramKind resolve(std::string_view name) {
        found_ = Text(name);
        return resolveProgram(found_);
    }

    TempDir dir_;
    std::string work_, p1_, p2_;
    ScopedCwd cwd_;
    ScopedEnv path_;
    InterpreterReset interpreter_;
    Text found_;
};

TEST_F(ResolveProgram, CurrentDirectoryComesBeforePath) {
    writeProgram(p1_ + "/tool", "");
    EXPECT_EQ(resolve("tool"), kProgramFile);
    EXPECT_EQ(found_.view(), p1_ + "/tool");

    // The copy in p1 stays, so only the order of search can make the result change.
    writeProgram(work_ + "/tool", "");
    EXPECT_EQ(resolve("tool"), kProgramFile);
    EXPECT_EQ(found_.view(), work_ + "/tool");
}

TEST_F(ResolveProgram, PathDirectoriesAreTriedInOrderEachWithEveryExtension) {
    writeProgram(p2_ + "/tool", "");
    // p2 has the exact name, yet p1 wins with its last extension: all forms are tried in one
    // directory before the next. The file has mode 0644, so a batch file needs no execute
    // permission.
    writeFile(p1_ + "/TOOL.SH", "");
    EXPECT_EQ(resolve("tool"), kBatchFile);
    EXPECT_EQ(found_.view(), p1_ + "/TOOL.SH");
}

TEST_F(ResolveProgram, WithoutExtensionTheNameAsGivenComesFirstThenComExeBatSh) {
    const std::string order[] = {"tool", "TOOL.COM", "tool.exe", "Tool.Bat", "tool.sh"};
    for (const std::string& f : order) writeProgram(work_ + "/" + f, "");
    for (const std::string& f : order) {
        ProgramKind expected = (f == "Tool.Bat" || f == "tool.sh") ? kBatchFile : kProgramFile;
        EXPECT_EQ(resolve("TOOL"), expected) << f;
        EXPECT_EQ(found_.view(), work_ + "/" + f);
        // Removing the winner lets the next in order show: "tool" first, then TOOL.COM, and so on
        // until nothing is left.
        unlink((work_ + "/" + f).c_str());
    }
    EXPECT_EQ(resolve("TOOL"), kProgramNotFound);
}

TEST_F(ResolveProgram, AGivenExtensionIsTakenAsItStands) {
    writeProgram(work_ + "/x.exe", "");
    writeFile(work_ + "/x.bat", "");
    EXPECT_EQ(resolve("X.BAT"), kBatchFile);
    EXPECT_EQ(found_.view(), work_ + "/x.bat");
    // x.exe is there, but a given .com is not exchanged for another extension.
    EXPECT_EQ(resolve("x.com"), kProgramNotFound);
}

TEST_F(ResolveProgram, AFileWithoutExecutePermissionIsNoProgram) {
    // The unusable file does not end the search; it goes on to p1.
    writeFile(work_ + "/tool.exe", "", 0644);
    writeProgram(p1_ + "/tool.exe", "");
    EXPECT_EQ(resolve("tool.exe"), kProgramFile);
    EXPECT_EQ(found_.view(), p1_ + "/tool.exe");
}

TEST_F(ResolveProgram, ANameWithADirectoryIsNeverSearchedOnPath) {
    // With work/sub present, the directory is valid and only the file is missing. "nodir" below
    // has no directory at all and gives a different result.
    dir_.mkdir("work/sub");
    dir_.mkdir("p1/sub");
    writeProgram(p1_ + "/sub/tool", "");
    writeProgram(p1_ + "/tool", "");
    EXPECT_EQ(resolve("sub/tool"), kProgramNotFound);
    EXPECT_EQ(resolve(".\\tool"), kProgramNotFound);
    EXPECT_EQ(resolve("nodir/tool"), static_cast<ProgramKind>(nameerror::kNoDirectory));

    // A drive letter counts as a directory too: P: stands for p1, so both names are found there
    // without PATH.
    ScopedEnv drive("DOOR_DRIVE_P", p1_);
    EXPECT_EQ(resolve("P:tool"), kProgramFile);
    EXPECT_EQ(resolve("P:sub\\tool"), kProgramFile);
    EXPECT_EQ(found_.view(), p1_ + "/sub/tool");
}

TEST_F(ResolveProgram, WildcardsOrNoFileNameGiveMinusThree) {
    // "to?l" would match this file if wildcards were expanded.
    writeProgram(work_ + "/tool", "");
    for (const char* name : {"to?l", "*.sh", "..\\work\\", ".", "  "})
        EXPECT_EQ(resolve(name), static_cast<ProgramKind>(nameerror::kBadName)) << name;
}

TEST_F(ResolveProgram, AnEmptyNameIsTheInterpreterItself) {
    // Whether there is one is the runner's question (findProgramToRun).
    EXPECT_EQ(resolve(""), kInterpreterOnly);
    // The fixture cleared the cache, so the first answer came before this call filled it; the
    // second must be the same.
    resolveInterpreter();
    ASSERT_FALSE(interpreterPath().empty());
    EXPECT_EQ(resolve(""), kInterpreterOnly);
}

TEST_F(ResolveProgram, PathMayBeWrittenTheDosWayAndBadEntriesArePassedOver) {
    writeProgram(p2_ + "/tool.exe", "");
    ScopedEnv drive("DOOR_DRIVE_Z", dir_.path());
    {
        // Z:\P2 leads to p2 despite its case, past a missing directory and an empty entry.
        ScopedEnv dosPath("PATH", "Z:\\NOWHERE;;Z:\\P2");
        EXPECT_EQ(resolve("TOOL"), kProgramFile);
        EXPECT_EQ(found_.view(), p2_ + "/tool.exe");
    }
    {
        ScopedEnv linuxPath("PATH", "/no/such/dir::" + p2_);
        EXPECT_EQ(resolve("tool"), kProgramFile);
        EXPECT_EQ(found_.view(), p2_ + "/tool.exe");
    }
    {
        // A one-character directory first (the current one) is no drive.
        ScopedEnv dotFirst("PATH", ".:" + p2_);
        EXPECT_EQ(resolve("tool"), kProgramFile);
        EXPECT_EQ(found_.view(), p2_ + "/tool.exe");
    }
}

TEST_F(ResolveProgram, LongNamesAreNotCut) {
    writeProgram(work_ + "/uploadscanner", "");
    // A decoy with the first eight letters of the name, which a lookup cut to DOS length would
    // find instead.
    writeProgram(work_ + "/uploadsc", "");
    EXPECT_EQ(resolve("uploadscanner"), kProgramFile);
    EXPECT_EQ(found_.view(), work_ + "/uploadscanner");
}

}  // namespace
}  // namespace marq
