// The crash states the test recorder builds from a record: the tests of
// power cuts are only as good as these.
#include "fakes/crash_recorder.h"

#include <gtest/gtest.h>

#include <set>

namespace marq::testing {
namespace {

using Kind = DiskCall::Kind;

std::set<std::pair<std::size_t, FileTree>> statesOf(const FileTree& before, const std::vector<DiskCall>& calls) {
    std::set<std::pair<std::size_t, FileTree>> s;
    for (const CrashState& c : crashStates(before, calls)) s.insert({c.callsDone, c.files});
    return s;
}

// A synced write is kept; an unsynced one is lost, kept, or kept up to the
// page boundary inside it.
TEST(CrashStates, UnsyncedWritesAreLostKeptOrCutAtAPageBoundary) {
    const std::string tail = std::string(4094 - 3, '\0') + "xyzw";
    const auto states = statesOf({{"a", "old"}}, {{Kind::Write, "a", {}, 0, "NEW"},
                                                  {Kind::Sync, "a"},
                                                  {Kind::Write, "a", {}, 4094, "xyzw"}});
    EXPECT_EQ(states, (std::set<std::pair<std::size_t, FileTree>>{
                          {0, {{"a", "old"}}},
                          {1, {{"a", "NEW"}}},
                          {3, {{"a", "NEW"}}},
                          {3, {{"a", "NEW" + tail.substr(0, 4093)}}},
                          {3, {{"a", "NEW" + tail}}},
                      }));
}

// A write to a file with no name yet is a call on nothing: a record has
// its names made first. A name made or renamed counts once its directory
// is synced; before that the directory's changes are undone from some
// point on, in their order.
TEST(CrashStates, NamesCountOnceTheirDirectoryIsSynced) {
    const std::vector<DiskCall> calls = {{Kind::Create, "d/.t"},
                                         {Kind::Write, "d/.t", {}, 0, "new"},
                                         {Kind::Sync, "d/.t"},
                                         {Kind::Rename, "d/.t", "d/f"},
                                         {Kind::SyncDirectory, "d"}};
    const auto states = statesOf({{"d/f", "old"}}, calls);
    std::set<FileTree> trees;
    for (const auto& [done, tree] : states) trees.insert(tree);
    EXPECT_EQ(trees, (std::set<FileTree>{{{"d/f", "old"}},
                                         {{"d/f", "old"}, {"d/.t", ""}},
                                         {{"d/f", "old"}, {"d/.t", "new"}},
                                         {{"d/f", "new"}}}));
    for (const auto& [done, tree] : states) {
        if (done == calls.size()) {
            EXPECT_EQ(tree, (FileTree{{"d/f", "new"}}));
        }
    }
}

}  // namespace
}  // namespace marq::testing
