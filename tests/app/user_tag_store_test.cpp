#include "app/user_tag_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "fakes/process_crowd.h"
#include "fakes/stale_size_client.h"
#include "fakes/temp_dir.h"
#include "lock_holder.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/name_crc.h"
#include "support/shared_locks.h"

namespace marq {
namespace {

using testing::TempDir;

std::string u16le(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string u32le(std::uint32_t v) { return u16le(static_cast<std::uint16_t>(v)) + u16le(static_cast<std::uint16_t>(v >> 16)); }
std::string indexEntry(std::uint32_t key, std::uint32_t offset, std::uint16_t length) {
    return u32le(key) + u32le(offset) + u16le(length);
}
std::string slotHeader(std::uint16_t payload, std::uint16_t spare, std::uint32_t key, std::uint32_t flags) {
    return "VXM!" + u16le(payload) + u16le(spare) + u32le(key) + u32le(flags);
}
std::string textItem(std::uint32_t id, const std::string& text) {
    return u32le(id) + u16le(static_cast<std::uint16_t>(text.size())) + text;
}

constexpr std::uint32_t kLine = UserTagStore::kTagLineItem;

class TagStore : public ::testing::Test {
protected:
    std::string dirText() const { return dir_.path() + "/"; }
    std::string index() const { return dir_.read("vxm_idx.bbs"); }
    std::string data() const { return dir_.read("vxm_usr.bbs"); }

    // One whole use of the store: open, load, put the line, save, close.
    void storeLine(const std::string& name, const std::string& line) {
        UserTagStore store(dirText(), false);
        ASSERT_TRUE(store.open());
        store.load(name, 0);
        store.putText(kLine, line);
        store.save();
        store.close();
    }
    Text loadLine(const std::string& name) {
        UserTagStore store(dirText(), false);
        EXPECT_TRUE(store.open());
        store.load(name, 0);
        store.close();
        return store.getText(kLine);
    }

    testing::FakePlatform fake_;
    TempDir dir_;
    const std::uint32_t john_ = nameCrc("John Smith");
};

TEST_F(TagStore, FirstUseCreatesBothFilesAndWritesEntryZeroAndSlotZero) {
    {
        UserTagStore store(dirText(), false);
        ASSERT_TRUE(store.open());
        EXPECT_EQ(index(), "");
        EXPECT_EQ(data(), "");
        store.load("John Smith", 0);
        EXPECT_EQ(store.entryNumber(), -1);
        EXPECT_EQ(store.getText(kLine), "");
        store.putText(kLine, "Hello");
        store.save();
        store.close();
    }
    EXPECT_EQ(index(), indexEntry(john_, 0, 11));
    EXPECT_EQ(data(), slotHeader(11, 64, john_, 0) + textItem(kLine, "Hello") + std::string(64, '\0'));
    EXPECT_EQ(loadLine("John Smith"), "Hello");
}

TEST_F(TagStore, NamesAreKeyedWithoutCaseAndByTheirFirst35Characters) {
    storeLine("John Smith", "mine");
    EXPECT_EQ(loadLine("JOHN SMITH"), "mine");
    EXPECT_EQ(loadLine("john smith"), "mine");
    EXPECT_EQ(loadLine("John Smyth"), "");

    std::string first35(35, 'N');
    storeLine(first35 + "-one", "long");
    EXPECT_EQ(loadLine(first35), "long");
    EXPECT_EQ(loadLine(first35 + "-two"), "long");
    EXPECT_EQ(loadLine(first35.substr(0, 34)), "");
}

TEST_F(TagStore, AShorterLineStaysInItsSlotAndTheSpareGrows) {
    storeLine("Jane Roe", "other user");
    storeLine("John Smith", "Hello world");  // payload 17, spare 64, at 16 + 16 + 64
    const std::string before = data();
    const std::uint32_t at = 16 + 16 + 64;
    ASSERT_EQ(before.size(), at + 16 + 17 + 64);

    storeLine("John Smith", "Hi");  // payload 8: 9 bytes more spare
    EXPECT_EQ(index(), indexEntry(nameCrc("Jane Roe"), 0, 16) + indexEntry(john_, at, 8));
    EXPECT_EQ(data(), before.substr(0, at) + slotHeader(8, 73, john_, 0) + textItem(kLine, "Hi") +
                          std::string(73, '\0'));
    EXPECT_EQ(loadLine("John Smith"), "Hi");
    EXPECT_EQ(loadLine("Jane Roe"), "other user");
}

TEST_F(TagStore, ALineThatOutgrowsItsSlotMovesToTheEnds) {
    storeLine("John Smith", "Hello");  // payload 11, room 11 + 64 = 75
    storeLine("Jane Roe", "other user");
    const std::string line(70, 'x');  // payload 76 > 75
    storeLine("John Smith", line);

    const std::uint32_t jane = nameCrc("Jane Roe");
    const std::uint32_t newSlot = (16 + 11 + 64) + (16 + 16 + 64);
    // John's own entry points at the new slot (one write: a reader taking
    // the first accepted entry finds the new line or the old one, never
    // none); the old slot is marked abandoned.
    EXPECT_EQ(index(), indexEntry(john_, newSlot, 76) + indexEntry(jane, 91, 16));
    EXPECT_EQ(data(), slotHeader(11, 64, john_, 1) + textItem(kLine, "Hello") + std::string(64, '\0') +
                          slotHeader(16, 64, jane, 0) + textItem(kLine, "other user") + std::string(64, '\0') +
                          slotHeader(76, 64, john_, 0) + textItem(kLine, line) + std::string(64, '\0'));

    EXPECT_EQ(loadLine("John Smith"), Text(line));
    // The moved record takes its new slot's room from now on: a shorter
    // line stays there.
    storeLine("John Smith", "short");
    EXPECT_EQ(index().substr(0, 10), indexEntry(john_, newSlot, 11));
    EXPECT_EQ(data().size(), newSlot + 16 + 76 + 64);
}

TEST_F(TagStore, SaveWithoutAChangeWritesNothing) {
    storeLine("John Smith", "Hello");
    // Markers in the spare bytes would be zeroed by any write of the slot.
    std::string marked = data();
    for (std::size_t i = 16 + 11; i < marked.size(); ++i) marked[i] = '\xAA';
    dir_.write("vxm_usr.bbs", marked);

    UserTagStore store(dirText(), false);
    ASSERT_TRUE(store.open());
    store.load("John Smith", 0);
    store.save();
    store.close();
    EXPECT_EQ(data(), marked);
}

TEST_F(TagStore, ItemsAreReplacedRemovedAndDroppedWhenTheyDoNotFit) {
    UserTagStore store(dirText(), false);
    ASSERT_TRUE(store.open());
    store.load("John Smith", 0);
    const std::string big(900, 'b');
    store.putText(1, big);
    store.putText(kLine, "first");
    store.putText(kLine, "second");  // replaces: the item moves behind item 1
    EXPECT_EQ(store.getText(kLine), "second");

    std::uint8_t out[1000];
    EXPECT_EQ(store.getItem(1, out, sizeof out), 900);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 900), big);
    // A small destination gets what fits, and the item's length.
    std::uint8_t small[4] = {};
    EXPECT_EQ(store.getItem(kLine, small, sizeof small), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 4), "seco");

    // 906 + 12 used; 960 of the 1024 bytes may be used: 42 more bytes fit
    // (6 + 36), 43 do not.
    store.putText(2, std::string(37, 'y'));
    EXPECT_EQ(store.getText(2), "");
    store.putText(2, std::string(36, 'y'));
    EXPECT_EQ(store.getText(2), Text(std::string(36, 'y')));

    // A replacement that does not fit still removes the old item.
    store.putText(kLine, std::string(100, 'z'));
    EXPECT_EQ(store.getText(kLine), "");
    store.putText(1, "");
    EXPECT_EQ(store.getItem(1, out, sizeof out), 0);
    store.close();
}

TEST_F(TagStore, WorkFilesStartEmptyOnEveryOpen) {
    dir_.write("vxm_idx.$$$", indexEntry(john_, 0, 11));
    dir_.write("vxm_usr.$$$", slotHeader(11, 64, john_, 0) + textItem(kLine, "Hello") + std::string(64, '\0'));
    UserTagStore store(dirText(), true);
    ASSERT_TRUE(store.open());
    store.load("John Smith", 0);
    EXPECT_EQ(store.getText(kLine), "");
    store.close();
    EXPECT_EQ(dir_.read("vxm_idx.$$$"), "");
    EXPECT_FALSE(dir_.exists("vxm_idx.bbs"));
}

TEST_F(TagStore, AbandonedSlotsAndOtherKindsAreSkipped) {
    // Entry 0: the user's key, but its slot is abandoned; entry 1: kind 1;
    // entry 2: the live kind-0 record.
    std::string slots = slotHeader(9, 0, john_, 1) + textItem(kLine, "old") +
                        slotHeader(9, 0, john_, 2) + textItem(kLine, "k1!") +
                        slotHeader(9, 0, john_, 0xF0) + textItem(kLine, "new");
    dir_.write("vxm_idx.bbs", indexEntry(john_, 0, 9) + indexEntry(john_, 25, 9) + indexEntry(john_, 50, 9));
    dir_.write("vxm_usr.bbs", slots);

    UserTagStore store(dirText(), false);
    ASSERT_TRUE(store.open());
    store.load("John Smith", 0);
    EXPECT_EQ(store.entryNumber(), 2);
    EXPECT_EQ(store.getText(kLine), "new");
    store.load("John Smith", 1);
    EXPECT_EQ(store.entryNumber(), 1);
    EXPECT_EQ(store.getText(kLine), "k1!");
    // Saving in place keeps the flag bits without a meaning here.
    store.load("John Smith", 0);
    store.putText(kLine, "now");
    store.save();
    store.close();
    EXPECT_EQ(data().substr(50, 16), slotHeader(9, 0, john_, 0xF0));
}

TEST_F(TagStore, FindsEntriesBeyondTheFirstBlockOf64) {
    std::string idx, usr;
    for (std::uint32_t i = 0; i < 200; ++i) {
        std::uint32_t key = nameCrc("User " + std::to_string(i));
        std::string item = textItem(kLine, "line " + std::to_string(i));
        idx += indexEntry(key, static_cast<std::uint32_t>(usr.size()), static_cast<std::uint16_t>(item.size()));
        usr += slotHeader(static_cast<std::uint16_t>(item.size()), 0, key, 0) + item;
    }
    dir_.write("vxm_idx.bbs", idx);
    dir_.write("vxm_usr.bbs", usr);
    for (int i : {0, 63, 64, 127, 128, 199}) EXPECT_EQ(loadLine("User " + std::to_string(i)), Text("line " + std::to_string(i)));
}

// The index is read in large blocks (8192 entries): entries on both sides
// of a block's end, the last entry, a user whose first entry with the key
// is skipped in one block and found in the next, and an index that ends in
// a part entry.
TEST_F(TagStore, LargeIndexesAreSearchedEntryByEntryAcrossTheirBlocks) {
    constexpr std::uint32_t kEntries = 2 * 8192 + 5;
    std::string idx, usr;
    auto add = [&](std::uint32_t key, const std::string& line, std::uint32_t flags) {
        std::string item = textItem(kLine, line);
        idx += indexEntry(key, static_cast<std::uint32_t>(usr.size()), static_cast<std::uint16_t>(item.size()));
        usr += slotHeader(static_cast<std::uint16_t>(item.size()), 0, key, flags) + item;
    };
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        if (i == 8191)
            add(nameCrc("Twice"), "abandoned", 1);  // the last of the first block
        else if (i == 8192)
            add(nameCrc("Twice"), "live", 0);  // the first of the second
        else
            add(nameCrc("User " + std::to_string(i)), "line " + std::to_string(i), 0);
    }
    const std::uint32_t partialKey = nameCrc("Partial");
    dir_.write("vxm_idx.bbs", idx + indexEntry(partialKey, 0, 0).substr(0, 7));
    dir_.write("vxm_usr.bbs", usr);

    for (std::uint32_t i : {0u, 7u, 8u, 15u, 16u, 17u, 8190u, 8193u, 8199u, 8207u, 8208u, 16383u, 16384u, 16385u, kEntries - 1}) {
        UserTagStore store(dirText(), false);
        ASSERT_TRUE(store.open());
        store.load("User " + std::to_string(i), 0);
        store.close();
        EXPECT_EQ(store.entryNumber(), static_cast<std::int32_t>(i));
        EXPECT_EQ(store.getText(kLine), Text("line " + std::to_string(i)));
    }
    EXPECT_EQ(loadLine("Twice"), "live");
    // The part entry at the end is no entry; a new one takes its place.
    EXPECT_EQ(loadLine("Partial"), "");
    storeLine("Partial", "whole now");
    EXPECT_EQ(loadLine("Partial"), "whole now");
    EXPECT_EQ(index().size(), (kEntries + 1) * 10u);
    EXPECT_EQ(index().substr(kEntries * 10), indexEntry(partialKey, static_cast<std::uint32_t>(usr.size()), 15));
}

// Entries whose bytes share the key's first two bytes (another key, a slot
// offset, a length) are not taken for the key, before it in its step (of
// eight or sixteen entries) or in earlier steps.
TEST_F(TagStore, EntriesThatShareBytesWithTheKeyAreNotTakenForIt) {
    const std::uint32_t low = john_ & 0xFFFF;
    const std::uint32_t lookalike = low | (~john_ & 0xFFFF0000u);
    std::string idx;
    for (std::uint32_t i = 0; i < 40; ++i) {
        if (i == 3 || i == 18)
            idx += indexEntry(lookalike, 0, 11);
        else if (i == 5)
            idx += indexEntry(i, low | 0x70000u, 11);
        else if (i == 6)
            idx += indexEntry(i, 0x70000u, static_cast<std::uint16_t>(low));
        else if (i == 20)
            idx += indexEntry(john_, 0, 11);
        else
            idx += indexEntry(i, 0x70000u, 11);
    }
    dir_.write("vxm_idx.bbs", idx);
    dir_.write("vxm_usr.bbs", slotHeader(11, 0, john_, 0) + textItem(kLine, "Hello"));
    UserTagStore store(dirText(), false);
    ASSERT_TRUE(store.open());
    store.load("John Smith", 0);
    store.close();
    EXPECT_EQ(store.entryNumber(), 20);
    EXPECT_EQ(store.getText(kLine), "Hello");
}

TEST_F(TagStore, ADamagedTailIsDroppedOnSaveSoTheNewLineIsFound) {
    // An item that claims more bytes than the payload holds hides everything
    // behind it; the items in front of it stay readable.
    const std::string damaged = u32le(kLine) + u16le(200) + "abcd";
    const struct {
        const char* what;
        std::string good;
    } cases[] = {{"damaged first item", ""}, {"damaged second item", textItem(1, "kept")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string payload = c.good + damaged;
        const auto n = static_cast<std::uint16_t>(payload.size());
        dir_.write("vxm_idx.bbs", indexEntry(john_, 0, n));
        dir_.write("vxm_usr.bbs", slotHeader(n, 64, john_, 0) + payload + std::string(64, '\0'));
        EXPECT_EQ(loadLine("John Smith"), "");

        storeLine("John Smith", "new line");
        EXPECT_EQ(loadLine("John Smith"), "new line");
        // Saved in place: the readable items, then the new line.
        const std::string kept = c.good + textItem(kLine, "new line");
        EXPECT_EQ(index(), indexEntry(john_, 0, static_cast<std::uint16_t>(kept.size())));
        EXPECT_EQ(data().substr(16, kept.size()), kept);
        UserTagStore store(dirText(), false);
        ASSERT_TRUE(store.open());
        store.load("John Smith", 0);
        store.close();
        EXPECT_EQ(store.getText(1), c.good.empty() ? "" : "kept");
    }
}

// A store cut short (a copy that lost its end): an entry whose slot, or a
// part of it, lies past the end of the data file is no record. The user
// gets the default line and a new slot on the next save; no other user is
// disturbed.
TEST_F(TagStore, ASlotPastTheEndOfTheDataFileIsNoRecord) {
    storeLine("Jane Roe", "jane's");
    storeLine("John Smith", "Hello");
    const std::string full = data();
    const std::size_t john = 16 + 12 + 64;  // John's slot starts behind Jane's
    const std::size_t cuts[] = {john, john + 7, john + 16 + 3};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        dir_.write("vxm_idx.bbs", indexEntry(nameCrc("Jane Roe"), 0, 12) + indexEntry(john_, john, 11));
        dir_.write("vxm_usr.bbs", full.substr(0, cut));
        Text line;
        EXPECT_NO_THROW(line = loadLine("John Smith"));
        EXPECT_EQ(line, "");
        EXPECT_NO_THROW(storeLine("John Smith", "again"));
        EXPECT_EQ(loadLine("John Smith"), "again");
        EXPECT_EQ(loadLine("Jane Roe"), "jane's");
        // The entry that pointed past the end is given up: the file grows
        // over its place from now on.
        EXPECT_EQ(index(), indexEntry(nameCrc("Jane Roe"), 0, 12) + indexEntry(0xFFFFFFFFu, john, 11) +
                               indexEntry(john_, static_cast<std::uint32_t>(cut), 11));
    }
}

// The stale entry of a store cut short points where the data file later
// grows: the slot found there belongs to someone else and is not read as
// this user's.
TEST_F(TagStore, AnEntryNeverReadsAnotherUsersSlot) {
    dir_.write("vxm_idx.bbs", indexEntry(john_, 0, 11));
    dir_.write("vxm_usr.bbs", "");
    storeLine("Jane Roe", "jane's");  // her new slot at offset 0
    EXPECT_EQ(loadLine("John Smith"), "");
    storeLine("John Smith", "john's");
    EXPECT_EQ(loadLine("John Smith"), "john's");
    EXPECT_EQ(loadLine("Jane Roe"), "jane's");
    // John's save gives the stale entry up: check rejects it, and it would
    // stay in front of every later entry of his.
    EXPECT_EQ(index(), indexEntry(0xFFFFFFFFu, 0, 11) + indexEntry(nameCrc("Jane Roe"), 0, 12) +
                           indexEntry(john_, 92, 12));
}

int stopAfterWrite = 0;

// A save killed after any of its writes (the node killed) leaves the user's
// old line or the new one, never none and never another's; and every later
// save of that user, in place or moved, is what is read back.
TEST_F(TagStore, ASaveKilledAfterAnyOfItsWritesLeavesTheOldLineOrTheNew) {
    const struct {
        const char* what;
        std::string before;  // the line stored first ("": none)
        std::string line;    // the line whose save is killed
    } cases[] = {
        {"first save", "", "Hello"},
        {"in place", "Hello", "Howdy"},
        {"moved", "Hello", std::string(70, 'x')},
        {"moved twice", std::string(70, 'x'), std::string(150, 'y')},
    };
    for (const auto& c : cases) {
        // Killed after write 1, 2, ... until a save gets through whole.
        bool finished = false;
        for (int stop = 1; !finished && stop <= 20; ++stop) {
            SCOPED_TRACE(std::string(c.what) + ", killed after write " + std::to_string(stop));
            std::filesystem::remove(dir_.at("vxm_idx.bbs"));
            std::filesystem::remove(dir_.at("vxm_usr.bbs"));
            storeLine("Jane Roe", "jane's");
            if (c.before.size() > 70) storeLine("John Smith", "Hello");
            if (!c.before.empty()) storeLine("John Smith", c.before);
            storeLine("Ann Other", "ann's");
            stopAfterWrite = stop;
            std::vector<int> results = testing::runTogether(1, [&](int) {
                setTagStoreWriteHook([](int done) {
                    if (done == stopAfterWrite) _exit(42);
                });
                storeLine("John Smith", c.line);
                return 0;
            });
            ASSERT_EQ(results.size(), 1u);
            finished = results[0] == 0;
            Text line;
            EXPECT_NO_THROW(line = loadLine("John Smith"));
            if (finished) EXPECT_EQ(line, Text(c.line));
            else EXPECT_TRUE(line == Text(c.before) || line == Text(c.line)) << line.view();
            EXPECT_EQ(loadLine("Jane Roe"), "jane's");
            for (const std::string& later : {std::string("after"), std::string(200, 'm'), std::string("end")}) {
                EXPECT_NO_THROW(storeLine("John Smith", later));
                EXPECT_EQ(loadLine("John Smith"), Text(later));
            }
            EXPECT_EQ(loadLine("Jane Roe"), "jane's");
            EXPECT_EQ(loadLine("Ann Other"), "ann's");
        }
        EXPECT_TRUE(finished) << c.what;
    }
}

// Sixteen nodes using a store that does not exist yet, all at once: each
// one's line is there afterwards.
TEST_F(TagStore, NodesCreatingTheStoreTogetherKeepEveryLine) {
    constexpr int kNodes = 16;
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        std::filesystem::remove(dir_.at("vxm_idx.bbs"));
        std::filesystem::remove(dir_.at("vxm_usr.bbs"));
        std::vector<int> results = testing::runTogether(kNodes, [this](int i) {
            platform::SystemClock clock;
            platform::ScopedServices real(platform::Services{&clock, nullptr, nullptr, nullptr, nullptr});
            UserTagStore store(dirText(), false);
            if (!store.open()) return 1;
            store.load("User " + std::to_string(i), 0);
            store.putText(kLine, "line " + std::to_string(i));
            store.save();
            store.close();
            return 0;
        });
        ASSERT_EQ(results, std::vector<int>(kNodes, 0));
        for (int i = 0; i < kNodes; ++i)
            EXPECT_EQ(loadLine("User " + std::to_string(i)), Text("line " + std::to_string(i))) << "round " << round;
        EXPECT_EQ(index().size(), 10u * kNodes) << "round " << round;
    }
}

// The key of an empty name is FFFFFFFFh, the mark of an abandoned entry:
// an entry with it is skipped by every reader, so such a record is never
// written, and the save says so.
TEST_F(TagStore, ARecordWithoutANameIsNotStored) {
    storeLine("John Smith", "Hello");
    storeLine("John Smith", std::string(70, 'x'));  // leaves an abandoned entry behind
    const std::string indexBefore = index(), dataBefore = data();
    UserTagStore store(dirText(), false);
    ASSERT_TRUE(store.open());
    store.load("", 0);
    EXPECT_EQ(store.getText(kLine), "");
    store.putText(kLine, "nobody's");
    EXPECT_FALSE(store.save());
    store.close();
    EXPECT_EQ(index(), indexBefore);
    EXPECT_EQ(data(), dataBefore);
    EXPECT_EQ(loadLine(""), "");
}

TEST_F(TagStore, AStoreThatCouldNotOpenLoadsEmptyAndSavesNothing) {
    UserTagStore store(dirText() + "missing/", false);
    EXPECT_FALSE(store.open());
    EXPECT_EQ(store.lockResult(), 0);  // not opened: no other node to wait for
    EXPECT_NE(fake_.view.plain.find("NOT FOUND"), std::string::npos);
    store.load("John Smith", 0);
    EXPECT_EQ(store.getText(kLine), "");
    store.putText(kLine, "lost");
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(store.close());
    EXPECT_FALSE(dir_.exists("missing"));
}

TEST_F(TagStore, OpenGivesUpAfterItsWaitWhileAnotherNodeHoldsTheLock) {
    storeLine("John Smith", "Hello");
    const std::string indexBefore = index(), dataBefore = data();
    const std::string shown = fake_.view.plain;
    const std::int64_t slept = fake_.clock.sleptMs();
    {
        testing::LockHolder other(dir_.at("vxm_usr.bbs"));
        UserTagStore store(dirText(), false);
        EXPECT_FALSE(store.open());
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.lockResult(), 33);
        // 9.5 s from the first attempt; a failed lock shows nothing.
        EXPECT_EQ(fake_.clock.sleptMs() - slept, kTagStoreWaitMs);
        EXPECT_EQ(fake_.view.plain, shown);
        store.load("John Smith", 0);
        EXPECT_EQ(store.getText(kLine), "");
        store.putText(kLine, "changed");
        store.save();
        store.close();
    }
    EXPECT_EQ(index(), indexBefore);
    EXPECT_EQ(data(), dataBefore);
    // Once the other node is done, the store opens at the first attempt.
    EXPECT_EQ(loadLine("John Smith"), "Hello");
    EXPECT_EQ(fake_.clock.sleptMs() - slept, kTagStoreWaitMs);
}


void saveLine(const std::string& dir, const std::string& name, const std::string& line, const std::string& other = "") {
    UserTagStore store(dir, false);
    ASSERT_TRUE(store.open());
    store.load(name, 0);
    store.putText(kLine, line);
    if (!other.empty()) store.putText(11, other);
    store.save();
    store.close();
}

// What another node (or the sysop's tool) does to the store between this
// node's load and its save.
struct Between {
    const char* what;
    bool johnBefore;  // John has a record when this node loads
    void (*change)(const std::string& dir, TempDir& files);
};

void noChange(const std::string&, TempDir&) {}
void othersAdded(const std::string& dir, TempDir&) {
    for (int i = 0; i < 5; ++i) saveLine(dir, "User " + std::to_string(i), "line " + std::to_string(i));
}
void savedInPlace(const std::string& dir, TempDir&) { saveLine(dir, "John Smith", "Hi", "node 2's item"); }
void moved(const std::string& dir, TempDir&) { saveLine(dir, "John Smith", std::string(90, 'm'), "node 2's item"); }
void movedTwiceAmongOthers(const std::string& dir, TempDir& files) {
    moved(dir, files);
    othersAdded(dir, files);
    saveLine(dir, "John Smith", std::string(200, 'n'), "node 2's item");
}
// John's entry and slot given up (the user removed): no record is left.
void abandoned(const std::string&, TempDir& files) {
    std::string idx = files.read("vxm_idx.bbs"), dat = files.read("vxm_usr.bbs");
    const std::uint32_t john = nameCrc("John Smith");
    for (std::size_t e = 0; e + 10 <= idx.size(); e += 10) {
        if (idx.substr(e, 4) != u32le(john)) continue;
        const std::size_t slot = static_cast<std::uint8_t>(idx[e + 4]) | static_cast<std::uint8_t>(idx[e + 5]) << 8;
        idx.replace(e, 4, u32le(0xFFFFFFFFu));
        dat[slot + 12] = static_cast<char>(dat[slot + 12] | 1);
    }
    files.write("vxm_idx.bbs", idx);
    files.write("vxm_usr.bbs", dat);
}
void newUserSavedElsewhere(const std::string& dir, TempDir& files) {
    othersAdded(dir, files);
    saveLine(dir, "John Smith", "from node 2", "node 2's item");
}

// The door keeps one store object from its start to the save. Its save
// must leave the very bytes a save that searched the whole index again
// leaves, whatever happened in between: this node's line in the record
// that is John's by then, with node 2's other item.
TEST(TagStoreSave, FindsTheRecordFromTheLoadAsASearchFromTheStartWould) {
    const Between cases[] = {
        {"nothing", true, &noChange},
        {"other users added", true, &othersAdded},
        {"saved in place by node 2", true, &savedInPlace},
        {"moved by node 2", true, &moved},
        {"moved twice, others added", true, &movedTwiceAmongOthers},
        {"abandoned", true, &abandoned},
        {"new user, saved by node 2 meanwhile", false, &newUserSavedElsewhere},
        {"new user, others added", false, &othersAdded},
    };
    testing::FakePlatform fake;
    for (const Between& c : cases) {
        SCOPED_TRACE(c.what);
        std::string result[2];
        std::string item[2];
        for (int sameObject = 0; sameObject < 2; ++sameObject) {
            TempDir files;
            const std::string dir = files.path() + "/";
            saveLine(dir, "Jane Roe", "jane's");
            if (c.johnBefore) saveLine(dir, "John Smith", "Hello");
            UserTagStore door(dir, false);
            ASSERT_TRUE(door.open());
            door.load("John Smith", 0);
            door.close();
            EXPECT_EQ(door.getText(kLine), c.johnBefore ? "Hello" : "");

            c.change(dir, files);

            UserTagStore fresh(dir, false);
            UserTagStore& saving = sameObject ? door : fresh;
            ASSERT_TRUE(saving.open());
            saving.load("John Smith", 0);
            saving.putText(kLine, "from this node");
            saving.save();
            saving.close();

            UserTagStore reader(dir, false);
            ASSERT_TRUE(reader.open());
            reader.load("John Smith", 0);
            reader.close();
            EXPECT_EQ(reader.getText(kLine), "from this node");
            item[sameObject] = std::string(reader.getText(11).view());
            result[sameObject] = files.read("vxm_idx.bbs") + "|" + files.read("vxm_usr.bbs");
        }
        EXPECT_EQ(result[1], result[0]);
        EXPECT_EQ(item[1], item[0]);
    }
}

// A damaged or foreign record with two items of the tag line's id: the
// reader takes the first, so a save that replaced only the first one would
// put every new line behind the old one, where no load finds it.
TEST_F(TagStore, ASaveLeavesOneItemOfItsId) {
    const std::string payload = textItem(kLine, "") + textItem(kLine, "old john");
    dir_.write("vxm_idx.bbs", indexEntry(john_, 0, static_cast<std::uint16_t>(payload.size())));
    dir_.write("vxm_usr.bbs", slotHeader(static_cast<std::uint16_t>(payload.size()), 64, john_, 0) + payload +
                                  std::string(64, '\0'));
    storeLine("John Smith", "new john");
    EXPECT_EQ(loadLine("John Smith"), "new john");
    // In place: 20 + 64 bytes of room, 14 used.
    EXPECT_EQ(index(), indexEntry(john_, 0, 14));
    EXPECT_EQ(data(), slotHeader(14, 70, john_, 0) + textItem(kLine, "new john") + std::string(70, '\0'));
}

// A second machine's client still holds the sizes of both files from
// before the first machine added a user: the new user's entry and slot go
// behind that user's, not over them.
TEST_F(TagStore, TheSizesOfASaveAreAskedOfTheServer) {
    storeLine("Jane Roe", "jane's");
    testing::StaleSizeClient client;
    client.cacheCurrentSize(dir_.at("vxm_idx.bbs"));
    client.cacheCurrentSize(dir_.at("vxm_usr.bbs"));
    storeLine("Ann Other", "from machine A");
    storeLine("John Smith", "from machine B");
    EXPECT_EQ(loadLine("Jane Roe"), "jane's");
    EXPECT_EQ(loadLine("Ann Other"), "from machine A");
    EXPECT_EQ(loadLine("John Smith"), "from machine B");
    EXPECT_EQ(index().size(), 30u);
    EXPECT_EQ(testing::StaleSizeClient::cachedAnswers(), 0);
}

}  // namespace
}  // namespace marq
