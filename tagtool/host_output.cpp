#include "tagtool/host_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "support/replace_file.h"

namespace marq::tags {

namespace {

std::string failure(const std::string& path, int error) { return path + ": " + std::strerror(error); }

}  // namespace

std::string replaceHostFile(const std::string& path, std::string_view bytes) {
    mode_t mode;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return path + ": not a regular file";
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Named and locked as the drop files' rewrites are, so that the next
    // export clears away what a killed one left; and in their order: the
    // contents synced, the rename, the directory synced.
    platform::FileSystem& files = platform::fileSystem();
    std::string temp;
    const int fd = openRewriteTemporary(path, temp);
    if (fd < 0) return failure(path, errno);
    bool ok = ::fchmod(fd, mode) == 0 && files.write(fd, bytes) && files.sync(fd, true) == 0;
    int error = errno;
    // Renamed while still open and locked: never an unlocked temporary file.
    if (ok && files.rename(temp, path) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) files.remove(temp);
    if (files.close(fd) != 0 && ok) return failure(path, errno);
    if (!ok) return failure(path, error);
    // A file system that cannot sync a directory loses nothing by it.
    (void)files.syncDirectory(platform::hostDirectoryOf(path));
    return {};
}

}  // namespace marq::tags
