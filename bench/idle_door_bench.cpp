// The built program as an idle door: the tag editor run with /U for a
// remote caller on a socket pair (DOOR_COM1=fd:3), no sysop terminal
// (standard output on /dev/null). Once the light bar has reached the
// caller, nothing more is typed for 20 s; the door's wake-ups (voluntary
// context switches, /proc/<pid>/status) and its processor time (the
// scheduler's count in nanoseconds, /proc/<pid>/schedstat) are read at
// both ends of that time. Then the caller hangs up, and the time from the
// hang-up to the door's end (exit code 6) is taken.
//
// Arg: the CONFIG.RA inactivity time-out in seconds (0: none; with one, the
// countdown ticks every second and the door wakes for it too).
//
// Goal: at most 2.5 wake-ups a second and 0.05 % of a core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "tools/bbs_builder.h"

#ifndef MARQ_PROGRAM
#error "MARQ_PROGRAM must name the built program"
#endif

namespace {

namespace fs = std::filesystem;
using namespace marq;

// The program under test: the built one, or another build named by
// MARQ_BENCH_PROGRAM (an older build, to compare in the same run).
std::string benchedProgram() {
    const char* other = std::getenv("MARQ_BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? other : MARQ_PROGRAM;
}
using Clock = std::chrono::steady_clock;

constexpr double kIdleSeconds = 20;

struct ProcessCounters {
    long long wakeUps = 0;  // voluntary context switches
    long long cpuNs = 0;    // time on a processor
};

ProcessCounters countersOf(pid_t pid) {
    ProcessCounters c;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.wakeUps = std::stoll(line.substr(24));
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    schedstat >> c.cpuNs;
    if (!status.eof() && !schedstat) throw std::runtime_error("cannot read the door's counters");
    return c;
}

// Reads what the caller receives until `text` has come; false after the
// time-out.
bool waitForText(int fd, std::string& received, const std::string& text, int timeoutMs) {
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

struct DoorInstallation {
    bench::BenchDir dir;
    tools::SampleInstallation inst;
    std::vector<std::string> env;
    std::string program;

    explicit DoorInstallation(std::uint16_t inactivitySeconds) {
        tools::SampleOptions o;
        o.exitInfo.user.name = "John Smith";
        o.exitInfo.user.handle = "Smithy";
        inst = tools::buildSampleInstallation(dir.path(), o);
        tools::ConfigFields cfg;
        cfg.textPath = "C:\\TEXT\\";
        cfg.msgBasePath = "C:\\MSGBASE\\";
        cfg.semaphorePath = "C:\\SEM\\";
        cfg.fileBasePath = "C:\\FDB\\";
        cfg.inactivitySeconds = inactivitySeconds;
        tools::writeFile(inst.root / "RA/CONFIG.RA", tools::configRa(cfg).data());
        program = (inst.doorDir / "marq").string();
        fs::copy_file(benchedProgram(), program, fs::copy_options::overwrite_existing);
        env = {"PATH=/usr/bin:/bin", "LANG=C", "DOOR_DRIVE_C=" + inst.root.string(), "RA=" + inst.raPath,
               "DOOR_COM1=fd:3"};
    }
};

void BM_IdleDoor(benchmark::State& state) {
    DoorInstallation door(static_cast<std::uint16_t>(state.range(0)));
    double wakeUpsPerSecond = 0, corePercent = 0, hangUpMs = 0;
    for (auto _ : state) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
        std::vector<char*> argv{door.program.data(), const_cast<char*>("/U"), nullptr};
        std::vector<char*> envp;
        for (std::string& e : door.env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addchdir_np(&actions, door.inst.nodeDir.c_str());
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) throw std::runtime_error(std::string("cannot start the door: ") + std::strerror(rc));

        std::string received;
        if (!waitForText(fds[0], received, " BaCK 2 BBS ", 10000)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            throw std::runtime_error("the light bar never came");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the rest of the screen settles
        const ProcessCounters before = countersOf(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        const ProcessCounters after = countersOf(pid);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        const auto hangUp = Clock::now();
        close(fds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        hangUpMs = std::chrono::duration<double, std::milli>(Clock::now() - hangUp).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 6)
            throw std::runtime_error("the door did not end with a lost carrier: status " + std::to_string(status));

        wakeUpsPerSecond = static_cast<double>(after.wakeUps - before.wakeUps) / seconds;
        corePercent = static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / seconds * 100;
        state.SetIterationTime(seconds);
    }
    state.counters["wakeups_per_s"] = wakeUpsPerSecond;
    state.counters["core_percent"] = corePercent;
    state.counters["hangup_to_exit_ms"] = hangUpMs;
}
BENCHMARK(BM_IdleDoor)->Arg(0)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
