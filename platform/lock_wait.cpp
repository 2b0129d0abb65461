#include "platform/lock_wait.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace marq::platform {

namespace {

// After the deadline the timer fires again this often: the longest a wait
// can outlast its deadline when the first signal came before the call.
constexpr long kRefireNs = 5'000'000;
// How often a wait without a blocking call tries the lock.
constexpr long kTryEveryNs = 10'000'000;

int timerSignal() { return SIGRTMIN; }

void onTimer(int) {}

bool handlerInstalled() {
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = onTimer;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: the interrupted wait must return
        return sigaction(timerSignal(), &sa, nullptr) == 0;
    }();
    return installed;
}

std::int64_t nowMs() {
    static SystemClock steady;
    return steady.steadyMs();
}

timespec fromMs(std::int64_t ms) { return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L}; }

bool unsupported(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }
bool heldElsewhere(int error) { return error == EAGAIN || error == EACCES; }

// A timer of this thread's own on CLOCK_MONOTONIC that sends timerSignal()
// at the deadline and every kRefireNs after it; deleted with the object.
class DeadlineTimer {
public:
    bool arm(std::int64_t untilMs) {
        sigevent ev {};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = timerSignal();
#ifdef sigev_notify_thread_id
        ev.sigev_notify_thread_id = ::gettid();
#else
        ev._sigev_un._tid = ::gettid();  // the C library names no field for it
#endif
        if (timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) return false;
        made_ = true;
        itimerspec when {};
        when.it_value = fromMs(untilMs);
        when.it_interval = timespec{0, kRefireNs};
        return timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) == 0;
    }
    ~DeadlineTimer() {
        if (made_) timer_delete(timer_);
    }

private:
    timer_t timer_ {};
    bool made_ = false;
};

// The timer's signal unblocked for this thread while the object lives.
class SignalUnblocked {
public:
    SignalUnblocked() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, timerSignal());
        pthread_sigmask(SIG_UNBLOCK, &set, &saved_);
    }
    ~SignalUnblocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_ {};
};

int tryUntil(int fd, struct flock& lock, std::int64_t untilMs) {
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
        if (!heldElsewhere(errno)) return -1;
        const std::int64_t left = untilMs - nowMs();
        if (left <= 0) break;
        timespec pause{0, left * 1'000'000L < kTryEveryNs ? static_cast<long>(left) * 1'000'000L : kTryEveryNs};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

int waitForOfdLock(int fd, struct flock& lock, std::int64_t untilMs) {
    if (nowMs() >= untilMs) {
        errno = EAGAIN;
        return -1;
    }
    // Unblocked before the timer is armed, and blocked again (when it was)
    // only once the timer is deleted.
    SignalUnblocked unblocked;
    DeadlineTimer timer;
    if (!handlerInstalled() || !timer.arm(untilMs)) return tryUntil(fd, lock, untilMs);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return 0;
        const int error = errno;
        if (error != EINTR) {
            if (unsupported(error)) return tryUntil(fd, lock, untilMs);
            return -1;
        }
        if (nowMs() >= untilMs) break;
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace marq::platform
