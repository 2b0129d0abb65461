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
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/user_tag_store.h"
#include "bench_files.h"
#include "support/name_crc.h"

namespace {

using namespace marq;

constexpr std::size_t kUsers = 100000;
constexpr std::size_t kManyUsers = 1000000;

std::string userName(std::size_t i) { return "User " + std::to_string(i); }

// A store of n users, each with a tag line in a slot of its own, as saves
// leave it. The data file is written in pieces: with a million users it
// holds about 120 MB.
struct Store {
    bench::BenchDir dir;
    std::size_t users;
    std::string lastUser;

    explicit Store(std::size_t n) : users(n), lastUser(userName(n - 1)) {
        std::string idx(n * 10, '\0'), piece;
        const std::string dataPath = dir.path() + "vxm_usr.bbs";
        int fd = ::open(dataPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + dataPath);
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t key = nameCrc(userName(i));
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
            bench::putU32(idx, i * 10 + 4, offset);
            bench::putU16(idx, i * 10 + 8, static_cast<std::uint16_t>(6 + line.size()));
            offset += static_cast<std::uint32_t>(slot.size());
            piece += slot;
            if (piece.size() >= (1u << 20) || i + 1 == n) {
                if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                    throw std::runtime_error("cannot write " + dataPath);
                piece.clear();
            }
        }
        ::close(fd);
        bench::writeWholeFile(dir.path() + "vxm_idx.bbs", idx);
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
