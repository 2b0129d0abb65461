#include "platform/lock_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "fakes/process_crowd.h"
#include "fakes/temp_dir.h"
#include "platform/clock.h"
#include "platform/signals.h"

namespace marq::platform {
namespace {

using testing::TempDir;

struct flock wholeWriteLock() {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0xFFFFFFFFLL;
    return fl;
}

std::int64_t nowMs() { return SystemClock().steadyMs(); }

using testing::inChild;

// Another node: a process that locks the whole file and, once told, does
// what the test asks while still holding it (send signals, wait), then
// lets go of it by ending.
class Holder {
public:
    Holder(const std::string& path, std::function<void(pid_t waiter)> beforeLettingGo = nullptr) {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        const pid_t waiter = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only the test's ends: the holder also ends when the test does.
            close(ready[0]);
            close(go[1]);
            int fd = open(path.c_str(), O_RDWR);
            struct flock fl = wholeWriteLock();
            char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            char c;
            if (read(go[0], &c, 1) == 1 && beforeLettingGo) beforeLettingGo(waiter);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        go_ = go[1];
        char ok = 'n';
        locked_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~Holder() {
        letGo();
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool locked() const { return locked_; }
    // The holder runs its steps, then lets go; the call does not wait.
    void letGo() {
        if (go_ < 0) return;
        (void)!write(go_, "x", 1);
        close(go_);
        go_ = -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool locked_ = false;
};

class LockWait : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("STORE", std::string("data"));
        fd_ = open(dir_.at("STORE").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { close(fd_); }
    // Whether a third open could lock the file now (it lets go at once).
    bool freeForOthers() {
        int fd = open(dir_.at("STORE").c_str(), O_RDWR | O_CLOEXEC);
        struct flock fl = wholeWriteLock();
        const bool free = fcntl(fd, F_OFD_SETLK, &fl) == 0;
        close(fd);
        return free;
    }

    TempDir dir_;
    int fd_ = -1;
};

// The holder lets go a moment after the wait began: the wait takes the lock
// then, long before its deadline.
TEST_F(LockWait, TheLockPassesWhenItsHolderLetsGo) {
    Holder holder(dir_.at("STORE"), [](pid_t) { usleep(50 * 1000); });
    ASSERT_TRUE(holder.locked());
    holder.letGo();
    struct flock fl = wholeWriteLock();
    const std::int64_t start = nowMs();
    EXPECT_EQ(waitForOfdLock(fd_, fl, start + 60'000), 0);
    EXPECT_LT(nowMs() - start, 30'000);
    EXPECT_FALSE(freeForOthers());  // held by this open now
}

// A holder that keeps the lock: the wait ends at its deadline and not
// before, also for deadlines that pass before the lock call can start, and
// it leaves nothing locked. (A wait that never ends is ended by the alarm,
// which fails the test.)
TEST_F(LockWait, AWaitEndsAtItsDeadline) {
    alarm(30);
    Holder holder(dir_.at("STORE"));
    ASSERT_TRUE(holder.locked());
    for (int ms : {100, 20, 1}) {
        SCOPED_TRACE(ms);
        struct flock fl = wholeWriteLock();
        const std::int64_t until = nowMs() + ms;
        errno = 0;
        EXPECT_EQ(waitForOfdLock(fd_, fl, until), -1);
        EXPECT_EQ(errno, EAGAIN);
        EXPECT_GE(nowMs(), until);
    }
    for (int i = 0; i < 300; ++i) {
        struct flock fl = wholeWriteLock();
        ASSERT_EQ(waitForOfdLock(fd_, fl, nowMs() + i % 3), -1);
    }
    struct sigaction onAlarm {};
    sigaction(SIGALRM, nullptr, &onAlarm);
    EXPECT_EQ(onAlarm.sa_handler, SIG_DFL);  // the crash handler's time limit is untouched
    holder.letGo();
    // The holder's end lets go of its lock; none was left with this open.
    const std::int64_t until = nowMs() + 60'000;
    while (!freeForOthers() && nowMs() < until) usleep(1000);
    EXPECT_TRUE(freeForOthers());
    alarm(0);
}

// Signals of the program's own during the wait: a handler without
// SA_RESTART interrupts the blocked call, and the wait goes on with the
// time left; an end signal (SIGTERM) is noted for the key poll and the
// wait goes on too. Each lock is got once its holder lets go.
TEST_F(LockWait, OtherSignalsDoNotEndTheWait) {
    const int result = inChild([this] {
        installSignalHandlers(nullptr);
        struct sigaction usr {};
        usr.sa_handler = [](int) {};
        sigemptyset(&usr.sa_mask);
        sigaction(SIGUSR1, &usr, nullptr);
        for (int sig : {SIGUSR1, SIGTERM}) {
            Holder holder(dir_.at("STORE"), [sig](pid_t waiter) {
                for (int i = 0; i < 3; ++i) {
                    usleep(20 * 1000);
                    kill(waiter, sig);
                }
                usleep(20 * 1000);
            });
            if (!holder.locked()) return 1;
            holder.letGo();
            struct flock fl = wholeWriteLock();
            if (waitForOfdLock(fd_, fl, nowMs() + 60'000) != 0) return 2;
            struct flock off = wholeWriteLock();
            off.l_type = F_UNLCK;
            fcntl(fd_, F_OFD_SETLK, &off);
        }
        return takePendingEndSignal() == SIGTERM ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

// A caller that blocks the timer's signal still has its wait ended at the
// deadline, and finds its mask as it was.
TEST_F(LockWait, TheTimersSignalBlockedByTheCaller) {
    const int result = inChild([this] {
        alarm(30);
        Holder holder(dir_.at("STORE"));
        if (!holder.locked()) return 1;
        sigset_t blocked, after;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGRTMIN);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        struct flock fl = wholeWriteLock();
        const std::int64_t until = nowMs() + 30;
        if (waitForOfdLock(fd_, fl, until) != -1 || errno != EAGAIN || nowMs() < until) return 2;
        sigprocmask(SIG_BLOCK, nullptr, &after);
        return sigismember(&after, SIGRTMIN) == 1 ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace marq::platform
