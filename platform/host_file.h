// An open file of the host, with the DOS error codes the program reports.
//
// A thin wrapper over a POSIX descriptor: open an existing file read/write or
// read-only, create or empty one, read, write, seek, size, truncate, region
// locks and close. Opens answer with a DOS error code (0 for success) so
// that the layer above can show its own error texts; reads and writes
// answer with the bytes moved, and the errno of a failure is kept.
//
// Every open is deny-none in DOS terms: Linux has no sharing modes, and
// several BBS nodes are expected to have the same files open at once. Those
// nodes may be on other machines, sharing the tree over a network file
// system: an open, a lock, a size, an unlock and a close each do what that
// needs (shared_file.h), and no more on a local disk.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/shared_file.h"

namespace marq::platform {

class HostFile {
public:
    enum class Access { ReadWrite, ReadOnly };

    HostFile() = default;
    ~HostFile();
    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // Opens an existing file; 0 or the DOS error (2 missing, 3 missing
    // directory, 5 access denied or a directory). An open file is closed
    // first.
    int openExisting(const std::string& hostPath, Access access);
    // Creates the file, or empties it when it exists, for reading and
    // writing; 0 or the DOS error.
    int create(const std::string& hostPath);
    // Opens the file for reading and writing, creating it empty when it is
    // missing; an existing file keeps its contents, also one that another
    // process created a moment ago. 0 or the DOS error.
    int openOrCreate(const std::string& hostPath);

    bool isOpen() const { return fd_ >= 0; }
    bool readOnly() const { return readOnly_; }
    int fd() const { return fd_; }
    // errno of the last failed operation.
    int lastErrno() const { return lastErrno_; }

    // Reads up to n bytes at the file position; fewer only at the end of the
    // file. The bytes read, or -1 on an error.
    long long read(void* buffer, std::size_t n);
    // Writes n bytes at the file position; n, or -1 on an error (a full disk
    // included).
    long long write(const void* buffer, std::size_t n);
    bool seek(std::uint64_t offset);
    // File position, or -1.
    long long position();
    // Size in bytes as the file's server holds it now (not a client's cached
    // size: see shared_file.h), or -1.
    long long size();
    // Cuts the file (or grows it with zero bytes) to length bytes.
    bool truncate(std::uint64_t length);
    // Makes what was written so far durable (fdatasync: the bytes and the
    // size), so that a power cut from now on leaves them as written: the one
    // step in front of every write that points at them. False when the disk
    // reported an error (the bytes may be lost).
    bool makeDurable();

    // Locks or unlocks a byte range against every other open of the file,
    // whatever its access, as a DOS region lock does: 0 done, 33 the range
    // is locked elsewhere (DOS lock violation), 1 the file system has no
    // locks (DOS: no sharing support; noted for the run's log), or another
    // DOS error. A lock taken makes the file's later reads come from its
    // server; before an unlock, what was written reaches the server
    // (shared_file.h).
    int lock(std::uint64_t start, std::uint64_t length);
    // After lock found the range locked elsewhere (33): waits for it on
    // the clock (Clock::waitForLock) until the clock's steadyMs() reaches
    // untilMs; 0 once it is taken, 33 when it is still held then. The file
    // system has locks, as the first attempt showed, so a wait it refuses
    // is a lock not taken (33 as well), never one taken for want of locks.
    int waitForLock(std::uint64_t start, std::uint64_t length, Clock& clock, std::int64_t untilMs);
    int unlock(std::uint64_t start, std::uint64_t length);

    // For a file protected by another file's lock: once that lock is held,
    // makes this file's later reads come from its server.
    void revalidate();

    // Closes the descriptor; locks held through it go with it. Written data
    // reaches the server first. True when neither reported an error.
    bool close();

private:
    int openWith(const std::string& hostPath, int flags);
    struct flock wholeLock(short type, std::uint64_t start, std::uint64_t length) const;
    int setLock(int fd, short type, std::uint64_t start, std::uint64_t length);
    int lockDescriptor();
    // Sends what was written since the last time to the server where the
    // file system needs it (shared_file.h).
    void publish();

    int fd_ = -1;
    bool readOnly_ = false;
    int lastErrno_ = 0;
    // What the file system's client caches (shared_file.h), asked at the open.
    ClientCache cache_ = ClientCache::Coherent;
    // The descriptor's offset, -1 when not known (see seek).
    long long position_ = -1;
    // A regular file: a short read is its end.
    bool regular_ = false;
    // Written since the last flush to the server (publishWrites).
    bool written_ = false;
    // A flush before an unlock failed: the close reports it.
    bool publishFailed_ = false;
    // A read/write open of the same file that holds the region locks of a
    // read-only open (see lockDescriptor); -1 when there is none.
    int lockFd_ = -1;
    bool lockFdTried_ = false;
};

}  // namespace marq::platform
