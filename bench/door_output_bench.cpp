// The door's traffic to the caller: how many bytes go out per write(2) while
// a 4 KB display file is shown, how long a key takes from the caller to its
// echo, and how much processor time a door uses while it waits for a key.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "door/screen/display_file.h"
#include "door_bench_support.h"
#include "door/input/key_input.h"
#include "door/screen/output.h"

namespace {

using namespace marq;
using marq::bench::BenchDoor;

// A 4 KB ANSI screen with colour codes of both kinds and fields.
std::string makeDisplayFile() {
    std::string s = "\x1b[2J\x1b[1;1H";
    int line = 0;
    while (s.size() < 4096) {
        s += "@X1E Line " + std::to_string(++line) + " @X07of the \x1b[1;32mwelcome\x1b[0m screen for \x06" "A, ";
        s += "node \x0bW @X0C-=-=-=-=-=-=-=@X07\r\n";
    }
    s.resize(4096);
    return s;
}

// Keeps reading the caller's end so that the door's writes never stall.
class Drain {
public:
    explicit Drain(int fd) : thread_([this, fd] {
        char buf[8192];
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read(fd, buf, sizeof buf) <= 0) break;
        }
    }) {}
    ~Drain() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_DisplayFileBytesPerWrite(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("marq-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::ofstream(dir / "WELCOME.ANS", std::ios::binary) << makeDisplayFile();
    }
    BenchDoor door;
    Drain drain(door.callerFd());
    doorState().callerRecord.setName("JOHN SMITH");
    const std::string name = (dir / "WELCOME").string();
    for (auto _ : state) {
        displayFile(name, CharSet(), CharSet());
        // What the next key poll does first.
        platform::flushBeforeWait();
    }
    state.counters["writes"] = benchmark::Counter(static_cast<double>(door.line().writes()), benchmark::Counter::kAvgIterations);
    state.counters["bytes_per_write"] =
        static_cast<double>(door.line().bytes()) / static_cast<double>(door.line().writes() ? door.line().writes() : 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
    fs::remove_all(dir);
}
BENCHMARK(BM_DisplayFileBytesPerWrite)->Unit(benchmark::kMicrosecond);

// The door loops on pollKey and echoes every key; the benchmark is the
// caller, timing each key to its echo.
void BM_KeyToEcho(benchmark::State& state) {
    BenchDoor door;
    std::atomic<bool> stop{false};
    std::thread doorLoop([&] {
        while (!stop) {
            KeyEvent key;
            pollKey(key);
            if (key.code != 0) writeText(std::string(1, static_cast<char>(key.character())));
        }
    });
    const int fd = door.callerFd();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        char c = 'k';
        if (write(fd, &c, 1) != 1) state.SkipWithError("send failed");
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || read(fd, &c, 1) != 1) state.SkipWithError("no echo");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stop = true;
    doorLoop.join();
}
BENCHMARK(BM_KeyToEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ten seconds of a door waiting for a key that does not come: this one
// really waits.
void BM_IdleDoorProcessorTime(benchmark::State& state) {
    BenchDoor door;
    for (auto _ : state) {
        const double cpuBefore = processorSeconds();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::int64_t polls = 0;
        while (std::chrono::steady_clock::now() < until) {
            KeyEvent key;
            pollKey(key);
            ++polls;
        }
        const double cpu = processorSeconds() - cpuBefore;
        state.counters["cpu_ms_per_10s"] = cpu * 1000.0;
        state.counters["cpu_percent"] = cpu / 10.0 * 100.0;
        state.counters["polls"] = static_cast<double>(polls);
    }
}
BENCHMARK(BM_IdleDoorProcessorTime)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
