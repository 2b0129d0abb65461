// The calls that change what is on the disk, behind one seam.
//
// Everything the program puts into a file goes through these: making a file
// (an open that creates or empties it, a temporary one), writing at the file
// position, cutting, making written bytes durable, renaming, removing and
// closing. The real ones are the plain POSIX calls. A test installs others
// for a scope (ScopedFileSystem): the crash recorder of the tests
// (tests/fakes/crash_recorder.h) does each call for real and notes it, so
// that a test can build every state a power cut could leave. Reads, seeks,
// sizes and locks change nothing on the disk and stay plain calls (sizes and
// locks: shared_file.h).
//
// What "durable" means here, and what a power cut may leave of the rest: a
// write is on the disk once sync() of its file has returned; until then it
// may be lost, kept, or kept only up to a 4 KB page boundary, independently
// of every other unsynced write, in this file or another. A new name (a
// created file, a rename, a removal) is on the disk once syncDirectory() of
// its directory has returned. The order the program needs is written beside
// each of its writers (the tag store's save, the description's append, the
// whole-file rewrite).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace marq::platform {

// Each call as its POSIX counterpart: -1 (false for write) with errno set
// on a failure; EINTR is retried where the call may be retried.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // open(2): the descriptor.
    virtual int open(const std::string& path, int flags, mode_t mode) = 0;
    // mkostemp(3): the descriptor, with the six X at the end of pattern
    // replaced by the name made.
    virtual int makeTemporary(std::string& pattern, int flags) = 0;
    // All of bytes at the file position (writeAll, fd_output.h).
    virtual bool write(int fd, std::string_view bytes) = 0;
    // ftruncate(2).
    virtual int truncate(int fd, off_t length) = 0;
    // fdatasync(2): the bytes written and the size; withAttributes: fsync(2),
    // the file's other attributes (its permission bits) as well.
    virtual int sync(int fd, bool withAttributes) = 0;
    // fsync(2) of the directory: the names made, renamed and removed in it.
    virtual int syncDirectory(const std::string& path) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // unlink(2).
    virtual int remove(const std::string& path) = 0;
    // close(2), never retried: the descriptor is gone even when it fails.
    virtual int close(int fd) = 0;
};

// The calls in use: the real ones unless a test installed others.
FileSystem& fileSystem();

// Installs files for the lifetime of the object (tests).
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& files);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* saved_;
};

// The directory part of a host path ("." for a bare name, "/" for a name at
// the root).
std::string hostDirectoryOf(const std::string& hostPath);

}  // namespace marq::platform
