// A region lock of a DosFile held for a scope: taken with a retry policy in
// the constructor, given up when the scope ends (an early end unwinding
// through it included) unless it was released before.
//
// Two policies are in use: the general one of the shared BBS files (the tag
// store: 20 attempts, a 500 ms pause after every attempt from the second)
// and the TXT file's quick one (200 attempts 50 ms apart). On a file system
// without locks a lock counts as taken, and going on unlocked is all there
// is (the run's log notes it, see platform/host_file.h).
#pragma once

#include <cstdint>

#include "support/dos_file.h"
#include "support/file_access.h"

namespace marq {

struct LockRetryPolicy {
    enum class Pause : std::uint8_t {
        // Only after an attempt that failed, when another follows.
        BetweenFailures,
        // After every attempt from the second on, the one that succeeds
        // included.
        FromSecondAttempt,
    };
    int attempts = 1;
    int pauseMs = 0;
    Pause pause = Pause::BetweenFailures;
    // Result 1 (no locks on this file system) ends the attempts at once;
    // true: it counts as the lock taken (and the result is 0).
    bool noLocksCountsAsTaken = true;
    // True: the unlock is tried like the lock; false: one unlock call.
    bool retryUnlock = false;
};

// lockRegionRetry's policy, for the files every node shares.
inline constexpr LockRetryPolicy kSharedFileRetry{20, 500, LockRetryPolicy::Pause::FromSecondAttempt, true, true};

// lockRegion (function kLock or kUnlock) tried as the policy says: 0 when an
// attempt succeeded (or found no locks, where that counts), otherwise the
// last result (33 for a range locked elsewhere to the end). Nothing is
// reported.
int regionLockRetry(DosFile& file, std::uint32_t start, std::uint32_t length, int function,
                    const LockRetryPolicy& policy);

class RegionLock {
public:
    // Holds nothing.
    RegionLock() = default;
    // Locks the range of the open file as the policy says; held() tells
    // whether it worked, result() what the last attempt gave. The file must
    // outlive the guard (declare the guard after the file).
    RegionLock(DosFile& file, std::uint32_t start, std::uint32_t length, const LockRetryPolicy& policy);
    // Unlocks with a single call, never pausing and never raising: during an
    // early end the file is about to be closed, which drops the lock anyway.
    ~RegionLock();
    RegionLock(RegionLock&& other) noexcept;
    // Releases what this guard held, then takes over other's lock.
    RegionLock& operator=(RegionLock&& other) noexcept;
    RegionLock(const RegionLock&) = delete;
    RegionLock& operator=(const RegionLock&) = delete;

    bool held() const { return file_ != nullptr; }
    explicit operator bool() const { return held(); }
    int result() const { return result_; }

    // Unlocks now (as the policy says), and the guard holds nothing after:
    // the unlock's result, 0 when nothing was held. As everywhere a lock is
    // given up, a failed unlock is not reported: the file's close that
    // follows drops the lock in any case, and a failed flush of what was
    // written before the unlock is reported by that (checked) close.
    int release();

private:
    DosFile* file_ = nullptr;
    std::uint32_t start_ = 0;
    std::uint32_t length_ = 0;
    LockRetryPolicy policy_;
    int result_ = 0;
};

}  // namespace marq
