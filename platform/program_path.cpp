#include "platform/program_path.h"

#include <unistd.h>

#include <filesystem>

namespace marq::platform {

namespace {

std::string gStartedPath;

std::string ownFile() {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink(2) does not say whether it cut the name: a result that
        // fills the buffer may be cut, so try again with more room.
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string currentDirectory() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

}  // namespace

std::string startedPath(const std::string& argv0, const std::string& cwd) {
    if (argv0.find('/') == std::string::npos) return {};
    std::filesystem::path p(argv0);
    if (p.is_relative()) {
        if (cwd.empty()) return {};
        p = std::filesystem::path(cwd) / p;
    }
    return p.lexically_normal().string();
}

void noteProgramStart(const char* argv0) {
    // The working directory only where argv[0] is relative to it.
    const bool relative = argv0 != nullptr && argv0[0] != '/';
    gStartedPath = argv0 == nullptr ? std::string() : startedPath(argv0, relative ? currentDirectory() : std::string());
}

std::string programPath() { return gStartedPath.empty() ? ownFile() : gStartedPath; }

}  // namespace marq::platform
