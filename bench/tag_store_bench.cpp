// The tag store with 100,000 users: loading one user's line, and loading,
// changing and saving it, for the last user of the index (the whole index
// is searched). Beside them, one plain read of the store's index file.
//
// The door's use of the store with 1,000,000 users against a 1-user store:
// the tag editor reads the caller's line at its start (one pass over the
// index) and, on the same store object, again before it stores the new one
// (the entry found at the start is checked, not searched for again).
// BM_DoorStoresTagLineGoal
// runs the 1,000,000-user case, the 1-user case and one plain read of the
// 1,000,000-user index file in turn in every iteration and reports
//
//   extra_over_read = (door with 1,000,000 users - door with 1 user)
//                     / (one read of the 1,000,000-user index file)
//
// so that the comparison is made in one run, under the same load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "app/user_tag_store.h"
#include "bench_files.h"
#include "tag_store_files.h"

namespace {

using namespace marq;

constexpr std::size_t kUsers = 100000;
constexpr std::size_t kManyUsers = 1000000;

// A store of n users, each with a tag line in a slot of its own, as saves
// leave it.
struct Store {
    bench::BenchDir dir;
    std::size_t users;
    std::string lastUser;

    explicit Store(std::size_t n) : users(n), lastUser(bench::benchUserName(n - 1)) {
        bench::writeTagStore(dir.path(), n);
    }
    std::string indexPath() const { return dir.path() + "vxm_idx.bbs"; }
};

Store& storeOf(std::size_t users) {
    static std::map<std::size_t, std::unique_ptr<Store>> stores;
    std::unique_ptr<Store>& s = stores[users];
    if (!s) s = std::make_unique<Store>(users);
    return *s;
}

// What the tag editor does for a caller who stores a new line, on one store
// object: read the line at the start, then open, load, change and save.
// Lines of the same length: the slot is rewritten in place.
void doorStoresTagLine(const Store& s, bool flip) {
    UserTagStore store(s.dir.path(), false);
    store.open();
    store.load(s.lastUser, 0);
    store.close();
    benchmark::DoNotOptimize(store.getText(UserTagStore::kTagLineItem));
    store.open();
    store.load(s.lastUser, 0);
    store.putText(UserTagStore::kTagLineItem, flip ? "@X0BA new line, first form" : "@X0CA new line, other form");
    store.save();
    store.close();
}

void BM_TagStoreLoad(benchmark::State& state) {
    Store& s = storeOf(kUsers);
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
    Store& s = storeOf(kUsers);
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
    Store& s = storeOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bench::readWholeFileOnce(s.indexPath()));
}
BENCHMARK(BM_ReadTagStoreIndexOnce)->Arg(kUsers)->Arg(kManyUsers)->Unit(benchmark::kMicrosecond);

void BM_DoorStoresTagLine(benchmark::State& state) {
    Store& s = storeOf(static_cast<std::size_t>(state.range(0)));
    bool flip = false;
    for (auto _ : state) {
        doorStoresTagLine(s, flip);
        flip = !flip;
    }
}
BENCHMARK(BM_DoorStoresTagLine)->Arg(1)->Arg(kManyUsers)->Unit(benchmark::kMicrosecond);

void BM_DoorStoresTagLineGoal(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Store& many = storeOf(kManyUsers);
    Store& one = storeOf(1);
    double manySeconds = 0, oneSeconds = 0, readSeconds = 0;
    bool flip = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        doorStoresTagLine(many, flip);
        const auto t1 = Clock::now();
        doorStoresTagLine(one, flip);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(bench::readWholeFileOnce(many.indexPath()));
        const auto t3 = Clock::now();
        manySeconds += std::chrono::duration<double>(t1 - t0).count();
        oneSeconds += std::chrono::duration<double>(t2 - t1).count();
        readSeconds += std::chrono::duration<double>(t3 - t2).count();
        flip = !flip;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["door_1M_us"] = manySeconds / n * 1e6;
    state.counters["door_1_us"] = oneSeconds / n * 1e6;
    state.counters["read_index_us"] = readSeconds / n * 1e6;
    state.counters["extra_over_read"] = readSeconds > 0 ? (manySeconds - oneSeconds) / readSeconds : 0;
}
BENCHMARK(BM_DoorStoresTagLineGoal)->Unit(benchmark::kMicrosecond);

}  // namespace
