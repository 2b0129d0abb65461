// Nodes that meet at the tag store's lock, on a local disk, with the real
// clock and the real locks (each node a process of its own):
//
// - BM_DoorSavesTogether: 32 door saves of 32 users started together
//   (each as the tag editor stores a line: the line read at the start,
//   then read again, changed and saved, on one store object), ten rounds.
//   Counters: saves stored and refused, the slowest save in milliseconds.
//   Goal: all stored, none refused, the slowest under 2 s.
// - BM_SavesUnderSteadyLoad: 16 processes saving one line after another
//   for 5 s. Counters: the saves of the process served least and of the
//   one served most, and their ratio: how evenly the lock passes between
//   waiters. Goal: close to 1.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/user_tag_store.h"
#include "bench_files.h"
#include "platform/clock.h"
#include "platform/services.h"

namespace {

using namespace marq;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kLine = UserTagStore::kTagLineItem;

// A table of numbers the children write and the parent reads.
class SharedTable {
public:
    explicit SharedTable(std::size_t n) : n_(n) {
        void* p = mmap(nullptr, n * sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap");
        at_ = static_cast<double*>(p);
    }
    ~SharedTable() { munmap(at_, n_ * sizeof(double)); }
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;
    double& operator[](std::size_t i) { return at_[i]; }

private:
    std::size_t n_;
    double* at_;
};

// Runs job(i) in count processes released together; their exit codes.
template <typename Job>
std::vector<int> together(int count, Job job) {
    int release[2];
    if (pipe(release) != 0) throw std::runtime_error("pipe");
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(release[1]);
            char c;
            (void)!::read(release[0], &c, 1);
            platform::SystemClock clock;
            platform::ScopedServices real(platform::Services{&clock, nullptr, nullptr, nullptr, nullptr});
            _exit(job(i));
        }
        children.push_back(pid);
    }
    ::close(release[0]);
    ::close(release[1]);
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    }
    return codes;
}

bool doorSave(const std::string& dir, const std::string& name, const std::string& line) {
    UserTagStore store(dir, false);
    if (!store.open()) return false;
    store.load(name, 0);
    store.close();
    if (!store.open()) return false;
    store.load(name, 0);
    store.putText(kLine, line);
    const bool stored = store.save();
    store.close();
    return stored;
}

void BM_DoorSavesTogether(benchmark::State& state) {
    constexpr int kNodes = 32, kRounds = 10;
    int stored = 0, refused = 0;
    double slowest = 0;
    for (auto _ : state) {
        bench::BenchDir dir;
        SharedTable ms(kNodes);
        for (int round = 0; round < kRounds; ++round) {
            const std::vector<int> codes = together(kNodes, [&](int i) {
                const auto start = Clock::now();
                const bool ok = doorSave(dir.path(), "User " + std::to_string(i),
                                         "line " + std::to_string(i) + " of round " + std::to_string(round));
                ms[static_cast<std::size_t>(i)] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                return ok ? 0 : 1;
            });
            for (int i = 0; i < kNodes; ++i) {
                (codes[static_cast<std::size_t>(i)] == 0 ? stored : refused) += 1;
                slowest = std::max(slowest, ms[static_cast<std::size_t>(i)]);
            }
        }
    }
    state.counters["stored"] = stored;
    state.counters["refused"] = refused;
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_DoorSavesTogether)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SavesUnderSteadyLoad(benchmark::State& state) {
    constexpr int kProcesses = 16;
    constexpr double kSeconds = 5;
    double least = 0, most = 0;
    for (auto _ : state) {
        bench::BenchDir dir;
        SharedTable saves(kProcesses);
        together(kProcesses, [&](int i) {
            const auto end = Clock::now() + std::chrono::duration<double>(kSeconds);
            int n = 0;
            while (Clock::now() < end) {
                UserTagStore store(dir.path(), false);
                if (!store.open()) continue;
                store.load("User " + std::to_string(i), 0);
                store.putText(kLine, "save " + std::to_string(n));
                store.save();
                store.close();
                ++n;
            }
            saves[static_cast<std::size_t>(i)] = n;
            return 0;
        });
        least = saves[0];
        most = saves[0];
        for (int i = 1; i < kProcesses; ++i) {
            least = std::min(least, saves[static_cast<std::size_t>(i)]);
            most = std::max(most, saves[static_cast<std::size_t>(i)]);
        }
    }
    state.counters["least_saves"] = least;
    state.counters["most_saves"] = most;
    state.counters["most_over_least"] = least > 0 ? most / least : 0;
}
BENCHMARK(BM_SavesUnderSteadyLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
