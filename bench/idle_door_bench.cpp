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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "built_program.h"
#include "tools/bbs_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace marq;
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
        fs::copy_file(bench::benchedProgram(), program, fs::copy_options::overwrite_existing);
        env = {"PATH=/usr/bin:/bin", "LANG=C", "DOOR_DRIVE_C=" + inst.root.string(), "RA=" + inst.raPath,
               "DOOR_COM1=fd:3"};
    }
};

void BM_IdleDoor(benchmark::State& state) {
    DoorInstallation door(static_cast<std::uint16_t>(state.range(0)));
    double wakeUpsPerSecond = 0, corePercent = 0, hangUpMs = 0;
    for (auto _ : state) {
        const bench::DoorProcess started = bench::startDoor(door.program, door.env, door.inst.nodeDir);
        const pid_t pid = started.pid;
        const int caller = started.callerFd;

        std::string received;
        if (!bench::waitForText(caller, received, " BaCK 2 BBS ", 10000)) {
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
        close(caller);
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
