// Helpers for the tests of the real caller lines: the far end of a socket,
// pipe or pty, read with short real timeouts (these lines are kernel
// objects; nothing here waits longer than a moment unless a test fails).
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace marq::testing {

// Everything the far end can read until it has been quiet for quietMs, or
// until end of file. The first byte is waited for up to firstMs: a pty
// hands its bytes over in the kernel's own time, which on a loaded machine
// may be well past a moment. A check that nothing comes gives both short.
inline std::string readFar(int fd, int quietMs = 100, int firstMs = 10000) {
    std::string got;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, got.empty() ? firstMs : quietMs) <= 0) break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// Reads until at least n bytes have come, end of file, or a wait of
// timeoutMs without a byte.
inline std::string readFarAtLeast(int fd, std::size_t n, int timeoutMs = 10000) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) break;
        ssize_t r = read(fd, buffer, sizeof buffer);
        if (r <= 0) break;
        got.append(buffer, static_cast<std::size_t>(r));
    }
    return got;
}

// Sets an environment variable for a scope, or unsets it (value null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace marq::testing
