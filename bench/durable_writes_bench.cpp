// The durable writes against C programs doing the same reads and writes
// with the same fewest flushes (bench/durable_writes_reference.c): a
// tagging (the copy synced before the IDX and HDR point at it, both
// synced), a save of the tag store that moves the record (the slot synced
// before the entry points at it, the entry synced) and one in place (the
// slot synced). On the disk under the temporary directory, where the
// flushes are most of the time.
//
// Each *Goal benchmark runs the program's step and the reference's in turn
// in every iteration, each on files of its own, and reports
//
//   over_reference = (the program's time) / (the reference's time)
//
// so that the comparison is made in one run, under the same load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "app/description_tagging.h"
#include "app/user_tag_store.h"
#include "bench_files.h"
#include "durable_writes_reference.h"
#include "door/runtime/door_state.h"
#include "records/bbs_config.h"
#include "support/name_crc.h"

namespace {

using namespace marq;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void report(benchmark::State& state, double ours, double reference) {
    const double n = static_cast<double>(state.iterations());
    state.counters["marq_ms"] = ours / n * 1e3;
    state.counters["reference_ms"] = reference / n * 1e3;
    state.counters["over_reference"] = reference > 0 ? ours / reference : 0;
}

// An area of 100 files with short descriptions; the upload is the last.
struct Area {
    bench::BenchDir dir;
    std::string idx, txt, hdr;
    Area() {
        std::string i(100 * 41, '\0'), h(100 * 194, '\0'), t;
        for (std::size_t k = 0; k < 100; ++k) {
            const std::string name = "F" + std::to_string(k) + ".ZIP";
            i[k * 41] = static_cast<char>(name.size());
            std::memcpy(&i[k * 41 + 1], name.data(), name.size());
            bench::putU32(i, k * 41 + 37, static_cast<std::uint32_t>(t.size()));
            bench::putU32(h, k * 194 + 170, static_cast<std::uint32_t>(t.size()));
            t += "Description of file " + std::to_string(k) + '\0';
        }
        idx = dir.path() + "FDB/IDX/FDB1.IDX";
        txt = dir.path() + "FDB/TXT/FDB1.TXT";
        hdr = dir.path() + "FDB/HDR/FDB1.HDR";
        bench::writeWholeFile(idx, i);
        bench::writeWholeFile(txt, t);
        bench::writeWholeFile(hdr, h);
    }
};

void BM_TaggingGoal(benchmark::State& state) {
    Area ours, theirs;
    doorState().bbsConfig.setText<60>(BbsConfig::kFileBasePath, ours.dir.path() + "FDB/");
    const std::string line = "Uploaded by: John Smith";
    const std::string addition = "\r\n" + line + "\r\n" + '\0';
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        appendDescriptionLine(1, "F99", ".ZIP", line);
        oursSeconds += since(t);
        t = Clock::now();
        if (referenceTagging(theirs.idx.c_str(), theirs.txt.c_str(), theirs.hdr.c_str(), "F99.ZIP", addition.data(),
                             addition.size()) != 0)
            state.SkipWithError("the reference failed");
        referenceSeconds += since(t);
    }
    report(state, oursSeconds, referenceSeconds);
}
BENCHMARK(BM_TaggingGoal)->Unit(benchmark::kMillisecond);

constexpr std::size_t kUsers = 2000;

std::string userName(std::size_t i) { return "User " + std::to_string(i); }
std::string item(const std::string& line) {
    std::string p(6, '\0');
    bench::putU32(p, 0, UserTagStore::kTagLineItem);
    p[4] = static_cast<char>(line.size());
    return p + line;
}

// kUsers users, each a short line in a slot without spare bytes, so that a
// longer line moves; or with spare, so that it stays in place.
struct Store {
    bench::BenchDir dir;
    std::string idx, data;
    explicit Store(std::uint16_t spare) {
        std::string i, d;
        for (std::size_t k = 0; k < kUsers; ++k) {
            const std::uint32_t key = nameCrc(userName(k));
            const std::string payload = item("line " + std::to_string(k));
            std::string e(10, '\0');
            bench::putU32(e, 0, key);
            bench::putU32(e, 4, static_cast<std::uint32_t>(d.size()));
            bench::putU16(e, 8, static_cast<std::uint16_t>(payload.size()));
            i += e;
            std::string slot(16, '\0');
            slot.replace(0, 4, "VXM!");
            bench::putU16(slot, 4, static_cast<std::uint16_t>(payload.size()));
            bench::putU16(slot, 6, spare);
            bench::putU32(slot, 8, key);
            d += slot + payload + std::string(spare, '\0');
        }
        idx = dir.path() + "vxm_idx.bbs";
        data = dir.path() + "vxm_usr.bbs";
        bench::writeWholeFile(idx, i);
        bench::writeWholeFile(data, d);
    }
};

void ourSave(const Store& s, const std::string& name, const std::string& line) {
    UserTagStore store(s.dir.path(), false);
    store.open();
    store.load(name, 0);
    store.putText(UserTagStore::kTagLineItem, line);
    store.save();
    store.close();
}

void BM_MovingSaveGoal(benchmark::State& state) {
    auto ours = std::make_unique<Store>(0), theirs = std::make_unique<Store>(0);
    const std::string line = "@X0EA longer line than the one stored, so that the record moves";
    const std::string payload = item(line);
    double oursSeconds = 0, referenceSeconds = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == kUsers) {
            state.PauseTiming();
            ours = std::make_unique<Store>(0);
            theirs = std::make_unique<Store>(0);
            next = 0;
            state.ResumeTiming();
        }
        const std::string name = userName(next);
        auto t = Clock::now();
        ourSave(*ours, name, line);
        oursSeconds += since(t);
        t = Clock::now();
        if (referenceSave(theirs->idx.c_str(), theirs->data.c_str(), nameCrc(name),
                          reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), 1) != 0)
            state.SkipWithError("the reference failed");
        referenceSeconds += since(t);
        ++next;
    }
    report(state, oursSeconds, referenceSeconds);
}
BENCHMARK(BM_MovingSaveGoal)->Unit(benchmark::kMillisecond);

void BM_SaveInPlaceGoal(benchmark::State& state) {
    Store ours(64), theirs(64);
    // User 0's slot lies within the data file's first page.
    const std::string name = userName(0);
    const std::string lines[] = {"@X0BA new line, first form", "@X0CA new line, other form"};
    double oursSeconds = 0, referenceSeconds = 0;
    bool flip = false;
    for (auto _ : state) {
        const std::string& line = lines[flip];
        const std::string payload = item(line);
        auto t = Clock::now();
        ourSave(ours, name, line);
        oursSeconds += since(t);
        t = Clock::now();
        if (referenceSave(theirs.idx.c_str(), theirs.data.c_str(), nameCrc(name),
                          reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), 0) != 0)
            state.SkipWithError("the reference failed");
        referenceSeconds += since(t);
        flip = !flip;
    }
    report(state, oursSeconds, referenceSeconds);
}
BENCHMARK(BM_SaveInPlaceGoal)->Unit(benchmark::kMillisecond);

}  // namespace
