// What each command tells the sysop: the line saying what it did, a BBS
// where no caller has stored a line yet, a store another program keeps
// locked, and what to do about damage.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/user_tag_store.h"
#include "store_fixture.h"
#include "tagtool/store_access.h"

namespace marq::tags::testing {
namespace {

class Outcomes : public TagToolTest {
protected:
    void SetUp() override {
        writeUsers({Users::john, Users::jorg});
        StoreImage s;
        s.line(tools::tagStoreKey(Users::john), "Hello");
        writeStore(s);
    }
    void removeStore() {
        std::filesystem::remove(tmp_.at("vxm_idx.bbs"));
        std::filesystem::remove(tmp_.at("vxm_usr.bbs"));
    }
};

TEST_F(Outcomes, EachChangeSaysInOneLineWhatItDid) {
    const struct {
        const char* what;
        int (*command)(const ToolContext&, const CommandLine&, Io&);
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {"set", &setCommand, {"john smith", "@X0CHot \u2591"}, "John Smith: tag line stored: @X0CHot \u2591\n"},
        {"remove", &removeCommand, {"John Smith"}, "John Smith: tag line removed; the uploads get the default line\n"},
        {"remove again", &removeCommand, {"John Smith"}, "John Smith had no tag line; nothing changed\n"},
        {"export", &exportCommand, {tmp_.at("tags.txt")}, tmp_.at("tags.txt") + ": 0 lines exported\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run(c.command, c.words);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    ASSERT_EQ(run(&setCommand, {"J\u00D6RG M\u00DCLLER", "one"}).code, 0);
    EXPECT_EQ(run(&exportCommand, {tmp_.at("tags.txt")}).out, tmp_.at("tags.txt") + ": 1 line exported\n");
    // A cut line: the warning, and the line as stored.
    const Run cut = run(&setCommand, {"John Smith", std::string(70, 'x')});
    EXPECT_EQ(cut.code, 0);
    EXPECT_EQ(cut.err, "marq-tags: the line is cut to its first 65 characters, as the door's editor cuts it\n");
    EXPECT_EQ(cut.out, "John Smith: tag line stored: " + std::string(65, 'x') + "\n");
}

// A BBS where no caller has stored a line yet holds an empty store: the
// nightly export works from the first night on, and nothing is created.
TEST_F(Outcomes, NoStoreYetIsAnEmptyStore) {
    removeStore();
    const Run list = run(&listCommand, {});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "");

    const Run toFile = run(&exportCommand, {tmp_.at("tags.txt")});
    EXPECT_EQ(toFile.code, 0) << toFile.err;
    EXPECT_EQ(toFile.out, tmp_.at("tags.txt") + ": 0 lines exported\n");
    const std::string text = tmp_.read("tags.txt");
    EXPECT_EQ(text, run(&exportCommand, {}).out);
    EXPECT_EQ(text.substr(0, 2), "# ");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    const Run check = run(&checkCommand, {});
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.out, "no tag store in " + dir() +
                             " yet: no tag line has been stored there; the first one stored creates vxm_idx.bbs and "
                             "vxm_usr.bbs\n");

    const Run show = run(&showCommand, {"John Smith"});
    EXPECT_EQ(show.code, 1);
    EXPECT_EQ(show.err, "marq-tags: John Smith has no tag line (the uploads get the default line)\n");
    const Run remove = run(&removeCommand, {"John Smith"});
    EXPECT_EQ(remove.code, 0) << remove.err;
    EXPECT_EQ(remove.out, "John Smith had no tag line; nothing changed\n");

    EXPECT_FALSE(tmp_.exists("vxm_idx.bbs"));
    EXPECT_FALSE(tmp_.exists("vxm_usr.bbs"));
}

// One of the two files gone is no empty store: the lines are lost until it
// is back, and the reading commands say so and create nothing.
TEST_F(Outcomes, AStoreWithOneFileMissingIsReportedAndLeftAlone) {
    std::filesystem::remove(tmp_.at("vxm_usr.bbs"));
    for (auto* command : {&listCommand, &exportCommand}) {
        const Run r = run(command, {});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "marq-tags: the tag store in " + dir() +
                             " is missing vxm_usr.bbs (vxm_idx.bbs is there): its lines cannot be read (marq-tags check says "
                             "what to do)\n");
    }
    const Run check = run(&checkCommand, {});
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find("vxm_usr.bbs is missing (vxm_idx.bbs is there)"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("next step: "), std::string::npos) << check.out;
    EXPECT_FALSE(tmp_.exists("vxm_usr.bbs"));
}

// A message-base directory that is not there is a setting to fix, not an
// empty store.
TEST_F(Outcomes, AMissingDirectoryIsNoEmptyStore) {
    const ToolContext missing{dir() + "nowhere/"};
    for (auto* command : {&listCommand, &exportCommand, &checkCommand}) {
        std::ostringstream out, err;
        Io io{out, err, false, nullptr};
        EXPECT_EQ(command(missing, CommandLine{}, io), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "marq-tags: the message-base directory " + dir() +
                                 "nowhere/ that CONFIG.RA names, where the tag store is kept, is not there\n");
    }
}

// Another program holds the store's lock through the whole wait: the
// message says so (no "reason above" that is not there), and nothing is
// changed.
TEST_F(Outcomes, AStoreKeptLockedIsNamedAsTheReason) {
    UserTagStore holder(dir(), false);
    ASSERT_TRUE(holder.open());
    const std::string busy = "marq-tags: the tag store in " + dir() +
                             " is busy: another program (a node's door or tagging, or another marq-tags) kept "
                             "vxm_usr.bbs locked through a wait of 9.5 seconds; ";
    const struct {
        const char* what;
        int (*command)(const ToolContext&, const CommandLine&, Io&);
        std::vector<std::string> words;
        std::string tail;
    } cases[] = {
        {"list", &listCommand, {}, "nothing was read; run it again\n"},
        {"show", &showCommand, {"John Smith"}, "nothing was read; run it again\n"},
        {"set", &setCommand, {"John Smith", "x"}, "nothing was changed; run it again\n"},
        {"remove", &removeCommand, {"John Smith"}, "nothing was changed; run it again\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run(c.command, c.words);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, busy + c.tail);
    }
    holder.close();
    EXPECT_EQ(run(&showCommand, {"John Smith"}).out, "Hello\n");
}

// A file that cannot be opened is reported by the open itself; the tool
// points at that report, which is there.
TEST_F(Outcomes, AStoreThatCannotBeOpenedPointsAtTheReportOfTheOpen) {
    std::filesystem::remove(tmp_.at("vxm_usr.bbs"));
    tmp_.makeDir("vxm_usr.bbs");
    const Run r = run(&setCommand, {"John Smith", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "marq-tags: the tag store in " + dir() + " could not be opened (the error above)\n");
    EXPECT_NE(fake_.view.plain.find("! ERROR 005 : ACCESS TO " + dir() + "vxm_usr.bbs DENIED"), std::string::npos)
        << fake_.view.plain;
}

// The repair first; where damage is left after it (here a data file that
// holds no slot header where a slot should start), the store built anew.
TEST_F(Outcomes, CheckSaysWhatToDoAboutDamage) {
    StoreImage s;
    s.line(tools::tagStoreKey(Users::john), "fine");
    s.entry(tools::tagStoreKey(Users::jorg), 100000);
    s.data += std::string(40, 'x');
    s.line(tools::tagStoreKey(Users::jorg), "behind");
    writeStore(s);
    const std::string rebuild =
        "\"marq-tags export FILE\" saves every line that still reads (list shows them); then, while no caller is in "
        "the door, move vxm_idx.bbs and vxm_usr.bbs aside and \"marq-tags import FILE\" builds the store anew without "
        "the damage\n"
        "a line the damage hides is in the last export made before it: import that one first, then FILE\n";
    const Run r = run(&checkCommand, {});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.substr(r.out.find("2 problems found\n")),
              "2 problems found\n"
              "next step: \"marq-tags check --repair\" mends what it can and keeps every line the door reads\n"
              "if damage is left after that: " + rebuild);

    const Run repaired = run(&checkCommand, {}, {"--repair"});
    EXPECT_EQ(repaired.code, 1);
    EXPECT_EQ(repaired.out.substr(repaired.out.find("1 problem found\n")), "1 problem found\nnext step: " + rebuild)
        << repaired.out;
}

}  // namespace
}  // namespace marq::tags::testing
