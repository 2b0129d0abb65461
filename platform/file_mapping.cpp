#include "platform/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace marq::platform {

FileMapping::~FileMapping() { unmap(); }

FileMapping::FileMapping(FileMapping&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        unmap();
        base_ = std::exchange(other.base_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool FileMapping::map(int fd, std::uint64_t offset, std::size_t length) {
    unmap();
    if (length == 0) return false;
    // mmap(2) takes an offset on a page boundary: the mapping starts at the
    // page that holds offset.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset - offset % page;
    const std::size_t lead = static_cast<std::size_t>(offset - start);
    // MAP_POPULATE: the page tables are filled in this one call (a file in
    // the page cache costs no fault per page afterwards; one the client
    // must fetch is read ahead in large requests).
    void* p = ::mmap(nullptr, lead + length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
    if (p == MAP_FAILED) return false;
    base_ = p;
    mapped_ = lead + length;
    data_ = static_cast<const std::uint8_t*>(p) + lead;
    size_ = length;
    return true;
}

void FileMapping::unmap() {
    if (base_ != nullptr) ::munmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = 0;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace marq::platform
