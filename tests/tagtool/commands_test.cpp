#include "tagtool/commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/user_tag_store.h"
#include "store_fixture.h"
#include "tagtool/store_access.h"
#include "tagtool/store_walk.h"
#include "tagtool/text_form.h"

namespace marq::tags::testing {
namespace {

using tools::tagStoreKey;

// Must stay different from the key of every name in Users, or the orphan line would be listed
// under that name.
constexpr std::uint32_t kOrphan = 0x0BADF00Du;

// What check says behind the damage it found.
const std::string kNextStep =
    "next step: \"marq-tags check --repair\" mends what it can and keeps every line the door reads\n"
    "if damage is left after that: \"marq-tags export FILE\" saves every line that still reads (list shows them); "
    "then, while no caller is in the door, move vxm_idx.bbs and vxm_usr.bbs aside and \"marq-tags import FILE\" "
    "builds the store anew without the damage\n"
    "a line the damage hides is in the last export made before it: import that one first, then FILE\n";

// A live store: an abandoned older slot of John's, a line for every user
// but one, a key no user has, and a deleted user's line.
class Commands : public TagToolTest {
protected:
    void SetUp() override {
        // noLine is in the users file but gets no line below, which gives the tests a known user
        // without a tag line.
        writeUsers({Users::john, Users::jorg, Users::quoted, Users::tabbed, Users::control, Users::hashed,
                    Users::noLine, Users::gone});
        StoreImage s;
        // slot() appends to the data file and returns the offset that entry() records. The key
        // 0xFFFFFFFF in the index and the flag 1 in the slot header together mark the slot as
        // abandoned; the header still carries John's key.
        s.entry(0xFFFFFFFFu, s.slot(key(Users::john), StoreImage::item(10, "old"), 1));
        s.line(key(Users::john), "@X1FNew@X07 uploads");
        // The literal is split because a hex escape takes every hex digit that follows: without
        // the break the "e" would become part of \xE1.
        s.line(key(Users::jorg), "Gr\x81\xE1" "e \xB0\xB1\xB2\xDB");
        s.line(key(Users::quoted), "say \"hi\"");
        s.line(key(Users::tabbed), "a\tb");
        s.line(key(Users::control), "\x1b[5mblink\x07");
        s.line(key(Users::hashed), "hash line");
        s.line(kOrphan, "orphan");
        s.line(key(Users::gone), "gone");
        writeStore(s);
    }
    static std::uint32_t key(const std::string& name) { return tagStoreKey(name); }

    // The live entries in index order: the abandoned slot and the user without a line do not
    // appear. Control characters show as their code page 437 glyphs, so tab becomes U+25CB, BEL
    // U+2022 and ESC U+2190, which keeps the one real tab of a row as the separator. "# Hash" is
    // given by its key, since a row starting with "# " would read back as a comment, and the
    // orphan by its key because it has no name.
    const std::string listed_ =
        "John Smith\t@X1FNew@X07 uploads\n"
        "J\u00D6RG M\u00DCLLER\tGr\u00FC\u00DFe \u2591\u2592\u2593\u2588\n"
        "Jane \"JJ\" O'Roe\tsay \"hi\"\n"
        "Tab\u25CBName\ta\u25CBb\n"
        "Bell\u2022 \u2190[2J Esc\t\u2190[5mblink\u2022\n" +
        keyForm(key(Users::hashed)) + "\thash line\n"
        "#0BADF00D\torphan\n"
        "Gone User\tgone\n";
};

TEST_F(Commands, ListShowsEveryUserWithALineOnOneLineEach) {
    const Run r = run(&listCommand, {});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, listed_);
    EXPECT_EQ(r.err, "");
}

TEST_F(Commands, ListOnATerminalShowsTheLinesInTheirColoursAndNoControlOfTheNames) {
    // The last argument turns colour on, which the other tests leave off.
    const Run r = run(&listCommand, {}, {}, true);
    EXPECT_EQ(r.code, 0);
    // The @X codes stay readable and the text after each is coloured: 1F is bright white (97) on
    // blue (44), 07 is light grey (37) on black (40). Each coloured stretch is reset before the
    // next code is printed, so no colour runs on into it.
    EXPECT_NE(r.out.find("John Smith\t@X1F\x1b[0;97;44mNew\x1b[0m@X07\x1b[0;37;40m uploads\x1b[0m\n"), std::string::npos)
        << r.out;
    // Apart from the colours, no ESC reaches the terminal.
    std::string rest = r.out;
    // Each of the three known sequences is erased wherever it occurs. The order does not matter,
    // as none of them is part of another. An ESC that is left could only have come from a stored
    // name or line, such as the "[2J" in Users::control.
    for (const char* sgr : {"\x1b[0;97;44m", "\x1b[0;37;40m", "\x1b[0m"})
        for (std::size_t at; (at = rest.find(sgr)) != std::string::npos;) rest.erase(at, std::string(sgr).size());
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << rest;
}

TEST_F(Commands, ShowMatchesANameAsTheDoorDoes) {
    // Code 1 means that there is nothing to show, code 2 that the argument itself cannot be used:
    // #FFFFFFFF is the mark of an abandoned entry rather than a user's key, and the euro sign has
    // no code page 437 counterpart. A key is accepted with small hex digits too.
    const struct {
        std::string name;
        int code;
        std::string out;
    } cases[] = {
        {"JOHN SMITH", 0, "@X1FNew@X07 uploads\n"},
        {"j\u00F6rg m\u00FCller", 0, "Gr\u00FC\u00DFe \u2591\u2592\u2593\u2588\n"},  // CP437 letters, case-blind
        {"Tab\u25CBName", 0, "a\u25CBb\n"},
        {"#0badf00d", 0, "orphan\n"},
        {keyForm(key(Users::john)), 0, "@X1FNew@X07 uploads\n"},
        {"Nobody Tagged", 1, ""},
        {"John Smyth", 1, ""},
        {"#FFFFFFFF", 2, ""},
        {"\u20AC", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run r = run(&showCommand, {c.name});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.code != 0) {
            EXPECT_NE(r.err, "");
        }
    }
    // Both cases end with code 1, so the message has to tell a known user without a line from a
    // name that is not in the users file.
    EXPECT_NE(run(&showCommand, {"Nobody Tagged"}).err.find("Nobody Tagged has no tag line"), std::string::npos);
    EXPECT_NE(run(&showCommand, {"John Smyth"}).err.find("no user \"John Smyth\" in USERS.BBS"), std::string::npos);
}

TEST_F(Commands, ANameIsMatchedByItsFirst35Characters) {
    const std::string long35(35, 'L');
    writeUsers({long35});
    // The two commands get names that differ only behind character 35. Cut to 35 they are the same
    // user, so the line stored under "-two" is found under "-one".
    ASSERT_EQ(run(&setCommand, {long35 + "-two", "long"}).code, 0);
    EXPECT_EQ(run(&showCommand, {long35 + "-one"}).out, "long\n");
    EXPECT_EQ(doorLine(long35), "long");
}

TEST_F(Commands, SetStoresTheLineAsTheDoorDoesAndTouchesNoOtherUser) {
    const Run r = run(&setCommand, {"john smith", "@X0CHot \u2591 line"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The UTF-8 argument is stored in code page 437, where U+2591 is the single byte B0, and the
    // @X code is stored as typed.
    EXPECT_EQ(doorLine(Users::john), "@X0CHot \xB0 line");
    EXPECT_EQ(doorLine(Users::jorg), "Gr\x81\xE1" "e \xB0\xB1\xB2\xDB");
    // The store class loads by name, so nameOfKey supplies a name that leads to the orphan's key.
    EXPECT_EQ(doorLine(nameOfKey(kOrphan)), "orphan");

    // A key without a user, and a line longer than the editor takes.
    const Run cut = run(&setCommand, {"#0BADF00D", std::string(70, 'x')});
    // Cutting is no failure: the first 65 of the 70 characters are stored and the code stays 0,
    // with the notice going to the error stream.
    EXPECT_EQ(cut.code, 0);
    EXPECT_NE(cut.err.find("cut to its first 65 characters"), std::string::npos);
    EXPECT_EQ(doorLine(nameOfKey(kOrphan)), std::string(65, 'x'));
    EXPECT_EQ(doorLine(Users::john), "@X0CHot \xB0 line");
}

TEST_F(Commands, SetRefusesWhatItCannotStoreAndChangesNothing) {
    const std::string indexBefore = index(), dataBefore = data();
    const struct {
        std::vector<std::string> words;
        int code;
        std::string says;
    } cases[] = {
        {{"John Smyth", "x"}, 1, "no user \"John Smyth\""},
        {{"John Smith", ""}, 2, "the line is empty"},
        {{"John Smith", "5 \u20AC"}, 2, "U+20AC"},
        {{"#FFFFFFFF", "x"}, 2, "abandoned"},
        // Control bytes are written as their glyphs; typed raw, they are
        // refused, in the name as in the line. A zero byte, even as its
        // glyph, would end the description a tagging puts the line into.
        {{"John Smith", "a\tb"}, 2, "the line: character 2 is a control character (U+0009); write its glyph \u25CB"},
        {{"John Smith", "bell\x07"}, 2, "character 5 is a control character (U+0007); write its glyph \u2022"},
        {{"John Smith", "del\x7f"}, 2, "character 4 is a control character (U+007F); write its glyph \u2302"},
        {{"John Smith", "a\u2400b"}, 2, "the line: character 2 is a zero byte (\u2400), which would end the description"},
        {{"John\x1bSmith", "x"}, 2, "the name: character 5 is a control character (U+001B); write its glyph \u2190"},
    };
    for (const auto& c : cases) {
        const Run r = run(&setCommand, c.words);
        EXPECT_EQ(r.code, c.code) << c.words[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(index(), indexBefore);
    EXPECT_EQ(data(), dataBefore);
}

// The first line of a new BBS: set writes the store byte for byte as the
// door's own save does.
TEST_F(Commands, SetOnANewStoreWritesWhatTheDoorWrites) {
    // SetUp has already written a store, so both files must go before set can start a new one.
    std::filesystem::remove(tmp_.at("vxm_idx.bbs"));
    std::filesystem::remove(tmp_.at("vxm_usr.bbs"));
    ASSERT_EQ(run(&setCommand, {"John Smith", "Hello"}).code, 0);
    StoreImage door;
    // Five letters make an item of 4 + 2 + 5 = 11 bytes, so the expected data file is one slot of
    // 16 + 11 + 64 = 91 bytes at offset 0, and the index a single 10-byte entry with length 11.
    door.line(key(Users::john), "Hello");
    EXPECT_EQ(index(), door.index);
    EXPECT_EQ(data(), door.data);
}

TEST_F(Commands, RemoveLeavesTheUserWithoutALineAndTheOthersAsTheyWere) {
    const Run r = run(&removeCommand, {"John Smith"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(doorLine(Users::john), "");
    EXPECT_EQ(run(&showCommand, {"John Smith"}).code, 1);
    EXPECT_EQ(run(&listCommand, {}).out, listed_.substr(listed_.find('\n') + 1));

    const Run again = run(&removeCommand, {"John Smith"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "John Smith had no tag line; nothing changed\n");
    EXPECT_EQ(run(&removeCommand, {"#0BADF00D"}).code, 0);
    EXPECT_EQ(doorLine(nameOfKey(kOrphan)), "");
}

// A record with two copies of the tag line item (written by something
// else): neither may show through after a remove or a set.
TEST_F(Commands, RemoveAndSetTakeOutEveryCopyOfTheLine) {
    StoreImage s;
    s.line(key(Users::jorg), "other");
    // One payload holding two items with the same id 10: 11 bytes for "first" and 12 for "second",
    // 23 in all.
    const std::string payload = StoreImage::item(10, "first") + StoreImage::item(10, "second");
    s.entry(key(Users::john), s.slot(key(Users::john), payload));
    writeStore(s);
    ASSERT_EQ(run(&setCommand, {"John Smith", "third"}).code, 0);
    EXPECT_EQ(doorLine(Users::john), "third");
    // This remove works on the record that set left behind. A second copy that set had overlooked
    // would surface here as the door's line.
    ASSERT_EQ(run(&removeCommand, {"John Smith"}).code, 0);
    EXPECT_EQ(doorLine(Users::john), "");
    EXPECT_EQ(doorLine(Users::jorg), "other");
}

TEST_F(Commands, ExportWritesTheListWithAHeaderAndImportIntoAnEmptyStoreGivesEveryUserTheSameBytes) {
    const Run r = run(&exportCommand, {tmp_.at("tags.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = tmp_.read("tags.txt");
    ASSERT_EQ(text.substr(0, 2), "# ");
    // Steps over the two header lines: the inner find gives the end of the first, the outer one
    // the end of the second, and the + 1 lands on the first row.
    const std::size_t body = text.find("\n", text.find("\n") + 1) + 1;
    EXPECT_EQ(text.substr(body), listed_);
    // Without a file name the same text, header included, goes to the output.
    EXPECT_EQ(run(&exportCommand, {}).out, text);

    // The old contents are read into memory before the files are deleted, so that they can be
    // compared after the import.
    const auto before = readStoreFiles(dir());
    ASSERT_TRUE(before);
    std::filesystem::remove(tmp_.at("vxm_idx.bbs"));
    std::filesystem::remove(tmp_.at("vxm_usr.bbs"));
    const Run in = run(&importCommand, {tmp_.at("tags.txt")});
    EXPECT_EQ(in.code, 0) << in.err;
    // Eight rows, counting the two given by key and the deleted user, whose name the import still
    // accepts.
    EXPECT_EQ(in.out, tmp_.at("tags.txt") + ": 8 lines stored\n");

    const auto after = readStoreFiles(dir());
    ASSERT_TRUE(after);
    // Only keys and lines are compared, not whole files: the abandoned slot is not exported, so
    // the new data file is laid out differently.
    const auto was = storedLines(*before), now = storedLines(*after);
    ASSERT_EQ(now.size(), was.size());
    for (std::size_t i = 0; i < was.size(); ++i) {
        EXPECT_EQ(now[i].key, was[i].key);
        EXPECT_EQ(now[i].line, was[i].line);
    }
    // The glyphs of the text file turn back into the control bytes they stood for: U+2190 into ESC
    // and U+2022 into BEL.
    EXPECT_EQ(doorLine(Users::control), "\x1b[5mblink\x07");
    EXPECT_EQ(checkStore(*after).damage.size(), 0u);
}

// The backup goes where the sysop says, however long the path, and takes
// the old backup's place only when it is whole.
TEST_F(Commands, ExportReplacesTheFileOfAnyPathAndKeepsItsPermissions) {
    // The two directory names alone come to 100 characters, which makes the path longer than a
    // short fixed buffer would hold.
    const std::string deep = tmp_.path() + "/" + std::string(60, 'd') + "/" + std::string(40, 'e');
    std::filesystem::create_directories(deep);
    const std::string file = deep + "/tags.txt";
    // tmp_.write takes a path relative to the temporary directory, so the directory's own path and
    // the slash behind it are cut off.
    tmp_.write(file.substr(tmp_.path().size() + 1), "the old backup");
    // The old file gets permissions of its own, so that the check below can tell whether the
    // replacement took them over.
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    ASSERT_EQ(run(&exportCommand, {file}).code, 0);
    EXPECT_EQ(tmp_.read(file.substr(tmp_.path().size() + 1)), run(&exportCommand, {}).out);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    // tags.txt must be the only entry left, so no helper file may stay beside it after the export.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(deep), std::filesystem::directory_iterator()), 1);

    const Run r = run(&exportCommand, {deep + "/missing/tags.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "marq-tags: " + deep + "/missing/tags.txt: No such file or directory; nothing written\n");
}

TEST_F(Commands, ImportRefusesABadFileWholeWithTheNumberOfEveryBadLine) {
    std::filesystem::remove(tmp_.at("vxm_idx.bbs"));
    std::filesystem::remove(tmp_.at("vxm_usr.bbs"));
    tmp_.write("bad.txt",
               "# a comment\n"
               "John Smith\tfine\n"
               "Jane without a tab\n"
               "John Smyth\tunknown\n"
               "\n"
               "J\u00D6RG M\u00DCLLER\t5 \u20AC\n"
               "#0BADF00D\t" + std::string(256, 'x') + "\n"
               "JOHN SMITH\tagain\r\n"
               "Tab\u25CBName\t\n");
    const Run r = run(&importCommand, {tmp_.at("bad.txt")});
    EXPECT_EQ(r.code, 1);
    const std::string f = tmp_.at("bad.txt");
    EXPECT_EQ(r.err, f + ":3: no tab between the name and the line\n" +
                         f + ":4: no user \"John Smyth\" in USERS.BBS\n" +
                         f + ":6: the line: character 3 (\u20AC, U+20AC) has no code page 437 counterpart\n" +
                         f + ":7: the line has 256 characters, more than the 255 a tag line holds\n" +
                         f + ":8: the same user as on line 2\n" +
                         f + ":9: the line is empty (\"marq-tags remove NAME\" takes a line away)\n" +
                         "marq-tags: " + f + ": nothing stored: 6 of its lines cannot be stored\n");
    EXPECT_FALSE(tmp_.exists("vxm_idx.bbs"));
    EXPECT_FALSE(tmp_.exists("vxm_usr.bbs"));
}

TEST_F(Commands, ImportTakesDosLineEndsAByteOrderMarkAndCommentsAndADryRunStoresNothing) {
    tmp_.write("in.txt", "\xEF\xBB\xBF# marq-tags export\r\n#\r\nJOHN SMITH\tfrom DOS\r\n\r\n#0BADF00D\tkey\r\n");
    const std::string indexBefore = index(), dataBefore = data();
    const Run dry = run(&importCommand, {tmp_.at("in.txt")}, {"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, tmp_.at("in.txt") + ": 2 lines can be stored; nothing stored (--dry-run)\n");
    // The dry run is compared before the real import below, which does change the files.
    EXPECT_EQ(index(), indexBefore);
    EXPECT_EQ(data(), dataBefore);

    EXPECT_EQ(run(&importCommand, {tmp_.at("in.txt")}).code, 0);
    EXPECT_EQ(doorLine(Users::john), "from DOS");
    EXPECT_EQ(doorLine(nameOfKey(kOrphan)), "key");
    // This user is not in the file and keeps the old line: an import adds to the store and does
    // not replace it.
    EXPECT_EQ(doorLine(Users::quoted), "say \"hi\"");
}

// A file from an old Mac editor ends its lines with a CR alone; one saved
// on DOS with CR LF; a file may mix them.
TEST_F(Commands, ImportEndsALineAtACrACrLfOrALf) {
    tmp_.write("in.txt", "John Smith\tjohn line\rJ\u00D6RG M\u00DCLLER\tjorg line\r\n#0BADF00D\tkey line\n"
                         "Jane \"JJ\" O'Roe\tjane line\r");
    const Run r = run(&importCommand, {tmp_.at("in.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, tmp_.at("in.txt") + ": 4 lines stored\n");
    EXPECT_EQ(doorLine(Users::john), "john line");
    EXPECT_EQ(doorLine(Users::jorg), "jorg line");
    EXPECT_EQ(doorLine(nameOfKey(kOrphan)), "key line");
    EXPECT_EQ(doorLine(Users::quoted), "jane line");

    // The lines are counted as they end: an error names the right one.
    tmp_.write("bad.txt", "John Smith\tone\r\rJ\u00D6RG M\u00DCLLER\ttwo\r\nJohn Smyth\tthree\n");
    EXPECT_EQ(run(&importCommand, {tmp_.at("bad.txt")}).err,
              tmp_.at("bad.txt") + ":4: no user \"John Smyth\" in USERS.BBS\n" + "marq-tags: " + tmp_.at("bad.txt") +
                  ": nothing stored: 1 of its lines cannot be stored\n");
}

// What export writes holds no control byte; one in an import file (a tab
// inside the line, an ESC, a zero byte) is refused with its line, and then
// nothing at all is stored.
// An import stores each line as a save does, without searching the whole
// index for each user: the entries a save gives up (one whose slot is
// another's, a second live entry behind the one read) are given up all the
// same, and the store checks sound afterwards.
TEST_F(Commands, ImportGivesUpTheEntriesASaveGivesUp) {
    StoreImage s;
    s.line(key(Users::john), "first");                                   // 0: the one the door reads
    const std::uint32_t other = s.slot(key(Users::quoted), StoreImage::item(10, "q"));
    s.entry(key(Users::quoted), other);                                  // 1
    s.entry(key(Users::jorg), other);                                    // 2: someone else's slot
    s.line(key(Users::jorg), "jorg");                                    // 3
    s.line(key(Users::john), "second");                                  // 4: a second live entry
    writeStore(s);
    ASSERT_EQ(checkStore(*readStoreFiles(dir())).damage.size(), 2u);
    tmp_.write("in.txt", "John Smith\tnew john\nJ\u00D6RG M\u00DCLLER\tnew jorg\n");
    const Run r = run(&importCommand, {tmp_.at("in.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(doorLine(Users::john), "new john");
    EXPECT_EQ(doorLine(Users::jorg), "new jorg");
    EXPECT_EQ(doorLine(Users::quoted), "q");
    const CheckReport after = checkStore(*readStoreFiles(dir()));
    EXPECT_TRUE(after.damage.empty()) << after.damage.front().text;
}

TEST_F(Commands, ImportRefusesAControlByteInANameOrALineWhole) {
    const std::string indexBefore = index(), dataBefore = data();
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"John Smith\ta\tb", "the line: character 2 is a control character (U+0009); write its glyph \u25CB"},
        {"John Smith\t\x1b[5mblink", "the line: character 1 is a control character (U+001B); write its glyph \u2190"},
        {"John Smith\tx\x01", "the line: character 2 is a control character (U+0001); write its glyph \u263A"},
        {"John Smith\tx\x1f", "the line: character 2 is a control character (U+001F); write its glyph \u25BC"},
        {std::string("John Smith\ta\0b", 14),
         "the line: character 2 is a zero byte (\u2400), which would end the description a tagging puts the line "
         "into; take it out"},
        {"John Smith\ta\u2400b",
         "the line: character 2 is a zero byte (\u2400), which would end the description a tagging puts the line "
         "into; take it out"},
        {"Bell\x07 \u2190[2J Esc\tx", "the name: character 5 is a control character (U+0007); write its glyph \u2022"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        tmp_.write("bad.txt", "J\u00D6RG M\u00DCLLER\tfine\n" + c.line + "\n");
        const Run r = run(&importCommand, {tmp_.at("bad.txt")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, tmp_.at("bad.txt") + ":2: " + c.error + "\n" + "marq-tags: " + tmp_.at("bad.txt") +
                             ": nothing stored: 1 of its lines cannot be stored\n");
    }
    EXPECT_EQ(index(), indexBefore);
    EXPECT_EQ(data(), dataBefore);
}

TEST_F(Commands, CheckFindsNothingWrongInASoundStoreAndCountsTheAbandonedSlots) {
    const Run r = run(&checkCommand, {});
    // The nine entries are the abandoned one and SetUp's eight lines. The orphan counts among
    // those with a user's key, since the count goes by the entry's key and not by the users file.
    EXPECT_EQ(r.code, 0);
    // The abandoned slot: 16 + 9 + 64 bytes.
    EXPECT_EQ(r.out, "9 entries: 8 with a user's key, 1 abandoned; 8 users with a tag line\n"
                     "1 abandoned slot holds 89 bytes of " + std::to_string(data().size()) + " in vxm_usr.bbs\n"
                     "no damage found\n");
}

// One of a thing is counted in the singular: the README's walk-through
// moves a store of one line.
TEST_F(Commands, ImportAndCheckCountOneThingInTheSingular) {
    StoreImage s;
    // One abandoned and one live slot, so that the abandoned slot and the user with a line each
    // occur exactly once in the report.
    s.entry(0xFFFFFFFFu, s.slot(key(Users::john), StoreImage::item(10, "old"), 1));
    s.line(key(Users::john), "one");
    writeStore(s);
    EXPECT_EQ(run(&checkCommand, {}).out, "2 entries: 1 with a user's key, 1 abandoned; 1 user with a tag line\n"
                                          "1 abandoned slot holds 89 bytes of " + std::to_string(data().size()) +
                                              " in vxm_usr.bbs\n"
                                          "no damage found\n");
    tmp_.write("one.txt", "John Smith\tone\n");
    EXPECT_EQ(run(&importCommand, {tmp_.at("one.txt")}, {"--dry-run"}).out,
              tmp_.at("one.txt") + ": 1 line can be stored; nothing stored (--dry-run)\n");
    EXPECT_EQ(run(&importCommand, {tmp_.at("one.txt")}).out, tmp_.at("one.txt") + ": 1 line stored\n");
    tmp_.write("bad.txt", "John Smith\n");
    // "1 of its lines" keeps the plural, as it counts out of all the lines in the file.
    EXPECT_EQ(run(&importCommand, {tmp_.at("bad.txt")}).err,
              tmp_.at("bad.txt") + ":1: no tab between the name and the line\n" + "marq-tags: " + tmp_.at("bad.txt") +
                  ": nothing stored: 1 of its lines cannot be stored\n");
}

// A store with one of every damage check reports; where its slots are.
struct EveryDamage {
    StoreImage s;
    std::uint32_t other = 0, broken = 0, cut = 0;
    EveryDamage() {
        auto key = [](const std::string& name) { return tagStoreKey(name); };
        s.line(key(Users::john), "fine");                                    // 0
        s.entry(key(Users::jorg), 100000);                                   // 1: past the end
        other = s.slot(key(Users::quoted), StoreImage::item(10, "q"));
        s.entry(key(Users::quoted), other);                                  // 2
        s.entry(key(Users::tabbed), other);                                  // 3: someone else's slot
        s.line(key(Users::john), "second");                                  // 4: a second live entry
        broken = s.slot(key(Users::hashed), u32le(10) + u16le(50) + "short");
        s.entry(key(Users::hashed), broken);                                 // 5: an item past its payload
        cut = s.slot(key(Users::gone), StoreImage::item(10, "cut off"), 0, 0);
        s.entry(key(Users::gone), cut);                                      // 6: payload past the end
        s.data.resize(s.data.size() - 3);
        s.index += "xyz";                                                    // a part entry
    }
};

TEST_F(Commands, CheckReportsEachDamageByItsEntry) {
    const EveryDamage d;
    const StoreImage& s = d.s;
    const std::uint32_t other = d.other, broken = d.broken, cut = d.cut;
    writeStore(s);

    const Run r = run(&checkCommand, {});
    EXPECT_EQ(r.code, 1);
    const std::string dataSize = std::to_string(s.data.size());
    const std::string expected =
        "vxm_idx.bbs: the index ends in 3 bytes that are no whole entry (an index is made of 10-byte entries)\n"
        "vxm_usr.bbs: the slot at byte " + std::to_string(cut) + " (16 + 13 + 0 bytes) runs 3 bytes past the end of the file (" + dataSize + " bytes)\n"
        "entry 1 (" + keyForm(key(Users::jorg)) + ", J\u00D6RG M\u00DCLLER): its slot at byte 100000 lies past the end of the data file (" + dataSize + " bytes)\n"
        "entry 3 (" + keyForm(key(Users::tabbed)) + ", Tab\u25CBName): the header of its slot at byte " + std::to_string(other) +
        " does not match the entry: the slot there is " + keyForm(key(Users::quoted)) + "'s\n"
        "entry 4 (" + keyForm(key(Users::john)) + ", John Smith): a second live entry for the key (the first is entry 0, which the door reads; this one is never read)\n"
        "entry 5 (" + keyForm(key(Users::hashed)) + ", # Hash): the item list of its slot at byte " + std::to_string(broken) +
        " runs past its payload: the item at byte 0 claims 50 bytes, the payload holds 5 more (the door drops it and what follows)\n"
        "entry 6 (" + keyForm(key(Users::gone)) + ", Gone User): the payload of its slot at byte " + std::to_string(cut) +
        " (13 bytes) runs past the end of the data file (" + dataSize + " bytes)\n"
        "7 entries: 7 with a user's key, 0 abandoned; 2 users with a tag line\n"
        "0 abandoned slots hold 0 bytes of " + dataSize + " in vxm_usr.bbs\n"
        "7 problems found\n" + kNextStep;
    EXPECT_EQ(r.out, expected);
    // What list shows is what the door reads.
    EXPECT_EQ(run(&listCommand, {}).out, "John Smith\tfine\nJane \"JJ\" O'Roe\tq\n");
}

// check --repair on the store of every damage above: each rejected entry
// given up, the record whose item runs past its payload written again, the
// part entry and the slot cut off at the ends; every line the door read
// before is there after, and check finds nothing more.
TEST_F(Commands, CheckRepairGivesUpWhatCheckRejectsAndKeepsEveryLine) {
    const EveryDamage d;
    writeStore(d.s);
    const std::string listed = run(&listCommand, {}).out;
    ASSERT_EQ(listed, "John Smith\tfine\nJane \"JJ\" O'Roe\tq\n");

    const Run r = run(&checkCommand, {}, {"--repair"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string user = ": given up, as an abandoned entry (the door never read it)\n";
    EXPECT_EQ(r.out.substr(0, r.out.find("; the store as it is now:\n")),
              "entry 1 (" + keyForm(key(Users::jorg)) + ", J\u00D6RG M\u00DCLLER)" + user +
                  "entry 3 (" + keyForm(key(Users::tabbed)) + ", Tab\u25CBName)" + user +
                  "entry 4 (" + keyForm(key(Users::john)) + ", John Smith)" + user +
                  "entry 5 (" + keyForm(key(Users::hashed)) + ", # Hash): the record written again with the items "
                  "that can be read; the 11 bytes behind them dropped\n"
                  "entry 6 (" + keyForm(key(Users::gone)) + ", Gone User)" + user +
                  "vxm_idx.bbs: the 3 bytes of a part entry at its end cut off\n"
                  "vxm_usr.bbs: the " + std::to_string(16 + 13 - 3) +
                  " bytes behind its last whole slot cut off (no entry points into them)\n"
                  "repaired");
    EXPECT_NE(r.out.find("no damage found\n"), std::string::npos) << r.out;
    EXPECT_EQ(run(&listCommand, {}).out, listed);
    EXPECT_EQ(doorLine(Users::hashed), "");
    EXPECT_EQ(index().size(), 70u);
    EXPECT_EQ(data().size(), d.cut);
    // Nothing more to do; and the users' next saves are read back.
    const Run again = run(&checkCommand, {}, {"--repair"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out.substr(0, 39), "nothing to repair; the store as it is n");
    EXPECT_EQ(run(&setCommand, {Users::john, "again"}).code, 0);
    EXPECT_EQ(doorLine(Users::john), "again");
    EXPECT_EQ(run(&checkCommand, {}).code, 0);
}

// A dangling entry: John's slot was lost, and another save put Jörg's slot
// where John's entry points. The door reads nothing for John; check
// rejects the entry, and --repair gives it up, after which a slot appended
// there can never be taken for John's.
TEST_F(Commands, CheckRepairGivesUpADanglingEntry) {
    StoreImage s;
    s.line(key(Users::quoted), "q");
    s.entry(key(Users::john), static_cast<std::uint32_t>(s.data.size()), 11);
    s.line(key(Users::jorg), "J\x99rg's");
    writeStore(s);
    EXPECT_EQ(doorLine(Users::john), "");
    EXPECT_EQ(run(&checkCommand, {}).code, 1);

    const Run r = run(&checkCommand, {}, {"--repair"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "entry 1 (" + keyForm(key(Users::john)) + ", John Smith): given up, as an abandoned entry (the door never read it)");
    EXPECT_EQ(index().substr(10, 4), u32le(0xFFFFFFFFu));
    EXPECT_EQ(doorLine(Users::jorg), "J\x99rg's");
    EXPECT_EQ(doorLine(Users::quoted), "q");
    EXPECT_EQ(run(&setCommand, {Users::john, "john's"}).code, 0);
    EXPECT_EQ(doorLine(Users::john), "john's");
    EXPECT_EQ(run(&checkCommand, {}).code, 0);
}

// A record moved to a new slot leaves its old slot marked abandoned, with
// no entry pointing at it any more: counted among the abandoned slots, not
// as one a save left without its entry.
TEST_F(Commands, CheckCountsAMovedRecordsOldSlotAsAbandoned) {
    StoreImage s;
    s.entry(key(Users::john), s.slot(key(Users::john), StoreImage::item(10, "short"), 0, 4), 11);  // 31 bytes
    writeStore(s);
    EXPECT_EQ(run(&setCommand, {Users::john, std::string(65, 'x')}).code, 0);
    ASSERT_GT(data().size(), 31u);
    const Run r = run(&checkCommand, {});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "1 entry: 1 with a user's key, 0 abandoned; 1 user with a tag line\n"
                     "1 abandoned slot holds 31 bytes of " + std::to_string(data().size()) + " in vxm_usr.bbs\n"
                     "no damage found\n");
}

// The data file walked slot by slot: a slot no entry points at is counted
// apart from the abandoned ones and is no damage; a file that ends inside a
// slot or holds no header where a slot should start stops the walk, which
// says where. The users' lines read as before in every case.
TEST_F(Commands, CheckWalksTheSlotsAndCountsThoseNoEntryPointsAt) {
    const std::string orphanLine = "1 slot that no entry points at holds ";
    const std::string orphanWhy = " bytes more (a save that ended before writing its entry leaves one)\n";
    auto base = [&] {
        StoreImage s;
        s.entry(0xFFFFFFFFu, s.slot(key(Users::john), StoreImage::item(10, "old"), 1));  // 89 bytes
        s.line(key(Users::john), "fine");                                                 // at 89, 90 bytes
        return s;
    };
    struct Case {
        const char* what;
        StoreImage store;
        std::string report;  // behind the abandoned slots' line
        std::string damage;  // in front of the counts
        int code;
    };
    std::vector<Case> cases;
    {
        StoreImage s = base();
        s.slot(key(Users::jorg), StoreImage::item(10, "never indexed"));  // 16 + 19 + 64
        s.line(key(Users::quoted), "q");
        cases.push_back({"an orphan between two users", s, orphanLine + "99" + orphanWhy + "no damage found\n", "", 0});
    }
    {
        StoreImage s = base();
        s.data += "VXM!\x05";
        cases.push_back({"a tail cut inside a slot header", s, "1 problem found\n" + kNextStep,
                         "vxm_usr.bbs: it ends in 5 bytes at byte 179 that are no whole slot header (a slot starts "
                         "with 16); the walk of its slots stops there\n",
                         1});
    }
    {
        StoreImage s = base();
        s.slot(key(Users::jorg), StoreImage::item(10, "never indexed"));
        s.data.resize(s.data.size() - 30);
        cases.push_back({"a tail cut inside an orphan's data area", s,
                         orphanLine + "69" + orphanWhy + "1 problem found\n" + kNextStep,
                         "vxm_usr.bbs: the slot at byte 179 (16 + 19 + 64 bytes) runs 30 bytes past the end of the "
                         "file (248 bytes)\n",
                         1});
    }
    {
        StoreImage s = base();
        s.data += std::string(40, 'x');
        s.slot(key(Users::jorg), StoreImage::item(10, "behind"));  // not walked: not counted
        s.line(key(Users::quoted), "q");
        cases.push_back({"no header where a slot should start", s, "1 problem found\n" + kNextStep,
                         "vxm_usr.bbs: no slot header (no \"VXM!\") at byte 179, where a slot should start; the walk "
                         "of its slots stops there, 219 bytes before the end\n",
                         1});
    }
    {
        // A header that claims the most both fields hold.
        StoreImage s = base();
        s.data += "VXM!" + u16le(0xFFFF) + u16le(0xFFFF) + u32le(key(Users::jorg)) + u32le(0);
        cases.push_back({"a header claiming more than the file holds", s,
                         orphanLine + "16" + orphanWhy + "1 problem found\n" + kNextStep,
                         "vxm_usr.bbs: the slot at byte 179 (16 + 65535 + 65535 bytes) runs 131070 bytes past the end "
                         "of the file (195 bytes)\n",
                         1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStore(c.store);
        const std::size_t lines = c.store.index.size() / 10 - 1;
        const Run r = run(&checkCommand, {});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.damage + std::to_string(lines + 1) + " entries: " + std::to_string(lines) +
                             " with a user's key, 1 abandoned; " + std::to_string(lines) +
                             (lines == 1 ? " user" : " users") + " with a tag line\n" +
                             "1 abandoned slot holds 89 bytes of " + std::to_string(c.store.data.size()) +
                             " in vxm_usr.bbs\n" + c.report);
        EXPECT_EQ(run(&listCommand, {}).out,
                  lines == 1 ? "John Smith\tfine\n" : "John Smith\tfine\nJane \"JJ\" O'Roe\tq\n");
    }
}

TEST_F(Commands, ASlotWithoutItsMagicOrMarkedAbandonedIsAMismatch) {
    StoreImage s;
    s.line(key(Users::john), "fine");
    // Turns the magic of John's slot at byte 0 into "VYM!"; the rest of the header still matches
    // the entry.
    s.data[1] = 'Y';
    // The header carries the abandoned flag while the index entry still has Jorg's key, so the two
    // disagree although the key is right. John's slot takes 16 + 10 + 64 bytes, which puts this
    // one at byte 90.
    s.entry(key(Users::jorg), s.slot(key(Users::jorg), StoreImage::item(10, "x"), 1));
    writeStore(s);
    const Run r = run(&checkCommand, {});
    EXPECT_EQ(r.code, 1);
    const std::string mismatch = "the header of its slot at byte ";
    // Searches for the entry's own report instead of comparing the whole output, so this test does
    // not depend on what the walk or the counts say about the same store.
    EXPECT_NE(r.out.find("entry 0 (" + keyForm(key(Users::john)) + ", John Smith): " + mismatch +
                         "0 does not match the entry: no slot header there (no \"VXM!\")\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("entry 1 (" + keyForm(key(Users::jorg)) + ", J\u00D6RG M\u00DCLLER): " + mismatch +
                         "90 does not match the entry: the slot there is marked abandoned\n"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace marq::tags::testing
