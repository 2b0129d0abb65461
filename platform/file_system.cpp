/*
 * Forwards each disk-changing call to POSIX through one object, which a file-wide pointer selects.
 * Callers reach it through fileSystem(), so a ScopedFileSystem redirects later calls until it is
 * destroyed. Nested scopes must end in reverse order, as each restores the pointer it found.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_output.h"

namespace marq::platform {

namespace {

template <typename Call>
int retried(Call call) {
    int r;
    do {
        r = call();
    } while (r < 0 && errno == EINTR);
    return r;
}

class HostFileSystem final : public FileSystem {
public:
    int open(const std::string& path, int flags, mode_t mode) override {
        return retried([&] { return ::open(path.c_str(), flags, mode); });
    }
    // mkostemp writes the name into the string's own buffer; the length stays the same.
    int makeTemporary(std::string& pattern, int flags) override { return ::mkostemp(pattern.data(), flags); }
    bool write(int fd, std::string_view bytes) override { return writeAll(fd, bytes); }
    int truncate(int fd, off_t length) override {
        return retried([&] { return ::ftruncate(fd, length); });
    }
    int sync(int fd, bool withAttributes) override {
        return retried([&] { return withAttributes ? ::fsync(fd) : ::fdatasync(fd); });
    }
    int syncDirectory(const std::string& path) override {
        const int fd = retried([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (fd < 0) return -1;
        const int r = retried([&] { return ::fsync(fd); });
        // close may overwrite errno, and the caller needs the one fsync left.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return r;
    }
    int rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()); }
    int close(int fd) override { return ::close(fd); }
};

HostFileSystem gHost;
FileSystem* gFiles = &gHost;

}  // namespace

FileSystem& fileSystem() { return *gFiles; }

// saved_ is set before the pointer changes; files must outlive the scope.
ScopedFileSystem::ScopedFileSystem(FileSystem& files) : saved_(gFiles) { gFiles = &files; }
ScopedFileSystem::~ScopedFileSystem() { gFiles = saved_; }

std::string hostDirectoryOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/A" the cut below would give an empty text, not the root; "/A/B" gives "/A".
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

}  // namespace marq::platform
