#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"
#include "platform/directory_cache.h"
#include "platform/services.h"

namespace marq::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A BBS tree as copied from DOS (upper case) with some names the program
// wrote in lower or mixed case.
class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("RA/EXITINFO.BBS", "x");
        dir.write("RA/Config.Ra", "c");
        dir.write("RA/abc.txt", "lower");
        dir.write("RA/ABC.TXT", "upper");
        dir.makeDir("FILES/New");
    }
    TempDir dir;
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
};

TEST_F(DosPathTest, ComponentsMatchWithoutRegardToCase) {
    HostPath p = hostPathOf("c:\\ra\\exitinfo.bbs");
    EXPECT_EQ(p.dosError, 0);
    EXPECT_EQ(p.path, dir.at("RA/EXITINFO.BBS"));
    EXPECT_EQ(hostPathOf("C:\\RA\\CONFIG.RA").path, dir.at("RA/Config.Ra"));
    // Forward slashes separate as well.
    EXPECT_EQ(hostPathOf("C:/files/NEW").path, dir.at("FILES/New"));
}

TEST_F(DosPathTest, ExactMatchWinsOverCaseBlindOne) {
    EXPECT_EQ(hostPathOf("C:\\RA\\abc.txt").path, dir.at("RA/abc.txt"));
    EXPECT_EQ(hostPathOf("C:\\RA\\ABC.TXT").path, dir.at("RA/ABC.TXT"));
    // Neither is exact: the first in name order.
    EXPECT_EQ(hostPathOf("C:\\RA\\Abc.Txt").path, dir.at("RA/ABC.TXT"));
}

TEST_F(DosPathTest, LinksCountAsWhatTheyPointAt) {
    ASSERT_EQ(::symlink(dir.at("FILES/New").c_str(), dir.at("FILES/LINK").c_str()), 0);
    ASSERT_EQ(::symlink(dir.at("FILES/NOWHERE").c_str(), dir.at("FILES/DEAD").c_str()), 0);
    // A link to a directory is a directory, in any case.
    for (const char* p : {"C:\\FILES\\LINK\\A.ZIP", "C:\\files\\link\\A.ZIP"}) {
        HostPath h = hostPathForCreate(p);
        EXPECT_EQ(h.dosError, 0) << p;
        EXPECT_EQ(h.path, dir.at("FILES/LINK/A.ZIP")) << p;
    }
    // A dangling link is there, but no directory: path not found, even
    // when a spelling of the name in another case would be looked for.
    EXPECT_EQ(hostPathOf("C:\\FILES\\DEAD\\A.ZIP").dosError, 3);
    EXPECT_EQ(hostPathOf("C:\\FILES\\dead\\A.ZIP").dosError, 3);
    // As the last component it is the entry itself.
    EXPECT_EQ(hostPathOf("C:\\FILES\\dead").path, dir.at("FILES/DEAD"));
}

TEST_F(DosPathTest, CreatingAnExistingNameInOtherCaseIsTheSameFile) {
    // "exitinfo.bbs" written after "EXITINFO.BBS" was read: one file.
    EXPECT_EQ(hostPathForCreate("C:\\RA\\exitinfo.bbs").path, dir.at("RA/EXITINFO.BBS"));
    // A new name is kept as written.
    HostPath fresh = hostPathForCreate("C:\\ra\\NewFile.Dat");
    EXPECT_EQ(fresh.dosError, 0);
    EXPECT_EQ(fresh.path, dir.at("RA/NewFile.Dat"));
}

TEST_F(DosPathTest, MissingEntriesGiveTheirDosErrors) {
    EXPECT_EQ(hostPathOf("C:\\RA\\NOFILE.BBS").dosError, 2);
    EXPECT_EQ(hostPathOf("C:\\NODIR\\FILE.BBS").dosError, 3);
    EXPECT_EQ(hostPathForCreate("C:\\NODIR\\FILE.BBS").dosError, 3);
    // A file used as a directory.
    EXPECT_EQ(hostPathOf("C:\\RA\\EXITINFO.BBS\\X").dosError, 3);
}

TEST_F(DosPathTest, DriveLettersMapThroughTheEnvironment) {
    ScopedEnv other("DOOR_DRIVE_D", (dir.path() + "/FILES").c_str());
    ScopedEnv none("DOOR_DRIVE_Q", nullptr);
    EXPECT_EQ(hostPathOf("d:\\new").path, dir.at("FILES/New"));
    EXPECT_EQ(hostPathOf("Q:\\RA\\CONFIG.RA").dosError, 3);
    EXPECT_EQ(hostPathForCreate("Q:\\NEW.DAT").dosError, 3);
    // Without a drive the path is the host's.
    EXPECT_EQ(hostPathOf(dir.path() + "/ra/config.ra").path, dir.at("RA/Config.Ra"));
}

// Every descriptor this process may open is taken while it lives, as on a
// node that has run out of them.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = dup(0)) >= 0;) taken_.push_back(fd);
    }
    ~DescriptorsUsedUp() {
        for (int fd : taken_) close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

TEST_F(DosPathTest, PathsResolveAsOnDos) {
    dir.write("RA/NOEXT", "n");
    dir.write("RA/DOTTED.", "a Linux name with its dot");
    dir.write("RA/Mixed.Bbs", "a name neither as asked for nor in upper case");
    ScopedEnv files("DOOR_DRIVE_D", dir.at("FILES").c_str());
    struct Case {
        const char* dos;
        bool forCreate;
        bool noDescriptors;
        int dosError;
        const char* host;  // under the temporary directory, when dosError is 0
    } cases[] = {
        // Nothing lies above a drive's root.
        {"D:\\..\\RA\\EXITINFO.BBS", false, false, 3, nullptr},
        {"D:..\\RA\\EXITINFO.BBS", false, false, 3, nullptr},
        {"D:\\NEW\\..\\..\\RA\\X.DAT", true, false, 3, nullptr},
        {"C:\\..", false, false, 3, nullptr},
        {"C:\\FILES\\..\\RA\\.\\EXITINFO.BBS", false, false, 0, "RA/EXITINFO.BBS"},
        {"C:\\RA\\..", false, false, 0, ""},
        // Without a drive, ".." is the host's.
        {"../RA/EXITINFO.BBS", false, false, 0, "RA/EXITINFO.BBS"},
        // A trailing dot is an empty extension; a host name with the dot wins.
        {"C:\\RA\\NOEXT.", false, false, 0, "RA/NOEXT"},
        {"C:\\ra\\noext.", false, false, 0, "RA/NOEXT"},
        {"C:\\RA.\\NOEXT", false, false, 0, "RA/NOEXT"},
        {"C:\\RA\\NEWONE.", true, false, 0, "RA/NEWONE"},
        {"C:\\RA\\DOTTED.", false, false, 0, "RA/DOTTED."},
        {"C:\\RA\\NOEXT..", false, false, 2, nullptr},
        // A directory that cannot be listed is no empty one; an exact name,
        // or one there in upper case, needs no listing.
        {"C:\\RA\\MIXED.BBS", false, true, 4, nullptr},
        {"C:\\ra\\exitinfo.bbs", false, true, 0, "RA/EXITINFO.BBS"},
        {"C:\\FILES\\NEW\\X.DAT", true, true, 4, nullptr},
        {"C:\\RA\\EXITINFO.BBS", false, true, 0, "RA/EXITINFO.BBS"},
    };
    const std::string cwd = dir.at("FILES");
    // In the directory for a while, then back where the test was started:
    // the temporary directory is gone once the test ends.
    struct Cwd {
        std::string saved;
        explicit Cwd(const std::string& to) : saved(std::filesystem::current_path()) {
            std::filesystem::current_path(to);
        }
        ~Cwd() { std::filesystem::current_path(saved); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        // Each case as a run of its own: nothing found by the one before
        // (a listing would answer without descriptors).
        forgetDirectories();
        HostPath p;
        {
            const Cwd inFiles(cwd);
            std::optional<DescriptorsUsedUp> used;
            if (c.noDescriptors) used.emplace();
            p = c.forCreate ? hostPathForCreate(c.dos) : hostPathOf(c.dos);
        }
        EXPECT_EQ(p.dosError, c.dosError) << p.path;
        if (c.host == nullptr) continue;
        const std::filesystem::path expected = dir.at(c.host);
        if (c.forCreate)
            EXPECT_EQ(std::filesystem::weakly_canonical(std::filesystem::path(cwd) / p.path), expected);
        else
            EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(cwd) / p.path, expected)) << p.path;
        if (!c.forCreate && c.host[0] != '\0' && !c.noDescriptors) {
            // fileExists finds what an open opens.
            const std::vector<std::string> found = [&] {
                const Cwd inFiles(cwd);
                return findEntries(c.dos);
            }();
            EXPECT_EQ(found.size(), 1u);
            if (found.size() == 1) {
                EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(cwd) / found[0], expected)) << found[0];
            }
        }
    }
}

TEST_F(DosPathTest, FindEntriesMatchesWildcardsAndDirectories) {
    dir.write("RA/RAXIT3.BBS", "");
    dir.write("RA/raxit3", "");
    dir.write("RA/RAXIT4.BBS", "");
    dir.write("RA/LOCKOUT.A1", "");
    dir.write("RA/LOCKOUT.ABC", "");
    dir.write("RA/LOCKOUT.ABCD", "");
    EXPECT_EQ(findEntries("C:\\RA\\RAXIT3.*"), (std::vector<std::string>{dir.at("RA/RAXIT3.BBS"), dir.at("RA/raxit3")}));
    EXPECT_EQ(findEntries("c:\\ra\\lockout.a??"),
              (std::vector<std::string>{dir.at("RA/LOCKOUT.A1"), dir.at("RA/LOCKOUT.ABC")}));
    EXPECT_EQ(findEntries("C:\\F*"), (std::vector<std::string>{dir.at("FILES")}));
    EXPECT_EQ(findEntries("C:\\FILES\\NEW"), (std::vector<std::string>{dir.at("FILES/New")}));
    EXPECT_TRUE(findEntries("C:\\RA\\NOPE.*").empty());
    EXPECT_TRUE(findEntries("C:\\NODIR\\*.*").empty());
}

// Nodes on this machine and on others change the tree while a run looks
// names up in it. A run may remember what it found while it works without
// waiting, but a name another node just created (in any case) is never
// missed, and a name it removed or renamed is never taken from memory where
// the answer is acted on.
TEST_F(DosPathTest, ANameAnotherNodeJustCreatedIsFoundInAnyCase) {
    // Not there as asked: the directory is read, and remembered.
    EXPECT_EQ(hostPathOf("C:\\RA\\CONFIG.RA").path, dir.at("RA/Config.Ra"));
    dir.write("RA/userdoes.7", "another node's");
    EXPECT_EQ(hostPathOf("C:\\RA\\USERDOES.7").path, dir.at("RA/userdoes.7"));
    dir.write("RA/Node7.Ra", "");
    EXPECT_EQ(findEntries("C:\\RA\\NODE7.RA"), (std::vector<std::string>{dir.at("RA/Node7.Ra")}));
    dir.write("RA/raxit7.x", "");
    EXPECT_EQ(findEntries("C:\\RA\\RAXIT7.*"), (std::vector<std::string>{dir.at("RA/raxit7.x")}));
    // A file about to be created under a name that now exists in another
    // case is that file, never a second one.
    dir.write("RA/dorinfo1.def", "");
    EXPECT_EQ(hostPathForCreate("C:\\RA\\DORINFO1.DEF").path, dir.at("RA/dorinfo1.def"));
}

TEST_F(DosPathTest, ANameAnotherNodeRemovedOrRenamedIsNotTakenFromMemoryWhereTheAnswerIsActedOn) {
    EXPECT_EQ(hostPathOf("C:\\RA\\EXITINFO.BBS").path, dir.at("RA/EXITINFO.BBS"));
    // Another node rewrites the file in lower case.
    std::filesystem::rename(dir.at("RA/EXITINFO.BBS"), dir.at("RA/exitinfo.bbs"));
    EXPECT_EQ(findEntries("C:\\RA\\EXITINFO.BBS"), (std::vector<std::string>{dir.at("RA/exitinfo.bbs")}));
    EXPECT_EQ(currentHostPathOf("C:\\RA\\EXITINFO.BBS").path, dir.at("RA/exitinfo.bbs"));
    EXPECT_EQ(hostPathForCreate("C:\\RA\\EXITINFO.BBS").path, dir.at("RA/exitinfo.bbs"));
    // And removes it.
    std::filesystem::remove(dir.at("RA/exitinfo.bbs"));
    EXPECT_TRUE(findEntries("C:\\RA\\EXITINFO.BBS").empty());
    EXPECT_EQ(currentHostPathOf("C:\\RA\\EXITINFO.BBS").dosError, 2);
    EXPECT_EQ(hostPathForCreate("C:\\RA\\EXITINFO.BBS").path, dir.at("RA/EXITINFO.BBS"));
}

// A lookup step answers the names it looks up in a directory from one
// reading of it, "not there" included; the next step, or a lookup outside
// one, reads the directory as it is then.
TEST_F(DosPathTest, ALookupStepReadsEachDirectoryOnceForAllItsNames) {
    {
        const LookupStep step;
        EXPECT_EQ(findEntries("C:\\RA\\EXITINFO.BBS"), (std::vector<std::string>{dir.at("RA/EXITINFO.BBS")}));
        // Another node's files after the reading are not in it; nor is
        // another reading made, even where none could be (no descriptors).
        dir.write("RA/NODE7.RA", "");
        dir.write("RA/raxit7.x", "");
        const DescriptorsUsedUp used;
        EXPECT_TRUE(findEntries("C:\\RA\\NODE7.RA").empty());
        EXPECT_TRUE(findEntries("C:\\RA\\RAXIT7.*").empty());
        EXPECT_EQ(currentHostPathOf("C:\\RA\\CONFIG.RA").path, dir.at("RA/Config.Ra"));
        EXPECT_EQ(hostPathOf("C:\\RA\\NOPE.RA").dosError, 2);
    }
    {
        const LookupStep step;
        EXPECT_EQ(findEntries("C:\\RA\\NODE7.RA"), (std::vector<std::string>{dir.at("RA/NODE7.RA")}));
    }
    EXPECT_EQ(findEntries("C:\\RA\\RAXIT7.*"), (std::vector<std::string>{dir.at("RA/raxit7.x")}));
}

// A name the program removes leaves the step's reading of its directory,
// which goes on answering the step's other names.
TEST_F(DosPathTest, ARemovalInALookupStepKeepsTheReadingOfItsDirectory) {
    dir.write("RA/USERDOES.3", "");
    const LookupStep step;
    const std::vector<std::string> found = findEntries("C:\\RA\\USERDOES.3");
    ASSERT_EQ(found, (std::vector<std::string>{dir.at("RA/USERDOES.3")}));
    std::filesystem::remove(found[0]);
    noteEntryRemoved(found[0]);
    const DescriptorsUsedUp used;
    EXPECT_TRUE(findEntries("C:\\RA\\USERDOES.3").empty());
    EXPECT_EQ(currentHostPathOf("C:\\RA\\RAREADY.3").dosError, 2);
    EXPECT_EQ(currentHostPathOf("C:\\RA\\CONFIG.RA").path, dir.at("RA/Config.Ra"));
}

TEST_F(DosPathTest, WhatWasFoundIsForgottenAtEveryWait) {
    EXPECT_EQ(hostPathOf("C:\\RA\\EXITINFO.BBS").path, dir.at("RA/EXITINFO.BBS"));
    std::filesystem::rename(dir.at("RA/EXITINFO.BBS"), dir.at("RA/Exitinfo.Bbs"));
    std::filesystem::rename(dir.at("FILES/New"), dir.at("FILES/NEW2"));
    dir.makeDir("FILES/new");
    // Until the run waits, an open's lookup may give what it found (the
    // open confirms it); after a wait the tree is read as it is.
    flushBeforeWait();
    EXPECT_EQ(hostPathOf("C:\\RA\\EXITINFO.BBS").path, dir.at("RA/Exitinfo.Bbs"));
    EXPECT_EQ(hostPathOf("C:\\FILES\\NEW").path, dir.at("FILES/new"));
}

TEST(DosWildcard, MatchesLikeDos) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},       {"*.*", "A.B", true},          {"AB*", "ABC", true},
        {"AB*", "ABC.TXT", false},     {"RAXIT3.*", "raxit3.bbs", true}, {"RAXIT?.BBS", "RAXIT.BBS", true},
        {"RAXIT?.BBS", "RAXIT12.BBS", false}, {"NODE2.RA", "node2.ra", true}, {"NODE2.RA", "NODE22.RA", false},
        {"*.BBS", "USERS.BAK", false}, {"LOCKOUT.A??", "LOCKOUT.A", true}, {"LOCKOUT.A??", "LOCKOUT.B12", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosPathText, DriveLetterAndDirectoryPart) {
    struct Case {
        const char* path;
        bool drive;
        const char* directory;
    } cases[] = {
        {"C:\\FILES\\NEW\\A.ZIP", true, "C:\\FILES\\NEW\\"}, {"d:A.ZIP", true, "d:"},
        {"z:", true, "z:"},                                       {"/srv/bbs/new/a.zip", false, "/srv/bbs/new/"},
        {"A.ZIP", false, ""},                                     {"", false, ""},
        {"C", false, ""},                                         {"1:A.ZIP", false, "1:"},
        {"[:A", false, "[:"},                                     {"\x82:A", false, "\x82:"},
        {"FILES\\A.ZIP", false, "FILES\\"},                     {"C:\\", true, "C:\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasDriveLetter(c.path), c.drive) << c.path;
        EXPECT_EQ(directoryPart(c.path), c.directory) << c.path;
    }
}

TEST(DosErrorCodes, ErrnoBecomesTheDosCode) {
    EXPECT_EQ(dosErrorFromErrno(ENOENT), 2);
    EXPECT_EQ(dosErrorFromErrno(ENOTDIR), 3);
    EXPECT_EQ(dosErrorFromErrno(EMFILE), 4);
    EXPECT_EQ(dosErrorFromErrno(ENFILE), 4);
    for (int e : {EACCES, EPERM, EROFS, EISDIR}) EXPECT_EQ(dosErrorFromErrno(e), 5) << e;
}

}  // namespace
}  // namespace marq::platform
