// The door's memory while it shows an online message, against the size of
// the message file (NODE1.RA): a child process shows the message, the
// caller pressing Enter at every page, and its peak resident size comes
// from wait4. The same is measured for a message of one line in the same
// iteration, so that what the benchmark program itself holds counts alike
// in both. Only the first few kilobytes of a message are read, so the peak
// stays that of the small message whatever the file holds.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench_files.h"
#include "door/chat/online_message.h"
#include "door/runtime/door_state.h"
#include "door_bench_support.h"

namespace {

using namespace marq;
using marq::bench::BenchDir;
using marq::bench::BenchDoor;

// NODE1.RA of about `bytes` bytes of numbered lines, written a piece at a
// time: the benchmark program never holds the whole text, which a child
// would otherwise start with.
void writeMessage(const std::string& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string piece;
    std::size_t written = 0;
    for (int i = 1; written < bytes; ++i) {
        piece += "Line " + std::to_string(i) + " of a message from another node\r\n";
        if (piece.size() >= 65536 || written + piece.size() >= bytes) {
            out << piece;
            written += piece.size();
            piece.clear();
        }
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// The peak resident size (KB) of a child that shows the message in dir.
long peakWhileShown(const std::string& dir) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A door that never gets past its box is ended, not waited for.
        alarm(120);
        BenchDoor door;
        DoorState& st = doorState();
        st.semaphorePath = dir;
        st.nodeNumber = 1;
        st.doorReady = true;
        // Enter for every page, queued on the line before the box waits.
        const std::string enters(100, '\r');
        if (write(door.callerFd(), enters.data(), enters.size()) != static_cast<ssize_t>(enters.size())) _exit(2);
        showOnlineMessage();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

void BM_OnlineMessagePeakMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    BenchDir large, small;
    writeMessage(large.path() + "NODE1.RA", bytes);
    long peak = 0, smallPeak = 0;
    for (auto _ : state) {
        bench::writeWholeFile(small.path() + "NODE1.RA", "Hello from node 2\r\n");
        smallPeak = peakWhileShown(small.path());
        // The box deletes the file it showed; the large one is made again
        // outside the measured child.
        state.PauseTiming();
        if (!std::filesystem::exists(large.path() + "NODE1.RA")) writeMessage(large.path() + "NODE1.RA", bytes);
        state.ResumeTiming();
        peak = peakWhileShown(large.path());
        if (peak < 0 || smallPeak < 0) {
            state.SkipWithError("the child showing the message failed");
            return;
        }
    }
    state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
    state.counters["peak_kb"] = static_cast<double>(peak);
    state.counters["over_one_line_kb"] = static_cast<double>(peak - smallPeak);
}
BENCHMARK(BM_OnlineMessagePeakMemory)
    ->Arg(16 << 10)
    ->Arg(1 << 20)
    ->Arg(40 << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
