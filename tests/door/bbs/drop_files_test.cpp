/*
 * Checks how the door reads EXITINFO.BBS into its state and how it writes that file, DOOR.SYS and
 * DORINFO1.DEF back for the BBS and for child programs. A test puts a made-up drop file into a
 * sample installation, sets the command words, calls readExitInfo and then looks at doorState() or
 * at the files a writer leaves. The door state is shared by reader and writers, so a value a test
 * wants to force has to be set after the read, which would replace it. The expected files are
 * compared as whole lines or bytes, so a shifted line or a stray changed byte fails too.
 */
#include "door/bbs/drop_files.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "door/door_test_support.h"
#include "door/lifecycle/door_start.h"
#include "platform/services.h"
#include "records/limits_record.h"
#include "records/modem_config.h"
#include "records/user_record.h"

namespace marq {
namespace {

namespace offsets = tools::offsets;

using testing::DoorInstallationTest;
using testing::endOf;

// Splits at CR LF and leaves the line ends out: "a", CR LF, CR LF gives "a" and an empty line. A
// tail without CR LF fails the test and is left out of the result, so a count of 52 or 12 lines
// means that many finished lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Gives the names in the spelling the directory holds, so a second file that differs only in case
// shows up as an extra entry where the file system tells cases apart.
std::set<std::string> entriesOf(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Base for the tests of reading and writing. It leaves the drop file to readWith, which also
// replaces the command words, so a switch from one case does not reach the next unless it is
// passed again.
class DropFilesTest : public DoorInstallationTest {
protected:
    void SetUp() override {
        DoorInstallationTest::SetUp();
        ASSERT_FALSE(endOf([] { initDoorUnit(); }));
        installExitProcedure(nullptr);
    }
    // The sample installation with this drop file, read as openDoor reads it.
    void readWith(const tools::ExitInfoFields& f, std::vector<std::string> words = {}) {
        put("NODE1/EXITINFO.BBS", str(tools::exitInfoBbs(f)));
        // The words must be in place before the read, because -L changes the connect speed and the
        // download limit that the read works out.
        doorState().commandWords = std::move(words);
        readExitInfo();
    }
};

// The result is "-" for a switch that is absent, "+" for one given without a value, and otherwise
// the text behind the letter. The value ends at the next "-", so "/Lab-c" gives "ab". The letter
// matches in either case, and words in front of the switch are passed over.
TEST_F(DropFilesTest, GetSwitchFindsSwitchesAndPassesOverPaths) {
    struct Case {
        std::vector<std::string> words;
        const char* letter;
        const char* result;
    } cases[] = {
        {{}, "L", "-"},
        {{"-L"}, "L", "+"},
        {{"/l"}, "L", "+"},
        {{"-D"}, "D", "+"},
        {{"-D+"}, "D", "+"},
        {{"-Lxyz"}, "L", "xyz"},
        {{"/Lab-c"}, "L", "ab"},
        {{"FILE.ZIP", "x", "-d"}, "D", "+"},
        {{"-L"}, "D", "-"},
        // Paths are not switches, whatever they hold.
        {{"/data/x.zip"}, "D", "-"},
        {{"/local/x.zip"}, "L", "-"},
        {{"C:\\FILES\\NEW-D\\X.ZIP"}, "D", "-"},
        {{"/data/x.zip", "-D"}, "D", "+"},
    };
    for (const Case& c : cases) {
        doorState().commandWords = c.words;
        EXPECT_EQ(getSwitch(c.letter), c.result) << (c.words.empty() ? "" : c.words[0]) << " " << c.letter;
    }
}

TEST_F(DropFilesTest, TheBbsDropFileGivesTheCallerAndTheCall) {
    tools::ExitInfoFields f;
    f.errorFree = 1;
    f.ripOn = 1;
    f.iemsiCall = 1;
    f.statusPage = 4;
    f.user.language = 0;
    readWith(f);
    const DoorState& st = doorState();
    const std::string image = file("NODE1/EXITINFO.BBS");
    EXPECT_EQ(std::string(st.exitInfo.bytes().begin(), st.exitInfo.bytes().end()), image);
    UserRecord expected;
    // Takes the caller's 1016 bytes straight from the file image, so the whole record is compared
    // and not just the fields named here.
    std::copy_n(image.data() + offsets::kExitInfoUser, 1016, reinterpret_cast<char*>(expected.data()));
    expected.setLanguage(1);  // language 0 is taken as the first
    EXPECT_EQ(st.callerRecord, expected);
    EXPECT_FALSE(st.localMode);
    EXPECT_EQ(st.connectSpeed, 2400);
    EXPECT_EQ(st.timeLeft, 30);
    EXPECT_EQ(st.callerRows, 24);
    EXPECT_TRUE(st.ansiOn);
    EXPECT_FALSE(st.avatarOn);
    EXPECT_FALSE(st.plainAscii);
    EXPECT_TRUE(st.errorFreeConnect);
    EXPECT_TRUE(st.ripOn);
    EXPECT_TRUE(st.iemsiCall);
    EXPECT_TRUE(st.clockRunning);
    EXPECT_EQ(st.statusPage(), 4);
    // The sample caller's level has the second record of LIMITS.RA, hence the offset of one record
    // size.
    EXPECT_EQ(std::string(st.limitsRecord.bytes().begin(), st.limitsRecord.bytes().end()), file("RA/LIMITS.RA").substr(LimitsRecord::size, LimitsRecord::size));
    EXPECT_EQ(st.downloadLimitK, 500);
    EXPECT_EQ(fake.view.plain, "");
}

// The limit is picked by the speed in the drop file, except that -L wins over it: 2400 gives 500,
// but 2400 with -L gives 9999.
TEST_F(DropFilesTest, TheDownloadLimitFollowsTheConnectSpeed) {
    struct Case {
        std::uint16_t speed;
        std::vector<std::string> words;
        std::uint16_t limit;
    } cases[] = {
        {2400, {}, 500}, {9600, {}, 1000}, {28800, {}, 2500}, {14400, {}, 1500},
        {33600, {}, 1500},      // not in the table: the 14400 bps field
        {2400, {"-L"}, 9999},   // a local call: the local field
    };
    for (const Case& c : cases) {
        tools::ExitInfoFields f;
        f.connectSpeed = c.speed;
        readWith(f, c.words);
        EXPECT_EQ(doorState().downloadLimitK, c.limit) << c.speed;
    }
}

// LIMITS.RA is read in blocks of records: the level's record is found in
// any block, a file that ends at a block's end is read to its end, and a
// part record at the end is no record.
TEST_F(DropFilesTest, TheLevelsLimitsRecordIsFoundWhereverItIs) {
    // Each record carries its level plus 1000 as daily minutes, so the number read back tells
    // which record was found: 1065 can only be level 65. Levels 64 and 65, and files cut after 64
    // records or one byte short of 65, try the places where a search by blocks could stop too
    // early or read too far.
    std::vector<tools::Limits> records;
    for (std::uint16_t level = 1; level <= 128; ++level) {
        tools::Limits l;
        l.level = level;
        l.dailyMinutes = static_cast<std::uint16_t>(level + 1000);
        records.push_back(l);
    }
    const std::string all = str(tools::limitsRa(records));
    struct Case {
        std::string file;
        std::uint16_t level;
        int dailyMinutes;  // 0: no record found
    } cases[] = {
        {all, 1, 1001},   {all, 64, 1064},  {all, 65, 1065},
        {all, 128, 1128}, {all, 129, 0},    {all.substr(0, 64 * LimitsRecord::size), 65, 0},
        {all.substr(0, 65 * LimitsRecord::size - 1), 65, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file.size()) + " bytes, level " + std::to_string(c.level));
        put("RA/LIMITS.RA", c.file);
        tools::ExitInfoFields f;
        f.user.level = c.level;
        readWith(f);
        EXPECT_EQ(doorState().limitsRecord.u16(LimitsRecord::kDailyMinutes), c.dailyMinutes);
        // A level without a record must leave an all-zero record. Level 129 runs right after level
        // 128, so this also shows that the previous caller's limits are not kept.
        EXPECT_EQ(doorState().limitsRecord.u16(LimitsRecord::kLevel), c.dailyMinutes == 0 ? 0 : c.level);
    }
}

TEST_F(DropFilesTest, NoLimitsRecordGivesNoDownloadLimit) {
    tools::ExitInfoFields f;
    f.user.level = 77;  // no record for it
    readWith(f);
    EXPECT_EQ(doorState().limitsRecord, LimitsRecord{});
    EXPECT_EQ(doorState().downloadLimitK, 0);
    EXPECT_EQ(fake.view.plain, "");

    // A level without a record passes silently, while a missing LIMITS.RA is reported. In both
    // cases the limit is 0, and the call goes on as a remote one.
    std::filesystem::remove(inst.root / "RA/LIMITS.RA");
    readWith(tools::ExitInfoFields{});
    EXPECT_EQ(doorState().downloadLimitK, 0);
    EXPECT_EQ(fake.view.plain, "! ERROR 002 : C:\\RA\\LIMITS.RA NOT FOUND\r\n");
    EXPECT_FALSE(doorState().localMode);
}

// ANSI is bit 0x08 of the first attribute byte and AVATAR bit 0x02 of the second. They are
// independent, and plain ASCII is set only when both are off.
TEST_F(DropFilesTest, EmulationFlagsComeFromTheCallersRecord) {
    struct Case {
        std::uint8_t attributes1, attributes2;
        bool ansi, avatar, plain;
    } cases[] = {{0x08, 0, true, false, false}, {0, 0x02, false, true, false}, {0, 0, false, false, true},
                 {0x08, 0x02, true, true, false}};
    for (const Case& c : cases) {
        tools::ExitInfoFields f;
        f.user.attributes1 = c.attributes1;
        f.user.attributes2 = c.attributes2;
        readWith(f);
        EXPECT_EQ(doorState().ansiOn, c.ansi);
        EXPECT_EQ(doorState().avatarOn, c.avatar);
        EXPECT_EQ(doorState().plainAscii, c.plain);
    }
}

TEST_F(DropFilesTest, WithoutADropFileTheDoorRunsLocallyForTheSysop) {
    for (bool shortFile : {false, true}) {
        SCOPED_TRACE(shortFile);
        // A full EXITINFO.BBS has 2363 bytes. One byte less is treated like no file at all, except
        // that error 100 is shown; none of the 0x55 bytes may reach the caller's record.
        if (shortFile)
            put("NODE1/EXITINFO.BBS", std::string(2362, '\x55'));
        else
            std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
        fake.view.plain.clear();
        doorState().commandWords = {"-D"};
        readExitInfo();
        const DoorState& st = doorState();
        UserRecord sysop;
        sysop.setName("Sysop");
        sysop.setHandle("Sysop");
        sysop.setLocation("This BBS");
        sysop.setBirthDate("01.01.80");
        sysop.setLevel(100);
        EXPECT_EQ(st.callerRecord, sysop);
        EXPECT_TRUE(st.localMode);
        EXPECT_EQ(st.connectSpeed, 0);
        EXPECT_EQ(st.timeLeft, 60);
        EXPECT_EQ(st.callerRows, 24);
        EXPECT_TRUE(st.ansiOn);
        EXPECT_FALSE(st.plainAscii);
        EXPECT_FALSE(st.clockRunning);
        EXPECT_EQ(st.limitsRecord.u16(LimitsRecord::kDailyMinutes), 60);
        EXPECT_EQ(st.downloadLimitK, 0);
        EXPECT_EQ(st.statusPage(), 10);  // -D
        EXPECT_EQ(fake.view.plain, shortFile ? "! ERROR 100 : READING EXITINFO.BBS\r\n" : "");
    }
}

TEST_F(DropFilesTest, WriteBackChangesOnlyTheCreditedTimeAndTheSpeed) {
    readWith(tools::ExitInfoFields{}, {"-L"});
    const std::string before = file("NODE1/EXITINFO.BBS");
    // Credited minutes are added to the time limit and taken off the minutes used today: 30
    // becomes 33 and 10 becomes 7. Both fields are 16-bit words with the low byte first.
    doorState().creditedMinutes = 3;  // five minutes given, two taken
    writeExitInfo();
    const std::string after = file("NODE1/EXITINFO.BBS");
    ASSERT_EQ(after.size(), 2363u);
    std::string expected = before;
    auto putWord = [&](std::size_t at, std::uint16_t v) {
        expected[at] = static_cast<char>(v & 0xFF);
        expected[at + 1] = static_cast<char>(v >> 8);
    };
    putWord(0, 0);                // -L: connect speed 0
    putWord(offsets::kExitInfoUser + offsets::kUserMinutesUsedToday, 10 - 3);
    putWord(offsets::kExitInfoTimeLimit, 30 + 3);
    EXPECT_EQ(after, expected);

    // Written again (before a child program, then at the end): the same.
    writeExitInfo();
    // The credit counts from the figures that were read, not from those last written. Added on top
    // of the file, a second write would give a limit of 36 and 4 minutes used.
    EXPECT_EQ(file("NODE1/EXITINFO.BBS"), expected);
    // The BBS's upper-case file was replaced, not joined by another.
    EXPECT_EQ(entriesOf(inst.nodeDir), (std::set<std::string>{"EVENTS.RA", "EXITINFO.BBS"}));
}

// A time limit above 32767 set down to 100 minutes left: the limit the BBS
// reads is 100, and the minutes used stop at their field's end.
TEST_F(DropFilesTest, ACreditWiderThanSixteenBitsIsWrittenWithinTheFields) {
    // The credit is 100 - 40000 = -39900. The limit becomes 40000 - 39900 = 100, while the minutes
    // used would become 10 + 39900 = 39910 and are held at 32767.
    tools::ExitInfoFields f;
    f.timeLimit = 40000;
    readWith(f);
    doorState().creditedMinutes = 100 - 40000;
    writeExitInfo();
    const std::string after = file("NODE1/EXITINFO.BBS");
    auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(after[at]) |
                                          static_cast<std::uint8_t>(after[at + 1]) << 8);
    };
    EXPECT_EQ(word(offsets::kExitInfoTimeLimit), 100);
    EXPECT_EQ(word(offsets::kExitInfoUser + offsets::kUserMinutesUsedToday), 32767);
}

// The sysop's shell deletes the drop file; the one written afterwards (at a
// lock-out, at the door's end) must carry the name the BBS looks for on a
// file system that tells the cases apart.
TEST_F(DropFilesTest, ADeletedDropFileIsWrittenAgainUnderTheBbsName) {
    readWith(tools::ExitInfoFields{});
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    writeExitInfo();
    EXPECT_EQ(entriesOf(inst.nodeDir), (std::set<std::string>{"EVENTS.RA", "EXITINFO.BBS"}));
    EXPECT_EQ(file("NODE1/EXITINFO.BBS").size(), 2363u);
}

// Two ways to be the sysop are tried: a drop file that names "Sysop", and local mode after the
// file is gone. The five credited minutes would change the file if it were written, so equal bytes
// show that it was not.
TEST_F(DropFilesTest, TheSysopIsNeverWrittenBack) {
    tools::ExitInfoFields f;
    f.user.name = "Sysop";
    readWith(f);
    const std::string before = file("NODE1/EXITINFO.BBS");
    doorState().creditedMinutes = 5;
    writeExitInfo();
    EXPECT_EQ(file("NODE1/EXITINFO.BBS"), before);

    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    readExitInfo();  // local mode
    writeExitInfo();
    EXPECT_FALSE(dir.exists("NODE1/EXITINFO.BBS"));
    EXPECT_FALSE(dir.exists("NODE1/exitinfo.bbs"));
}

TEST_F(DropFilesTest, AnExitInfoThatCannotBeCreatedIsReported) {
    readWith(tools::ExitInfoFields{});
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    // A directory takes the place where the file would go. Its lower-case name is enough to deny
    // the write, and the message still gives the name in upper case.
    dir.makeDir("NODE1/exitinfo.bbs");
    fake.view.plain.clear();
    ASSERT_FALSE(endOf([] { writeExitInfo(); }));
    EXPECT_EQ(fake.view.plain, "! ERROR 005 : ACCESS TO EXITINFO.BBS DENIED\r\n");
}

// Sets the values that the drop files show but EXITINFO.BBS does not supply here. The port counts
// from 0, so comPort 1 is written as COM2, and the locked speed 19200 becomes the fifth line of
// DOOR.SYS.
class DoorSysTest : public DropFilesTest {
protected:
    void SetUp() override {
        DropFilesTest::SetUp();
        tools::ExitInfoFields f;
        f.user.handle = "Smithy";
        f.user.comment = "likes tools";
        f.userRecordNumber = -1;
        readWith(f);
        DoorState& st = doorState();
        st.nodeNumber = 3;
        st.comPort = 1;
        st.modemConfig.setU32(ModemConfig::kLockedSpeed, 19200);
    }
};

TEST_F(DoorSysTest, HasItsFiftyTwoLines) {
    writeDoorSys();
    // The position of a line is its meaning to the program that reads it, so empty lines count as
    // well. Time left stands twice, as 1800 seconds and as 30 minutes, and the user record number
    // -1 is written with its sign.
    const std::vector<std::string> expected = {
        "COM2:", "2400", "8", "3", "19200", "Y", "N", "N", "N", "John Smith",
        "Springfield", "555-0100", "555-0101", "", "50", "42", "12-20-26", "1800", "30", "GR",
        "24", "N", "", "", "12-31-27", "-1", "Z", "3", "7", "0",
        "500", "03-15-70", "C:\\MSGBASE\\", "C:\\MSGBASE\\", "John Doe", "Smithy", "04:00", "N", "N", "Y",
        "7", "0", "", "12:00", "12:30", "32768", "0", "300", "700", "likes tools",
        "0", "12",
    };
    EXPECT_EQ(linesOf(file("NODE1/DOOR.SYS")), expected);
}

TEST_F(DoorSysTest, ALocalSwitchSaysCom0AndTheTimeIsInSecondsAndMinutes) {
    doorState().commandWords = {"-L"};
    readExitInfo();
    // These come after readExitInfo, which sets the time and the emulation flags itself. 17
    // minutes are written as 17 * 60 = 1020 seconds, and plainAscii alone turns "GR" into "NG"
    // although ansiOn is still set.
    doorState().timeLeft = 17;
    doorState().printerOn = true;
    doorState().plainAscii = true;
    writeDoorSys();
    std::vector<std::string> lines = linesOf(file("NODE1/DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "COM0:");
    EXPECT_EQ(lines[1], "0");
    EXPECT_EQ(lines[6], "Y");
    EXPECT_EQ(lines[17], "1020");
    EXPECT_EQ(lines[18], "17");
    EXPECT_EQ(lines[19], "NG");
}

// A name is split at its space and both halves keep it: "John Doe" gives "John " and " Doe". A
// name of one word leaves the second line empty. The handle replaces the caller's name only on
// request, an error-free connection adds "-R" to the speed, and -L gives COM0 and 0 BAUD.
TEST_F(DoorSysTest, DorinfoNamesTheSysopAndTheCaller) {
    struct Case {
        std::string sysop;
        bool useHandle;
        bool errorFree;
        std::vector<std::string> words;
        std::vector<std::string> lines;
    } cases[] = {
        {"John Doe", false, false, {},
         {"Sample BBS", "John ", " Doe", "COM2", "2400 BAUD,N,8,1", "0", "John ", " Smith", "Springfield", "1", "50", "30"}},
        {"Sysop", true, true, {},
         {"Sample BBS", "Sysop", "", "COM2", "2400 BAUD-R,N,8,1", "0", "Smithy", "", "Springfield", "1", "50", "30"}},
        {"John Doe", false, false, {"-L"},
         {"Sample BBS", "John ", " Doe", "COM0", "0 BAUD,N,8,1", "0", "John ", " Smith", "Springfield", "1", "50", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysop);
        tools::ConfigFields cfg;
        cfg.sysopName = c.sysop;
        doorState().bbsConfig.bytes() = {};
        std::vector<std::uint8_t> config = tools::configRa(cfg).data();
        std::copy(config.begin(), config.end(), doorState().bbsConfig.data());
        doorState().commandWords = c.words;
        readExitInfo();
        // Set after the read, which takes this flag from the drop file and would undo it.
        doorState().errorFreeConnect = c.errorFree;
        writeDorinfo(c.useHandle);
        EXPECT_EQ(linesOf(file("NODE1/DORINFO1.DEF")), c.lines);
    }
}

// A line end in a text of the record would end its line early and make
// the next lines of the file (the security level) whatever the text says.
TEST_F(DoorSysTest, ControlBytesInATextNeverEndItsLine) {
    doorState().callerRecord.setLocation("Town\r\n\r\n\r\n\r\n32000");
    // The length 5 is given because the text holds a NUL, at which a plain C string would end.
    doorState().callerRecord.setHandle(std::string("A\x1a\0\tB", 5));
    writeDoorSys();
    const std::vector<std::string> lines = linesOf(file("NODE1/DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    // Each control byte becomes one blank, so the four CR LF pairs turn into eight. The text keeps
    // its length and the security level stays on its own line.
    EXPECT_EQ(lines[10], "Town        32000");
    EXPECT_EQ(lines[14], "50");
    EXPECT_EQ(lines[35], "A   B");
    writeDorinfo(true);
    const std::vector<std::string> dorinfo = linesOf(file("NODE1/DORINFO1.DEF"));
    ASSERT_EQ(dorinfo.size(), 12u);
    EXPECT_EQ(dorinfo[8], "Town        32000");
    EXPECT_EQ(dorinfo[10], "50");
    EXPECT_EQ(dorinfo[6], "A   B");
    // EXITINFO.BBS is the record's bytes.
    writeExitInfo();
    // In the record the text is a length byte, 0x11 for 17 characters, followed by the characters.
    // 18 bytes are compared, and the line ends are still among them.
    EXPECT_EQ(file("NODE1/EXITINFO.BBS").substr(offsets::kExitInfoUser + offsets::kUserLocation, 18), std::string("\x11Town\r\n\r\n\r\n\r\n32000"));
}

TEST_F(DoorSysTest, DorinfoGivesTheBbsNameAsLongAsTheRecordStoresIt) {
    // The name has room up to the sysop's name at 1374: 115 characters.
    const std::string longName = "The Longest Running Bulletin Board of the Northern Hemisphere";
    tools::ConfigFields cfg;
    cfg.bbsName = longName;
    std::vector<std::uint8_t> config = tools::configRa(cfg).data();
    std::copy(config.begin(), config.end(), doorState().bbsConfig.data());
    writeDorinfo(false);
    EXPECT_EQ(linesOf(file("NODE1/DORINFO1.DEF")).at(0), longName);

    // A length past the room is read as the room.
    doorState().bbsConfig.setU8(BbsConfig::kBbsName, 200);
    // Fills exactly the 115 characters of room behind the length byte. The sysop's name that
    // follows stays whole, and the second line checked below would show it if the name were read
    // or filled too far.
    for (std::size_t i = 0; i < 115; ++i) doorState().bbsConfig.setU8(BbsConfig::kBbsName + 1 + i, static_cast<std::uint8_t>('a' + i % 26));
    writeDorinfo(false);
    const std::string line = linesOf(file("NODE1/DORINFO1.DEF")).at(0);
    EXPECT_EQ(line.size(), 115u);
    EXPECT_EQ(line.substr(0, 3), "abc");
    EXPECT_EQ(linesOf(file("NODE1/DORINFO1.DEF")).at(1), "John ");
}

// AVATAR goes before ANSI: with both on the line is "2", with ANSI alone "1", and with neither
// "0".
TEST_F(DoorSysTest, DorinfoGivesTheEmulation) {
    for (auto [ansi, avatar, plain, line] : {std::tuple{true, false, false, "1"}, std::tuple{true, true, false, "2"},
                                            std::tuple{false, true, false, "2"}, std::tuple{false, false, true, "0"}}) {
        doorState().ansiOn = ansi;
        doorState().avatarOn = avatar;
        doorState().plainAscii = plain;
        writeDorinfo(false);
        EXPECT_EQ(linesOf(file("NODE1/DORINFO1.DEF")).at(9), line);
    }
}

// Without EXITINFO.BBS the read switches to local mode, and then none of the three files is
// created, not even the two that do not depend on an earlier copy.
TEST_F(DoorSysTest, NothingIsWrittenInLocalMode) {
    std::filesystem::remove(inst.nodeDir / "EXITINFO.BBS");
    readExitInfo();
    writeDropFiles();
    EXPECT_EQ(entriesOf(inst.nodeDir), (std::set<std::string>{"EVENTS.RA"}));
}

}  // namespace
}  // namespace marq
