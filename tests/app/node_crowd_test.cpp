// A crowd of nodes on a local disk, with the real clock and the real
// locks: 32 door saves of 32 users started together, and beside them 16
// taggings of uploaders who have stored lines, round after round. Every
// save must be stored (none refused as "store busy") and every upload
// tagged with its uploader's own line.
//
// Two rounds here; MARQ_CROWD_ROUNDS=10 runs ten, and the test prints the
// slowest save of the run (the figures a sysop would see on a busy board).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/description_tagging.h"
#include "app/user_tag_store.h"
#include "fakes/process_crowd.h"
#include "fakes/recording_view.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "tagging_fixture.h"

namespace marq {
namespace {

constexpr std::uint32_t kLine = UserTagStore::kTagLineItem;
constexpr int kSavers = 32;
constexpr int kTaggers = 16;

// What a node's run came to, as its exit status.
enum Outcome { kStored = 0, kRefused = 1, kOtherLine = 2, kMessage = 3 };

int rounds() {
    const char* n = std::getenv("MARQ_CROWD_ROUNDS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 2;
}

std::string saverName(int i) { return "Saver " + std::to_string(i); }
std::string taggerName(int i) { return "Tagger " + std::to_string(i); }
std::string taggerLine(int i) { return "@X0ELine of tagger " + std::to_string(i); }
std::string upload(int i) { return "UP" + std::to_string(i) + ".ZIP"; }

// Milliseconds that each node's run took, written by the children.
class SharedTimes {
public:
    explicit SharedTimes(std::size_t n) : n_(n) {
        void* p = mmap(nullptr, n * sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        times_ = p == MAP_FAILED ? nullptr : static_cast<double*>(p);
    }
    ~SharedTimes() {
        if (times_ != nullptr) munmap(times_, n_ * sizeof(double));
    }
    SharedTimes(const SharedTimes&) = delete;
    SharedTimes& operator=(const SharedTimes&) = delete;
    double& operator[](std::size_t i) { return times_[i]; }
    bool ok() const { return times_ != nullptr; }

private:
    std::size_t n_;
    double* times_;
};

class NodeCrowd : public testing::TaggingFixture {
protected:
    std::string store() const { return root() + "MSGBASE/"; }

    // The tag editor's use of the store for a caller who stores a new line,
    // on one store object: the line read at the start, then read again,
    // changed and saved.
    int doorSave(int i, const std::string& line) const {
        UserTagStore s(store(), false);
        if (!s.open()) return kRefused;
        s.load(saverName(i), 0);
        s.close();
        if (!s.open()) return kRefused;
        s.load(saverName(i), 0);
        s.putText(kLine, line);
        const bool stored = s.save();
        s.close();
        return stored ? kStored : kRefused;
    }

    int tagging(int i, testing::RecordingView& view) {
        tools::UserFields caller;
        caller.name = taggerName(i);
        setCaller(caller);
        tagUpload(root() + "FILES/NEW/" + upload(i));
        return view.plain.empty() ? kStored : kMessage;
    }

    Text loadLine(const std::string& name) const {
        UserTagStore s(store(), false);
        EXPECT_TRUE(s.open());
        s.load(name, 0);
        s.close();
        return s.getText(kLine);
    }
};

TEST_F(NodeCrowd, EverySaveIsStoredAndEveryUploadGetsItsOwnLine) {
    std::vector<tools::FileEntry> files;
    for (int i = 0; i < kTaggers; ++i) files.push_back({upload(i), "File " + std::to_string(i)});
    writeArea1(files);
    for (int i = 0; i < kTaggers; ++i) {
        UserTagStore s(store(), false);
        ASSERT_TRUE(s.open());
        s.load(taggerName(i), 0);
        s.putText(kLine, taggerLine(i));
        ASSERT_TRUE(s.save());
        s.close();
    }

    const int n = rounds();
    SharedTimes times(kSavers);
    ASSERT_TRUE(times.ok());
    double slowest = 0;
    int stored = 0, refused = 0;
    for (int round = 0; round < n && !HasFailure(); ++round) {
        const std::vector<int> results = testing::runTogether(kSavers + kTaggers, [&](int job) {
            platform::SystemClock clock;
            testing::RecordingView view;
            platform::ScopedServices real(platform::Services{&clock, nullptr, &view, nullptr, nullptr});
            if (job >= kSavers) return tagging(job - kSavers, view);
            const auto start = std::chrono::steady_clock::now();
            const int outcome = doorSave(job, "line of saver " + std::to_string(job) + " in round " + std::to_string(round));
            times[static_cast<std::size_t>(job)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            return outcome;
        });
        ASSERT_EQ(results.size(), static_cast<std::size_t>(kSavers + kTaggers));
        for (int job = 0; job < kSavers; ++job) {
            (results[static_cast<std::size_t>(job)] == kStored ? stored : refused) += 1;
            slowest = std::max(slowest, times[static_cast<std::size_t>(job)]);
            EXPECT_EQ(loadLine(saverName(job)), Text("line of saver " + std::to_string(job) + " in round " + std::to_string(round)));
        }
        for (int t = 0; t < kTaggers; ++t) EXPECT_EQ(results[static_cast<std::size_t>(kSavers + t)], kStored) << "tagger " << t;
    }
    EXPECT_EQ(stored, kSavers * n);
    EXPECT_EQ(refused, 0);
    std::cout << "rounds " << n << ": " << stored << " stored, " << refused << " refused, the slowest save "
              << slowest << " ms\n";

    // Each upload's description holds its uploader's own line once for
    // every round, and no default line.
    const std::string txt = file("FDB/TXT/FDB1.TXT");
    const std::string idx = file("FDB/IDX/FDB1.IDX");
    for (int t = 0; t < kTaggers; ++t) {
        const std::size_t at = static_cast<std::size_t>(t) * tools::kIdxRecord + tools::kIdxOffset;
        std::uint32_t offset = 0;
        for (int b = 3; b >= 0; --b) offset = (offset << 8) | static_cast<std::uint8_t>(idx.at(at + static_cast<std::size_t>(b)));
        std::string expected = "File " + std::to_string(t);
        for (int r = 0; r < n; ++r) expected += "\r\n\x1b[0m\x1b[1;33mLine of tagger " + std::to_string(t) + "\r\n";
        EXPECT_EQ(std::string(txt.c_str() + offset), expected) << "tagger " << t;
    }
}

}  // namespace
}  // namespace marq
