// What a file shared with other machines needs around its locks.
//
// The BBS tree may lie on a network file system (NFS, GlusterFS or another
// FUSE file system) that nodes on several machines share. A whole-file lock
// there keeps the other machines out, but the client of this machine still
// answers many questions from its own caches:
//
// - the size of a file (fstat, lseek to the end) comes from the client's
//   attribute cache, which may be up to a second old: a node that appends at
//   "the end" it was told would write over what another machine appended
//   under the same lock a moment ago. A size read for use under a lock is
//   asked of the server (statx with AT_STATX_FORCE_SYNC);
// - file data may come from pages this machine cached before another
//   machine changed them. NFS revalidates its cache at an open
//   (close-to-open) and when a lock is taken; FUSE may keep a file's pages
//   across opens (measured on GlusterFS: another mount's writes stayed
//   unseen until the pages were dropped), so there the cached pages are
//   dropped at every open and once a lock is held;
// - writes may stay in the client after the lock is given back or the file
//   closed. NFS sends them before an unlock and at the close (its
//   close-to-open rule); a FUSE file system may acknowledge a write before
//   its server has it (GlusterFS's write-behind and flush-behind), so there
//   written data is flushed before the unlock and before the close.
//
// A local disk needs none of this: the flushes and drops happen only on the
// file systems named, and asking a local file system for a size "from the
// server" is an ordinary stat.
//
// The calls go through a small table so that tests can stand in for a
// client whose cache is stale, or for a file system without locks.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string_view>

namespace marq::platform {

struct SharedFileCalls {
    // The size of the open file; fromServer: as the file's server holds it
    // now, not as a cache remembers it. -1 with errno set on a failure.
    long long (*size)(int fd, bool fromServer);
    // fcntl(fd, F_OFD_SETLK, lock): 0, or -1 with errno set.
    int (*setLock)(int fd, struct flock* lock);
};

// The calls in use; the real ones unless a test installed others.
const SharedFileCalls& sharedFileCalls();

// Installs calls for the lifetime of the object (tests).
class ScopedSharedFileCalls {
public:
    explicit ScopedSharedFileCalls(const SharedFileCalls& calls);
    ~ScopedSharedFileCalls();
    ScopedSharedFileCalls(const ScopedSharedFileCalls&) = delete;
    ScopedSharedFileCalls& operator=(const ScopedSharedFileCalls&) = delete;

private:
    SharedFileCalls saved_;
};

// What the client of fd's file system does with cached pages and written
// data. With the device the file lies on (fstat's st_dev), asked once per
// file system in a run (one statfs); without it, at every call.
enum class ClientCache {
    Coherent,  // a local disk, or a client that keeps itself current (NFS)
    Fuse,      // FUSE: pages kept across opens and locks, writes held back
};
ClientCache clientCacheOf(int fd);
ClientCache clientCacheOf(int fd, dev_t device);

// After a lock was taken on fd (or, for a file that the lock of another
// protects, after that lock): the file's attributes are asked of the server,
// and its cached pages, which another machine may have changed since, are
// dropped where the file system does not revalidate them itself (FUSE).
void revalidateAfterLock(int fd, ClientCache cache);

// After fd was opened: its cached pages are dropped where an open does not
// make them current (FUSE).
void revalidateAfterOpen(int fd, ClientCache cache);

// Before a lock on fd is given back, or fd is closed, after writes: the
// written data is sent to the server where the file system may still hold
// it back (FUSE). False when that flush failed (the data may be lost).
bool publishWrites(int fd, ClientCache cache);

// The run met a file system that gives no locks (a lock call failed with
// ENOSYS, ENOLCK, EOPNOTSUPP or EINVAL): nodes that share it cannot keep
// each other out. Set by HostFile, read by the run's log line.
void noteLocksUnsupported();
bool locksUnsupportedSeen();
// What the sysop is told then (the run's log line, marq-tags).
inline constexpr std::string_view kLocksUnsupportedWarning =
    "the BBS tree's file system gives no locks; nodes sharing it may lose data";
// For the tests.
void resetLocksUnsupported();

}  // namespace marq::platform
