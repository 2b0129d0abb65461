/*
 * Takes a region lock with retries and ties it to a scope. The retry loop calls lockRegion under a
 * policy that sets attempts and pauses; RegionLock keeps the outcome and unlocks on destruction. A
 * non-null file pointer marks the lock as held, and moves hand that pointer on so that one object
 * unlocks. The DosFile must outlive the lock and stay at its address.
 */
#include "support/region_lock.h"

#include <utility>

#include "platform/dos_error.h"
#include "support/timing.h"

namespace marq {

int regionLockRetry(DosFile& file, std::uint32_t start, std::uint32_t length, int function,
                    const LockRetryPolicy& policy) {
    // Stays 0, meaning success, if the policy allows no attempts, so attempts must be at least 1.
    int result = 0;
    for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
        result = lockRegion(file, start, length, function);
        const bool done = result == 0 || result == platform::kDosInvalidFunction;
        // In this mode attempt 2 follows attempt 1 at once, and a pause comes after each later
        // attempt, even a successful one. Otherwise pauses fall only between attempts.
        if (policy.pause == LockRetryPolicy::Pause::FromSecondAttempt) {
            if (attempt >= 2) pauseMs(policy.pauseMs);
        } else if (!done && attempt < policy.attempts) {
            pauseMs(policy.pauseMs);
        }
        if (done) break;
    }
    return result == platform::kDosInvalidFunction && policy.noLocksCountsAsTaken ? 0 : result;
}

RegionLock::RegionLock(DosFile& file, std::uint32_t start, std::uint32_t length, const LockRetryPolicy& policy)
    : start_(start), length_(length), policy_(policy) {
    result_ = regionLockRetry(file, start, length, kLock, policy);
    if (result_ == 0) file_ = &file;
}

RegionLock::~RegionLock() {
    if (file_ != nullptr) lockRegion(*file_, start_, length_, kUnlock);
}

RegionLock::RegionLock(RegionLock&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      start_(other.start_),
      length_(other.length_),
      policy_(other.policy_),
      result_(other.result_) {}

RegionLock& RegionLock::operator=(RegionLock&& other) noexcept {
    if (this != &other) {
        // The range held so far is unlocked before its file and bounds are overwritten; afterwards
        // nothing would know what to unlock.
        if (file_ != nullptr) lockRegion(*file_, start_, length_, kUnlock);
        file_ = std::exchange(other.file_, nullptr);
        start_ = other.start_;
        length_ = other.length_;
        policy_ = other.policy_;
        result_ = other.result_;
    }
    return *this;
}

int RegionLock::release() {
    // Cleared before unlocking, so a second release or the destructor does not unlock again, even
    // when this unlock fails.
    DosFile* file = std::exchange(file_, nullptr);
    if (file == nullptr) return 0;
    if (policy_.retryUnlock) return regionLockRetry(*file, start_, length_, kUnlock, policy_);
    return lockRegion(*file, start_, length_, kUnlock);
}

}  // namespace marq
