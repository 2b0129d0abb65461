#include "platform/shared_file.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace marq::platform {

namespace {

// statfs(2) f_type of the file systems that need more than a local disk.
constexpr long kFuseMagic = 0x65735546;

long long realSize(int fd, bool fromServer) {
    if (fromServer) {
        // AT_STATX_FORCE_SYNC: NFS and FUSE ask their server instead of
        // answering from the attribute cache; a local file system answers as
        // fstat does. A kernel without statx (ENOSYS) gets fstat below.
        struct statx sx {};
        if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx) == 0 &&
            (sx.stx_mask & STATX_SIZE) != 0)
            return static_cast<long long>(sx.stx_size);
        if (errno != ENOSYS && errno != EINVAL) return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

int realSetLock(int fd, struct flock* lock) { return ::fcntl(fd, F_OFD_SETLK, lock); }

SharedFileCalls gCalls{&realSize, &realSetLock};
bool gLocksUnsupported = false;

}  // namespace

ClientCache clientCacheOf(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic ? ClientCache::Fuse
                                                                                   : ClientCache::Coherent;
}

ClientCache clientCacheOf(int fd, dev_t device) {
    // A device number names one mounted file system for as long as it is
    // mounted; a run meets a handful of them.
    static std::vector<std::pair<dev_t, ClientCache>> known;
    for (const auto& [dev, cache] : known)
        if (dev == device) return cache;
    const ClientCache cache = clientCacheOf(fd);
    known.emplace_back(device, cache);
    return cache;
}

const SharedFileCalls& sharedFileCalls() { return gCalls; }

ScopedSharedFileCalls::ScopedSharedFileCalls(const SharedFileCalls& calls) : saved_(gCalls) { gCalls = calls; }
ScopedSharedFileCalls::~ScopedSharedFileCalls() { gCalls = saved_; }

void revalidateAfterLock(int fd, ClientCache cache) {
    // NFS takes a forced getattr that finds the file changed as the sign to
    // read its pages again.
    (void)gCalls.size(fd, true);
    // FUSE keeps a file's pages until it sees its size change (or, with
    // auto_inval_data, its time), and may keep them across opens: a record
    // another machine rewrote in place would be read as it was. Dropping
    // the clean pages makes the next read go to the server. NFS revalidates
    // on the lock by itself, and a local page cache is the file.
    if (cache == ClientCache::Fuse) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

void revalidateAfterOpen(int fd, ClientCache cache) {
    if (cache == ClientCache::Fuse) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

bool publishWrites(int fd, ClientCache cache) {
    // An unlock through FUSE carries no flush, and the server's client may
    // have acknowledged the writes before sending them on; only fsync waits
    // until the server has them. NFS flushes at an unlock and at the close
    // itself; a local disk shares its page cache with every reader.
    if (cache != ClientCache::Fuse) return true;
    return fileSystem().sync(fd, false) == 0 || errno == EINVAL || errno == EROFS;
}

void noteLocksUnsupported() { gLocksUnsupported = true; }
bool locksUnsupportedSeen() { return gLocksUnsupported; }
void resetLocksUnsupported() { gLocksUnsupported = false; }

}  // namespace marq::platform
