// The tag store with 100,000 users: loading one user's line, and loading,
// changing and saving it, for the last user of the index (the whole index
// is searched). Beside them, one plain read of the store's index file.
#include <benchmark/benchmark.h>

#include <string>

#include "app/user_tag_store.h"
#include "bench_files.h"
#include "support/name_crc.h"

namespace {

using namespace marq;

constexpr std::size_t kUsers = 100000;

struct LargeStore {
    bench::BenchDir dir;
    std::string lastUser = "User " + std::to_string(kUsers - 1);

    LargeStore() {
        std::string idx(kUsers * 10, '\0'), usr;
        for (std::size_t i = 0; i < kUsers; ++i) {
            std::uint32_t key = nameCrc("User " + std::to_string(i));
            std::string line = "@X0ETag line of user number " + std::to_string(i);
            std::string slot(16 + 6 + line.size() + 64, '\0');
            slot.replace(0, 4, "VXM!");
            bench::putU16(slot, 4, static_cast<std::uint16_t>(6 + line.size()));
            bench::putU16(slot, 6, 64);
            bench::putU32(slot, 8, key);
            bench::putU32(slot, 16, UserTagStore::kTagLineItem);
            bench::putU16(slot, 20, static_cast<std::uint16_t>(line.size()));
            slot.replace(22, line.size(), line);
            bench::putU32(idx, i * 10, key);
            bench::putU32(idx, i * 10 + 4, static_cast<std::uint32_t>(usr.size()));
            bench::putU16(idx, i * 10 + 8, static_cast<std::uint16_t>(6 + line.size()));
            usr += slot;
        }
        bench::writeWholeFile(dir.path() + "vxm_idx.bbs", idx);
        bench::writeWholeFile(dir.path() + "vxm_usr.bbs", usr);
    }
};

LargeStore& largeStore() {
    static LargeStore store;
    return store;
}

void BM_TagStoreLoad(benchmark::State& state) {
    LargeStore& s = largeStore();
    for (auto _ : state) {
        UserTagStore store(s.dir.path(), false);
        store.open();
        store.load(s.lastUser, 0);
        store.close();
        benchmark::DoNotOptimize(store.getText(UserTagStore::kTagLineItem));
    }
}
BENCHMARK(BM_TagStoreLoad)->Unit(benchmark::kMicrosecond);

void BM_TagStoreLoadAndSave(benchmark::State& state) {
    LargeStore& s = largeStore();
    bool flip = false;
    for (auto _ : state) {
        UserTagStore store(s.dir.path(), false);
        store.open();
        store.load(s.lastUser, 0);
        // Lines of the same length: the slot is rewritten in place.
        store.putText(UserTagStore::kTagLineItem, flip ? "@X0BA new line, first form" : "@X0CA new line, other form");
        store.save();
        store.close();
        flip = !flip;
    }
}
BENCHMARK(BM_TagStoreLoadAndSave)->Unit(benchmark::kMicrosecond);

void BM_ReadTagStoreIndexOnce(benchmark::State& state) {
    LargeStore& s = largeStore();
    for (auto _ : state) benchmark::DoNotOptimize(bench::readWholeFileOnce(s.dir.path() + "vxm_idx.bbs"));
}
BENCHMARK(BM_ReadTagStoreIndexOnce)->Unit(benchmark::kMicrosecond);

}  // namespace
