/*
 * Checks the files by which a node shows its presence and is told to leave: its 214-byte record in
 * RA/USERON.BBS, its text in SEM/USERDOES.n and the semaphore SEM/RAXITn.SEM. The fixture builds
 * an installation, starts the door and reads EXITINFO.BBS, which supplies the user's data.
 * doorState().nodeNumber then selects the record or file name, so tests change it before calling
 * the code under test. In local mode these calls must have no effect.
 */
#include "door/bbs/node_presence.h"

#include <filesystem>

#include "door/bbs/drop_files.h"
#include "door/door_test_support.h"
#include "door/lifecycle/door_start.h"
#include "fakes/process_crowd.h"
#include "tools/bbs_builder.h"

namespace marq {
namespace {

using testing::DoorInstallationTest;
using testing::endOf;

class NodePresenceTest : public DoorInstallationTest {
protected:
    void SetUp() override {
        DoorInstallationTest::SetUp();
        tools::ExitInfoFields f;
        f.user.handle = "Smithy";
        f.user.attributes2 = 0x08;  // hidden
        // More than 65535, so the record's 16-bit count must stop at its maximum; plain truncation
        // would give 70000 - 65536 = 4464.
        f.user.callCount = 70000;
        f.wantsChat = 1;
        tools::SampleOptions o;
        o.exitInfo = f;
        build(o);
        // endOf() gives a result only when the call ended the door, so an empty one means the
        // start came through.
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        installExitProcedure(nullptr);
        readExitInfo();
        // Set last, so that 5 holds whatever the start and the read stored.
        doorState().nodeNumber = 5;
    }
    void goLocal() {
        std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
        readExitInfo();
        ASSERT_TRUE(doorState().localMode);
    }
};

// Node 5's record, laid out by the builder.
std::string expectedRecord(const std::string& activity) {
    // These values mirror the user in SetUp(): attributes2 0x08 and wantsChat = 1 together become
    // 0x03. Change both places together.
    tools::UseronFields f;
    f.handle = "Smithy";
    f.node = 5;
    f.attributes = 0x03;  // hidden, wants to chat
    f.activity = activity;
    f.callCount = 0xFFFF;  // 70000 calls: the most a word holds
    const tools::Bytes b = tools::useronRecord(f);
    return std::string(b.data().begin(), b.data().end());
}

TEST_F(NodePresenceTest, WriteUseronExtendsTheFileUpToTheNode) {
    // Node 5's record starts at (5 - 1) * 214 = 856. The file ends at 428, so the records of nodes
    // 3 and 4 have to be filled with zeros.
    std::string two = std::string(214, 'A') + std::string(214, 'B');
    put("RA/USERON.BBS", two);
    writeUseron("VXM!MARQ12345");  // twelve characters: the first ten count
    EXPECT_EQ(file("RA/USERON.BBS"), two + std::string(2 * 214, '\0') + expectedRecord("VXM!MARQ12"));

    // An empty activity frees the node; the others stay.
    writeUseron("");
    // The freed record is zeroed in place; the file keeps its five records and is not shortened.
    EXPECT_EQ(file("RA/USERON.BBS"), two + std::string(3 * 214, '\0'));
}

TEST_F(NodePresenceTest, WriteUseronCreatesTheFile) {
    doorState().nodeNumber = 1;
    writeUseron("VXM!MARQ");
    std::string expected = expectedRecord("VXM!MARQ");
    // Byte 72 holds the node number, which expectedRecord() sets to 5.
    expected[72] = 1;
    EXPECT_EQ(file("RA/USERON.BBS"), expected);
}

// Sixteen nodes starting together on a BBS without USERON.BBS: whatever the
// order in which they create and extend the file, every node's record is
// there afterwards and the free records in between are zero.
TEST_F(NodePresenceTest, NodesStartingTogetherKeepEveryRecord) {
    constexpr int kNodes = 16;
    const std::filesystem::path useron = std::filesystem::path(dir.path()) / "RA" / "USERON.BBS";
    // A single round might happen to run in a harmless order. Removing the file each time makes
    // its creation part of the race again.
    for (int round = 0; round < 20; ++round) {
        std::filesystem::remove(useron);
        std::vector<int> results = testing::runTogether(kNodes, [](int i) {
            // Every other node leaves a free node before it.
            doorState().nodeNumber = static_cast<std::uint8_t>(2 * i + 2);
            writeUseron("VXM!MARQ");
            return 0;
        });
        ASSERT_EQ(results, std::vector<int>(kNodes, 0));
        const std::string bytes = file("RA/USERON.BBS");
        // The highest node is 2 * 15 + 2 = 32, so the file must end right after record 32, at 6848
        // bytes.
        ASSERT_EQ(bytes.size(), 2u * kNodes * 214) << "round " << round;
        for (int i = 0; i < kNodes; ++i) {
            std::string expected = expectedRecord("VXM!MARQ");
            expected[72] = static_cast<char>(2 * i + 2);
            // For i = 3, record index 6 belongs to the free node 7 and index 7 to node 8.
            EXPECT_EQ(bytes.substr((2 * i) * 214, 214), std::string(214, '\0')) << "round " << round << " free " << i;
            EXPECT_EQ(bytes.substr((2 * i + 1) * 214, 214), expected) << "round " << round << " node " << 2 * i + 2;
        }
        if (HasFailure()) break;
    }
}

// The limit covers the line end too: 69 characters leave room for the CR alone, 70 for neither CR
// nor LF.
TEST_F(NodePresenceTest, UserDoesHoldsOneLineOfAtMostSeventyCharacters) {
    const std::string seventy(70, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"Editing the upload tag", "Editing the upload tag\r\n"},
        {seventy, seventy},
        {seventy.substr(0, 69), seventy.substr(0, 69) + "\r"},
        {"", "\r\n"},
    };
    for (const auto& [text, content] : cases) {
        put("SEM/USERDOES.5", std::string(100, '#'));  // longer: cut off behind the line
        writeUserDoes(text);
        EXPECT_EQ(file("SEM/USERDOES.5"), content);
    }
}

TEST_F(NodePresenceTest, RemoveUserDoesDeletesTheNodesFileOnly) {
    put("SEM/USERDOES.5", "x\r\n");
    put("SEM/USERDOES.4", "y\r\n");
    removeUserDoes();
    EXPECT_FALSE(dir.exists("SEM/USERDOES.5"));
    EXPECT_TRUE(dir.exists("SEM/USERDOES.4"));
    std::int64_t slept = fake.clock.sleptMs();
    removeUserDoes();  // nothing there: no retries
    EXPECT_EQ(fake.clock.sleptMs(), slept);
}

TEST_F(NodePresenceTest, RemoveUserDoesGivesUpAfterTwentyAttempts) {
    dir.makeDir("SEM/USERDOES.5");  // a name that is no file: the delete keeps failing
    std::int64_t slept = fake.clock.sleptMs();
    removeUserDoes();
    EXPECT_TRUE(dir.exists("SEM/USERDOES.5"));
    // Twenty attempts have 19 pauses of 55 ms between them, 1045 ms in all; none follows the last
    // attempt.
    EXPECT_EQ(fake.clock.sleptMs() - slept, 19 * 55);
    EXPECT_EQ(fake.view.plain, "");
}

TEST_F(NodePresenceTest, TheExitSemaphoreEndsTheDoorAfterTheDropFiles) {
    doorState().nodeNumber = 2;
    put("SEM/RAXIT3.SEM", "");
    // Semaphore 3 is for another node, so node 2 carries on and writes no drop files.
    ASSERT_FALSE(endOf([] { checkExitSemaphore(); }));
    EXPECT_FALSE(dir.exists("NODE1/DOOR.SYS"));

    // The lower-case name must be found as well, whatever the file system makes of case.
    put("SEM/raxit2.sem", "");
    auto end = endOf([] { checkExitSemaphore(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 0);
    EXPECT_FALSE(end->runtimeError);
    EXPECT_TRUE(dir.exists("NODE1/DOOR.SYS"));
    EXPECT_TRUE(dir.exists("NODE1/DORINFO1.DEF"));
    EXPECT_TRUE(dir.exists("SEM/raxit2.sem"));  // left for the BBS
}

TEST_F(NodePresenceTest, LocalModeTouchesNoPresenceFile) {
    goLocal();
    // Matches RAXIT1.SEM, so local mode alone keeps the semaphore from ending the door.
    doorState().nodeNumber = 1;
    put("SEM/RAXIT1.SEM", "");
    writeUseron("VXM!MARQ");
    writeUserDoes("Editing");
    ASSERT_FALSE(endOf([] { checkExitSemaphore(); }));
    EXPECT_FALSE(dir.exists("RA/USERON.BBS"));
    EXPECT_FALSE(dir.exists("SEM/USERDOES.1"));
    EXPECT_FALSE(dir.exists("NODE1/DOOR.SYS"));
}

}  // namespace
}  // namespace marq
