#include "support/region_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#include "fakes/fake_platform.h"
#include "fakes/program_ends.h"
#include "fakes/temp_dir.h"
#include "platform/services.h"
#include "platform/shared_file.h"
#include "support/program_end.h"

namespace marq {
namespace {

using testing::FakePlatform;
using testing::ScopedEnv;
using testing::TempDir;

constexpr std::uint32_t kWhole = 0xFFFFFFFFu;
constexpr LockRetryPolicy kQuick{5, 50, LockRetryPolicy::Pause::BetweenFailures, true, false};
constexpr LockRetryPolicy kGeneral = kSharedFileRetry;

// A clock that runs a hook on every pause, so that the holder of a lock can
// let go while the guard waits.
class HookClock final : public platform::Clock {
public:
    platform::LocalTime now() override { return inner.now(); }
    void sleepMs(int ms) override {
        inner.sleepMs(ms);
        ++pauses;
        if (onSleep) onSleep();
    }
    void waitForInput(int ms) override { inner.waitForInput(ms); }
    testing::FakeClock inner;
    int pauses = 0;
    std::function<void()> onSleep;
};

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

// The other node is another process holding the lock through every attempt:
// the guard gives up with 33 after the policy's pauses, on the fake clock.
TEST_F(RegionLockTest, ALockHeldByAnotherProcessIsRetriedThenGivenUp) {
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

    struct Case {
        const char* name;
        LockRetryPolicy policy;
        std::int64_t sleptMs;
    } cases[] = {
        {"quick: pauses between the failures only", kQuick, 4 * 50},
        {"general: a pause after every attempt from the second", kGeneral, 19 * 500},
        {"TXT: 200 attempts, up to 10 s", {200, 50, LockRetryPolicy::Pause::BetweenFailures, true, false}, 199 * 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::int64_t before = fake.clock.sleptMs();
        RegionLock lock(file, 0, kWhole, k.policy);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.result(), 33);
        EXPECT_EQ(fake.clock.sleptMs() - before, k.sleptMs);
        EXPECT_EQ(lock.release(), 0);  // nothing held, nothing unlocked
    }

    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);

    const std::int64_t before = fake.clock.sleptMs();
    RegionLock lock(file, 0, kWhole, kQuick);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(fake.clock.sleptMs(), before);  // the first attempt, no pause
}

// The holder lets go during the second pause: the third attempt gets the
// lock, and only the general policy pauses after it.
TEST_F(RegionLockTest, TheHolderLettingGoDuringAPause) {
    for (auto [policy, pauses] : {std::pair{kQuick, 2}, std::pair{kGeneral, 2}}) {
        HookClock clock;
        platform::ScopedServices installed(platform::Services{&clock, nullptr, nullptr, nullptr, nullptr});
        DosFile holder;
        ASSERT_TRUE(openFile(holder, "C:\\RA\\FILES.RA", 1, OpenMode::Existing));
        ASSERT_EQ(lockRegion(holder, 0, kWhole, kLock), 0);
        // Quick: attempt 1 fails, pause, 2 fails, pause (let go), 3 succeeds.
        // General: 1 fails, 2 fails and pauses (let go), 3 succeeds and
        // pauses.
        const int letGoAt = policy.pause == LockRetryPolicy::Pause::BetweenFailures ? 2 : 1;
        clock.onSleep = [&] {
            if (clock.pauses == letGoAt) holder.close();
        };
        RegionLock lock(file, 0, kWhole, policy);
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(clock.pauses, pauses);
        EXPECT_EQ(clock.inner.sleptMs(), pauses * policy.pauseMs);
    }
}

// However the scope is left, the lock is gone at its end while the file is
// still open: at the closing brace, after an explicit release,
// and when an early end unwinds through it.
TEST_F(RegionLockTest, TheLockIsGivenUpOnEveryWayOutOfTheScope) {
    {
        RegionLock lock(file, 0, kWhole, kQuick);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());

    {
        RegionLock lock(file, 0, kWhole, kQuick);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock.release(), 0);
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());

    const std::optional<ProgramEnd> end = testing::endOf([&] {
        RegionLock lock(file, 0, kWhole, kGeneral);
        ASSERT_TRUE(lock);
        EXPECT_FALSE(otherCanLock());
        runtimeError(101);
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitCode, 101);
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(otherCanLock());
    EXPECT_EQ(fake.clock.sleptMs(), 0);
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
        RegionLock inner(file, 0, kWhole, kQuick);
        outer = std::move(inner);
        EXPECT_FALSE(inner.held());
    }
    EXPECT_TRUE(outer.held());
    EXPECT_FALSE(otherCanLock());

    outer = RegionLock(second, 0, kWhole, kQuick);
    EXPECT_TRUE(otherCanLock());
    EXPECT_EQ(lockRegion(otherSecond, 0, kWhole, kLock), 33);
    RegionLock moved(std::move(outer));
    EXPECT_EQ(moved.release(), 0);
    EXPECT_EQ(lockRegion(otherSecond, 0, kWhole, kLock), 0);
}

// The policy's other two parts, on a file system whose lock calls fail: a
// file system without locks counts as locked (or not) at the first attempt,
// and a failed unlock is tried again only where the policy says; the
// guard's own end tries once and never waits.
int failingErrno = 0;
int unlockCalls = 0;
int failingSetLock(int, struct flock* lock) {
    if (lock->l_type == F_UNLCK) ++unlockCalls;
    errno = failingErrno;
    return -1;
}

TEST_F(RegionLockTest, NoLocksOnTheFileSystemAndAFailingUnlock) {
    platform::SharedFileCalls calls = platform::sharedFileCalls();
    calls.setLock = failingSetLock;
    platform::ScopedSharedFileCalls failing(calls);

    failingErrno = ENOLCK;
    {
        RegionLock lock(file, 0, kWhole, kGeneral);
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(lock.result(), 0);
        LockRetryPolicy strict = kGeneral;
        strict.noLocksCountsAsTaken = false;
        RegionLock refused(file, 0, kWhole, strict);
        EXPECT_FALSE(refused.held());
        EXPECT_EQ(refused.result(), 1);
        EXPECT_EQ(fake.clock.sleptMs(), 0);
    }
    platform::resetLocksUnsupported();

    // The lock is faked as taken (no locks), then every unlock fails (EIO).
    struct Case {
        const char* name;
        bool retryUnlock;
        bool explicitRelease;
        int unlockCalls;
        std::int64_t sleptMs;
    } cases[] = {
        {"release, one call", false, true, 1, 0},
        {"release, tried as the lock", true, true, 20, 19 * 500},
        {"the guard's end, one call", true, false, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LockRetryPolicy policy = kGeneral;
        policy.retryUnlock = k.retryUnlock;
        std::int64_t before = 0;
        {
            failingErrno = ENOLCK;
            RegionLock lock(file, 0, kWhole, policy);
            ASSERT_TRUE(lock.held());
            failingErrno = EIO;
            unlockCalls = 0;
            before = fake.clock.sleptMs();
            if (k.explicitRelease) {
                EXPECT_NE(lock.release(), 0);
            }
        }
        EXPECT_EQ(unlockCalls, k.unlockCalls);
        EXPECT_EQ(fake.clock.sleptMs() - before, k.sleptMs);
    }
    platform::resetLocksUnsupported();
}

}  // namespace
}  // namespace marq
