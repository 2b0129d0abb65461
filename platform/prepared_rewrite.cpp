#include "platform/prepared_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace marq::platform {

namespace {

constexpr char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kLetterCount = sizeof kLetters - 1;
constexpr int kSuffixLength = 6;

bool copyInto(char* to, std::size_t room, const std::string& from) {
    if (from.size() >= room) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
}

// The permission bits a file created by open(2) with 0666 would get.
mode_t defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeWhole(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool PreparedRewrite::prepare(const std::string& hostPath) {
    ready_ = false;
    std::string target = absolute(hostPath);
    mode_ = defaultMode();
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;
    }
    if (::stat(target.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = target.substr(slash + 1);
    // Five letters of the process id, so that no other process's rewrite
    // makes the name at the same moment, and one tried in turn by write().
    std::string suffix;
    for (auto id = static_cast<unsigned long>(::getpid()); suffix.size() < kSuffixLength - 1; id /= kLetterCount)
        suffix.push_back(kLetters[id % kLetterCount]);
    suffix.push_back(kLetters[0]);
    const std::string temp = directory + "/." + name + "." + suffix;
    if (!copyInto(target_, sizeof target_, target) || !copyInto(temp_, sizeof temp_, temp) ||
        !copyInto(directory_, sizeof directory_, directory))
        return false;
    lastLetter_ = temp.size() - 1;
    ready_ = true;
    return true;
}

bool PreparedRewrite::write(const void* bytes, std::size_t size) {
    if (!ready_) return false;
    int fd = -1;
    // The last letter is tried in turn: a name that a rewrite of an earlier
    // process of the same id left is passed over.
    for (std::size_t i = 0; i < kLetterCount && fd < 0; ++i) {
        temp_[lastLetter_] = kLetters[i];
        fd = ::open(temp_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_SETLK, &whole);
    (void)::fchmod(fd, mode_);
    bool ok = writeWhole(fd, static_cast<const char*>(bytes), size) && ::fsync(fd) == 0 &&
              ::rename(temp_, target_) == 0;
    if (!ok) ::unlink(temp_);
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        const int dir = ::open(directory_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return ok;
}

}  // namespace marq::platform
