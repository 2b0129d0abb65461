// marq-tags' commands that go through the whole store (list, export,
// import) on a BBS whose users all have a tag line, against one plain read
// of USERS.BBS and of the store's index, the two files every one of them
// reads. Each benchmark runs, under the same load, the reference read and
// each command, and reports each command's time as a multiple of the read
// (read_ms):
//
// BM_TagToolWholeStore
//   list_x, export_x    list (to a stream) and export into a file
//   import_1000_x       1,000 lines of that export imported into the store
// BM_TagToolImportWhole
//   import_x            the export imported back into the same store (every
//                       record rewritten in place)
//   import_empty_x      the export imported into an empty store
//
// An import stores each line with the store's own save, which makes the
// slot durable (an fdatasync) before anything points at it: a whole import
// costs about one or two flushes a line, whatever the read costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "bench_files.h"
#include "tag_store_files.h"
#include "tagtool/commands.h"

namespace {

using namespace marq;
using Clock = std::chrono::steady_clock;

// A BBS's message-base directory of n users with a line each, and a second
// one with the same USERS.BBS (a hard link) and no store.
struct ToolBbs {
    bench::BenchDir full;
    bench::BenchDir empty;
    std::size_t users;

    explicit ToolBbs(std::size_t n) : users(n) {
        bench::writeUsersBbs(full.path() + "USERS.BBS", n);
        std::filesystem::create_hard_link(full.path() + "USERS.BBS", empty.path() + "USERS.BBS");
        bench::writeTagStore(full.path(), n);
        std::string some = "# 1,000 lines of an export\n";
        for (std::size_t i = 0; i < n && i < 1000; ++i)
            some += bench::benchUserName(n - 1 - i * (n / 1000 == 0 ? 1 : n / 1000)) + "\t" + bench::benchTagLine(i) + "\n";
        bench::writeWholeFile(full.path() + "some.txt", some);
    }
};

ToolBbs& bbsOf(std::size_t users) {
    static std::map<std::size_t, std::unique_ptr<ToolBbs>> made;
    std::unique_ptr<ToolBbs>& b = made[users];
    if (!b) b = std::make_unique<ToolBbs>(users);
    return *b;
}

// Counts what a command writes and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    int overflow(int c) override {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
};

double secondsOf(int (*command)(const tags::ToolContext&, const tags::CommandLine&, tags::Io&),
                 const std::string& dir, std::vector<std::string> words) {
    CountingBuffer outBuffer, errBuffer;
    std::ostream out(&outBuffer), err(&errBuffer);
    tags::Io io{out, err, false, nullptr};
    const auto t0 = Clock::now();
    const int code = command(tags::ToolContext{dir}, tags::CommandLine{std::move(words), {}}, io);
    const auto t1 = Clock::now();
    if (code != 0) throw std::runtime_error("a command of the benchmark failed");
    benchmark::DoNotOptimize(outBuffer.count);
    return std::chrono::duration<double>(t1 - t0).count();
}

double readSeconds(const std::string& dir) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(bench::readWholeFileOnce(dir + "USERS.BBS"));
    benchmark::DoNotOptimize(bench::readWholeFileOnce(dir + "vxm_idx.bbs"));
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void sizes(benchmark::State& state, const std::string& dir) {
    state.counters["users_bbs_MB"] = static_cast<double>(std::filesystem::file_size(dir + "USERS.BBS")) / 1e6;
    state.counters["store_MB"] = static_cast<double>(std::filesystem::file_size(dir + "vxm_idx.bbs") +
                                                     std::filesystem::file_size(dir + "vxm_usr.bbs")) / 1e6;
}

void BM_TagToolWholeStore(benchmark::State& state) {
    ToolBbs& b = bbsOf(static_cast<std::size_t>(state.range(0)));
    const std::string full = b.full.path();
    double read = 0, list = 0, exporting = 0, importSome = 0;
    for (auto _ : state) {
        read += readSeconds(full);
        list += secondsOf(&tags::listCommand, full, {});
        exporting += secondsOf(&tags::exportCommand, full, {full + "export.txt"});
        importSome += secondsOf(&tags::importCommand, full, {full + "some.txt"});
    }
    state.counters["read_ms"] = read / static_cast<double>(state.iterations()) * 1e3;
    state.counters["list_x"] = list / read;
    state.counters["export_x"] = exporting / read;
    state.counters["import_1000_x"] = importSome / read;
    sizes(state, full);
}
BENCHMARK(BM_TagToolWholeStore)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_TagToolImportWhole(benchmark::State& state) {
    ToolBbs& b = bbsOf(static_cast<std::size_t>(state.range(0)));
    const std::string full = b.full.path(), empty = b.empty.path();
    const std::string exported = full + "export.txt";
    if (!std::filesystem::exists(exported)) secondsOf(&tags::exportCommand, full, {exported});
    double read = 0, import = 0, importEmpty = 0;
    for (auto _ : state) {
        read += readSeconds(full);
        import += secondsOf(&tags::importCommand, full, {exported});
        std::filesystem::remove(empty + "vxm_idx.bbs");
        std::filesystem::remove(empty + "vxm_usr.bbs");
        importEmpty += secondsOf(&tags::importCommand, empty, {exported});
    }
    state.counters["read_ms"] = read / static_cast<double>(state.iterations()) * 1e3;
    state.counters["import_x"] = import / read;
    state.counters["import_empty_x"] = importEmpty / read;
    sizes(state, full);
}
// A million lines take minutes of flushes: run it with a filter.
BENCHMARK(BM_TagToolImportWhole)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
