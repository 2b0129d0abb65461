/*
 * Checks how control codes embedded in text are recognised and what the caller receives for them.
 * Text goes byte by byte through a reader that collects a code until it is complete; the output
 * layer then carries out the resulting act, such as a colour change, a field value or a pause.
 * Most tests write whole texts and compare the bytes sent, while one drives the reader alone to
 * show that it has no effects itself. A half-read code and the current colour outlive a write, so
 * the order of writes matters.
 */
#include "door/screen/code_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "records/bbs_config.h"
#include "records/exit_info.h"
#include "records/sys_info.h"
#include "records/user_record.h"

namespace marq {
namespace {

using testing::DoorFilesTest;
using testing::Emulation;

// What attribute 0x1E becomes in ANSI: the high digit 1 is blue background (44), the low digit E
// is bright yellow (1;33).
const std::string kYellowOnBlue = "\x1b[1;33;44m";

// Gives the caller, the session and the language file known values, which the expected texts below
// are derived from. Changing one here changes the result of the field tests.
class CodeReaderTest : public DoorFilesTest {
protected:
    CodeReaderTest() {
        // Each entry is a text number with its colour and words. Day names, Yes, No and the sex
        // come from these entries, not from the program.
        writeLanguageFile({{17, {0x0E, "Seventeen"}},
                           {117, {0, "Yes"}},
                           {118, {0, "No"}},
                           {251, {0, "Sunday"}},
                           {252, {0, "Monday"}},
                           {253, {0, "Tuesday"}},
                           {652, {0, "Male"}}},
                          664);
        UserRecord& u = doorState().callerRecord;
        u.setName("JOHN DOE");
        u.setMessagesPosted(12);
        u.setUploads(0);
        u.setFlags(0, 0x05);
        u.setAttributes1(0x08);
        u.setSex(1);
        u.setDateFormat(4);
        u.setTodayK(150);
        doorState().downloadLimitK = 100;
        doorState().nodeNumber = 3;
        doorState().sysInfo.setI32(SysInfo::kTotalCalls, 4321);
    }

    // What the caller receives for a text written in one piece.
    std::string expanded(std::string_view text) {
        clearSent();
        writeText(text);
        return sent();
    }
};

TEST_F(CodeReaderTest, AtCodes) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"A@X1EB", "A" + kYellowOnBlue + "B"},
        {"@X1Gz", "@Xz"},           // a bad digit shows "@X" and drops what was read
        {"@x0F", "@x0F"},           // lower-case x is no code
        {"@CLS@", "\x1b[2J\x1b[H"},
        {"@CLX ", "@CL "},          // an X behind collected text is dropped
        {"@CXLS@", "\x1b[2J\x1b[H"},
        {"@@", "@@"},
        {"@C", ""},                 // still pending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Each case starts with no code half read and in grey on black, so a colour set by one
        // case cannot alter the bytes expected from the next.
        resetOutputState();
        doorState().textColor = 7;
        doorState().textBackground = 0;
        EXPECT_EQ(expanded(c.in), c.out);
    }
}

// The reader keeps the pending code between writes. The cell on the local screen shows that the
// colour took effect there as well as in the bytes sent.
TEST_F(CodeReaderTest, ACodeSplitAcrossWritesStillActs) {
    writeText("@");
    writeText("X1");
    writeText("EB");
    EXPECT_EQ(sent(), kYellowOnBlue + "B");
    EXPECT_EQ(screen().attributeAt(1, 1), 0x1E);
}

TEST_F(CodeReaderTest, SequencesAndLineEndsPassThrough) {
    // ANSI operands are not read as codes, nor is AVATAR's colour 6 a Ctrl-F.
    EXPECT_EQ(expanded("\x1b[1;31m"), "\x1b[1;31m");
    // If the 6 were taken for Ctrl-F, the A behind it would turn into the caller's name.
    EXPECT_EQ(expanded("\x16\x01\x06" "A"), "\x16\x01\x06" "A");
    forceColor(7);
    // A line end inside a pending colour code is written; the digits after it
    // still complete the code.
    EXPECT_EQ(expanded("@X\r\n1E"), "\r\n" + kYellowOnBlue);
    // 14 is the low digit of 0x1E, so the line end did not disturb the digits collected.
    EXPECT_EQ(doorState().textColor, 14);
}

// Dots between Ctrl-F and the letter set a width: the whole code's length, dots plus two. Two dots
// give 4 and cut "JOHN DOE" to "JOHN"; three give 5 and pad 12 to "   12". Without dots the value
// keeps its own length.
TEST_F(CodeReaderTest, CallerFields) {
    struct Case {
        std::string in, out;
    };
    // Flags 0x05 have bits 0 and 2 set and are shown lowest bit first, hence X-X-----. The -50 is
    // the limit of 100 K less the 150 K used today; it may go below zero.
    const std::vector<Case> cases = {
        {"\x06" "A", "JOHN DOE"},
        {"\x06..A", "JOHN"},          // fitted to the code's own length
        {"\x06....A", "JOHN D"},
        {"\x06...M", "   12"},        // numbers right-aligned
        {"\x06..Q", "0   "},          // "0" counts as text
        {"\x06" "H", "X-X-----"},
        {"\x06" "W", "JOHN"},
        {"\x06" "X", "Yes"},
        {"\x06" "Y", "No"},
        {"\x06[", "-50"},
        {"\x06'", "Male"},
        {"\x06<", "DD-Mmm-YY"},
        {"\x06=", "OFF"},
        {"\x06#", "Not available"},
        {"\x06)", "Not Available"},
        {"\x06" "C", "\x06" "C"},     // no such code
        {"\x06.c", "\x06" "c "},       // nor lower case: fitted like a value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expanded(c.in), c.out);
    }
}

// The first name is what stands before a blank, so a single name gives nothing rather than the
// whole. The brackets make the empty value visible.
TEST_F(CodeReaderTest, FirstNameOfANameWithoutBlankIsEmpty) {
    doorState().callerRecord.setName("CHER");
    EXPECT_EQ(expanded("[\x06W]"), "[]");
}

// Ctrl-K codes take their values from the session and the clock. Minutes online are the clock less
// the login time, 10:00 less 09:30, or 30; the short day name is the first three letters of the
// language file's.
TEST_F(CodeReaderTest, SystemFields) {
    // The fake clock stands at Tuesday 22 December 2026, 10:00:00.
    doorState().exitInfo.setText<5>(ExitInfo::kLoginTime, "09:30");
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"\x0b" "A", "4321"},   {"\x0b" "S", "Tue"},     {"\x0b" "G", "Tuesday"}, {"\x0b" "I", "10:00:00"},
        {"\x0b" "J", "22.12.26"}, {"\x0b" "K", "30"},    {"\x0b" "W", "3"},       {"\x0b" "L", "00"},
        {"\x0b" "Y", "Not Available"}, {"\x0b" "q", "\x0b" "q"}, {"\x0b/", "\x1b[K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expanded(c.in), c.out);
    }
    // Logged in this very minute: a whole day, as the BBS counts it.
    doorState().exitInfo.setText<5>(ExitInfo::kLoginTime, "10:00");
    EXPECT_EQ(expanded("\x0b" "K"), "1440");
}

TEST_F(CodeReaderTest, NamesFromTheBbsFiles) {
    // Two records of 153 bytes, with a name at offset 2 of the second. Group 2 finds it, so the
    // numbers in the user record count from 1.
    tools::Bytes groups(153 * 2);
    groups.text(153 + 2, 40, "Utilities group");
    tools::Bytes areas = tools::filesRa({{"New uploads", "C:\\NEW\\"}, {"Games", "C:\\GAMES\\"}});
    dir.write("fgroups.ra", std::string(groups.data().begin(), groups.data().end()));
    dir.write("FILES.RA", std::string(areas.data().begin(), areas.data().end()));
    doorState().callerRecord.setLastFileGroup(2);
    doorState().callerRecord.setLastFileArea(2);
    EXPECT_EQ(expanded("\x06#"), "Utilities group");
    EXPECT_EQ(expanded("\x0bZ"), "Games");
    // A record the file does not have reads as zero bytes: an empty name.
    doorState().callerRecord.setLastFileArea(9);
    EXPECT_EQ(expanded("[\x0bZ]"), "[]");
}

// The count is the file's length divided by 1016 bytes a record, 3048 / 1016 = 3. The contents are
// mere filler, and a missing file counts as 0 users.
TEST_F(CodeReaderTest, UserCountIsTheSizeOfUsersBbs) {
    dir.write("MSGBASE/USERS.BBS", std::string(3 * 1016, 'u'));
    doorState().bbsConfig.setText<60>(BbsConfig::kMsgBasePath, dir.at("MSGBASE/"));
    EXPECT_EQ(expanded("\x0bH"), "3");
    doorState().bbsConfig.setText<60>(BbsConfig::kMsgBasePath, dir.at("NONE/"));
    EXPECT_EQ(expanded("\x0bH"), "0");
}

// Ctrl-K [ takes two hex digits, as @X does. On a bad one the introducer is shown and the digit
// itself is lost: G disappears and x is ordinary text.
TEST_F(CodeReaderTest, CtrlKColourCode) {
    EXPECT_EQ(expanded("\x0b[1Ex"), kYellowOnBlue + "x");
    EXPECT_EQ(expanded("\x0b[Gx"), "\x0b[x");
}

// The number needs exactly three digits, so the "!" is already text. Entry 17 brings its own
// colour 0x0E. When the third digit is wrong, all that was collected is shown, the wrong character
// included.
TEST_F(CodeReaderTest, CtrlKLanguageTextIsWrittenWithItsCodes) {
    EXPECT_EQ(expanded("\x0b]017!"), "\x1b[1;33m" "Seventeen!");
    EXPECT_EQ(expanded("\x0b]01x"), "\x0b]01x");
}

// Ctrl-D sets bit 0x04 and Ctrl-E clears it; the 0x08 already there must survive both.
TEST_F(CodeReaderTest, PagePausingBitOnAndOff) {
    expanded("\x04");
    EXPECT_EQ(doorState().callerRecord.attributes1(), 0x0C);
    expanded("\x05");
    EXPECT_EQ(doorState().callerRecord.attributes1(), 0x08);
}

TEST_F(CodeReaderTest, BellGoesToTheCallerInARemoteCallAndToTheSpeakerInALocalOne) {
    EXPECT_EQ(expanded("\x07"), "\a");
    EXPECT_TRUE(speaker.events.empty());
    doorState().remoteActive = false;
    expanded("\x07");
    // The tone starts at 1200 and 0 switches it off again; the waits add up to 220 ms.
    EXPECT_EQ(speaker.events, (std::vector<int>{1200, 0}));
    EXPECT_EQ(clock.sleptMs(), 220);
}

TEST_F(CodeReaderTest, CtrlWPausesNearlyASecond) {
    EXPECT_EQ(expanded("a\x17" "b"), "ab");
    EXPECT_EQ(clock.sleptMs(), 990);
    // What came before the pause went out before it.
    EXPECT_EQ(line.events().front().what, "flush a");
}

// Scripted keys arrive during the door's waits, so it must be set to idle. The x is read and
// dropped, and Enter ends the wait without staying in the input.
TEST_F(CodeReaderTest, CtrlAWaitsForEnter) {
    doorState().yieldWhenIdle = true;
    line.typeOnWait("x");
    line.typeOnWait("\r");
    EXPECT_EQ(expanded("\x01" "after"), "after");
    EXPECT_EQ(line.pendingInput(), "");
}

TEST_F(CodeReaderTest, CtrlKXHangsUpARemoteCall) {
    // Carrier drops with DTR, so the hang-up ends without its escape rounds.
    line.setCarrierFollowsDtr(true);
    expanded("\x0bX");
    EXPECT_EQ(line.eventNames().front(), "dtr low");
}

// The reader only reads: each code comes back as its act with the operands,
// and nothing is shown, waited for or changed until the output layer
// carries it out.
TEST_F(CodeReaderTest, TheReaderReportsEachActAndCarriesNoneOut) {
    struct Case {
        std::string in;
        CodeAct act;
        // Looks at the operands of the finished code; null where the act has none.
        void (*check)(const CodeRead&);
    };
    const std::vector<Case> cases = {
        {"@X1E", CodeAct::colour, [](const CodeRead& r) { EXPECT_EQ(r.colour, 0x1E); }},
        {"\x0b[8F", CodeAct::colour, [](const CodeRead& r) { EXPECT_EQ(r.colour, 0x8F); }},
        {"@CLS@", CodeAct::clearScreen, nullptr},
        {"\x0b/", CodeAct::clearToEol, nullptr},
        {"\x0bX", CodeAct::hangUp, nullptr},
        {"\x07", CodeAct::bell, nullptr},
        {"\x17", CodeAct::pause, nullptr},
        {"\x04", CodeAct::pagePausingOn, nullptr},
        {"\x05", CodeAct::pagePausingOff, nullptr},
        {"\x01", CodeAct::waitForEnter, nullptr},
        {"\x06..A", CodeAct::field,
         [](const CodeRead& r) {
             EXPECT_EQ(r.fields, CodeIntroducer::callerField);
             EXPECT_EQ(r.letter, 'A');
             // Two dots plus the introducer and the letter.
             EXPECT_EQ(r.width, 4);
         }},
        {"\x0bW", CodeAct::field,
         [](const CodeRead& r) {
             EXPECT_EQ(r.fields, CodeIntroducer::systemField);
             EXPECT_EQ(r.width, 2);
         }},
        {"\x0b]017", CodeAct::languageText, [](const CodeRead& r) { EXPECT_EQ(r.number, 17); }},
        {"\x0b!NEWS.ANS|", CodeAct::displayFile, [](const CodeRead& r) { EXPECT_EQ(r.file, "NEWS.ANS"); }},
        {"\x0b!AVERYLONGNAME.TXT|", CodeAct::displayFile, [](const CodeRead& r) { EXPECT_EQ(r.file, "AVERYLONGNAM"); }},
        {"@Y002-300", CodeAct::prompt,
         [](const CodeRead& r) {
             EXPECT_EQ(r.first, 2);
             // The upper limit 300 is cut to 255, the most a byte holds, while 002 passes
             // unchanged.
             EXPECT_EQ(r.last, 255);
             EXPECT_EQ(r.text, "");
         }},
        // A seventh character that is no digit still completes the code,
        // and shows "@Y" behind the prompt.
        {"@Y002-00x", CodeAct::prompt, [](const CodeRead& r) { EXPECT_EQ(r.text, "@Y"); }},
    };
    // An Enter lies ready, so a reader that really waited for one would use it up and the check of
    // the pending input would fail.
    line.type("\r");
    const std::uint8_t attributes = doorState().callerRecord.attributes1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // A fresh reader for each case. All bytes but the last must give neither an act nor text,
        // since the code is still open; the last one delivers the act.
        CodeReader reader;
        for (std::size_t i = 0; i + 1 < c.in.size(); ++i) {
            const CodeRead r = reader.read(static_cast<std::uint8_t>(c.in[i]), false);
            EXPECT_EQ(r.act, CodeAct::none);
            EXPECT_EQ(r.text, "");
        }
        const CodeRead last = reader.read(static_cast<std::uint8_t>(c.in.back()), false);
        EXPECT_EQ(last.act, c.act);
        if (c.check != nullptr) c.check(last);
        // The code is over: the next byte is text again.
        EXPECT_EQ(reader.read('z', false).text, "z");
    }
    // None of the acts left a trace: no output, no key taken, no attribute changed, no time passed
    // and nothing on the local screen.
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(line.pendingInput(), "\r");
    EXPECT_EQ(doorState().callerRecord.attributes1(), attributes);
    EXPECT_EQ(clock.sleptMs(), 0);
    EXPECT_EQ(localRow(1), "");
}

// The first number needs three digits and then a "-". A break in this part returns the text whole,
// whereas a wrong last character still lets the prompt through.
TEST_F(CodeReaderTest, BrokenPromptCodeShowsWhatWasCollected) {
    EXPECT_EQ(expanded("@Y12x"), "@Y12x");
    EXPECT_EQ(expanded("@Y001+"), "@Y001+");
}

}  // namespace
}  // namespace marq
