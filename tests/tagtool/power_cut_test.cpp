// A power cut during a save of the tag store or a tagging, in every state
// it can leave (tests/fakes/crash_recorder.h), met as the sysop meets it
// after the reboot: marq-tags check, every user's line and every file's
// description, then the next save and the next tagging.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "app/description_tagging.h"
#include "app/tagging_fixture.h"
#include "app/user_tag_store.h"
#include "fakes/crash_recorder.h"
#include "store_fixture.h"
#include "tagtool/store_access.h"
#include "tagtool/store_walk.h"

namespace marq::tags::testing {
namespace {

using marq::testing::CrashRecorder;
using marq::testing::CrashState;
using marq::testing::FileTree;

// Every state a cut during step can leave in the files under root.
std::vector<CrashState> cutsDuring(const std::string& root, const std::function<void()>& step, std::string& outline) {
    const FileTree before = marq::testing::readTree(root);
    CrashRecorder recorder(root);
    {
        platform::ScopedFileSystem recording(recorder);
        step();
    }
    outline = recorder.outline();
    return marq::testing::crashStates(before, recorder.calls());
}

std::string where(const CrashState& s, std::size_t calls, const std::string& outline) {
    return "cut after " + std::to_string(s.callsDone) + " of " + std::to_string(calls) + " calls (" + outline + ")";
}

// The entries check rejects, as text; empty when there are none.
std::string entryFindings(const CheckReport& r) {
    std::string s;
    for (const Finding& f : r.damage)
        if (f.entry >= 0) s += "entry " + std::to_string(f.entry) + ": " + f.text + "\n";
    return s;
}

std::string allFindings(const CheckReport& r) {
    std::string s;
    for (const Finding& f : r.damage) s += "entry " + std::to_string(f.entry) + ": " + f.text + "\n";
    return s;
}

class StorePowerCut : public TagToolTest {
protected:
    // The door's save of a user's line.
    void doorSave(const std::string& name, const std::string& line) {
        UserTagStore store(dir(), false);
        ASSERT_TRUE(store.open());
        store.load(name, 0);
        store.putText(UserTagStore::kTagLineItem, line);
        EXPECT_TRUE(store.save());
        store.close();
    }
    // Every stored line, by key, as the door reads them.
    std::map<std::uint32_t, std::string> lines() {
        std::map<std::uint32_t, std::string> m;
        const auto files = readStoreFiles(dir());
        EXPECT_TRUE(files);
        if (files)
            for (const StoredLine& l : storedLines(*files)) m[l.key] = l.line;
        return m;
    }
    CheckReport check() {
        const auto files = readStoreFiles(dir());
        EXPECT_TRUE(files);
        return files ? checkStore(*files) : CheckReport{};
    }

    // Cuts the power during name's save of line, in every way, and checks
    // each state. secondEntry: the save may leave a second live entry of
    // the user's until the next save.
    void cutDuringSave(const std::string& name, const std::string& line, bool secondEntry = false) {
        const std::uint32_t key = tools::tagStoreKey(name);
        // (A store that is not there yet is not opened here: it is made by
        // the save.)
        const std::map<std::uint32_t, std::string> before =
            storePresence(dir()) == StorePresence::Whole ? lines() : std::map<std::uint32_t, std::string>{};
        const std::string old = before.count(key) ? before.at(key) : "";
        const std::string root = tmp_.path();
        std::string outline;
        const std::vector<CrashState> states = cutsDuring(root, [&] { doorSave(name, line); }, outline);
        const std::size_t calls = outline.size();
        ASSERT_GT(states.size(), 1u);
        for (const CrashState& s : states) {
            SCOPED_TRACE(where(s, calls, outline));
            marq::testing::putTree(root, s.files);
            // The door reads the old line or the new one, the new one once
            // the save was done; every other user keeps theirs.
            std::map<std::uint32_t, std::string> now = lines();
            const std::string read = doorLine(name);
            EXPECT_EQ(read, now.count(key) ? now.at(key) : "");
            if (s.callsDone == calls) EXPECT_EQ(read, line);
            else EXPECT_TRUE(read == old || read == line) << read;
            now.erase(key);
            std::map<std::uint32_t, std::string> others = before;
            others.erase(key);
            EXPECT_EQ(now, others);
            // No entry is rejected: at most a cut write's bytes behind the
            // end of a file.
            const std::string findings = entryFindings(check());
            if (secondEntry && findings.find("a second live entry for the key") != std::string::npos)
                EXPECT_EQ(std::count(findings.begin(), findings.end(), '\n'), 1) << findings;
            else
                EXPECT_EQ(findings, "");
            // check --repair keeps every line the door reads and leaves
            // nothing for check to find.
            const std::map<std::uint32_t, std::string> beforeRepair = lines();
            const Run repaired = run(&checkCommand, {}, {"--repair"});
            EXPECT_EQ(repaired.code, 0) << repaired.out;
            EXPECT_EQ(lines(), beforeRepair);
            EXPECT_EQ(allFindings(check()), "");
            marq::testing::putTree(root, s.files);
            // The user's next saves are read back, in place and moved; the
            // store is whole after them.
            doorSave(name, "after");
            EXPECT_EQ(doorLine(name), "after");
            doorSave(name, std::string(120, 'm'));
            EXPECT_EQ(doorLine(name), std::string(120, 'm'));
            doorSave(name, "last");
            EXPECT_EQ(doorLine(name), "last");
            now = lines();
            now.erase(key);
            EXPECT_EQ(now, others);
            EXPECT_EQ(allFindings(check()), "");
        }
    }

    // Users with lines, one slot each, as saves lay them out.
    void fillers(StoreImage& s, int count, int lineLength = 20) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Filler " + std::to_string(i);
            std::string line = "line of " + name;
            line.resize(static_cast<std::size_t>(lineLength), '.');
            s.line(tools::tagStoreKey(name), line);
        }
    }
    const std::uint32_t john_ = tools::tagStoreKey(Users::john);
    const std::uint32_t jorg_ = tools::tagStoreKey(Users::jorg);
};

TEST_F(StorePowerCut, ASaveInPlace) {
    StoreImage s;
    s.line(jorg_, "J\x99rg's");
    s.line(john_, "Hello");
    writeStore(s);
    cutDuringSave(Users::john, "Howdy");
}

TEST_F(StorePowerCut, ASaveThatMoves) {
    StoreImage s;
    s.line(john_, "Hello");
    s.line(jorg_, "J\x99rg's");
    writeStore(s);
    cutDuringSave(Users::john, std::string(70, 'x'));
}

TEST_F(StorePowerCut, ANewUsersSave) {
    StoreImage s;
    s.line(jorg_, "J\x99rg's");
    s.line(john_, "Hello");
    writeStore(s);
    cutDuringSave("Ann Other", "ann's");
}

TEST_F(StorePowerCut, TheFirstSaveOfANewStore) { cutDuringSave(Users::john, "Hello"); }

// John's slot from byte 4080: its header and line lie across the data
// file's first page boundary.
TEST_F(StorePowerCut, ASaveInPlaceOfASlotAcrossAPageBoundary) {
    StoreImage s;
    fillers(s, 35);  // 35 slots of 16 + 26 + 64 bytes: 3710
    const std::string pad(4080 - s.data.size() - 16 - 6 - 64, 'p');
    s.line(jorg_, pad);
    ASSERT_EQ(s.data.size(), 4080u);
    s.line(john_, "Hello there");
    writeStore(s);
    cutDuringSave(Users::john, "Howdy there");
}

// John's entry is entry 409, bytes 4090 to 4099 of the index: its slot
// offset lies across the index's first page boundary.
TEST_F(StorePowerCut, ASaveThatMovesAnEntryAcrossAPageBoundary) {
    StoreImage s;
    fillers(s, 409);
    s.line(john_, "Hello");
    writeStore(s);
    cutDuringSave(Users::john, std::string(70, 'x'));
}

// The same, with John's new slot in another 64 KB of the data file than
// his old one: the offset's bytes that change lie in both pages of the
// index.
TEST_F(StorePowerCut, ASaveThatMovesAnEntryAcrossAPageBoundaryFarAway) {
    StoreImage s;
    fillers(s, 409);
    s.line(john_, "Hello");
    s.slot(tools::tagStoreKey("Nobody"), std::string(30000, 'n'));
    ASSERT_GT(s.data.size(), 65536u);
    writeStore(s);
    cutDuringSave(Users::john, std::string(70, 'x'), true);
}

// John's new slot runs across a page boundary of the data file: a cut
// leaves a part of it at the end, which the next slot takes the place of.
TEST_F(StorePowerCut, ASaveThatMovesToASlotAcrossAPageBoundary) {
    StoreImage s;
    s.line(john_, "Hello");
    fillers(s, 35);
    s.line(jorg_, std::string(4056 - s.data.size() - 16 - 6 - 64, 'j'));
    ASSERT_EQ(s.data.size(), 4056u);
    writeStore(s);
    cutDuringSave(Users::john, std::string(70, 'x'));
}

// The new user's entry goes to bytes 4090 to 4099 of the index.
TEST_F(StorePowerCut, ANewUsersEntryAcrossAPageBoundary) {
    StoreImage s;
    fillers(s, 409);
    writeStore(s);
    cutDuringSave(Users::john, "Hello");
}

// The file database of area 1: three files, the TXT file filled so that
// the copy of a description is appended across its first page boundary.
class TaggingPowerCut : public marq::testing::TaggingFixture {
protected:
    TaggingPowerCut() {
        writeArea1({{"TOOL.ZIP", "Fine tool"}, {"GAME.ARJ", "A game\r\nTwo lines"}, {"DOCS.TXT", ""}});
        std::string txt = file("FDB/TXT/FDB1.TXT");
        txt += std::string(4090 - txt.size(), 'o') + '\0';  // an old, unreferenced copy
        putFile("FDB/TXT/FDB1.TXT", txt);
    }
    // Each file's description through its IDX entry and its HDR record;
    // nothing for one that does not end within the TXT file.
    struct Descriptions {
        std::vector<std::optional<std::string>> byIndex, byHeader;
    };
    Descriptions descriptions() const {
        const std::string idx = file("FDB/IDX/FDB1.IDX"), hdr = file("FDB/HDR/FDB1.HDR"), txt = file("FDB/TXT/FDB1.TXT");
        auto at = [&txt](const std::string& records, std::size_t offset) -> std::optional<std::string> {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(records.at(offset + static_cast<std::size_t>(i)));
            const std::size_t end = txt.find('\0', v);
            if (v > txt.size() || end == std::string::npos) return std::nullopt;
            return txt.substr(v, end - v);
        };
        Descriptions d;
        for (std::size_t k = 0; k * tools::kIdxRecord < idx.size(); ++k) {
            d.byIndex.push_back(at(idx, k * tools::kIdxRecord + tools::kIdxOffset));
            d.byHeader.push_back(at(hdr, k * tools::kHdrRecord + tools::kHdrOffset));
        }
        return d;
    }
};

TEST_F(TaggingPowerCut, ATagging) {
    const std::string added = "\r\ntagged by John\r\n";
    const Descriptions before = descriptions();
    ASSERT_EQ(before.byIndex.size(), 3u);
    std::string outline;
    const std::vector<CrashState> states =
        cutsDuring(dir_.path(), [] { appendDescriptionLine(1, "GAME", ".ARJ", "tagged by John"); }, outline);
    ASSERT_GT(states.size(), 1u);
    for (const CrashState& s : states) {
        SCOPED_TRACE(where(s, outline.size(), outline));
        marq::testing::putTree(dir_.path(), s.files);
        const Descriptions d = descriptions();
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE("file " + std::to_string(k));
            for (const auto* each : {&d.byIndex, &d.byHeader}) {
                const std::optional<std::string>& got = (*each)[k];
                ASSERT_TRUE(got);
                if (k != 1) EXPECT_EQ(*got, *before.byIndex[k]);
                else if (s.callsDone == outline.size()) EXPECT_EQ(*got, *before.byIndex[1] + added);
                else EXPECT_TRUE(*got == *before.byIndex[1] || *got == *before.byIndex[1] + added) << *got;
            }
        }
        // The next taggings, of another file and of this one: each gets its
        // line, and no description runs into another.
        const std::string game = *d.byIndex[1];
        appendDescriptionLine(1, "TOOL", ".ZIP", "next");
        appendDescriptionLine(1, "GAME", ".ARJ", "again");
        const Descriptions after = descriptions();
        for (const auto* each : {&after.byIndex, &after.byHeader}) {
            ASSERT_TRUE((*each)[0] && (*each)[1] && (*each)[2]);
            EXPECT_EQ(*(*each)[0], *before.byIndex[0] + "\r\nnext\r\n");
            EXPECT_EQ(*(*each)[1], game + "\r\nagain\r\n");
            EXPECT_EQ(*(*each)[2], *before.byIndex[2]);
        }
    }
}

}  // namespace
}  // namespace marq::tags::testing
