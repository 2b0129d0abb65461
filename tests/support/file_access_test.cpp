#include "support/file_access.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "fakes/fake_platform.h"
#include "fakes/program_ends.h"
#include "fakes/temp_dir.h"
#include "platform/services.h"
#include "platform/shared_file.h"
#include "support/program_end.h"
#include "support/shared_locks.h"

namespace marq {
namespace {

using testing::FakePlatform;
using testing::ScopedEnv;
using testing::TempDir;

// A BBS tree on drive C:, the sysop's screen and a fake clock.
class FileAccessTest : public ::testing::Test {
protected:
    // The 20 bytes differ from each other, so the text of a record tells where it was read: record
    // 2 of 6 bytes starts at byte 12 and is "CDEFGH".
    void SetUp() override {
        dir.makeDir("RA");
        dir.write("RA/FILES.RA", std::string("0123456789ABCDEFGHIJ"));
    }

    // The single error line and its beep, as the sysop sees them.
    void expectReport(const std::string& line) {
        // The whole text, all tones and the total sleep are compared, so this holds only for the
        // first report of a test, with no pause before it.
        EXPECT_EQ(fake.view.plain, "! " + line + "\r\n");
        EXPECT_EQ(platform::localConsole().rowText(1).substr(0, line.size() + 2), "! " + line);
        EXPECT_EQ(platform::localConsole().attributeAt(1, 1), 12);
        EXPECT_EQ(platform::localConsole().attribute(), 12);  // stays light red
        EXPECT_EQ(fake.speaker.events, (std::vector<int>{1000, 0}));
        EXPECT_EQ(fake.clock.sleptMs(), 2 * 143);  // tone and silence, ten frames each
    }
    // The clock is left out on purpose: a lock retry sleeps without showing anything.
    void expectNothingShown() {
        EXPECT_EQ(fake.view.plain, "");
        EXPECT_TRUE(fake.speaker.events.empty());
    }

    FakePlatform fake;
    TempDir dir;
    // Must stay below dir, whose path it reads while the members are built in their order of
    // declaration.
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
};

// An empty result means that f returned normally. That is recorded with ADD_FAILURE, since a fatal
// assertion cannot be used in a function that returns a value, and the default ProgramEnd lets the
// caller's checks run on.
ProgramEnd endOf(const std::function<void()>& f) {
    const std::optional<ProgramEnd> end = testing::endOf(f);
    if (!end) ADD_FAILURE() << "the program did not end";
    return end.value_or(ProgramEnd{});
}

TEST_F(FileAccessTest, MissingFileIsReportedWithTheUpperCasedPath) {
    DosFile f;
    EXPECT_FALSE(openFile(f, "c:\\ra\\users.bbs", 1016, OpenMode::Existing));
    EXPECT_FALSE(f.isOpen());
    expectReport("ERROR 002 : C:\\RA\\USERS.BBS NOT FOUND");
}

TEST_F(FileAccessTest, MissingDirectoryShowsTheDirectoryOnly) {
    DosFile f;
    // The directory is what is missing, so the code is 3 rather than 2, and the path is shown only
    // up to its last separator.
    EXPECT_FALSE(openFile(f, "C:\\NODIR\\FILES.RA", 168, OpenMode::ReadOnly));
    expectReport("ERROR 003 : PATH C:\\NODIR\\ NOT FOUND");
}

TEST_F(FileAccessTest, UnmappedDriveIsAMissingPath) {
    ScopedEnv none("DOOR_DRIVE_Q", nullptr);
    DosFile f;
    // Even a mode that may create the file fails here, because there is no directory to create it
    // in.
    EXPECT_FALSE(openFile(f, "q:\\x.dat", 1, OpenMode::ExistingOrCreate));
    // The report names the setting that is missing.
    EXPECT_EQ(fake.view.plain,
              "! ERROR 003 : PATH Q:\\ NOT FOUND\r\n! Drive Q: is not mapped: set DOOR_DRIVE_Q to its host directory\r\n");
}

TEST_F(FileAccessTest, ADriveMappedToNoDirectoryIsNamedWithItsSetting) {
    // A mistyped DOOR_DRIVE_Q: the report says where the drive was looked for.
    ScopedEnv typo("DOOR_DRIVE_Q", "/nonexistent/Bbs");
    DosFile f;
    EXPECT_FALSE(openFile(f, "q:\\ra\\config.ra", 1, OpenMode::ReadOnly));
    EXPECT_EQ(fake.view.plain, "! ERROR 003 : PATH Q:\\RA\\ NOT FOUND\r\n"
                               "! Drive Q: is DOOR_DRIVE_Q=/nonexistent/Bbs, which is no directory\r\n");
}

TEST_F(FileAccessTest, DirectoryOpenedAsFileIsAccessDenied) {
    DosFile f;
    // The name matches the directory RA whatever its case, so the answer is access denied and not
    // a missing file.
    EXPECT_FALSE(openFile(f, "C:\\ra", 1, OpenMode::Existing));
    expectReport("ERROR 005 : ACCESS TO C:\\RA DENIED");
}

TEST_F(FileAccessTest, ErrorTextsByCode) {
    // The reports are made directly, so none of these files has to exist. A drive letter marks a
    // DOS path, which is upper-cased even when written with forward slashes. For code 3 the file
    // name is taken off: "c:x.y" leaves "C:", and "x.y" leaves nothing, hence the two blanks in
    // its line.
    struct Case {
        int code;
        const char* path;
        const char* line;
    } cases[] = {
        {2, "c:\\ra\\files.ra", "ERROR 002 : C:\\RA\\FILES.RA NOT FOUND"},
        {3, "c:\\ra\\sub\\x.y", "ERROR 003 : PATH C:\\RA\\SUB\\ NOT FOUND"},
        // A native path is shown as written: its case is part of the name.
        {3, "/srv/bbs/x.y", "ERROR 003 : PATH /srv/bbs/ NOT FOUND"},
        {5, "/srv/bbs/Door/MARQ!.CTL", "ERROR 005 : ACCESS TO /srv/bbs/Door/MARQ!.CTL DENIED"},
        {2, "Door/tagedit.ans", "ERROR 002 : Door/tagedit.ans NOT FOUND"},
        {2, "c:/ra/x.y", "ERROR 002 : C:/RA/X.Y NOT FOUND"},
        {3, "c:x.y", "ERROR 003 : PATH C: NOT FOUND"},
        {3, "x.y", "ERROR 003 : PATH  NOT FOUND"},
        {4, "c:\\ra\\files.ra", "ERROR 004 : TOO MANY OPEN FILES"},
        {5, "c:\\ra\\files.ra", "ERROR 005 : ACCESS TO C:\\RA\\FILES.RA DENIED"},
        {100, "c:\\ra\\files.ra", "ERROR 100 : READING C:\\RA\\FILES.RA"},
        {101, "c:\\ra\\files.ra", "ERROR 101 : WRITING C:\\RA\\FILES.RA"},
        {33, "c:\\ra\\files.ra", "ERROR 033 : I/O ERROR ON C:\\RA\\FILES.RA"},
        {255, "\x81", "ERROR 255 : I/O ERROR ON \x81"},  // only a-z are upper-cased
    };
    for (const Case& c : cases) {
        // The view appends, so without this each case would also see the lines before it.
        fake.view.plain.clear();
        reportIoError(c.path, c.code, 0);
        EXPECT_EQ(fake.view.plain, std::string("! ") + c.line + "\r\n") << c.code;
    }
}

TEST_F(FileAccessTest, LongPathsAreCutTo79AndTheMessageTo80) {
    std::string path = "C:\\" + std::string(90, 'a');
    reportIoError(path, 100, 0);
    // The words before the path take 20 characters, so 60 of the path's 93 fit into the 80. The
    // leading "! " is not counted.
    std::string expected = "ERROR 100 : READING C:\\" + std::string(90, 'A');
    EXPECT_EQ(fake.view.plain, "! " + expected.substr(0, 80) + "\r\n");

    fake.view.plain.clear();
    reportIoError(path, 2, 0);
    // The path is cut to 79 before " NOT FOUND" is added; the whole to 80.
    expected = "ERROR 002 : " + ("C:\\" + std::string(90, 'A')).substr(0, 79) + " NOT FOUND";
    // 12 characters and the 79 of the path already make 91, so the cut at 80 removes " NOT FOUND"
    // completely.
    EXPECT_EQ(fake.view.plain, "! " + expected.substr(0, 80) + "\r\n");
}

TEST_F(FileAccessTest, CodeZeroShowsNothingAndAStopCodeEndsTheProgram) {
    // The stop code 1 has no effect here: with code 0 there is no error to stop for.
    reportIoError("C:\\X", 0, 1);
    expectNothingShown();

    // The stop code becomes the exit code of an ordinary end, not of a run-time error, and the
    // line is shown before the program goes.
    ProgramEnd end = endOf([] { reportIoError("C:\\MARQ!.CTL", 5, 1); });
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_FALSE(end.runtimeError);
    expectReport("ERROR 005 : ACCESS TO C:\\MARQ!.CTL DENIED");
}

TEST_F(FileAccessTest, CreateTakesTheNameAsWrittenOrTheExistingEntry) {
    DosFile f;
    ASSERT_TRUE(openFile(f, "C:\\RA\\NewFile.Dat", 1, OpenMode::Create));
    f.blockWrite("abc", 3);
    f.close();
    EXPECT_EQ(dir.read("RA/NewFile.Dat"), "abc");

    // "files.ra" is the existing FILES.RA, emptied: never a second file.
    ASSERT_TRUE(openFile(f, "c:\\ra\\files.ra", 1, OpenMode::Create));
    f.close();
    EXPECT_EQ(dir.read("RA/FILES.RA"), "");
    EXPECT_FALSE(dir.exists("RA/files.ra"));
    expectNothingShown();
}

TEST_F(FileAccessTest, ExistingOrCreateCreatesOnlyAMissingFile) {
    DosFile f;
    ASSERT_TRUE(openFile(f, "C:\\RA\\vxm_usr.bbs", 1, OpenMode::ExistingOrCreate));
    EXPECT_EQ(f.size(), 0u);
    f.close();
    EXPECT_TRUE(dir.exists("RA/vxm_usr.bbs"));
    EXPECT_EQ(dir.read("RA/vxm_usr.bbs"), "");

    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 10, OpenMode::ExistingOrCreate));
    // 20 bytes in records of 10.
    EXPECT_EQ(f.size(), 2u);  // kept, not emptied
    f.close();
    expectNothingShown();

    EXPECT_FALSE(openFile(f, "C:\\NODIR\\X.BBS", 1, OpenMode::ExistingOrCreate));
    expectReport("ERROR 003 : PATH C:\\NODIR\\ NOT FOUND");
}

TEST_F(FileAccessTest, RecordsCountInRecordSize) {
    DosFile f;
    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 6, OpenMode::Existing));
    EXPECT_EQ(f.size(), 3u);  // 20 bytes: three whole records
    char rec[6];
    f.seek(1);
    f.read(rec);
    // Record 1 starts at byte 6.
    EXPECT_EQ(std::string(rec, 6), "6789AB");
    EXPECT_EQ(f.position(), 2u);
    EXPECT_FALSE(f.atEnd());

    char block[6 * 4];
    f.seek(1);
    // From byte 6 on 14 bytes are left. Of the four records asked for two come whole, 12 bytes,
    // and the last two bytes make no third.
    EXPECT_EQ(f.blockRead(block, 4), 2u);  // a part record at the end is not counted
    EXPECT_EQ(f.position(), 3u);
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(f.blockRead(block, 4), 0u);

    f.seek(1);
    f.write("xxxxxx");
    // Cuts at the current position, which is byte 12 after record 1 was written, so the old bytes
    // from "C" on are gone.
    f.truncate();
    f.close();
    EXPECT_EQ(dir.read("RA/FILES.RA"), "012345xxxxxx");
}

TEST_F(FileAccessTest, IoErrorsAfterTheOpenAreRuntimeErrors) {
    DosFile f;
    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 6, OpenMode::Existing));
    f.seek(3);  // two bytes left: not a record
    char rec[6];
    ProgramEnd end = endOf([&] { f.read(rec); });
    EXPECT_TRUE(end.runtimeError);
    EXPECT_EQ(end.exitCode, 100);

    // There is no close in between: openFile has to accept a DosFile that was used before.
    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 1, OpenMode::ReadOnly));
    end = endOf([&] { f.write("x"); });
    EXPECT_TRUE(end.runtimeError);
    EXPECT_EQ(end.exitCode, 101);

    // A full disk.
    ASSERT_TRUE(openFile(f, "/dev/full", 1, OpenMode::Existing));
    // On Linux /dev/full fails each write with "no space left", so no real disk has to be filled.
    end = endOf([&] { f.blockWrite("abc", 3); });
    EXPECT_EQ(end.exitCode, 101);

    f.close();
    // Using a closed file has its own code, 103, and is not taken for a failed read.
    end = endOf([&] { f.read(rec); });
    EXPECT_EQ(end.exitCode, 103);
    expectNothingShown();
}

TEST_F(FileAccessTest, ReadRecordReadsOrZeroFills) {
    char buf[6];
    ASSERT_TRUE(readRecord("C:\\RA\\FILES.RA", buf, 6, 2));
    EXPECT_EQ(std::string(buf, 6), "CDEFGH");
    ByteImage<10> image;
    // The record length comes from the image, here 10 bytes.
    ASSERT_TRUE(readFirstRecord("c:\\ra\\files.ra", image));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 10), "0123456789");
    expectNothingShown();

    // The fill makes the zeros below meaningful: the failed read must clear the whole buffer,
    // including room for the "I" and "J" that could still be read.
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_FALSE(readRecord("c:\\ra\\files.ra", buf, 6, 3));  // two bytes of record 3 only
    EXPECT_EQ(std::string(buf, 6), std::string(6, '\0'));
    expectReport("ERROR 100 : READING C:\\RA\\FILES.RA");
}

TEST_F(FileAccessTest, ReadRecordOfAMissingFileZeroFills) {
    ByteImage<8> image;
    image.bytes().fill(0x55);
    EXPECT_FALSE(readRecord("C:\\RA\\NODE1.RA", image, 0));
    EXPECT_EQ(image, ByteImage<8>{});
    expectReport("ERROR 002 : C:\\RA\\NODE1.RA NOT FOUND");
}

TEST_F(FileAccessTest, FileExistsLikeDosFindFirst) {
    dir.write("RA/RAXIT3.BBS", "");
    dir.write("RA/lockout.a12", "");
    dir.makeDir("RA/PROMPTS");
    EXPECT_TRUE(fileExists("C:\\RA\\FILES.RA"));
    EXPECT_TRUE(fileExists("c:\\Ra\\files.ra"));
    EXPECT_TRUE(fileExists("C:\\RA\\RAXIT3.*"));
    EXPECT_TRUE(fileExists("C:\\RA\\LOCKOUT.A??"));
    EXPECT_TRUE(fileExists("C:\\RA\\PROMPTS"));  // a directory counts
    EXPECT_TRUE(fileExists("C:\\RA"));
    EXPECT_FALSE(fileExists("C:\\RA\\RAXIT4.*"));
    EXPECT_FALSE(fileExists("C:\\RA\\LOCKOUT.B??"));
    EXPECT_FALSE(fileExists("C:\\NODIR\\FILES.RA"));
    EXPECT_FALSE(fileExists(""));
    expectNothingShown();
}

// A clock that runs a hook on every pause, to let another node give up its
// lock while lockRegionRetry waits (on a test's clock, a wait for a lock is
// a try once a tick, each tick a pause).
class HookClock final : public platform::Clock {
public:
    platform::LocalTime now() override { return inner.now(); }
    void sleepMs(int ms) override {
        inner.sleepMs(ms);
        // The pause is counted before the hook runs. Without a hook the clock merely counts.
        if (onSleep) onSleep();
    }
    void waitForInput(int ms) override { inner.waitForInput(ms); }
    testing::FakeClock inner;
    std::function<void()> onSleep;
};

TEST_F(FileAccessTest, LockRetryAgainstALockHeldByAnotherProcess) {
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string host = dir.at("RA/FILES.RA");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other node: takes the whole-file lock and holds it until told.
        platform::HostFile f;
        char c = 'n';
        if (f.openExisting(host, platform::HostFile::Access::ReadWrite) == 0 && f.lock(0, 0xFFFFFFFFu) == 0) c = 'y';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    DosFile f;
    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
    EXPECT_EQ(lockRegion(f, 0, 0xFFFFFFFFu, kLock), 33);
    EXPECT_EQ(lockRegionRetry(f, 0, 0xFFFFFFFFu, kLock), 33);
    EXPECT_EQ(fake.clock.sleptMs(), kTagStoreWaitMs);  // 9.5 s from the first attempt

    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

    // Free now: the first attempt succeeds, without a pause.
    EXPECT_EQ(lockRegionRetry(f, 0, 0xFFFFFFFFu, kLock), 0);
    EXPECT_EQ(fake.clock.sleptMs(), kTagStoreWaitMs);
    EXPECT_EQ(lockRegionRetry(f, 0, 0xFFFFFFFFu, kUnlock), 0);
    expectNothingShown();
}

// Another node lets go of the lock N ms after the first attempt: the lock
// is taken within a tick of that moment, and nothing is slept once it is
// held.
TEST_F(FileAccessTest, ALockIsTakenWithinATickOfItsHolderLettingGo) {
    for (std::int64_t letGoAt : {1, 54, 55, 700, 9000}) {
        SCOPED_TRACE(letGoAt);
        HookClock clock;
        platform::ScopedServices installed(platform::Services{&clock, nullptr, nullptr, nullptr, nullptr});
        DosFile holder, f;
        ASSERT_TRUE(openFile(holder, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
        ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
        ASSERT_EQ(lockRegion(holder, 0, 0xFFFFFFFFu, kLock), 0);
        clock.onSleep = [&] {
            if (clock.inner.elapsedMs() >= letGoAt) holder.close();
        };
        EXPECT_EQ(lockRegionRetry(f, 0, 0xFFFFFFFFu, kLock), 0);
        EXPECT_GE(clock.inner.elapsedMs(), letGoAt);
        EXPECT_LE(clock.inner.elapsedMs(), letGoAt + 55);
        EXPECT_EQ(lockRegion(holder, 0, 0xFFFFFFFFu, kLock), 6);  // let go for good
    }
}

TEST_F(FileAccessTest, LockOfAClosedFileOrUnknownFunction) {
    DosFile f;
    EXPECT_EQ(lockRegion(f, 0, 1, kLock), 6);
    EXPECT_EQ(lockRegionRetry(f, 0, 1, kLock), 6);
    EXPECT_EQ(fake.clock.sleptMs(), 0);  // nothing to wait for
    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
    EXPECT_EQ(lockRegion(f, 0, 1, 2), 1);
}

// A file system without locks: every lock call fails as unsupported. The
// lock counts as taken at the first attempt, without a pause, and the run
// takes note of it for its log line; a lock held elsewhere is no such note.
TEST_F(FileAccessTest, ALockTheFileSystemCannotTakeCountsAsTakenAndIsNoted) {
    for (int unsupported : {ENOSYS, ENOLCK, EOPNOTSUPP}) {
        SCOPED_TRACE(unsupported);
        // Clears the note of the round before, which would otherwise satisfy the check at the end
        // of this one.
        platform::resetLocksUnsupported();
        // Static, so that the lambda below can read it without a capture.
        static int error;
        error = unsupported;
        // Starts from the calls in use and replaces the lock call alone, so that opening the file
        // still works.
        platform::SharedFileCalls calls = platform::sharedFileCalls();
        calls.setLock = [](int, struct flock*) {
            errno = error;
            return -1;
        };
        platform::ScopedSharedFileCalls noLocks(calls);
        DosFile f;
        ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
        const std::int64_t slept = fake.clock.sleptMs();
        // The single attempt still returns an error code; it is the retry that turns it into
        // success.
        EXPECT_EQ(lockRegion(f, 0, 0xFFFFFFFFu, kLock), 1);
        EXPECT_EQ(lockRegionRetry(f, 0, 0xFFFFFFFFu, kLock), 0);
        EXPECT_EQ(fake.clock.sleptMs(), slept);
        EXPECT_TRUE(platform::locksUnsupportedSeen());
    }
    platform::resetLocksUnsupported();
    // The replaced call ended with the loop, so real locks are at work again, and a conflict gives
    // 33 without setting the note.
    DosFile holder, f;
    ASSERT_TRUE(openFile(holder, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
    ASSERT_TRUE(openFile(f, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
    ASSERT_EQ(lockRegion(holder, 0, 0xFFFFFFFFu, kLock), 0);
    EXPECT_EQ(lockRegion(f, 0, 0xFFFFFFFFu, kLock), 33);
    EXPECT_FALSE(platform::locksUnsupportedSeen());
}

}  // namespace
}  // namespace marq
