#include "support/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/lock_holder.h"
#include "fakes/fake_platform.h"
#include "fakes/process_crowd.h"
#include "fakes/temp_dir.h"
#include "support/erase_file.h"
#include "support/program_end.h"

namespace marq {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

class ReplaceFileTest : public ::testing::Test {
protected:
    std::set<std::string> entries(const std::string& sub = "NODE1") const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.at(sub))) names.insert(e.path().filename().string());
        return names;
    }
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    testing::FakePlatform fake;
    TempDir dir;
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
};

TEST_F(ReplaceFileTest, ReplacesTheFileOfAnyCaseAndLeavesNothingElse) {
    dir.write("NODE1/EXITINFO.BBS", std::string(3000, 'o'));
    chmod(dir.at("NODE1/EXITINFO.BBS").c_str(), 0640);
    EXPECT_EQ(replaceFile("C:\\node1\\exitinfo.bbs", "new image"), 0);
    EXPECT_EQ(dir.read("NODE1/EXITINFO.BBS"), "new image");
    EXPECT_EQ(entries(), (std::set<std::string>{"EXITINFO.BBS"}));
    EXPECT_EQ(modeOf(dir.at("NODE1/EXITINFO.BBS")), 0640u);
}

TEST_F(ReplaceFileTest, CreatesAMissingFileWithTheNameAsWritten) {
    dir.makeDir("NODE1");
    EXPECT_EQ(replaceFile("C:\\NODE1\\DOOR.SYS", "COM1:\r\n"), 0);
    EXPECT_EQ(dir.read("NODE1/DOOR.SYS"), "COM1:\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"DOOR.SYS"}));
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(modeOf(dir.at("NODE1/DOOR.SYS")), 0666u & ~mask);
}

TEST_F(ReplaceFileTest, ALinkedFileIsReplacedWhereItIs) {
    dir.write("SHARED/DORINFO1.DEF", "old");
    dir.makeDir("NODE1");
    fs::create_symlink(dir.at("SHARED/DORINFO1.DEF"), dir.at("NODE1/DORINFO1.DEF"));
    EXPECT_EQ(replaceFile("C:\\NODE1\\DORINFO1.DEF", "new"), 0);
    EXPECT_TRUE(fs::is_symlink(dir.at("NODE1/DORINFO1.DEF")));
    EXPECT_EQ(dir.read("SHARED/DORINFO1.DEF"), "new");
    EXPECT_EQ(entries("SHARED"), (std::set<std::string>{"DORINFO1.DEF"}));
}

TEST_F(ReplaceFileTest, ACreateThatCannotWorkAnswersWithTheDosError) {
    EXPECT_EQ(replaceFile("C:\\MISSING\\DOOR.SYS", "x"), 3);
    dir.makeDir("NODE1/DOOR.SYS");
    EXPECT_EQ(replaceFile("C:\\NODE1\\DOOR.SYS", "x"), 5);
    EXPECT_TRUE(fs::is_directory(dir.at("NODE1/DOOR.SYS")));
    EXPECT_EQ(replaceFile("Q:\\DOOR.SYS", "x"), 3);
}

// A disk that fills up while the new file is written: the old file stays as
// it was and no temporary file is left. (A file-size limit stands in for
// the full disk; the write then fails with EFBIG.)
TEST_F(ReplaceFileTest, AFailingWriteKeepsTheOldFileAndIsAWriteError) {
    dir.write("NODE1/EXITINFO.BBS", "the old image");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            replaceFile("C:\\NODE1\\EXITINFO.BBS", std::string(2363, 'n'));
        } catch (const ProgramEnd& end) {
            _exit(end.runtimeError && end.exitCode == 101 ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("NODE1/EXITINFO.BBS"), "the old image");
    EXPECT_EQ(entries(), (std::set<std::string>{"EXITINFO.BBS"}));
}

// A rewrite killed between making its temporary file and the rename leaves
// the temporary file behind. The next rewrite of the same file removes such
// leftovers once they are a while old and no live rewrite holds them;
// temporary files of other files in the directory are not its business.
TEST_F(ReplaceFileTest, TheNextRewriteRemovesItsOwnLeftovers) {
    dir.write("NODE1/EXITINFO.BBS", "old");
    const auto leftover = [&](const std::string& name, int ageSeconds) {
        dir.write("NODE1/" + name, "");
        timeval now{};
        gettimeofday(&now, nullptr);
        timeval times[2] = {{now.tv_sec - ageSeconds, 0}, {now.tv_sec - ageSeconds, 0}};
        utimes(dir.at("NODE1/" + name).c_str(), times);
    };
    leftover(".EXITINFO.BBS.a1B2c3", 120);  // its own, a killed rewrite's
    leftover(".EXITINFO.BBS.Zz9Yy8", 3600);
    leftover(".EXITINFO.BBS.Fresh1", 0);     // a rewrite that may still be at work
    leftover(".EXITINFO.BBS.Held01", 120);   // a rewrite that is at work
    leftover(".DOOR.SYS.a1B2c3", 120);       // another file's
    leftover(".EXITINFO.BBS.toolong", 120);  // not a temporary name
    leftover(".EXITINFO.BBS.ab-cd!", 120);
    leftover("EXITINFO.BBS.a1B2c3", 120);
    testing::LockHolder liveRewrite(dir.at("NODE1/.EXITINFO.BBS.Held01"));
    EXPECT_EQ(replaceFile("C:\\NODE1\\EXITINFO.BBS", "new"), 0);
    EXPECT_EQ(dir.read("NODE1/EXITINFO.BBS"), "new");
    EXPECT_EQ(entries(), (std::set<std::string>{"EXITINFO.BBS", ".EXITINFO.BBS.Fresh1", ".EXITINFO.BBS.Held01",
                                                ".DOOR.SYS.a1B2c3", ".EXITINFO.BBS.toolong", ".EXITINFO.BBS.ab-cd!",
                                                "EXITINFO.BBS.a1B2c3"}));
}

// Nodes rewriting their own files in one directory at the same time never
// take each other's temporary files away.
TEST_F(ReplaceFileTest, ParallelRewritesInOneDirectoryAllSucceed) {
    dir.makeDir("NODE1");
    std::vector<int> results = testing::runTogether(12, [](int i) {
        const std::string name = "C:\\NODE1\\FILE" + std::to_string(i % 4) + ".BBS";
        for (int round = 0; round < 30; ++round) replaceFile(name, std::string(200, static_cast<char>('a' + i)));
        return 0;
    });
    EXPECT_EQ(results, std::vector<int>(12, 0));
    EXPECT_EQ(entries(), (std::set<std::string>{"FILE0.BBS", "FILE1.BBS", "FILE2.BBS", "FILE3.BBS"}));
}

TEST_F(ReplaceFileTest, EraseFileDeletesFilesOnly) {
    dir.write("SEM/USERDOES.3", "x");
    dir.makeDir("SEM/RAREADY.3");
    EXPECT_EQ(eraseFile("C:\\sem\\userdoes.3"), 0);
    EXPECT_FALSE(dir.exists("SEM/USERDOES.3"));
    EXPECT_EQ(eraseFile("C:\\SEM\\USERDOES.3"), 2);
    EXPECT_EQ(eraseFile("C:\\SEM\\RAREADY.3"), 5);
    EXPECT_TRUE(dir.exists("SEM/RAREADY.3"));
    EXPECT_EQ(eraseFile("C:\\NONE\\USERDOES.3"), 3);
}

}  // namespace
}  // namespace marq
