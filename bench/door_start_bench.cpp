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
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "built_program.h"
#include "tag_store_files.h"
#include "tools/bbs_builder.h"


namespace {

namespace fs = std::filesystem;
using namespace marq;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
        fs::copy_file(bench::benchedProgram(), program, fs::copy_options::overwrite_existing);
        env = {"PATH=/usr/bin:/bin", "LANG=C", "DOOR_DRIVE_C=" + inst.root.string(), "RA=" + inst.raPath,
               "DOOR_COM1=fd:3"};
    }

    // Seconds from the spawn to the light bar on the caller's line.
    double startToLightBar() {
        const auto start = Clock::now();
        const bench::DoorProcess door = bench::startDoor(program, env, inst.nodeDir);
        std::string received;
        const bool shown = bench::waitForText(door.callerFd, received, " BaCK 2 BBS ", 10000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        close(door.callerFd);
        int status = 0;
        while (waitpid(door.pid, &status, 0) < 0 && errno == EINTR) {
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
