// The tool on a live BBS: a door saving on another node while an import
// runs, and a change ended at any point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "app/user_tag_store.h"
#include "fakes/process_crowd.h"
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

}  // namespace
}  // namespace marq::tags::testing
