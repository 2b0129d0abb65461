// The drop files rewritten whole (DORINFO1.DEF, DOOR.SYS, EXITINFO.BBS)
// through a power cut, in every state it can leave
// (tests/fakes/crash_recorder.h): each file is the old one or the new one,
// never a part, and the next rewrite works.
#include <gtest/gtest.h>

#include "door/bbs/drop_files.h"
#include "door/door_test_support.h"
#include "door/lifecycle/door_start.h"
#include "fakes/crash_recorder.h"

namespace marq {
namespace {

using testing::CrashRecorder;
using testing::CrashState;
using testing::FileTree;

// Starts from a node directory with a readable EXITINFO.BBS and no switches on the command line.
// With -L, or with no drop file, the door would write differently or not at all.
class DropFilesPowerCut : public testing::DoorInstallationTest {
protected:
    void SetUp() override {
        DoorInstallationTest::SetUp();
        ASSERT_FALSE(testing::endOf([] { initDoorUnit(); }));
        installExitProcedure(nullptr);
        put("NODE1/EXITINFO.BBS", str(tools::exitInfoBbs(tools::ExitInfoFields{})));
        doorState().commandWords = {};
        readExitInfo();
    }
};

TEST_F(DropFilesPowerCut, EachFileIsTheOldOneOrTheNewOne) {
    const std::string root = dir.path();
    const FileTree before = testing::readTree(root);
    // Four credited minutes make the new EXITINFO.BBS differ from the old one. Without them old
    // and new would be equal and the comparison below would prove nothing for that file.
    doorState().creditedMinutes = 4;
    CrashRecorder recorder(root);
    {
        platform::ScopedFileSystem recording(recorder);
        writeDropFiles();
    }
    const FileTree after = testing::readTree(root);
    // The recorder covers only the calls made inside the block above. Each state is what the disk
    // may hold when the power fails among them, and the size check keeps the loop from passing on
    // a handful of states.
    const std::vector<CrashState> states = testing::crashStates(before, recorder.calls());
    ASSERT_GT(states.size(), 3u);
    const std::string files[] = {"NODE1/DORINFO1.DEF", "NODE1/DOOR.SYS", "NODE1/EXITINFO.BBS"};
    for (const std::string& f : files) ASSERT_EQ(after.count(f), 1u) << f;
    ASSERT_NE(after.at("NODE1/EXITINFO.BBS"), before.at("NODE1/EXITINFO.BBS"));
    for (const CrashState& s : states) {
        SCOPED_TRACE("cut after " + std::to_string(s.callsDone) + " of " + std::to_string(recorder.calls().size()) +
                     " calls (" + recorder.outline() + ")");
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            const auto now = s.files.find(f);
            const auto old = before.find(f);
            // Once every call is done, only the new file will do. Before that a file may be
            // missing, but only if it was missing at the start.
            if (s.callsDone == recorder.calls().size()) {
                ASSERT_NE(now, s.files.end());
                EXPECT_EQ(now->second, after.at(f));
            } else if (now == s.files.end()) {
                EXPECT_EQ(old, before.end());
            } else {
                EXPECT_TRUE(now->second == after.at(f) || (old != before.end() && now->second == old->second));
            }
        }
        // The rewrite runs on the disk as the cut left it, with the door state unchanged, so it
        // must arrive at the same bytes from every state.
        testing::putTree(root, s.files);
        writeDropFiles();
        for (const std::string& f : files) EXPECT_EQ(file(f), after.at(f)) << f;
    }
}

}  // namespace
}  // namespace marq
