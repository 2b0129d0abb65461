/*
 * Draws the sysop's status bar on rows 24 and 25 of a fake console and compares its text and
 * colours cell by cell with rows built by row(). The fixture turns the builder's sample fields
 * into record images inside the door state, which is what the drawing code reads. A test that
 * changes exitInfo or config must therefore copy it in again, with loadExitInfo() or copyInto(),
 * before it draws. The remaining tests cover the paging hours on the fake clock, hiding the bar,
 * and the helpers for flags and dates.
 */
#include "door/sysop/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"
#include "fakes/fake_platform.h"
#include "records/event_record.h"
#include "records/exit_info.h"
#include "records/user_record.h"
#include "tools/bbs_builder.h"

namespace marq {
namespace {

using testing::DoorOutputTest;

constexpr std::uint8_t kBar = 0x70;        // black on light grey (the sample CONFIG.RA)
constexpr std::uint8_t kHighlight = 0x4F;  // white on red

template <std::size_t N>
void copyInto(ByteImage<N>& image, const tools::Bytes& bytes) {
    // Copies no more than the image holds. When the source is shorter, the rest of the image keeps
    // its old bytes.
    std::copy_n(bytes.data().begin(), std::min(N, bytes.size()), image.data());
}

// An 80-column row with texts at their columns, blanks elsewhere.
std::string row(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string r(80, ' ');
    // Columns count from 1 and a later field overwrites an earlier one. A text that runs past
    // column 80 makes the string longer, so the result is cut to 80 below.
    for (const auto& [column, text] : fields) r.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return r.substr(0, 80);
}

// The sample caller of the BBS files, a call at 2400 bps on node 1, on the
// fake clock's Tuesday 22 December 2026 at 10:00.
class StatusLineTest : public DoorOutputTest {
protected:
    StatusLineTest() {
        DoorState& st = doorState();
        copyInto(st.bbsConfig, tools::configRa(config));
        copyInto(st.sysInfo, tools::sysInfoBbs(1234, "Jane Roe"));
        copyInto(st.languageRecord, tools::languageRa({{"English", "C:\\RA\\ENGLISH.LNG"}}));
        exitInfo.user.handle = "Smithy";
        // One byte for each flag group, A to D. Page 3 shows them as X-X-----, --------, -------X
        // and XXXXXXXX, with bit 0 on the left.
        exitInfo.user.flags = {0x05, 0x00, 0x80, 0xFF};
        exitInfo.errorFree = 1;
        loadExitInfo();
        st.connectSpeed = 2400;
        st.nodeNumber = 1;
        st.timeLeft = 30;
        st.pageStatus = "1";
        st.statusLineOn = true;
        // No event is pending by default; the test of pages 2 to 9 sets one up itself.
        st.nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
        screen().setWindow(1, 1, 80, 23);
    }

    // Rebuilds the exit info image from the fields and brings what is derived from it into line.
    // The caller's record is a copy of the user record inside that image, and two of its flags are
    // also kept as booleans, so changing only one of these places would leave the state
    // inconsistent.
    void loadExitInfo() {
        DoorState& st = doorState();
        copyInto(st.exitInfo, tools::exitInfoBbs(exitInfo));
        std::copy_n(st.exitInfo.data() + ExitInfo::kUserRecord, UserRecord::size, st.callerRecord.data());
        st.errorFreeConnect = exitInfo.errorFree != 0;
        st.iemsiCall = exitInfo.iemsiCall != 0;
    }

    std::string upper() const { return screen().rowText(24); }
    std::string lower() const { return screen().rowText(25); }
    static std::uint8_t attributeAt(int x, int y) { return screen().attributeAt(x, y); }

    // The bar's attribute on every cell of both rows, except those given.
    void expectBarColourBut(std::initializer_list<std::pair<int, int>> except = {}) {
        for (int y = 24; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                // Cells listed by the caller may have another colour. The first other mismatch
                // ends the check, so a wrong bar gives one failure instead of up to 160.
                if (std::find(except.begin(), except.end(), std::pair<int, int>{x, y}) != except.end()) continue;
                if (attributeAt(x, y) != kBar) {
                    ADD_FAILURE() << "attribute of " << x << "," << y << " is " << int(attributeAt(x, y));
                    return;
                }
            }
    }

    tools::ConfigFields config;
    tools::ExitInfoFields exitInfo;
};

TEST_F(StatusLineTest, PageOneShowsTheCallerAndTheCall) {
    doorState().ansiOn = true;
    drawStatusLine();
    // "/ARQ" follows the speed because the sample connection is error-free. "(PAGE ON)" comes from
    // the clock: page status "1" goes by the paging hours, and 10:00 lies inside them.
    EXPECT_EQ(upper(), row({{1, "John Smith (Smithy) of Springfield at 2400/ARQ BPS "},
                            {60, "(PAGE ON)"},
                            {70, "(Node 1)"}}));
    EXPECT_EQ(lower(), row({{1, "Security: 50  Time: 30 mins     "}, {42, "(ANSI)"}, {70, "(F9)=Help"}}));
    expectBarColourBut();
    // The caller never sees any of it.
    EXPECT_EQ(sent(), "");
}

TEST_F(StatusLineTest, PageOneFlagsOfTheCall) {
    DoorState& st = doorState();
    exitInfo.user.handle = "";
    exitInfo.errorFree = 0;
    exitInfo.iemsiCall = 1;
    exitInfo.sysopNext = 1;
    exitInfo.wantsChat = 1;
    loadExitInfo();
    st.ansiOn = st.avatarOn = st.ripOn = true;
    // Status "3" turns paging on whatever the hour, which the bar marks with the highlight colour
    // checked below.
    st.pageStatus = "3";
    drawStatusLine();
    // An empty handle: no brackets after the name.
    EXPECT_EQ(upper(), row({{1, "John Smith of Springfield at 2400 BPS "}, {60, "(PAGE ON)"}, {70, "(Node 1)"}}));
    // Fields share columns here. "(RIP)" takes columns 53 to 57, where "(SN)" would stand, and the
    // chat request, which covers 57 to 68, then replaces its closing bracket with a blank.
    EXPECT_EQ(lower(), row({{1, "Security: 50  Time: 30 mins     "},
                            {35, "(IEMSI)"},
                            {42, "(ANSI)(AVT)"},
                            {53, "(RIP)"},
                            {57, " WANTS CHAT "},
                            {70, "(F9)=Help"}}));
    // Forced paging in the highlight colour; the chat request blinks.
    EXPECT_EQ(attributeAt(60, 24), kHighlight);
    EXPECT_EQ(attributeAt(68, 24), kHighlight);
    // 0xCF is the highlight 0x4F with the blink bit 0x80 added. Column 56, just before the
    // request, must still have the bar's colour.
    EXPECT_EQ(attributeAt(57, 25), 0xCF);
    EXPECT_EQ(attributeAt(68, 25), 0xCF);
    EXPECT_EQ(attributeAt(56, 25), kBar);
}

TEST_F(StatusLineTest, PasswordViewShowsWhatFollowsPwdInTheOrganisation) {
    DoorState& st = doorState();
    st.showPassword = true;
    drawStatusLine();
    // The sample organisation has no "pwd:" in it, so the blinking message is shown in place of a
    // password.
    EXPECT_EQ(lower().substr(59), std::string("VXM!LOGIN REQUiRED!") + std::string(2, ' '));
    EXPECT_EQ(attributeAt(60, 25), 0xCF);

    exitInfo.user.organisation = "Acme pwd:Sw0rdfish1234567890";
    loadExitInfo();
    drawStatusLine();
    // Only the first 15 characters after "pwd:" are shown. With "PW: " they fill 19 columns, 60 to
    // 78, so the highlight ends at 78 and column 79 is back in the bar's colour.
    EXPECT_EQ(lower().substr(59), "PW: Sw0rdfish123456  ");
    EXPECT_EQ(attributeAt(60, 25), 0x4F);
    EXPECT_EQ(attributeAt(78, 25), 0x4F);
    EXPECT_EQ(attributeAt(79, 25), kBar);
}

TEST_F(StatusLineTest, PagesTwoToNine) {
    DoorState& st = doorState();
    st.localScreenOn = true;
    // Pages 4 and 8 both show this event. Page 8 also counts the minutes to it: from 10:00 on the
    // fake clock to 12:30 is 150.
    st.nextEvent.setU8(EventRecord::kStatus, EventRecord::kEnabled);
    st.nextEvent.setText<5>(EventRecord::kStartTime, "12:30");
    st.nextEvent.setU8(EventRecord::kErrorlevel, 99);
    st.nodeNumber = 3;
    exitInfo.pageReason = "Need help with my upload";
    exitInfo.iemsiCall = 1;
    // Page 7 splits this at the commas into name, version and serial number: "Term 2.1" goes on
    // the upper row and 987 on the lower.
    exitInfo.iemsiSoftware = "Term,2.1,987";
    exitInfo.iemsiTerminal = "ANSI,AVT0";
    loadExitInfo();
    struct Case {
        std::uint8_t page;
        std::string upper, lower;
    };
    // The expected rows are full 80-column lines, so they also prove that each page wipes the
    // longer texts of the page drawn before it. The age on page 2 comes from the clock: born in
    // March 1970, the caller is 56 in December 2026.
    const Case cases[] = {
        {2, row({{1, "Voice#: 555-0100"}, {26, "Last call: 12:30 on 20-Dec-26"}, {59, "First call: 05-Jan-95"}}),
         row({{1, "Data #: 555-0101"}, {23, "Times called: 42"}, {48, "Age: 56"}, {60, "Birthdate: 15-Mar-70"}})},
        {3, row({{1, "Uploads: 300k (3)"}, {25, "Downloads: 700k (7)"}}),
         row({{1, "Flags: (A):X-X-----  (B):--------  (C):-------X  (D):XXXXXXXX"}})},
        {4, row({{1, "Last caller: Jane Roe    Total system calls: 1234"}, {68, "(Time 10:00)"}}),
         row({{1, "(Printer OFF)"}, {20, "(Local screen ON )"}, {46, "Next event 12:30, errorlevel 99"}})},
        {5, row({{1, "Msgs posted    : 12"}, {28, "Highread : 0"}, {59, "English"}, {70, "Group 0"}}),
         row({{1, "Credit         : 0"}, {28, "Handle   : Smithy"}})},
        {6, row({{1, "Chat (John Smith):"}}), row({{1, "Need help with my upload"}})},
        {7, row({{1, "Remote is using Term 2.1"}}), row({{1, "Serial number 987"}, {52, "ANSI,AVT0"}})},
        {8, row({{1, "VeXIM! MARQ v1.2 - upload tag editor   (Node 3)"}}),
         row({{1, "Next event at 12:30 in 150 min, errorlevel 99"}})},
        {9, row({{1, "ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn"}}),
         row({{1, "     (S)ecurity (O)verride Paging ^\x18-Inc Time ^\x19-Dec Time (F1)-(F7)=Extra Stats"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        st.setStatusPage(c.page);
        drawStatusLine();
        EXPECT_EQ(upper(), c.upper);
        EXPECT_EQ(lower(), c.lower);
        expectBarColourBut();
    }
}

TEST_F(StatusLineTest, PagesWithNothingToShowAndUnknownPagesDrawAnEmptyBar) {
    DoorState& st = doorState();
    // A blank row alone could mean that nothing was drawn. This stray character in attribute 7 has
    // to be overwritten in both text and colour.
    screen().putCell(10, 24, 'x', 7);
    // No page reason, no IEMSI call, and the page numbers the bar has no
    // page for (0 comes from a BBS that keeps no page).
    for (std::uint8_t page : {6, 7, 0, 11, 255}) {
        SCOPED_TRACE(int(page));
        st.setStatusPage(page);
        drawStatusLine();
        EXPECT_EQ(upper(), std::string(80, ' '));
        EXPECT_EQ(lower(), std::string(80, ' '));
        expectBarColourBut();
    }
}

TEST_F(StatusLineTest, AnIemsiTextWithoutCommas) {
    exitInfo.iemsiCall = 1;
    exitInfo.iemsiSoftware = "Term";
    loadExitInfo();
    doorState().setStatusPage(7);
    drawStatusLine();
    // Without a comma there is no name or version to show, and the whole text counts as the last
    // part, the serial number.
    EXPECT_EQ(upper(), row({{1, "Remote is using "}}));
    EXPECT_EQ(lower(), row({{1, "Serial number Term"}}));
}

TEST_F(StatusLineTest, ATextReachingTheLastColumnNeitherWrapsNorScrollsTheBar) {
    // 70 + 10 characters fill row 25 to its last column. Ordinary console output could wrap there
    // and scroll the screen, so the upper row and row 23 are checked as well.
    exitInfo.pageReason = std::string(70, 'r') + "0123456789";
    loadExitInfo();
    doorState().setStatusPage(6);
    drawStatusLine();
    EXPECT_EQ(upper(), row({{1, "Chat (John Smith):"}}));
    EXPECT_EQ(lower(), std::string(70, 'r') + "0123456789");
    EXPECT_EQ(screen().rowText(23), std::string(80, ' '));
}

TEST_F(StatusLineTest, NothingIsDrawnBeforeTheDoorScreenNorOnPageTen) {
    DoorState& st = doorState();
    st.statusLineOn = false;
    drawStatusLine();
    EXPECT_EQ(upper(), std::string(80, ' '));
    // Both rows are blank either way; the attribute, still 7 and not the bar's, is what shows that
    // nothing was drawn.
    EXPECT_EQ(attributeAt(1, 24), 7);

    st.statusLineOn = true;
    st.setStatusPage(10);
    // Page 10 suppresses the drawing by itself, even with the status line switched on.
    drawStatusLine();
    EXPECT_EQ(attributeAt(1, 24), 7);
}

TEST_F(StatusLineTest, CursorColourAndWindowComeBackWithTheBottomAboveTheBar) {
    platform::LocalConsole& s = screen();
    s.setWindow(3, 2, 70, 25);
    s.gotoXY(5, 7);
    s.setAttribute(0x1E);
    drawStatusLine();
    EXPECT_EQ(s.window().left, 3);
    EXPECT_EQ(s.window().top, 2);
    // The top left corner comes back as it was, but the right edge becomes 80 and the bottom 23,
    // whatever they were before the draw.
    EXPECT_EQ(s.window().right, 80);
    EXPECT_EQ(s.window().bottom, 23);
    EXPECT_EQ(s.whereX(), 5);
    EXPECT_EQ(s.whereY(), 7);
    EXPECT_EQ(s.attribute(), 0x1E);
}

TEST_F(StatusLineTest, HidingBlanksTheBarAndGivesItsRowsToTheWindow) {
    platform::LocalConsole& s = screen();
    drawStatusLine();
    // The cursor is placed after the draw, so the position checked below has only hideStatusLine()
    // to survive.
    s.gotoXY(4, 9);
    hideStatusLine();
    EXPECT_EQ(upper(), std::string(80, ' '));
    EXPECT_EQ(lower(), std::string(80, ' '));
    EXPECT_EQ(attributeAt(1, 24), 7);
    EXPECT_EQ(attributeAt(80, 25), 7);
    EXPECT_EQ(s.window().bottom, 25);
    EXPECT_EQ(s.whereX(), 4);
    EXPECT_EQ(s.whereY(), 9);
}

TEST_F(StatusLineTest, PagingHoursOfTodayWithStrictBounds) {
    struct Case {
        int hour, minute;
        bool on;
    };
    // The sample hours are 08:00 to 22:00, and both ends are outside. The clock is set to 30
    // seconds past the minute, so 08:00:30 still counts as 08:00 and is off; paging starts at
    // 08:01.
    const Case cases[] = {{7, 59, false}, {8, 0, false}, {8, 1, true}, {21, 59, true}, {22, 0, false}, {23, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        clock.set(2026, 12, 22, c.hour, c.minute, 30);
        EXPECT_EQ(withinPagingHours(), c.on);
        drawStatusLine();
        EXPECT_EQ(upper().substr(59, 10), c.on ? "(PAGE ON) " : "(PAGE OFF)");
        // Paging decided by the clock keeps the bar's colour, on or off. Only a forced status is
        // highlighted.
        EXPECT_EQ(attributeAt(60, 24), kBar);
    }
}

TEST_F(StatusLineTest, PagingHoursAreTakenForTheDayOfTheWeek) {
    // Tuesday (day 2) pages from the evening into the night; the rest of
    // the week keeps 08:00 to 22:00.
    config.pagingStart[2] = "20:00";
    // The start is later than the end, and a time must lie after the one and before the other. No
    // hour does: 03:00 is before 20:00, 23:00 is after 06:00, and 10:00 fails both.
    config.pagingEnd[2] = "06:00";
    copyInto(doorState().bbsConfig, tools::configRa(config));
    for (int hour : {3, 10, 23}) {
        SCOPED_TRACE(hour);
        clock.set(2026, 12, 22, hour, 0);
        EXPECT_FALSE(withinPagingHours());
    }
    // Wednesday has its own entry, still 08:00 to 22:00, so Tuesday's change does not reach it.
    clock.set(2026, 12, 23, 10, 0);  // Wednesday
    EXPECT_TRUE(withinPagingHours());
}

TEST_F(StatusLineTest, PagingStatusForcedOffOnOrUnknown) {
    DoorState& st = doorState();
    struct Case {
        const char* status;
        std::string shown;
        std::uint8_t colour;
    };
    // The clock stands at 10:00, inside the paging hours, so "2" has to override them. An unknown
    // status leaves the ten columns blank in the bar's colour.
    const Case cases[] = {{"2", "(PAGE OFF)", kHighlight}, {"3", "(PAGE ON) ", kHighlight}, {"7", "          ", kBar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        st.pageStatus = c.status;
        drawStatusLine();
        EXPECT_EQ(upper().substr(59, 10), c.shown);
        EXPECT_EQ(attributeAt(60, 24), c.colour);
    }
}

TEST(FlagSet, OneCharacterPerBitFromBitZero) {
    // 0x05 has bits 0 and 2 set, which become the first and third characters.
    EXPECT_EQ(flagSetText(0x05), "X-X-----");
    EXPECT_EQ(flagSetText(0x80), "-------X");
    EXPECT_EQ(flagSetText(0x00), "--------");
}

TEST(FlagSet, WrittenAtTheLocalCursor) {
    testing::FakePlatform fake;
    // The write starts at column 3, so two blanks come before the eight flag characters and two
    // after them.
    platform::localConsole().gotoXY(3, 2);
    writeFlagSet(0x05);
    EXPECT_EQ(platform::localConsole().rowText(2).substr(0, 12), "  X-X-----  ");
}

TEST(DayMonthNameYear, FromStoredDates) {
    // Stored dates are month, day, year, so "01-05-95" is 5 January. An empty date gives an empty
    // text.
    EXPECT_EQ(dayMonthNameYear("01-05-95"), "05-Jan-95");
    EXPECT_EQ(dayMonthNameYear("12-31-26"), "31-Dec-26");
    EXPECT_EQ(dayMonthNameYear(""), "");
    EXPECT_EQ(dayMonthNameYear("13-01-80"), "01-\?\?\?-80");
}

}  // namespace
}  // namespace marq
