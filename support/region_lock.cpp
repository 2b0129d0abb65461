#include "support/region_lock.h"

#include <utility>

#include "platform/dos_error.h"

namespace marq {

RegionLock::RegionLock(DosFile& file, std::uint32_t start, std::uint32_t length, int waitMs)
    : start_(start), length_(length) {
    result_ = lockRegionWaiting(file, start, length, waitMs);
    // A file system without locks: the lock counts as taken.
    if (result_ == platform::kDosInvalidFunction) result_ = 0;
    if (result_ == 0) file_ = &file;
}

RegionLock::~RegionLock() { release(); }

RegionLock::RegionLock(RegionLock&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), start_(other.start_), length_(other.length_), result_(other.result_) {}

RegionLock& RegionLock::operator=(RegionLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, nullptr);
        start_ = other.start_;
        length_ = other.length_;
        result_ = other.result_;
    }
    return *this;
}

int RegionLock::release() {
    DosFile* file = std::exchange(file_, nullptr);
    return file == nullptr ? 0 : lockRegion(*file, start_, length_, kUnlock);
}

}  // namespace marq
