// A part of an open file mapped into memory for reading: its bytes are read
// where they lie in the page cache, with no copy and no read call per piece
// (and through a network file system's client, in as few requests as its
// read-ahead makes). For a large file read once, under a lock, such as the
// tag store's index.
//
// The mapping is private and read-only, filled at once (MAP_POPULATE), and
// shows the file as it is while the mapping lasts. A program that cuts the
// file short meanwhile, ignoring the lock that the reader holds, makes a
// read of the lost part a bus error, which ends the run as a crash does
// (platform/signals.h): map only what a lock protects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marq::platform {

class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps length bytes of fd from offset (any offset); false, with nothing
    // mapped, when the file system cannot map the file or length is 0: the
    // caller reads it instead.
    bool map(int fd, std::uint64_t offset, std::size_t length);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void unmap();

    void* base_ = nullptr;        // page-aligned start of the mapping
    std::size_t mapped_ = 0;      // its length
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace marq::platform
