/*
 * Replaces a file by filling a temporary one in the same directory, flushing it and renaming it
 * over the path, so the path holds either the old contents or the new, not a part.
 */
#include "tagtool/host_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fd_output.h"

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
        // The umask can only be read by setting it, so it is cleared and put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return failure(path, errno);
    temp = name.data();
    bool ok = ::fchmod(fd, mode) == 0 && platform::writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept now, since close and unlink may change errno before the message is built.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return {};
    if (ok) error = errno;
    ::unlink(temp.c_str());
    return failure(path, error);
}

}  // namespace marq::tags
