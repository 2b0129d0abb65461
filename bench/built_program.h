// The built program, for the benchmarks that run it whole: which program
// is under test, its standard descriptors on /dev/null, and its start as a
// door for a remote caller on a socket pair (DOOR_COM1=fd:3 in its
// environment) without a sysop terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef MARQ_PROGRAM
#error "MARQ_PROGRAM must name the built program"
#endif

namespace marq::bench {

// The program under test: the built one, or another build named by
// MARQ_BENCH_PROGRAM (an older build, to compare in the same run).
inline std::string benchedProgram() {
    const char* other = std::getenv("MARQ_BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? other : MARQ_PROGRAM;
}

// Standard input, output and error of the program to start on /dev/null.
inline void standardOnDevNull(posix_spawn_file_actions_t& actions) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
}

struct DoorProcess {
    pid_t pid = -1;
    int callerFd = -1;  // the caller's end of the line
};

// Starts `program /U` in directory cwd with env, the door's line on
// descriptor 3.
inline DoorProcess startDoor(std::string program, std::vector<std::string> env, const std::filesystem::path& cwd) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    std::vector<char*> argv{program.data(), const_cast<char*>("/U"), nullptr};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    standardOnDevNull(actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    DoorProcess door;
    const int rc = posix_spawn(&door.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error(std::string("cannot start the door: ") + std::strerror(rc));
    }
    door.callerFd = fds[0];
    return door;
}

// Reads what the caller receives until `text` has come; false at the end
// of the line or after the time-out.
inline bool waitForText(int fd, std::string& received, const std::string& text, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace marq::bench
