// The built program run as the BBS runs it, from exec to exit, against
// reference programs timed in the same loop:
//
// - tagging the last file of a large file area (100,000 and 1,000,000
//   files, 200 bytes of description each), against a C hello world's start
//   plus `cat` of the area's IDX file (the least a search of the index
//   costs: one process start and one read of the file);
// - the usage text with RA set (the door runtime's start on a BBS tree)
//   and `marq --help` (the program's start alone), each against the C
//   hello world.
//
// Each iteration runs the program and its references one after the other,
// so that a load on the machine falls on all of them alike. The counters
// are medians in milliseconds; "ratio" is the program's median over the sum
// of the references' medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "built_program.h"
#include "tools/bbs_builder.h"

#ifndef MARQ_HELLO_REFERENCE
#error "MARQ_HELLO_REFERENCE must name the reference program"
#endif

namespace {

namespace fs = std::filesystem;
using namespace marq;

constexpr std::size_t kDescription = 200;

// Runs a program to its end with standard input and output on /dev/null
// and gives the wall time in seconds; a failed start or an unexpected exit
// code stops the benchmark.
double runProgram(const std::vector<std::string>& args, const fs::path& cwd, const std::vector<std::string>& env,
                  int expectedExit = 0) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    bench::standardOnDevNull(actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedExit)
        throw std::runtime_error(args[0] + " ended with status " + std::to_string(status));
    return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The sample installation with its program copied into the door
// directory (the control file is read from beside the program file).
struct Installation {
    bench::BenchDir dir;
    tools::SampleInstallation inst;
    std::vector<std::string> env;
    std::string program;

    Installation() {
        tools::SampleOptions o;
        o.exitInfo.connectSpeed = 0;  // a local call: no caller's line to open
        o.exitInfo.user.name = "John Smith";
        o.exitInfo.user.handle = "Smithy";
        inst = tools::buildSampleInstallation(dir.path(), o);
        program = (inst.doorDir / "marq").string();
        fs::copy_file(bench::benchedProgram(), program, fs::copy_options::overwrite_existing);
        env = {"PATH=/usr/bin:/bin", "LANG=C", "DOOR_DRIVE_C=" + inst.root.string(), "RA=" + inst.raPath};
    }
};

// Area 1 of the installation rewritten with `files` files; the upload is
// the last of them.
struct LargeArea : Installation {
    std::string idxPath, uploadDosPath;

    explicit LargeArea(std::size_t files) {
        const fs::path fdb = inst.root / "FDB";
        idxPath = (fdb / "IDX/FDB1.IDX").string();
        std::string idx(files * tools::kIdxRecord, '\0'), hdr(files * tools::kHdrRecord, '\0');
        int txt = ::open((fdb / "TXT/FDB1.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (txt < 0) throw std::runtime_error("cannot create the TXT file");
        std::string chunk;
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < files; ++i) {
            std::string name("F");
            name.append(std::to_string(i)).append(".ZIP");
            idx[i * tools::kIdxRecord] = static_cast<char>(name.size());
            std::memcpy(&idx[i * tools::kIdxRecord + 1], name.data(), name.size());
            bench::putU32(idx, i * tools::kIdxRecord + tools::kIdxOffset, offset);
            bench::putU32(hdr, i * tools::kHdrRecord + tools::kHdrOffset, offset);
            std::string d("Description of file ");
            d.append(std::to_string(i)).append("\r\n");
            d.resize(kDescription - 1, 'x');
            chunk += d;
            chunk.push_back('\0');
            offset += kDescription;
            if (chunk.size() >= (1u << 20) || i + 1 == files) {
                if (::write(txt, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                    throw std::runtime_error("cannot write the TXT file");
                chunk.clear();
            }
        }
        ::close(txt);
        bench::writeWholeFile(idxPath, idx);
        bench::writeWholeFile((fdb / "HDR/FDB1.HDR").string(), hdr);
        uploadDosPath = "C:\\FILES\\NEW\\F" + std::to_string(files - 1) + ".ZIP";

        // One run must really tag the file, or the benchmark would time a
        // failure: the last entry's offset moves to the old end of the TXT.
        runProgram({program, uploadDosPath}, inst.nodeDir, env);
        const auto bytes = tools::readFile(idxPath);
        const std::size_t at = (files - 1) * tools::kIdxRecord + tools::kIdxOffset;
        const std::uint32_t moved = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                    (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        if (moved != offset) throw std::runtime_error("the benchmark's upload was not tagged");
    }
};

LargeArea& largeArea(std::size_t files) {
    // One large area at a time keeps the disk use down.
    static std::unique_ptr<LargeArea> area;
    static std::size_t areaFiles = 0;
    if (!area || areaFiles != files) {
        area.reset();
        area = std::make_unique<LargeArea>(files);
        areaFiles = files;
    }
    return *area;
}

void BM_WholeRunTagLastFile(benchmark::State& state) {
    LargeArea& area = largeArea(static_cast<std::size_t>(state.range(0)));
    std::vector<double> program, hello, cat;
    for (auto _ : state) {
        const double t = runProgram({area.program, area.uploadDosPath}, area.inst.nodeDir, area.env);
        state.SetIterationTime(t);
        program.push_back(t);
        hello.push_back(runProgram({MARQ_HELLO_REFERENCE}, {}, area.env));
        cat.push_back(runProgram({"/bin/cat", area.idxPath}, {}, area.env));
    }
    const double p = median(program), h = median(hello), c = median(cat);
    state.counters["marq_ms"] = p * 1e3;
    state.counters["hello_ms"] = h * 1e3;
    state.counters["cat_idx_ms"] = c * 1e3;
    state.counters["ratio"] = p / (h + c);
}
BENCHMARK(BM_WholeRunTagLastFile)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The program run with `words` in the sample installation's node
// directory, against the hello world.
void runAgainstHello(benchmark::State& state, const std::vector<std::string>& words) {
    static Installation inst;
    std::vector<std::string> args{inst.program};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<double> program, hello;
    for (auto _ : state) {
        const double t = runProgram(args, inst.inst.nodeDir, inst.env);
        state.SetIterationTime(t);
        program.push_back(t);
        hello.push_back(runProgram({MARQ_HELLO_REFERENCE}, {}, inst.env));
    }
    const double p = median(program), h = median(hello);
    state.counters["marq_ms"] = p * 1e3;
    state.counters["hello_ms"] = h * 1e3;
    state.counters["ratio"] = p / h;
}

// The usage text, with RA set: the door runtime's start on the BBS tree.
void BM_WholeRunUsageText(benchmark::State& state) { runAgainstHello(state, {}); }
BENCHMARK(BM_WholeRunUsageText)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --help answers before anything of the door starts: what is left is the
// program's own start, the dynamic loader's work and the C++ runtime's
// initialisation.
void BM_WholeRunHelp(benchmark::State& state) { runAgainstHello(state, {"--help"}); }
BENCHMARK(BM_WholeRunHelp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
