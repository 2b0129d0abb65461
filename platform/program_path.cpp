#include "platform/program_path.h"

#include <unistd.h>

#include <filesystem>

namespace marq::platform {

namespace {

// argv[0] and, where it is relative, the directory it is relative to; the
// path made of them when it is first asked for (a run that shows its usage
// text never asks).
std::string gArgv0;
std::string gStartDirectory;
bool gStarted = false;
std::string gStartedPath;
bool gStartedPathMade = false;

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
    gStarted = argv0 != nullptr;
    gArgv0 = gStarted ? argv0 : "";
    // The working directory only where a path in argv[0] is relative to it.
    const bool relative = gArgv0.find('/') != std::string::npos && gArgv0[0] != '/';
    gStartDirectory = relative ? currentDirectory() : std::string();
    gStartedPathMade = false;
}

std::string programPath() {
    if (!gStartedPathMade) {
        gStartedPath = gStarted ? startedPath(gArgv0, gStartDirectory) : std::string();
        gStartedPathMade = true;
    }
    return gStartedPath.empty() ? ownFile() : gStartedPath;
}

}  // namespace marq::platform
