#include "app/description_tagging.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/default_tag_line.h"
#include "app/user_tag_store.h"
#include "fakes/recording_view.h"
#include "fakes/stale_size_client.h"
#include "lock_holder.h"
#include "platform/services.h"
#include "platform/system_log.h"
#include "support/shared_locks.h"
#include "tagging_fixture.h"

namespace marq {
namespace {

using testing::bytesOf;
using testing::notFoundText;
using tools::FileEntry;

const std::string kReset = "\x1b[0m";

std::uint32_t u32At(const std::string& bytes, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes.at(off + static_cast<std::size_t>(i)));
    return v;
}
void putU32At(std::string& bytes, std::size_t off, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes.at(off + i) = static_cast<char>(v >> (8 * i));
}

class TagUpload : public testing::TaggingFixture {
protected:
    struct Database {
        std::string idx, hdr, txt;
    };
    Database area1() const { return {file("FDB/IDX/FDB1.IDX"), file("FDB/HDR/FDB1.HDR"), file("FDB/TXT/FDB1.TXT")}; }

    void tag(const std::string& path) { tagUpload(path); }
    std::string upload(const std::string& name) const { return root() + "FILES/NEW/" + name; }

    void storeLine(const std::string& name, const std::string& line) const {
        UserTagStore store(root() + "MSGBASE/", false);
        ASSERT_TRUE(store.open());
        store.load(name, 0);
        store.putText(UserTagStore::kTagLineItem, line);
        store.save();
        store.close();
    }

    // The database after entry k's description was copied to the end of the
    // TXT file with `added` behind it: the TXT file grown by the copy, and
    // in the IDX and HDR files only entry k's two offsets changed.
    void expectTagged(const Database& before, std::size_t k, const std::string& copy) const {
        Database after = area1();
        EXPECT_EQ(after.txt, before.txt + copy);
        auto newOffset = static_cast<std::uint32_t>(before.txt.size());
        std::string idx = before.idx, hdr = before.hdr;
        putU32At(idx, k * tools::kIdxRecord + tools::kIdxOffset, newOffset);
        putU32At(hdr, k * tools::kHdrRecord + tools::kHdrOffset, newOffset);
        EXPECT_EQ(after.idx, idx);
        EXPECT_EQ(after.hdr, hdr);
    }
};

TEST_F(TagUpload, AStoredLineIsConvertedAndAppended) {
    storeLine("John Smith", "@X0CHot stuff");
    Database before = area1();
    tag(upload("TOOL.ZIP"));
    expectTagged(before, 0, "Fine tool\r\n" + kReset + "\x1b[1;31mHot stuff\r\n" + std::string(1, '\0'));
    EXPECT_EQ(fake_.view.plain, "");
    EXPECT_EQ(fake_.clock.sleptMs(), 0);
}

TEST_F(TagUpload, WithoutAStoredLineTheHandleOrElseTheNameIsUsed) {
    struct Case {
        std::string handle, expected;
    } cases[] = {
        {"Smithy", "Uploaded by: Smithy"},
        {"", "Uploaded by: John Smith"},
    };
    for (const Case& c : cases) {
        install();
        tools::UserFields user = options_.exitInfo.user;
        user.handle = c.handle;
        setCaller(user);
        EXPECT_EQ(defaultTagLine(doorState().callerRecord).view(), c.expected);
        Database before = area1();
        // GAME.ARJ is entry 1, with a description of two lines.
        tag(upload("GAME.ARJ"));
        expectTagged(before, 1, "A game\r\nfor two players\r\n" + kReset + c.expected + "\r\n" + std::string(1, '\0'));
    }
}

TEST_F(TagUpload, ASecondPassFindsTheSameNameWithAnotherExtension) {
    writeArea1({{"TOOL.ARJ", "Converted"}, {"GAME.ARJ", "A game"}});
    Database before = area1();
    tag(upload("TOOL.ZIP"));
    expectTagged(before, 0, "Converted\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, AnExactNameWinsOverAnEarlierEntryWithTheSameStem) {
    writeArea1({{"TOOL.ARJ", "Older"}, {"TOOLBOX", "No dot"}, {"TOOL.ZIP", "Exact"}});
    Database before = area1();
    tag(upload("TOOL.ZIP"));
    expectTagged(before, 2, "Exact\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

// A path longer than a DOS path is taken whole: cut to 79 characters,
// TOOL.ZIP would become TOOL.Z and tag the first TOOL.* entry.
TEST_F(TagUpload, ALongPathTagsTheFileItNames) {
    ASSERT_LT(root().size(), 60u);
    const std::string longDir = root() + "FILES/" + std::string(73 - root().size() - 7, 'L') + "/";
    ASSERT_EQ(longDir.size(), 73u);
    putFile("RA/FILES.RA", bytesOf(tools::filesRa({{"Long", longDir}}).data()));
    writeArea1({{"TOOL.ARJ", "Older"}, {"TOOL.ZIP", "Exact"}});
    Database before = area1();
    tag(longDir + "TOOL.ZIP");
    expectTagged(before, 1, "Exact\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, FindsEntriesBeyondTheFirstBlockRead) {
    std::vector<FileEntry> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back({std::string("F").append(std::to_string(i)).append(".ZIP"), std::string("d").append(std::to_string(i))});
    writeArea1(files);
    putFile("FILES/NEW/F2500.ZIP", "x");
    Database before = area1();
    tag(upload("F2500.ZIP"));
    expectTagged(before, 2500, "d2500\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, EntriesAtTheEdgesOfAReadAreFound) {
    // The index is read 3196 entries (128 KB) at a time; entry 6399 is the
    // last one of the file, in a read that comes back short.
    struct Case {
        std::string upload;
        std::size_t expected;
    };
    const Case cases[] = {
        {"F3195.ZIP", 3195},  // last entry of the first read
        {"GAME.ZIP", 3196},   // only the stem, first entry of the second read
        {"TOOL.ZIP", 6399},   // the exact name as the file's last entry wins over the stem at 3197
        {"F6398.ZIP", 6398},
    };
    std::vector<FileEntry> files;
    for (int i = 0; i < 6400; ++i) {
        const std::string n = std::to_string(i);
        files.push_back({"F" + n + ".ZIP", "d" + n});
    }
    files[3196] = {"GAME.LZH", "game"};
    files[3197] = {"TOOL.ARJ", "converted"};
    files[6399] = {"TOOL.ZIP", "exact"};
    writeArea1(files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upload);
        Database before = area1();
        tag(upload(c.upload));
        expectTagged(before, c.expected,
                     files[c.expected].description + "\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
    }
}

TEST_F(TagUpload, BytesBehindAnIndexNameDoNotCount) {
    // "TOOL" stored with ".ZIP" left behind it from an older, longer name.
    writeArea1({{"TOOL", "Short name"}});
    Database before = area1();
    before.idx.replace(5, 4, ".ZIP");
    putFile("FDB/IDX/FDB1.IDX", before.idx);
    tag(upload("TOOL.ZIP"));
    EXPECT_EQ(fake_.view.plain, "TOOL not found in IDX-File !!!\r\n");
    EXPECT_EQ(area1().idx, before.idx);
    EXPECT_EQ(area1().txt, before.txt);
}

TEST_F(TagUpload, AnEmptyDescriptionStartsWithTheLineEnd) {
    writeArea1({{"TOOL.ZIP", ""}});
    Database before = area1();
    tag(upload("TOOL.ZIP"));
    expectTagged(before, 0, "\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, ALongDescriptionKeepsWhatLeavesRoomForTheLine) {
    const std::string added = "\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0');
    for (std::size_t length : {std::size_t{3972}, std::size_t{3999}, std::size_t{4000}, std::size_t{6000}}) {
        writeArea1({{"TOOL.ZIP", std::string(length, 'd')}, {"NEXT.ZIP", "next"}});
        Database before = area1();
        tag(upload("TOOL.ZIP"));
        // 4000 bytes are read; the addition takes 28 of them.
        expectTagged(before, 0, std::string(std::min<std::size_t>(length, 4000 - added.size()), 'd') + added);
    }
}

TEST_F(TagUpload, ADescriptionCutShortByTheEndOfTheFileKeepsTheBytesThatAreThere) {
    Database db = area1();
    db.txt.pop_back();  // GAME.ARJ's zero byte
    putFile("FDB/TXT/FDB1.TXT", db.txt);
    tag(upload("GAME.ARJ"));
    expectTagged(db, 1, "A game\r\nfor two players\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, AnOffsetBehindTheEndOfTheFileGivesOnlyTheLine) {
    Database db = area1();
    putU32At(db.idx, tools::kIdxOffset, 100000);
    putFile("FDB/IDX/FDB1.IDX", db.idx);
    tag(upload("TOOL.ZIP"));
    expectTagged(db, 0, "\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, TheAddedTextAlwaysEndsInItsZeroByte) {
    Database before = area1();
    appendDescriptionLine(1, "TOOL", ".ZIP", std::string(255, 'x'));
    expectTagged(before, 0, "Fine tool\r\n" + std::string(250, 'x') + "\r\n" + std::string(1, '\0'));
}

TEST_F(TagUpload, NamesCompareExactly) {
    Database before = area1();
    tag(upload("tool.zip"));
    EXPECT_EQ(fake_.view.plain, "tool not found in IDX-File !!!\r\n");
    EXPECT_EQ(fake_.clock.sleptMs(), 990);
    Database after = area1();
    EXPECT_EQ(after.idx, before.idx);
    EXPECT_EQ(after.hdr, before.hdr);
    EXPECT_EQ(after.txt, before.txt);
}

TEST_F(TagUpload, AnUploadOutsideEveryAreaBeepsAndChangesNothing) {
    Database before = area1();
    tag(root() + "FILES/OTHER/TOOL.ZIP");
    EXPECT_EQ(fake_.view.plain, "AREA not found!\r\n");
    EXPECT_EQ(fake_.speaker.events, (std::vector<int>{1000, 0}));
    EXPECT_EQ(fake_.clock.sleptMs(), 990 + 825);
    EXPECT_EQ(area1().txt, before.txt);
}

TEST_F(TagUpload, MissingDatabaseFilesAreReported) {
    const std::string idx = root() + "FDB/IDX/FDB1.IDX", txt = root() + "FDB/TXT/FDB1.TXT",
                      hdr = root() + "FDB/HDR/FDB1.HDR";
    struct Case {
        std::string missing, shown;
        bool grows;
    } cases[] = {
        {"FDB/IDX/FDB1.IDX", notFoundText(idx) + "Unable to open IDX-File !!!\r\n", false},
        {"FDB/TXT/FDB1.TXT", notFoundText(txt) + "Unable to open TXT-File !!!\r\n", false},
        // The TXT file has grown and the index points at the copy; the
        // header cannot follow.
        {"FDB/HDR/FDB1.HDR", notFoundText(hdr) + "Unable to open HDR-File !!!\r\n", true},
    };
    for (const Case& c : cases) {
        install();
        fake_.view.plain.clear();
        Database before = area1();
        removeFile(c.missing);
        std::int64_t slept = fake_.clock.sleptMs();
        tag(upload("TOOL.ZIP"));
        EXPECT_EQ(fake_.view.plain, c.shown) << c.missing;
        EXPECT_EQ(fake_.clock.sleptMs() - slept, 143 + 143 + 990) << c.missing;
        Database after = area1();
        if (c.grows) {
            EXPECT_EQ(after.txt, before.txt + "Fine tool\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
            EXPECT_EQ(u32At(after.idx, tools::kIdxOffset), before.txt.size());
        } else if (c.missing != "FDB/TXT/FDB1.TXT") {
            EXPECT_EQ(after.txt, before.txt);
        } else {
            EXPECT_EQ(after.idx, before.idx);
        }
    }
}

// The store stays locked through the whole wait: the upload still gets a
// line, the default one, and the system log says whose upload it was and
// why it did not get the uploader's own line.
TEST_F(TagUpload, ATagStoreLockedByAnotherNodeGivesTheDefaultLineAndAWarning) {
    storeLine("John Smith", "@X0EMine");
    Database before = area1();
    std::vector<std::pair<platform::LogLevel, std::string>> logged;
    platform::setSystemLogSink([&](platform::LogLevel level, std::string_view l) { logged.emplace_back(level, l); });
    struct SinkOff {
        ~SinkOff() { platform::setSystemLogSink(nullptr); }
    } sinkOff;
    {
        testing::LockHolder otherNode(root() + "MSGBASE/vxm_usr.bbs");
        tag(upload("TOOL.ZIP"));
    }
    EXPECT_EQ(fake_.clock.sleptMs(), kTagStoreWaitMs);
    EXPECT_EQ(fake_.view.plain, "");
    expectTagged(before, 0, "Fine tool\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, platform::LogLevel::Warning);
    EXPECT_EQ(logged[0].second, "mode=tagging node=0 caller=\"John Smith\" file=\"" + upload("TOOL.ZIP") +
                                    "\" store=\"busy: another node held its lock through the wait of 9.5 s;"
                                    " tagged with the default line\"");

    // A store that is free gives the uploader's line, and nothing is logged.
    logged.clear();
    tag(upload("GAME.ARJ"));
    EXPECT_TRUE(logged.empty());
}

TEST_F(TagUpload, ATextFileLockedByAnotherNodeIsLeftAlone) {
    Database before = area1();
    {
        testing::LockHolder otherNode(root() + "FDB/TXT/FDB1.TXT");
        tag(upload("TOOL.ZIP"));
    }
    // The 10 s wait, then the message's pause.
    EXPECT_EQ(fake_.clock.sleptMs(), kTextFileWaitMs + 990);
    EXPECT_EQ(fake_.view.plain, "Unable to lock TXT-File !!!\r\n");
    Database after = area1();
    EXPECT_EQ(after.txt, before.txt);
    EXPECT_EQ(after.idx, before.idx);
    EXPECT_EQ(after.hdr, before.hdr);
}

class TagUploadDosPaths : public testing::TaggingFixture {
protected:
    TagUploadDosPaths() : TaggingFixture(dosOptions()), drive_("DOOR_DRIVE_C", dir_.path().c_str()) {}
    static tools::SampleOptions dosOptions() {
        tools::SampleOptions o = defaultOptions();
        o.nativePaths = false;
        return o;
    }
    testing::ScopedEnv drive_;
};

TEST_F(TagUploadDosPaths, TheDatabaseIsFoundThroughTheDrive) {
    ASSERT_EQ(doorState().raPath, "C:\\RA\\");
    doorState().msgBasePath = "C:\\MSGBASE\\";
    std::string txt = file("FDB/TXT/FDB1.TXT");
    tagUpload("c:\\files\\new\\TOOL.ZIP");
    EXPECT_EQ(fake_.view.plain, "");
    EXPECT_EQ(file("FDB/TXT/FDB1.TXT"), txt + "Fine tool\r\n" + kReset + "Uploaded by: Smithy\r\n" + std::string(1, '\0'));
}

// A clock for processes that really contend for a lock: the time is the
// system's, and a pause lasts a random 1 to 3 % of what it asks for (a
// lock is tried again after 0.5 to 1.6 ms instead of a tick), so that the
// waiting nodes do not all try at the same moment as a convoy.
class ShortPauseClock final : public platform::Clock {
public:
    explicit ShortPauseClock(unsigned seed) : random_(seed) {}
    platform::LocalTime now() override { return system_.now(); }
    void sleepMs(int ms) override {
        std::uniform_int_distribution<int> percent(1, 3);
        std::this_thread::sleep_for(std::chrono::microseconds(ms * 10 * percent(random_)));
    }
    void waitForInput(int maxMs) override { sleepMs(maxMs); }

private:
    platform::SystemClock system_;
    std::mt19937 random_;
};

// Two machines sharing the tree over a network file system, one after the
// other: this machine's client still holds the TXT file's size from before
// the other machine tagged TOOL.ZIP. The copy for GAME.ARJ must go behind
// the other machine's copy, not over it.
TEST_F(TagUpload, TheEndOfTheTextFileIsAskedOfTheServerUnderTheLock) {
    writeArea1({{"TOOL.ZIP", "Fine tool"}, {"GAME.ARJ", "A game"}});
    testing::StaleSizeClient client;
    client.cacheCurrentSize(root() + "FDB/TXT/FDB1.TXT");
    appendDescriptionLine(1, "TOOL", ".ZIP", "From machine A");
    appendDescriptionLine(1, "GAME", ".ARJ", "From machine B");

    const Database after = area1();
    auto description = [&](std::size_t k) {
        const std::uint32_t offset = u32At(after.idx, k * tools::kIdxRecord + tools::kIdxOffset);
        EXPECT_EQ(u32At(after.hdr, k * tools::kHdrRecord + tools::kHdrOffset), offset);
        return std::string(after.txt.c_str() + offset);
    };
    EXPECT_EQ(description(0), "Fine tool\r\nFrom machine A\r\n");
    EXPECT_EQ(description(1), "A game\r\nFrom machine B\r\n");
    EXPECT_EQ(testing::StaleSizeClient::cachedAnswers(), 0);
}

TEST_F(TagUpload, NodesTaggingOneAreaAtOnceLoseNothing) {
    constexpr int kNodes = 8, kRounds = 20;
    std::vector<FileEntry> files;
    for (int n = 0; n < kNodes; ++n) files.push_back({"NODE" + std::to_string(n) + ".ZIP", "File " + std::to_string(n)});
    files.push_back({"SHARED.ZIP", "Shared"});
    writeArea1(files);

    std::vector<pid_t> children;
    for (int n = 0; n < kNodes; ++n) {
        pid_t pid = fork();
        if (pid == 0) {
            ShortPauseClock clock(static_cast<unsigned>(n));
            testing::RecordingView view;
            platform::ScopedServices services(platform::Services{&clock, nullptr, &view, nullptr, nullptr});
            // In a queue of eight every node gets the lock within its wait.
            auto tagOnce = [&view](const std::string& name, const std::string& line) {
                view.plain.clear();
                appendDescriptionLine(1, name, ".ZIP", line);
                return view.plain.empty();
            };
            bool ok = true;
            for (int r = 0; r < kRounds && ok; ++r) {
                std::string line = "n" + std::to_string(n) + " r" + std::to_string(r);
                ok = tagOnce("NODE" + std::to_string(n), line) && tagOnce("SHARED", line);
                std::this_thread::sleep_for(std::chrono::milliseconds(2 + (r * 7 + n * 3) % 8));
            }
            if (!ok) fprintf(stderr, "node %d: %s", n, view.plain.c_str());
            _exit(ok ? 0 : 3);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a node reported a failure";
    }

    Database after = area1();
    auto description = [&](std::size_t k) {
        std::uint32_t offset = u32At(after.idx, k * tools::kIdxRecord + tools::kIdxOffset);
        EXPECT_EQ(u32At(after.hdr, k * tools::kHdrRecord + tools::kHdrOffset), offset);
        return std::string(after.txt.c_str() + offset);
    };
    for (int n = 0; n < kNodes; ++n) {
        std::string expected = "File " + std::to_string(n);
        for (int r = 0; r < kRounds; ++r) expected += "\r\nn" + std::to_string(n) + " r" + std::to_string(r) + "\r\n";
        EXPECT_EQ(description(static_cast<std::size_t>(n)), expected);
    }
    // The shared file's description holds every node's lines once, each
    // node's in its order.
    std::string shared = description(kNodes);
    ASSERT_EQ(shared.substr(0, 6), "Shared");
    std::vector<int> nextRound(kNodes, 0);
    std::size_t pos = 6, lines = 0;
    while (pos < shared.size()) {
        std::size_t end = shared.find("\r\n", pos + 2);
        ASSERT_NE(end, std::string::npos);
        std::string line = shared.substr(pos + 2, end - pos - 2);
        int n = std::stoi(line.substr(1));
        int r = std::stoi(line.substr(line.find('r') + 1));
        EXPECT_EQ(r, nextRound[static_cast<std::size_t>(n)]++) << line;
        pos = end + 2;
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(kNodes * kRounds));
}

}  // namespace
}  // namespace marq
