#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/directory_cache.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"

namespace marq::platform {

HostFile::~HostFile() { close(); }

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      readOnly_(other.readOnly_),
      lastErrno_(other.lastErrno_),
      cache_(other.cache_),
      position_(std::exchange(other.position_, -1)),
      regular_(other.regular_),
      written_(std::exchange(other.written_, false)),
      publishFailed_(std::exchange(other.publishFailed_, false)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      lockFdTried_(std::exchange(other.lockFdTried_, false)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        readOnly_ = other.readOnly_;
        lastErrno_ = other.lastErrno_;
        cache_ = other.cache_;
        position_ = std::exchange(other.position_, -1);
        regular_ = other.regular_;
        written_ = std::exchange(other.written_, false);
        publishFailed_ = std::exchange(other.publishFailed_, false);
        lockFd_ = std::exchange(other.lockFd_, -1);
        lockFdTried_ = std::exchange(other.lockFdTried_, false);
    }
    return *this;
}

int HostFile::openWith(const std::string& hostPath, int flags) {
    close();
    // O_CLOEXEC: a child program must not inherit the BBS files; a child
    // holding a descriptor would also share this open file description and
    // with it the region locks taken through it. O_NOCTTY: opening a path
    // that names a terminal must never make it the controlling terminal.
    const int fd = fileSystem().open(hostPath, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        lastErrno_ = errno;
        return dosErrorFromErrno(lastErrno_);
    }
    // A read-only open(2) of a directory succeeds on Linux; DOS refuses to
    // open a directory as a file, with "access denied". What the lookup
    // found of the name may tell it already (directory_cache.h).
    const std::optional<KnownFile> found = (flags & O_CREAT) == 0 ? knownRegularFile(hostPath) : std::nullopt;
    struct stat st {};
    const bool known = found || fstat(fd, &st) == 0;
    if (found) {
        st.st_mode = S_IFREG;
        st.st_dev = found->device;
    } else if (known) {
        if (S_ISDIR(st.st_mode)) {
            fileSystem().close(fd);
            lastErrno_ = EISDIR;
            return kDosAccessDenied;
        }
        if (foundAsRegularFile(hostPath)) noteDeviceOf(hostPath, st.st_dev);
    }
    if ((flags & O_CREAT) != 0) noteEntryCreated(hostPath);
    fd_ = fd;
    readOnly_ = (flags & O_ACCMODE) == O_RDONLY;
    position_ = 0;
    regular_ = known && S_ISREG(st.st_mode);
    // What another machine wrote before this open must be read from the
    // server, not from pages this machine kept (shared_file.h).
    cache_ = known ? clientCacheOf(fd_, st.st_dev) : clientCacheOf(fd_);
    revalidateAfterOpen(fd_, cache_);
    // Emptying an existing file is a change the server must get as well.
    written_ = (flags & O_TRUNC) != 0;
    return 0;
}

int HostFile::openExisting(const std::string& hostPath, Access access) {
    return openWith(hostPath, access == Access::ReadOnly ? O_RDONLY : O_RDWR);
}

int HostFile::create(const std::string& hostPath) { return openWith(hostPath, O_RDWR | O_CREAT | O_TRUNC); }

int HostFile::openOrCreate(const std::string& hostPath) { return openWith(hostPath, O_RDWR | O_CREAT); }

long long HostFile::read(void* buffer, std::size_t n) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    // read(2) may deliver fewer bytes than asked (a device, a signal), and
    // may be interrupted before it delivers any: keep reading until the
    // request is met or the file ends, so that "fewer" always means "end".
    // A regular file gives fewer bytes than asked only at its end (a signal
    // does not cut a read of one short), so there one short read is the end
    // and no second call is made to be told so.
    while (done < n) {
        ssize_t r = ::read(fd_, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            lastErrno_ = errno;
            position_ = -1;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
        if (regular_) break;
    }
    if (position_ >= 0) position_ += static_cast<long long>(done);
    return static_cast<long long>(done);
}

long long HostFile::write(const void* buffer, std::size_t n) {
    // A short write(2) is not an error by itself; the next call then reports
    // why it stopped (ENOSPC on a full disk, EFBIG), which counts as a
    // failed write of the whole request.
    // Set before the write: a write that stops part way has still changed
    // the file, and a file system that must be flushed needs it then too.
    if (n > 0) written_ = true;
    if (!fileSystem().write(fd_, std::string_view(static_cast<const char*>(buffer), n))) {
        lastErrno_ = errno;
        position_ = -1;
        return -1;
    }
    if (position_ >= 0) position_ += static_cast<long long>(n);
    return static_cast<long long>(n);
}

// The file position is kept here as well: only this object moves its
// descriptor's offset (the descriptor is its own, never shared with a child
// or a second HostFile), so a seek to where the file already is, the usual
// first step after an open, and the question where it is need no call.
bool HostFile::seek(std::uint64_t offset) {
    if (position_ >= 0 && static_cast<std::uint64_t>(position_) == offset) return true;
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
    if (at < 0) {
        lastErrno_ = errno;
        position_ = -1;
        return false;
    }
    position_ = at;
    return true;
}

long long HostFile::position() {
    if (position_ >= 0) return position_;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) lastErrno_ = errno;
    position_ = at;
    return at;
}

long long HostFile::size() {
    // Every size the program takes is one it is about to act on (an append
    // at the end, a new record behind the last): a size a network client
    // cached before another machine grew the file would have it write over
    // that machine's bytes.
    const long long bytes = sharedFileCalls().size(fd_, true);
    if (bytes < 0) lastErrno_ = errno;
    return bytes;
}

bool HostFile::truncate(std::uint64_t length) {
    if (fileSystem().truncate(fd_, static_cast<off_t>(length)) != 0) {
        lastErrno_ = errno;
        return false;
    }
    written_ = true;
    return true;
}

bool HostFile::makeDurable() {
    if (fd_ < 0) return false;
    // A file that cannot be synced (EINVAL: a pipe or a special file; EROFS
    // would not have let the write through) holds nothing a power cut can
    // take from a disk.
    if (fileSystem().sync(fd_, false) != 0 && errno != EINVAL && errno != EROFS) {
        lastErrno_ = errno;
        return false;
    }
    // What a network client held back is with its server now as well: the
    // flush before an unlock or the close has nothing left to send.
    written_ = false;
    return true;
}

struct flock HostFile::wholeLock(short type, std::uint64_t start, std::uint64_t length) const {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // must be 0 for open-file-description locks
    return fl;
}

int HostFile::setLock(int fd, short type, std::uint64_t start, std::uint64_t length) {
    // Length 0 means "to the end of the file and beyond" to fcntl(2), which
    // is far more than a DOS lock of no bytes: there is nothing to lock.
    if (length == 0) return 0;
    struct flock fl = wholeLock(type, start, length);
    // Open-file-description locks, not classic POSIX record locks: a classic
    // lock belongs to the process, so closing any other descriptor of the
    // same file (a second open of the tag store, a record read through
    // readRecord) would silently drop it, and two opens in one process would
    // never exclude each other. An OFD lock belongs to this open and goes
    // only when this descriptor is closed, like a DOS handle's lock.
    if (sharedFileCalls().setLock(fd, &fl) == 0) return 0;
    lastErrno_ = errno;
    switch (lastErrno_) {
        case EAGAIN:
        case EACCES:
            return kDosLockViolation;
        // A file system (or kernel) without these locks; the callers treat
        // this like DOS without sharing support, where locking is skipped.
        case ENOLCK:
        case EINVAL:
        case EOPNOTSUPP:
        case ENOSYS:
            noteLocksUnsupported();
            return kDosInvalidFunction;
        default:
            return dosErrorFromErrno(lastErrno_);
    }
}

// Design note: a DOS region lock excludes every other handle, whatever its
// access, which on Linux only a write lock (F_WRLCK) does: read locks of two
// opens share the range. fcntl(2) refuses a write lock (EBADF) on a
// descriptor not open for writing, so a read-only open takes its locks
// through a second, read/write open of the very same file: reopened through
// /proc/self/fd, it is the file this open has, even when the name has been
// renamed or replaced since. The second open is never read or written; it
// only holds the locks, lives as long as this open and goes with it, so its
// locks end when this open is closed, as a DOS handle's do.
//
// Where this process may not write the file (its permissions, a read-only
// file system) or /proc is not there, the read-only open falls back to read
// locks: they still keep every writer's lock out, and a file that no one
// here can write cannot be changed under the reader. Which descriptor holds
// the locks is settled at the first lock and kept, so that an unlock always
// reaches the lock it undoes.
int HostFile::lockDescriptor() {
    if (!readOnly_) return fd_;
    if (!lockFdTried_) {
        lockFdTried_ = true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int fd;
        do {
            fd = ::open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        lockFd_ = fd;
    }
    return lockFd_ >= 0 ? lockFd_ : fd_;
}

int HostFile::lock(std::uint64_t start, std::uint64_t length) {
    const int fd = lockDescriptor();
    const int result = setLock(fd, fd == fd_ && readOnly_ ? F_RDLCK : F_WRLCK, start, length);
    if (result == 0) revalidate();
    return result;
}

int HostFile::waitForLock(std::uint64_t start, std::uint64_t length, Clock& clock, std::int64_t untilMs) {
    const int fd = lockDescriptor();
    struct flock fl = wholeLock(fd == fd_ && readOnly_ ? F_RDLCK : F_WRLCK, start, length);
    if (length != 0 && clock.waitForLock(fd, fl, untilMs) != 0) {
        lastErrno_ = errno;
        return kDosLockViolation;
    }
    revalidate();
    return 0;
}

int HostFile::unlock(std::uint64_t start, std::uint64_t length) {
    publish();
    return setLock(lockDescriptor(), F_UNLCK, start, length);
}

void HostFile::revalidate() {
    if (fd_ >= 0) revalidateAfterLock(fd_, cache_);
}

void HostFile::publish() {
    if (!written_ || fd_ < 0) return;
    written_ = false;
    if (!publishWrites(fd_, cache_)) {
        lastErrno_ = errno;
        publishFailed_ = true;
    }
}

bool HostFile::close() {
    if (lockFd_ >= 0) ::close(lockFd_);  // only held locks: nothing to lose
    lockFd_ = -1;
    lockFdTried_ = false;
    if (fd_ < 0) return true;
    publish();
    const bool published = !std::exchange(publishFailed_, false);
    // The descriptor is gone after close(2) even when it fails (EINTR
    // included on Linux), so it is never retried.
    int r = fileSystem().close(fd_);
    fd_ = -1;
    position_ = -1;
    if (r != 0) {
        lastErrno_ = errno;
        return false;
    }
    return published;
}

}  // namespace marq::platform
