// The sysop's user editor from the outside: opened on a caller's record,
// driven by the sysop's keys, with every kind of field changed in the
// record, the emulation and the caller's time following, and nothing but
// one language text sent to the caller.
#include "records/bbs_config.h"
#include "records/user_record.h"
#include "usered/user_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/chat/online_message.h"
#include "door/door_output_fixture.h"
#include "door/runtime/door_hooks.h"
#include "door/sysop/hot_keys.h"
#include "key_script.h"
#include "support/name_crc.h"
#include "usered/editor_fields.h"
#include "usered/field_editors.h"

namespace marq {
namespace {

using testing::KeyScript;
namespace k = testing::k;

constexpr const char* kEditorNotice = "Sysop is looking at your account";

// Holds a caller's record loaded for the door and a copy of it. edit() plays a whole visit to the
// editor, record() gives the live result, and changedOffsets() compares it with the copy, so a
// test can prove that nothing besides its field was touched.
class UserEditorTest : public testing::DoorFilesTest {
protected:
    UserEditorTest() {
        writeLanguageFile({{72, {0x0E, kEditorNotice}}}, 80);
        const tools::Bytes languages = tools::languageRa({{"English", ""}, {"Deutsch", ""}, {"Svenska", ""}});
        dir.write("LANGUAGE.RA", std::string(languages.data().begin(), languages.data().end()));
        tools::UserFields u;
        u.name = "John Smith";
        u.screenLength = 24;
        u.markReserved = true;
        const tools::Bytes record = tools::userRecord(u);
        std::copy(record.data().begin(), record.data().end(), doorState().callerRecord.data());
        doorState().timeLeft = 30;
        // The copy must be taken after the record's bytes are in place. A test that alters the
        // record itself and then calls changedOffsets() has to take it again.
        before = doorState().callerRecord;
    }

    // Runs the editor on the keys (Esc to leave is added).
    void edit(const KeyScript& keys) {
        // All keys are queued before the editor opens, so a script must also leave the field it
        // opened; the added Esc then closes the editor. A key left over means the editor closed
        // early.
        for (std::uint16_t key : (keys + k::Esc).codes) keyboard.push(key);
        editCallerRecord();
        EXPECT_EQ(keyboard.keysLeft(), 0u);
    }
    // Down from "Name" to the field.
    static KeyScript to(const char* label) {
        KeyScript keys;
        // Each visit starts on Name, index 0, and Down goes to the next index, so the field's
        // index is the number of presses needed.
        for (int i = fieldIndex(label); i > 0; --i) keys.add(platform::keys::kDown);
        return keys;
    }
    UserRecord& record() { return doorState().callerRecord; }
    static std::string cells(int x, int y, int n) {
        // Columns and rows count from 1 but the string from 0: x 12 starts at offset 11.
        return screen().rowText(y).substr(static_cast<std::size_t>(x - 1), static_cast<std::size_t>(n));
    }
    // Bytes of the record that differ from the start, as offset list.
    std::vector<std::size_t> changedOffsets() {
        std::vector<std::size_t> out;
        // The comparison is with the fixture's copy and not with the last visit, so changes add up
        // over several edit() calls.
        for (std::size_t i = 0; i < UserRecord::size; ++i)
            if (record().data()[i] != before.data()[i]) out.push_back(i);
        return out;
    }

    UserRecord before;
};

TEST_F(UserEditorTest, TheCallerGetsOnlyTheNoticeAndTheSysopTheRecord) {
    edit({});
    const std::string received = sent();
    // The notice is framed by a move to row 24, column 1, and an erase to the end of the line;
    // these must be the first and last bytes sent.
    EXPECT_EQ(received.substr(0, 7), testing::esc("[24;1H"));
    EXPECT_NE(received.find(kEditorNotice), std::string::npos);
    EXPECT_EQ(received.substr(received.size() - 3), testing::esc("[K"));
    EXPECT_EQ(received.find("NOT ViSiBLE"), std::string::npos);
    EXPECT_EQ(received.find("Springfield"), std::string::npos);

    // The picture stays on the sysop's screen after the editor returns, which is why it can be
    // read here. The bullet \xf9 is at column 10, so the value starts at column 12.
    EXPECT_EQ(cells(1, 1, 22), "    Name \xf9 John Smith ");
    EXPECT_EQ(cells(1, 3, 22), "Location \xf9 Springfield");
    EXPECT_EQ(cells(25, 9, 20), "Time left today \xf9 30");
    EXPECT_EQ(screen().attributeAt(5, 1), 0x1F) << "Name is the field in hand";
    EXPECT_TRUE(changedOffsets().empty());
}

// A message from another node would be drawn over the editor on both
// screens and its cells put back from the editor's screen, which the caller
// must not see: it waits in its file until the editor is left.
TEST_F(UserEditorTest, AnOnlineMessageWaitsUntilTheEditorIsLeft) {
    DoorState& st = doorState();
    st.semaphorePath = dir.path() + "/";
    st.nodeNumber = 1;
    st.doorReady = true;
    st.yieldWhenIdle = true;
    // The real display function is hooked in; with a stub the test could pass without the editor
    // holding anything back.
    doorHooks().showOnlineMessage = &showOnlineMessage;
    dir.write("NODE1.RA", "From node 2\r\n");
    int waits = 0;
    // The editor finds no sysop keys until the 60th wait. Enter then opens Name, the first Esc
    // closes that field and the second leaves the editor.
    clock.onWait = [&] {
        // Many housekeeping passes (every 0.9 s) go by, then Enter and Esc:
        // an Enter meant for a box must not be left over for the editor.
        if (++waits == 60) for (std::uint16_t key : (k::Enter + k::Esc + k::Esc).codes) keyboard.push(key);
    };
    editCallerRecord();
    // The callback refers to this test's local variables, so it must be gone before they are.
    clock.onWait = nullptr;
    const std::string received = sent();
    EXPECT_EQ(received.find("ONLINE MESSAGE"), std::string::npos);
    EXPECT_EQ(received.find("John Smith"), std::string::npos);
    EXPECT_EQ(received.find("Name"), std::string::npos);
    EXPECT_TRUE(dir.exists("NODE1.RA"));
}

// Global so that the hook's lambda can count without a capture; the test sets it to 0 because it
// outlives a single run.
int gSecondLayerKeys = 0;

TEST_F(UserEditorTest, InsideTheEditorOnlyTheFirstLayerOfHotKeysActs) {
    gSecondLayerKeys = 0;
    doorHooks().actOnHotKeysFirst = &actOnHotKeysFirst;
    doorHooks().actOnHotKeysSecond = [](KeyEvent&) { ++gSecondLayerKeys; };
    // F2 must turn page 1 into page 2, which proves that the first layer ran. A second-layer count
    // of 0 alone would also fit a run in which no hot key was seen.
    doorState().setStatusPage(1);
    // Alt-E and F2 on the field loop, and in a field's editor.
    edit(KeyScript{platform::keys::kAltE, platform::keys::function(2)} + k::Enter + KeyScript{platform::keys::kAltE} +
         k::Enter);
    EXPECT_EQ(gSecondLayerKeys, 0);
    EXPECT_EQ(doorState().statusPage(), 2);
    EXPECT_EQ(record().name().view(), "John Smith");
}

TEST_F(UserEditorTest, TheCallersKeysArePassedOver) {
    // The caller presses Esc first (which would leave the editor); the
    // sysop's keys come while the door waits for the rest of the caller's
    // sequence.
    line.type("\x1b");
    // The flag makes the callback queue the keys once, though it can be called at many waits. It
    // is checked afterwards, because without a wait the sysop's keys would not have been sent.
    bool sysopTyped = false;
    clock.onWait = [&] {
        if (sysopTyped) return;
        sysopTyped = true;
        for (std::uint16_t key : (k::Down + k::Enter + "x" + k::Enter + k::Esc).codes) keyboard.push(key);
    };
    editCallerRecord();
    clock.onWait = nullptr;
    EXPECT_TRUE(sysopTyped);
    EXPECT_EQ(record().handle().view(), "x");
}

TEST_F(UserEditorTest, TheHighlightFollowsTheFieldInHand) {
    // Down goes to Handle and Right to High msg read in the same row. Columns 56 and 70 are both
    // checked because the highlight has to cover the label as well as the bullet.
    edit(k::Down + k::Right);
    EXPECT_EQ(screen().attributeAt(5, 1), 0x0F) << "Name's label is plain again";
    EXPECT_EQ(screen().attributeAt(3, 2), 0x0F);
    EXPECT_EQ(screen().attributeAt(56, 2), 0x1F) << "High msg read is in hand";
    EXPECT_EQ(screen().attributeAt(70, 2), 0x1F);
}

TEST_F(UserEditorTest, NothingGoesToALocalCaller) {
    doorState().remoteActive = false;
    edit({});
    EXPECT_EQ(sent(), "");
}

// One visit to a field: the keys played on it, a check of the value read back, and the exact bytes
// that differ afterwards. Both checks matter, since a correct value could still come with a stray
// write elsewhere.
struct FieldChange {
    const char* label;
    KeyScript keys;  // once the field is in hand
    std::function<void(const UserRecord&)> check;
    // In ascending order, as changedOffsets() returns them, because the two lists are compared
    // whole. An empty list says that the visit leaves the record as it was.
    std::vector<std::size_t> changed;  // the record's bytes that change
};

// The field and the keys in the test's name: "B Flags: Enter XX Esc".
void PrintTo(const FieldChange& c, std::ostream* os) { *os << c.label << ": " << testing::describe(c.keys); }

class UserEditorFields : public UserEditorTest, public ::testing::WithParamInterface<FieldChange> {};

TEST_P(UserEditorFields, ChangeTheirBytesOfTheRecordAndNoOthers) {
    const FieldChange& c = GetParam();
    edit(to(c.label) + c.keys);
    c.check(record());
    EXPECT_EQ(changedOffsets(), c.changed);
}

// Bytes that end up the same are not listed. Name's text starts at offset 1 after its length byte,
// so replacing Smith with Jones changes 6 to 10 and leaves the length at 10. In the date the
// dashes at 428 and 431 stay, in the time the colon at 422. Sex is back at 0 after three presses,
// so nothing differs. The hour 24 is refused and 23 is typed over it, while 300 is held to 255,
// the most a byte can store.
INSTANTIATE_TEST_SUITE_P(
    EachKind, UserEditorFields,
    ::testing::Values(
        FieldChange{"Name", k::Enter + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs + "Jones" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.name().view(), "John Jones"); }, {6, 7, 8, 9, 10}},
        FieldChange{"Location", k::Enter + "x" + k::Esc, [](const UserRecord& r) {
                        // Esc drops the typed x, so the old text stays.
                        EXPECT_EQ(r.location().view(), "Springfield");
                    }, {}},
        FieldChange{"Level", k::Enter + k::Bs + k::Bs + "99" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.level(), 99); }, {450}},
        FieldChange{"B Flags", k::Enter + "XX" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.flags(1), 0x03); }, {437}},
        FieldChange{"B Flags", k::Enter + "XX" + k::Esc, [](const UserRecord& r) { EXPECT_EQ(r.flags(1), 0); }, {}},
        FieldChange{"Credit", k::Enter + k::Bs + "123456789" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.credit(), 123456789); }, {440, 441, 442, 443}},
        FieldChange{"Sex", k::Enter + k::Enter + k::Enter, [](const UserRecord& r) { EXPECT_EQ(r.sex(), 0); }, {}},
        FieldChange{"Sex", k::Enter, [](const UserRecord& r) { EXPECT_EQ(r.sex(), 1); }, {961}},
        FieldChange{"Language", k::Enter + k::Enter, [](const UserRecord& r) { EXPECT_EQ(r.language(), 3); }, {915}},
        FieldChange{"Language", k::Enter + k::Enter + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.language(), 1); }, {}},
        FieldChange{"Last date", k::Enter + "010295" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.lastDate().view(), "01-02-95"); }, {426, 427, 429, 430, 432, 433}},
        FieldChange{"Last time", k::Enter + "2400" + k::Enter + "23" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.lastTime().view(), "23:00"); }, {420, 421, 423}},
        FieldChange{"Number of calls", k::Enter + k::Bs + k::Bs + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.callCount(), 0); }, {456}},
        FieldChange{"Last pwd change", k::Enter + k::Bs + "300" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.lastPwdChange(), 255); }, {484}},
        FieldChange{"Last msg group", k::Enter + "7" + k::Enter,
                    [](const UserRecord& r) { EXPECT_EQ(r.lastMsgGroup(), 7); }, {966}},
        FieldChange{"Deleted", KeyScript(" "), [](const UserRecord& r) { EXPECT_EQ(r.attributes1() & 1, 1); }, {434}},
        FieldChange{"Post bill", k::Enter, [](const UserRecord& r) { EXPECT_EQ(r.attributes2(), 0x80); }, {435}},
        FieldChange{"Hot keys", KeyScript(" ") + " ", [](const UserRecord& r) { EXPECT_EQ(r.attributes2(), 0); }, {}}));

TEST_F(UserEditorTest, DateFormatStepsOneToFourAndAnythingAboveThreeToOne) {
    // 7 is outside the range, so the first press gives 1. The second visit starts from that stored
    // 1, and three presses reach 4.
    record().setDateFormat(7);
    edit(to("Date") + k::Enter);
    EXPECT_EQ(record().dateFormat(), 1);
    EXPECT_EQ(cells(12, 18, 9), "DD-MM-YY ");
    edit(to("Date") + k::Enter + k::Enter + k::Enter);
    EXPECT_EQ(record().dateFormat(), 4);
}

TEST_F(UserEditorTest, ProtocolStepsThroughTheOfferedOnesAndNone) {
    // Offsets run from 1 within this setting. The list is Xmodem, Zmodem, none; the record starts
    // at Zmodem, so one press gives none and the next wraps to Xmodem.
    doorState().bbsConfig.setU8(BbsConfig::kProtocolAvailability + 6, 1);  // Zmodem
    doorState().bbsConfig.setU8(BbsConfig::kProtocolAvailability + 1, 1);  // Xmodem
    edit(to("Protocol") + k::Enter);
    EXPECT_EQ(record().protocol(), 0);
    EXPECT_EQ(cells(12, 16, 15), "none           ");
    edit(to("Protocol") + k::Enter);
    EXPECT_EQ(record().protocol(), 'X');
}

TEST_F(UserEditorTest, TheEmulationFollowsTheGraphicsSettingsAtOnce) {
    // ANSI on at the start; AVATAR set, then ANSI cleared, then AVATAR.
    edit(to("AVATAR graphics") + " ");
    EXPECT_TRUE(doorState().avatarOn);
    EXPECT_TRUE(doorState().ansiOn);
    EXPECT_FALSE(doorState().plainAscii);
    // The second visit works on the record as the first one left it. AVATAR is on there, so the
    // space after Down clears it, and with both off the door falls back to plain ASCII.
    edit(to("ANSI graphics") + " " + k::Down + " ");
    EXPECT_FALSE(doorState().ansiOn);
    EXPECT_FALSE(doorState().avatarOn);
    EXPECT_TRUE(doorState().plainAscii);
}

TEST_F(UserEditorTest, TimeLeftMovesTheCreditedMinutesWithIt) {
    doorState().creditedMinutes = 2;
    // Two backspaces clear the 30. Going from 30 to 45 adds 15 minutes, and the 2 already credited
    // become 17.
    edit(to("Time left today") + k::Enter + k::Bs + k::Bs + "45" + k::Enter);
    EXPECT_EQ(doorState().timeLeft, 45);
    EXPECT_EQ(doorState().creditedMinutes, 17);
    EXPECT_EQ(cells(43, 9, 5), "45   ");
    EXPECT_TRUE(changedOffsets().empty()) << "the time left is not in the record";
}

TEST_F(UserEditorTest, ANegativeTimeLeftTakesAllTheTime) {
    edit(to("Time left today") + k::Enter + k::Bs + k::Bs + "-5" + k::Enter);
    EXPECT_EQ(doorState().timeLeft, 0);
    // The time stops at 0, and the credit moves by what was really taken: 0 minus 30 gives -30,
    // not -35.
    EXPECT_EQ(doorState().creditedMinutes, -30);
}

TEST_F(UserEditorTest, AnInvalidTimeLeftBeepsAndIsEditedAgain) {
    // The refused text 5- stays in the field, so one backspace leaves 5 for the second Enter. The
    // single pair 1000 and 0 in the speaker's events stands for one beep.
    edit(to("Time left today") + k::Enter + k::Bs + k::Bs + "5-" + k::Enter + k::Bs + k::Enter);
    EXPECT_EQ(speaker.events, (std::vector<int>{1000, 0}));
    EXPECT_EQ(doorState().timeLeft, 5);
    EXPECT_EQ(doorState().creditedMinutes, -25);
}

TEST_F(UserEditorTest, EscAfterARefusedTimeLeftKeepsTheTime) {
    // A lone minus is no number, so Enter leaves the field open. The Esc after it closes the
    // field, and the one edit() adds closes the editor.
    edit(to("Time left today") + k::Enter + k::Bs + k::Bs + "-" + k::Enter + k::Esc);
    EXPECT_EQ(doorState().timeLeft, 30);
    EXPECT_EQ(doorState().creditedMinutes, 0);
}

TEST_F(UserEditorTest, ANewPasswordIsStoredAsItsChecksumAndNeverShown) {
    // The y answers a question asked before the field opens and is not part of the password.
    edit(to("Password") + k::Enter + "y" + "Secret1" + k::Enter);
    EXPECT_EQ(record().passwordCrc(), nameCrc("SECRET1"));
    EXPECT_EQ(cells(12, 4, 15), "NOT ViSiBLE    ");
    // Searching without the first letter finds the text whether that letter is shown as a capital
    // or not.
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(screen().rowText(y).find("ecret"), std::string::npos) << y;
    EXPECT_EQ(sent().find("ecret"), std::string::npos);

    const std::uint32_t upper = record().passwordCrc();
    // Other capitals must give the same checksum, because it is taken from the text in upper case.
    // The changed bytes, 383 to 386, are the checksum's four.
    edit(to("Password") + k::Enter + "Y" + "sEcReT1" + k::Enter);
    EXPECT_EQ(record().passwordCrc(), upper);
    EXPECT_EQ(changedOffsets(), (std::vector<std::size_t>{383, 384, 385, 386}));
}

TEST_F(UserEditorTest, NoNewPasswordOnNEscOrAnEmptyText) {
    // q is neither answer, so the question waits for the n.
    edit(to("Password") + k::Enter + "q" + "n");
    edit(to("Password") + k::Enter + k::Esc);
    edit(to("Password") + k::Enter + "y" + k::Enter);
    EXPECT_TRUE(changedOffsets().empty());
}

TEST_F(UserEditorTest, WhatTheSysopTypesIntoAPasswordIsMasked) {
    // edit() is not used here: the Esc it adds would end the entry before the masked text could be
    // looked at.
    for (std::uint16_t key : (to("Password") + k::Enter + "y" + "abc").codes) keyboard.push(key);
    // The editor still waits for Enter when the keys run out: look then.
    clock.onWait = [&] {
        if (keyboard.keysLeft() > 0) return;
        EXPECT_EQ(cells(12, 4, 5), "***\xb1\xb1");
        for (std::uint16_t key : (k::Enter + k::Esc).codes) keyboard.push(key);
    };
    editCallerRecord();
    clock.onWait = nullptr;
    EXPECT_EQ(record().passwordCrc(), nameCrc("ABC"));
}

TEST_F(UserEditorTest, ScreenLengthBecomesTheCallersRowsAtTheEnd) {
    edit(to("Screen length") + k::Enter + k::Bs + k::Bs + "40" + k::Enter);
    EXPECT_EQ(record().screenLength(), 40);
    EXPECT_EQ(doorState().callerRows, 40);
}

TEST_F(UserEditorTest, AScreenLengthOfNoneKeepsTheCallersRows) {
    // The record takes the 0 as typed, but the door's own row count stays at the 24 it had.
    edit(to("Screen length") + k::Enter + k::Bs + k::Bs + "0" + k::Enter);
    EXPECT_EQ(record().screenLength(), 0);
    EXPECT_EQ(doorState().callerRows, 24);
}

// The sysop's commands save the screen, run and put the screen back for the
// caller: inside the editor that screen is the editor's.
TEST_F(UserEditorTest, TheSysopsCommandKeysDoNothingInsideTheEditor) {
    DoorState& st = doorState();
    st.bbsConfig.setText<60>(BbsConfig::kSysopCommands, "NOSUCHPROGRAM.EXE");
    doorHooks().actOnHotKeysFirst = &actOnHotKeysFirst;
    const KeyScript altF{platform::keys::altFunction(1), platform::keys::altFunction(10)};
    // The command keys are played twice, once on the field loop and once inside Location's editor.
    // The x after them proves that the field was still open.
    edit(altF + to("Location") + k::Enter + altF + "x" + k::Enter);
    EXPECT_EQ(record().location().view(), "Springfieldx") << "the keys did not reach the field";
    const std::string received = sent();
    EXPECT_EQ(received.find("John Smith"), std::string::npos);
    EXPECT_EQ(received.find("Name"), std::string::npos);
    EXPECT_EQ(received.find(testing::esc("[2J")), std::string::npos);
    EXPECT_EQ(cells(1, 1, 22), "    Name \xf9 John Smith ");
}

// Every value of a long field, the longest ones included, is typed and
// shown whole; Esc and an unchanged Enter keep it to the byte.
TEST_F(UserEditorTest, LongFieldsTakeTheirWholeRange) {
    // The text in shown is compared from column x of row y for its own length, so blanks at its
    // end check that a longer old value was wiped.
    struct Case {
        const char* label;
        std::int32_t stored;
        KeyScript keys;
        std::int32_t expected;
        int x, y;
        const char* shown;
    };
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
    // and the minus sign is applied afterwards. High msg read ends at column 80: nine digits start
    // at 72 and ten at 71.
    const Case cases[] = {
        {"Credit", -12345678, k::Enter + k::Esc, -12345678, 12, 12, "-12345678  "},
        {"Credit", -12345678, k::Enter + k::Enter, -12345678, 12, 12, "-12345678  "},
        {"Credit", 5, k::Enter + k::Bs + "-2147483648" + k::Enter, -2147483647 - 1, 12, 12, "-2147483648"},
        {"Credit", 123456789, k::Enter + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs +
                                  "7" + k::Enter,
         7, 12, 12, "7          "},
        {"High msg read", 123456789, k::Enter + k::Esc, 123456789, 72, 2, "123456789"},
        {"High msg read", 123456789, k::Enter + k::Enter, 123456789, 72, 2, "123456789"},
        {"High msg read", 0, k::Enter + k::Bs + "2147483647" + k::Enter, 2147483647, 71, 2, "2147483647"},
        {"Number of calls", 0, k::Enter + k::Bs + "1000000000" + k::Enter, 1000000000, 43, 10, "1000000000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label + std::string(" ") + std::to_string(c.stored));
        const EditorField& field = editorFields()[static_cast<std::size_t>(fieldIndex(c.label))];
        record().setI32(field.offset, c.stored);
        edit(to(c.label) + c.keys);
        EXPECT_EQ(record().i32(field.offset), c.expected);
        EXPECT_EQ(cells(c.x, c.y, static_cast<int>(std::string_view(c.shown).size())), c.shown);
        // Ten digits start at column 71, right beside the bullet, so one column more would
        // overwrite it.
        EXPECT_EQ(screen().charAt(70, 2), 0xF9) << "the bullet of High msg read stays";
    }
}

TEST_F(UserEditorTest, EscOnAnEmptyDateOrTimeLeavesTheRecordAsItWas) {
    record().setText<8>(UserRecord::kFirstDate, "");
    record().setText<5>(UserRecord::kLastTime, "");
    // Taken again because the two lines above changed the record; otherwise they would count as
    // the editor's changes.
    before = record();
    edit(to("1st date") + k::Enter + k::Esc);
    edit(to("Last time") + k::Enter + "1" + k::Esc);
    EXPECT_TRUE(changedOffsets().empty());
    // The first byte is the text's length. It must still be 0, so that opening the field does not
    // turn an empty date into a text of separators or blanks.
    EXPECT_EQ(record().u8(UserRecord::kFirstDate), 0);
}

TEST_F(UserEditorTest, TimeLeftAboveTheSignedRangeIsCreditedFromItsRealValue) {
    // 40000 read as a signed 16-bit number would be -25536, and the credit would come out as
    // 25636. The real difference is 100 - 40000 = -39900.
    doorState().timeLeft = 40000;
    edit(to("Time left today") + k::Enter + k::Bs + k::Bs + k::Bs + k::Bs + k::Bs + "100" + k::Enter);
    EXPECT_EQ(doorState().timeLeft, 100);
    EXPECT_EQ(doorState().creditedMinutes, -39900);
}

TEST_F(UserEditorTest, OverwriteModeAndTheCursorShapeLastFromOneEditToTheNext) {
    using Shape = platform::LocalConsole::CursorShape;
    edit(to("Location") + k::Enter + k::Home + k::Ins + "X" + k::Enter);
    EXPECT_EQ(record().location().view(), "Xpringfield");
    EXPECT_TRUE(overwriteMode());
    EXPECT_EQ(screen().cursorShape(), Shape::Block);

    // The shape is set back by hand, so the Block seen afterwards must come from the next edit and
    // not from the last one.
    screen().setCursorShape(Shape::Underline);
    edit(to("Location") + k::Enter + k::Home + k::Right + "Y" + k::Enter);
    EXPECT_EQ(record().location().view(), "XYringfield");
    EXPECT_EQ(screen().cursorShape(), Shape::Block) << "the next edit starts in the kept mode";

    // Ins switches back to inserting: Z goes in front of X and no letter is lost.
    edit(to("Location") + k::Enter + k::Home + k::Ins + "Z" + k::Enter);
    EXPECT_EQ(record().location().view(), "ZXYringfield");
    EXPECT_FALSE(overwriteMode());
    EXPECT_EQ(screen().cursorShape(), Shape::Underline);
}

TEST_F(UserEditorTest, ADateOrTimeEditHasTheUnderlineCursor) {
    // Overwrite mode and the block cursor are set first, so the underline has to come from the
    // date edit itself.
    overwriteMode() = true;
    screen().setCursorShape(platform::LocalConsole::CursorShape::Block);
    edit(to("Sub date") + k::Enter + k::Enter);
    EXPECT_EQ(screen().cursorShape(), platform::LocalConsole::CursorShape::Underline);
}

}  // namespace
}  // namespace marq
