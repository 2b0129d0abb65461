// The tool on a live BBS: a door saving on another node while an import
// runs, and a change ended at any point.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>

#include "app/user_tag_store.h"
#include "fakes/process_crowd.h"
#include "support/file_access.h"
#include "platform/clock.h"
#include "store_fixture.h"
#include "tagtool/store_access.h"
#include "tagtool/store_walk.h"

namespace marq::tags::testing {
namespace {

class Safety : public TagToolTest {};

// Another node's door stores lines (growing ones, so that its record moves
// and the index and the data file grow under the import) while the import
// sets 400 users' lines: every line of both is there afterwards, and the
// store is sound. The lock's retries wait for real here.
TEST_F(Safety, ADoorSavingOnAnotherNodeWhileImportRunsLosesNothing) {
    constexpr int kUsers = 400;
    constexpr int kDoorSaves = 400;
    std::vector<std::string> names{"Door Caller"};
    std::string file = "# an export\n";
    for (int i = 0; i < kUsers; ++i) {
        names.push_back("User " + std::to_string(i));
        file += names.back() + "\tline of user " + std::to_string(i) + "\n";
    }
    writeUsers(names);
    tmp_.write("import.txt", file);

    platform::SystemClock clock;
    platform::ScopedServices real(platform::Services{&clock, nullptr, &fake_.view, nullptr, nullptr});
    Run imported{};
    std::vector<int> door;
    {
        const std::string d = dir();
        // The door runs as another process, started together with the import.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(started[0]);
            (void)!write(started[1], "x", 1);
            // The door's save takes its time between its writes: a change
            // made meanwhile without the lock would land in the middle.
            setTagStoreWriteHook([](int) { usleep(200); });
            int failed = 0;
            for (int i = 1; i <= kDoorSaves; ++i) {
                UserTagStore store(d, false);
                if (!store.open()) {
                    ++failed;
                    continue;
                }
                store.load("Door Caller", 0);
                store.putText(UserTagStore::kTagLineItem, std::string(static_cast<std::size_t>(i % 60 + 1), 'd'));
                store.save();
                store.close();
            }
            _exit(failed == 0 ? 0 : 1);
        }
        close(started[1]);
        char c;
        ASSERT_EQ(read(started[0], &c, 1), 1);
        close(started[0]);
        imported = run(&importCommand, {tmp_.at("import.txt")});
        int status = 0;
        waitpid(child, &status, 0);
        door.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(door, std::vector<int>{0});
    for (int i = 0; i < kUsers; ++i)
        EXPECT_EQ(doorLine("User " + std::to_string(i)), "line of user " + std::to_string(i));
    EXPECT_EQ(doorLine("Door Caller"), std::string(kDoorSaves % 60 + 1, 'd'));
    const auto files = readStoreFiles(dir());
    ASSERT_TRUE(files);
    EXPECT_TRUE(checkStore(*files).damage.empty());
}

// A clock for an import on a slow disk: every write of a save takes 40 ms,
// and each pause the import makes is a moment in which another node tries
// the store's lock once, as a node's retry does.
class SlowDiskClock final : public platform::Clock {
public:
    explicit SlowDiskClock(std::string dataFile) : dataFile_(std::move(dataFile)) {}
    platform::LocalTime now() override { return {}; }
    std::int64_t steadyMs() override { return ms_; }
    void sleepMs(int ms) override {
        DosFile probe;
        if (probe.open(dataFile_, 1, OpenMode::Existing) == 0) {
            if (lockRegion(probe, 0, 0xFFFFFFFFu, kLock) == 0) {
                pauses.push_back(ms_ - lastPauseEnd_);
                lockRegion(probe, 0, 0xFFFFFFFFu, kUnlock);
            } else {
                pauses.push_back(-1);
            }
            probe.host().close();
        }
        if (inPause) inPause();
        ms_ += ms;
        lastPauseEnd_ = ms_;
        asked.push_back(ms);
    }
    void waitForInput(int maxMs) override { ms_ += maxMs; }
    void work(int ms) { ms_ += ms; }

    // For each pause: how long the lock was held before it (-1: the lock
    // was not free during it), and how long the pause was.
    std::vector<std::int64_t> pauses;
    std::vector<int> asked;
    // What another node does while the import leaves the lock free.
    std::function<void()> inPause;

private:
    std::string dataFile_;
    std::int64_t ms_ = 0;
    std::int64_t lastPauseEnd_ = 0;
};

SlowDiskClock* slowDisk = nullptr;

// An import that takes long holds the store's lock for two seconds at the
// most, then leaves it free for 0.6 s, so that the nodes waiting for it
// get it. A door that
// stores lines meanwhile (growing ones, so that its records move and the
// index grows under the import) loses nothing, and every line of the
// import is stored all the same.
TEST_F(Safety, ALongImportGivesTheLockUpToOtherNodesInBetween) {
    std::vector<std::string> names{"Door Caller"};
    std::string file;
    for (int i = 0; i < 300; ++i) {
        names.push_back("User " + std::to_string(i));
        file += names.back() + "\tline " + std::to_string(i) + "\n";
    }
    writeUsers(names);
    writeStore(StoreImage{});
    tmp_.write("import.txt", file);
    SlowDiskClock clock(tmp_.at("vxm_usr.bbs"));
    int doorSaves = 0;
    clock.inPause = [&] {
        // The caller the door stores for, and the import's last user, whose
        // line the import stores after these.
        ++doorSaves;
        for (const char* name : {"Door Caller", "User 299"}) {
            UserTagStore store(dir(), false);
            ASSERT_TRUE(store.open());
            store.load(name, 0);
            store.putText(UserTagStore::kTagLineItem, std::string(static_cast<std::size_t>(doorSaves) * 20, 'd'));
            store.save();
            store.close();
        }
    };
    platform::ScopedServices slow(platform::Services{&clock, nullptr, &fake_.view, nullptr, nullptr});
    slowDisk = &clock;
    setTagStoreWriteHook([](int) { slowDisk->work(40); });
    const Run r = run(&importCommand, {tmp_.at("import.txt")});
    setTagStoreWriteHook(nullptr);
    EXPECT_EQ(r.code, 0) << r.err;
    // 300 new users, two writes each: 24 seconds of writes.
    ASSERT_GE(clock.pauses.size(), 10u);
    for (std::size_t i = 0; i < clock.pauses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(clock.pauses[i], 0) << "the lock was not free in the pause";
        EXPECT_LE(clock.pauses[i], 2100);
        EXPECT_GT(clock.asked[i], 500);
    }
    for (int i = 0; i < 300; ++i) EXPECT_EQ(doorLine("User " + std::to_string(i)), "line " + std::to_string(i));
    EXPECT_EQ(doorLine("Door Caller"), std::string(static_cast<std::size_t>(doorSaves) * 20, 'd'));
    const auto files = readStoreFiles(dir());
    ASSERT_TRUE(files);
    EXPECT_TRUE(checkStore(*files).damage.empty());
    EXPECT_EQ(storedLines(*files).size(), 301u);
}

int stopAfterWrite = 0;

// set, remove and a one-line import, each ended after every write of its
// save in turn: the door still reads the store, the user has the old line
// or the new one (none only for remove), and the other users keep theirs.
TEST_F(Safety, AChangeEndedAtAnyWriteLeavesAStoreThatReadsAndLosesNoOtherLine) {
    writeUsers({Users::john, Users::jorg});
    tmp_.write("one.txt", "John Smith\t" + std::string(80, 'i') + "\n");
    const struct {
        const char* what;
        int (*command)(const ToolContext&, const CommandLine&, Io&);
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {"set in place", &setCommand, {"John Smith", "Howdy"}, "Howdy"},
        {"set that moves", &setCommand, {"John Smith", std::string(65, 'x')}, std::string(65, 'x')},
        {"remove", &removeCommand, {"John Smith"}, ""},
        {"import", &importCommand, {tmp_.at("one.txt")}, std::string(80, 'i')},
    };
    for (const auto& c : cases) {
        for (int stop = 1; stop <= 4; ++stop) {
            SCOPED_TRACE(std::string(c.what) + ", ended after write " + std::to_string(stop));
            StoreImage s;
            s.line(tools::tagStoreKey(Users::jorg), "J\x99rg's");
            s.line(tools::tagStoreKey(Users::john), "Hello");
            writeStore(s);
            stopAfterWrite = stop;
            const std::vector<int> results = marq::testing::runTogether(1, [&](int) {
                setTagStoreWriteHook([](int done) {
                    if (done == stopAfterWrite) _exit(42);
                });
                return run(c.command, c.words).code;
            });
            ASSERT_EQ(results.size(), 1u);
            const std::string line = doorLine(Users::john);
            EXPECT_TRUE(line == "Hello" || line == c.line) << line;
            EXPECT_EQ(doorLine(Users::jorg), "J\x99rg's");
            const auto files = readStoreFiles(dir());
            ASSERT_TRUE(files);
            EXPECT_TRUE(checkStore(*files).damage.empty()) << checkStore(*files).damage.front().text;
            EXPECT_EQ(run(&setCommand, {"John Smith", "after"}).code, 0);
            EXPECT_EQ(doorLine(Users::john), "after");
        }
    }
}

// An export killed while it writes (here by the file size limit, SIGXFSZ)
// leaves its temporary file; the next export clears it away once no
// process holds it, as the rewrites of the drop files clear theirs. The
// backup itself is never the half-written file.
TEST_F(Safety, AKilledExportLeavesNothingBehindTheNextExport) {
    writeUsers({Users::john});
    StoreImage s;
    s.line(tools::tagStoreKey(Users::john), std::string(200, 'x'));
    writeStore(s);
    tmp_.makeDir("backup");
    const std::string file = tmp_.at("backup/tags.txt");
    tmp_.write("backup/tags.txt", "the old backup");
    tmp_.write("backup/tags.txt.backup", "the sysop's own file");

    const std::vector<int> results = marq::testing::runTogether(1, [&](int) {
        const rlimit small{100, 100};
        setrlimit(RLIMIT_FSIZE, &small);
        return run(&exportCommand, {file}).code;
    });
    ASSERT_EQ(results, std::vector<int>{128 + SIGXFSZ});
    EXPECT_EQ(tmp_.read("backup/tags.txt"), "the old backup");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.at("backup"))) {
        left.push_back(e.path().filename().string());
        // Old enough to be no live export's.
        const timespec old[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
        utimensat(AT_FDCWD, e.path().c_str(), old, 0);
    }
    ASSERT_EQ(left.size(), 3u) << "the killed export left no temporary file";

    const Run again = run(&exportCommand, {file});
    ASSERT_EQ(again.code, 0) << again.err;
    left.clear();
    for (const auto& e : std::filesystem::directory_iterator(tmp_.at("backup"))) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"tags.txt", "tags.txt.backup"}));
    EXPECT_EQ(tmp_.read("backup/tags.txt"), run(&exportCommand, {}).out);
    EXPECT_EQ(tmp_.read("backup/tags.txt.backup"), "the sysop's own file");
}

}  // namespace
}  // namespace marq::tags::testing
