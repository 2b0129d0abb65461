#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "fakes/temp_dir.h"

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

TEST(DosErrorCodes, ErrnoBecomesTheDosCode) {
    EXPECT_EQ(dosErrorFromErrno(ENOENT), 2);
    EXPECT_EQ(dosErrorFromErrno(ENOTDIR), 3);
    EXPECT_EQ(dosErrorFromErrno(EMFILE), 4);
    EXPECT_EQ(dosErrorFromErrno(ENFILE), 4);
    for (int e : {EACCES, EPERM, EROFS, EISDIR}) EXPECT_EQ(dosErrorFromErrno(e), 5) << e;
}

}  // namespace
}  // namespace marq::platform
