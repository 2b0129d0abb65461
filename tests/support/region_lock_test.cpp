#include "support/region_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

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

constexpr std::uint32_t kWhole = 0xFFFFFFFFu;
constexpr int kNoWait = 0;

class RegionLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.makeDir("RA");
        dir.write("RA/FILES.RA", std::string("0123456789"));
        ASSERT_TRUE(openFile(file, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
        ASSERT_TRUE(openFile(other, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
    }
    // Whether another open of the file (another node) could take the lock
    // now; it lets go of it at once.
    bool otherCanLock() {
        if (lockRegion(other, 0, kWhole, kLock) != 0) return false;
        lockRegion(other, 0, kWhole, kUnlock);
        return true;
    }

    TempDir dir;
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
    FakePlatform fake;
    DosFile file, other;
};

// The other node is another process holding the lock through the whole
// wait: the guard gives up with 33 when the wait's time is over, on the
// fake clock; without a wait, at once.
TEST_F(RegionLockTest, ALockHeldByAnotherProcessIsWaitedForThenGivenUp) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const std::string host = dir.at("RA/FILES.RA");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::HostFile f;
        char c = 'n';
        if (f.openExisting(host, platform::HostFile::Access::ReadWrite) == 0 && f.lock(0, kWhole) == 0) c = 'y';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    for (int waitMs : {kTagStoreWaitMs, kTextFileWaitMs, kNoWait}) {
        SCOPED_TRACE(waitMs);
        const std::int64_t before = fake.clock.elapsedMs();
        RegionLock lock(file, 0, kWhole, waitMs);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.result(), 33);
        EXPECT_EQ(fake.clock.elapsedMs() - before, waitMs);
        EXPECT_EQ(lock.release(), 0);  // nothing held, nothing unlocked
    }

    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);

    const std::int64_t before = fake.clock.elapsedMs();
    RegionLock lock(file, 0, kWhole, kTagStoreWaitMs);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(fake.clock.elapsedMs(), before);  // the first attempt, no wait
}

// However the scope is left, the lock is gone at its end while the file is
// still open: at the closing brace, after an explicit release,
// and when an early end unwinds through it.
TEST_F(RegionLockTest, TheLockIsGivenUpOnEveryWayOutOfTheScope) {
    {
        RegionLock lock(file, 0, kWhole, kNoWait);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());

    {
        RegionLock lock(file, 0, kWhole, kNoWait);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock.release(), 0);
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());

    const std::optional<ProgramEnd> end = testing::endOf([&] {
        RegionLock lock(file, 0, kWhole, kTagStoreWaitMs);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(otherCanLock());
        runtimeError(101);
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitCode, 101);
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(otherCanLock());
    EXPECT_EQ(fake.clock.elapsedMs(), 0);
}

// A moved guard hands the lock on; one assigned to gives up its own first.
TEST_F(RegionLockTest, MovingAGuardHandsTheLockOn) {
    DosFile second;
    dir.write("RA/SECOND.RA", std::string("x"));
    ASSERT_TRUE(openFile(second, "C:\\RA\\SECOND.RA", 1, OpenMode::Existing));
    DosFile otherSecond;
    ASSERT_TRUE(openFile(otherSecond, "C:\\RA\\SECOND.RA", 1, OpenMode::Existing));

    RegionLock outer;
    EXPECT_FALSE(outer.held());
    {
        RegionLock inner(file, 0, kWhole, kNoWait);
        outer = std::move(inner);
        EXPECT_FALSE(inner.held());
    }
    EXPECT_TRUE(outer.held());
    EXPECT_FALSE(otherCanLock());

    outer = RegionLock(second, 0, kWhole, kNoWait);
    EXPECT_TRUE(otherCanLock());
    EXPECT_EQ(lockRegion(otherSecond, 0, kWhole, kLock), 33);
    RegionLock moved(std::move(outer));
    EXPECT_EQ(moved.release(), 0);
    EXPECT_EQ(lockRegion(otherSecond, 0, kWhole, kLock), 0);
}

// On a file system whose lock calls fail: one without locks counts as
// locked at the first attempt, without a wait; a lock that was found held
// and whose wait the file system then refuses is not taken; and a failed
// unlock is one call, never waited on.
int failingErrno = 0;
int unlockCalls = 0;
int lockCalls = 0;
int failingSetLock(int, struct flock* lock) {
    if (lock->l_type == F_UNLCK) ++unlockCalls;
    errno = failingErrno;
    return -1;
}
int heldThenRefused(int, struct flock*) {
    errno = lockCalls++ == 0 ? EAGAIN : ENOLCK;
    return -1;
}

TEST_F(RegionLockTest, FileSystemsWhoseLockCallsFail) {
    platform::SharedFileCalls calls = platform::sharedFileCalls();
    calls.setLock = failingSetLock;
    platform::ScopedSharedFileCalls failing(calls);

    failingErrno = ENOLCK;
    {
        RegionLock lock(file, 0, kWhole, kTagStoreWaitMs);
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(lock.result(), 0);
        EXPECT_EQ(fake.clock.elapsedMs(), 0);
        EXPECT_TRUE(platform::locksUnsupportedSeen());
    }
    platform::resetLocksUnsupported();

    {
        platform::SharedFileCalls refused = calls;
        refused.setLock = heldThenRefused;
        platform::ScopedSharedFileCalls refusing(refused);
        lockCalls = 0;
        RegionLock lock(file, 0, kWhole, kTagStoreWaitMs);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.result(), 33);
        EXPECT_FALSE(platform::locksUnsupportedSeen());
    }

    // The lock is faked as taken (no locks), then every unlock fails (EIO).
    for (bool explicitRelease : {true, false}) {
        SCOPED_TRACE(explicitRelease ? "release" : "the guard's end");
        std::int64_t before = 0;
        {
            failingErrno = ENOLCK;
            RegionLock lock(file, 0, kWhole, kTagStoreWaitMs);
            ASSERT_TRUE(lock.held());
            failingErrno = EIO;
            unlockCalls = 0;
            before = fake.clock.elapsedMs();
            if (explicitRelease) {
                EXPECT_NE(lock.release(), 0);
            }
        }
        EXPECT_EQ(unlockCalls, 1);
        EXPECT_EQ(fake.clock.elapsedMs(), before);
    }
    platform::resetLocksUnsupported();
}

}  // namespace
}  // namespace marq
