// The built program's start as a door, to the light bar: `marq /U` for a
// remote caller on a socket pair (DOOR_COM1=fd:3), no sysop terminal, from
// the spawn until the light bar has reached the caller; the caller then
// hangs up. The caller's tag line is read from the tag store at the start,
// under the store's lock: with 1,000,000 users (a 10 MB index, the caller's
// entry the last) and with the caller alone. Beside them, in the same
// loop, one read of the 1,000,000-user index file (in 64 KB pieces, as
// bench_files.h reads a file). It reports the medians and
//
//   extra_over_read = (start with 1,000,000 users - start with 1 user)
//                     / (one read of the 1,000,000-user index file)
//
// Goal: at most 1.5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "tag_store_files.h"
#include "tools/bbs_builder.h"

#ifndef MARQ_PROGRAM
#error "MARQ_PROGRAM must name the built program"
#endif

namespace {

namespace fs = std::filesystem;
using namespace marq;
using Clock = std::chrono::steady_clock;

std::string benchedProgram() {
    const char* other = std::getenv("MARQ_BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? other : MARQ_PROGRAM;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads what the caller receives until text has come; false at the end of
// the line or after the time-out.
bool waitForText(int fd, const std::string& text, int timeoutMs) {
    std::string received;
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

// The index written again as the saves of a real store wrote it: one
// entry at a time at its end. (The page cache holds a file written in one
// piece in large pages, which a mapping reads far faster than a store's
// own index.)
void writeAsSavesDo(const std::string& path) {
    const std::vector<std::uint8_t> bytes = tools::readFile(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) throw std::runtime_error("cannot rewrite " + path);
    for (std::size_t at = 0; at < bytes.size(); at += 10)
        if (::write(fd, bytes.data() + at, std::min<std::size_t>(10, bytes.size() - at)) <= 0)
            throw std::runtime_error("cannot rewrite " + path);
    ::close(fd);
}

// A sample installation whose store holds `users` users, the caller the
// last of them.
struct DoorWithStore {
    bench::BenchDir dir;
    tools::SampleInstallation inst;
    std::vector<std::string> env;
    std::string program;
    std::string indexPath;

    explicit DoorWithStore(std::size_t users) {
        tools::SampleOptions o;
        o.exitInfo.user.name = bench::benchUserName(users - 1);
        inst = tools::buildSampleInstallation(dir.path(), o);
        const std::string store = (inst.root / "MSGBASE").string() + "/";
        bench::writeTagStore(store, users);
        indexPath = store + "vxm_idx.bbs";
        writeAsSavesDo(indexPath);
        program = (inst.doorDir / "marq").string();
        fs::copy_file(benchedProgram(), program, fs::copy_options::overwrite_existing);
        env = {"PATH=/usr/bin:/bin", "LANG=C", "DOOR_DRIVE_C=" + inst.root.string(), "RA=" + inst.raPath,
               "DOOR_COM1=fd:3"};
    }

    // Seconds from the spawn to the light bar on the caller's line.
    double startToLightBar() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
        std::vector<char*> argv{program.data(), const_cast<char*>("/U"), nullptr};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addchdir_np(&actions, inst.nodeDir.c_str());
        const auto start = Clock::now();
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) throw std::runtime_error(std::string("cannot start the door: ") + std::strerror(rc));
        const bool shown = waitForText(fds[0], " BaCK 2 BBS ", 10000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        close(fds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!shown) throw std::runtime_error("the light bar never came");
        return seconds;
    }
};

void BM_DoorStartWithLargeStore(benchmark::State& state) {
    static DoorWithStore many(1000000), one(1);
    std::vector<double> manyStarts, oneStarts, reads;
    for (auto _ : state) {
        const double t = many.startToLightBar();
        state.SetIterationTime(t);
        manyStarts.push_back(t);
        oneStarts.push_back(one.startToLightBar());
        const auto r0 = Clock::now();
        benchmark::DoNotOptimize(bench::readWholeFileOnce(many.indexPath));
        reads.push_back(std::chrono::duration<double>(Clock::now() - r0).count());
    }
    const double m = median(manyStarts), o = median(oneStarts), r = median(reads);
    state.counters["start_1M_ms"] = m * 1e3;
    state.counters["start_1_ms"] = o * 1e3;
    state.counters["read_index_ms"] = r * 1e3;
    state.counters["extra_over_read"] = r > 0 ? (m - o) / r : 0;
}
BENCHMARK(BM_DoorStartWithLargeStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
