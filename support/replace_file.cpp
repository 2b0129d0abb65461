#include "support/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/dos_path.h"
#include "support/dos_file.h"
#include "support/program_end.h"

namespace marq {

namespace {

constexpr int kWriteError = 101;

std::string directoryOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

std::string nameOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A short write is followed by one that says why (ENOSPC, EFBIG).
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The permission bits a file created by open(2) with 0666 would get.
mode_t defaultMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable; a file system that cannot sync a
// directory loses nothing by it, so a failure is not an error.
void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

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
            if (S_ISDIR(st.st_mode)) return 5;  // DOS will not make a file of a directory
            mode = st.st_mode & 07777;
        }
    }

    // A dot name of its own in the target's directory: the rename must not
    // cross file systems, and the name never clashes with a BBS file.
    std::string temp = directoryOf(hostPath) + "/." + nameOf(hostPath) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return platform::dosErrorFromErrno(errno);

    // mkostemp makes the file 0600; the BBS and the programs it starts
    // may run as other users of the group.
    (void)::fchmod(fd, mode);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), hostPath.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        runtimeError(kWriteError);
    }
    syncDirectory(directoryOf(hostPath));
    return 0;
}

}  // namespace marq
