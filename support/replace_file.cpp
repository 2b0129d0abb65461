#include "support/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "support/dos_file.h"
#include "support/program_end.h"

namespace marq {

namespace {

std::string nameOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// The permission bits a file created by open(2) with 0666 would get.
mode_t defaultMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary name of a rewrite of name: "." + name + "." and the six
// characters mkostemp puts in place of "XXXXXX".
std::string temporaryPattern(const std::string& name) { return "." + name + ".XXXXXX"; }

bool isTemporaryOf(const std::string& entry, const std::string& name) {
    const std::string prefix = "." + name + ".";
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// A rewrite holds a write lock on its temporary file from just after making
// it until the rename: a lock outlives no process, so a temporary file
// without one belongs to a rewrite that was killed.
void lockWhole(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_SETLK, &fl);
}

// A leftover younger than this may be a rewrite between making its file and
// taking the lock (a few microseconds); one of a file system without locks
// is left for an hour, which no rewrite of a few bytes takes.
constexpr std::time_t kLeftoverAgeSeconds = 10;
constexpr std::time_t kUnlockedLeftoverAgeSeconds = 3600;

// Removes the temporary files that killed rewrites of name left in dir:
// only names of this file's rewrites, only regular files, and only those
// that are a while old and that no live rewrite holds locked.
void removeLeftovers(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(d)) {
        if (isTemporaryOf(e->d_name, name)) found.emplace_back(e->d_name);
    }
    ::closedir(d);
    const std::time_t now = std::time(nullptr);
    for (const std::string& entry : found) {
        const std::string path = dir + "/" + entry;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < kLeftoverAgeSeconds) {
            ::close(fd);
            continue;
        }
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // Whether any other process holds a lock on the file.
        const bool canTell = ::fcntl(fd, F_GETLK, &probe) == 0;
        ::close(fd);
        const bool unused = canTell ? probe.l_type == F_UNLCK : now - st.st_mtime >= kUnlockedLeftoverAgeSeconds;
        if (unused) platform::fileSystem().remove(path);
    }
}

}  // namespace

int openRewriteTemporary(const std::string& hostPath, std::string& temporaryPath) {
    // A dot name of its own in the target's directory: the rename must not
    // cross file systems, and the name never clashes with a BBS file.
    const std::string dir = platform::hostDirectoryOf(hostPath);
    removeLeftovers(dir, nameOf(hostPath));
    temporaryPath = dir + "/" + temporaryPattern(nameOf(hostPath));
    const int fd = platform::fileSystem().makeTemporary(temporaryPath, O_CLOEXEC);
    if (fd < 0) return -1;
    // Marks the file as a live rewrite's until the rename; on a file system
    // without locks the leftover rule goes by age alone.
    lockWhole(fd);
    return fd;
}

int replaceFile(std::string_view dosPath, std::string_view bytes) {
    DosPathText path(dosPath);
    platform::HostPath target = platform::hostPathForCreate(path.view());
    if (!target.ok()) return target.dosError;

    std::string hostPath = target.path;
    mode_t mode = defaultMode();
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Renaming over the link would put a plain file in its place and
            // leave the file the BBS set up unchanged.
            char resolved[PATH_MAX];
            if (::realpath(hostPath.c_str(), resolved) != nullptr) hostPath = resolved;
        }
        if (::stat(hostPath.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return platform::kDosAccessDenied;  // DOS will not make a file of a directory
            mode = st.st_mode & 07777;
        }
    }

    // The order, each step durable before the next one counts on it: the
    // new contents (and the permission bits) synced in the temporary file,
    // then the rename, then the directory synced, which makes the rename
    // durable. A power cut before the last step leaves the old file or the
    // new one whole, never a part.
    platform::FileSystem& files = platform::fileSystem();
    std::string temp;
    int fd = openRewriteTemporary(hostPath, temp);
    if (fd < 0) return platform::dosErrorFromErrno(errno);
    const std::string dir = platform::hostDirectoryOf(hostPath);

    // mkostemp makes the file 0600; the BBS and the programs it starts
    // may run as other users of the group.
    (void)::fchmod(fd, mode);
    bool ok = files.write(fd, bytes) && files.sync(fd, true) == 0;
    // Renamed while still open and locked, so that the file is never an
    // unlocked temporary one; the data is on the disk already.
    ok = ok && files.rename(temp, hostPath) == 0;
    if (!ok) files.remove(temp);
    ok = (files.close(fd) == 0) && ok;
    if (!ok) runtimeError(platform::kDosWriteError);
    // A file system that cannot sync a directory loses nothing by it, so a
    // failure is not an error.
    (void)files.syncDirectory(dir);
    return 0;
}

}  // namespace marq
