// A region lock of a DosFile held for a scope: taken in the constructor,
// waiting for it while another node holds it (up to a time given, counted
// from the first attempt), and given up when the scope ends (an early end
// unwinding through it included) unless it was released before. The locks
// in use and their waits are listed in support/shared_locks.h.
//
// On a file system without locks a lock counts as taken, and going on
// unlocked is all there is (the run's log notes it, see
// platform/host_file.h).
#pragma once

#include <cstdint>

#include "support/dos_file.h"
#include "support/file_access.h"

namespace marq {

class RegionLock {
public:
    // Holds nothing.
    RegionLock() = default;
    // Locks the range of the open file, waiting up to waitMs for a lock
    // held elsewhere (lockRegionWaiting); held() tells whether it worked,
    // result() what the attempt gave (33: still held elsewhere at the end
    // of the wait). The file must outlive the guard (declare the guard
    // after the file).
    RegionLock(DosFile& file, std::uint32_t start, std::uint32_t length, int waitMs);
    // Unlocks with a single call, never waiting and never raising: during
    // an early end the file is about to be closed, which drops the lock
    // anyway.
    ~RegionLock();
    RegionLock(RegionLock&& other) noexcept;
    // Releases what this guard held, then takes over other's lock.
    RegionLock& operator=(RegionLock&& other) noexcept;
    RegionLock(const RegionLock&) = delete;
    RegionLock& operator=(const RegionLock&) = delete;

    bool held() const { return file_ != nullptr; }
    explicit operator bool() const { return held(); }
    int result() const { return result_; }

    // Unlocks now with one call, and the guard holds nothing after: the
    // unlock's result, 0 when nothing was held. As everywhere a lock is
    // given up, a failed unlock is not reported: the file's close that
    // follows drops the lock in any case, and a failed flush of what was
    // written before the unlock is reported by that (checked) close.
    int release();

private:
    DosFile* file_ = nullptr;
    std::uint32_t start_ = 0;
    std::uint32_t length_ = 0;
    int result_ = 0;
};

}  // namespace marq
