#include "door/sysop/status_line.h"

#include <algorithm>
#include <string>

#include "door/bbs/event_schedule.h"
#include "door/runtime/door_state.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "records/bbs_config.h"
#include "records/event_record.h"
#include "records/exit_info.h"
#include "records/language_record.h"
#include "records/sys_info.h"
#include "records/user_record.h"
#include "support/date_time.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace colour = platform::colour;
constexpr int kColumns = platform::LocalConsole::kColumns;
constexpr std::uint8_t kWhiteOnRed = colour::on(colour::kWhite, colour::kRed);
constexpr std::uint8_t kBlinkingWhiteOnRed = kWhiteOnRed | colour::kBlink;
constexpr int kDayMinutes = 1440;

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

platform::LocalConsole& local() { return platform::localConsole(); }

std::uint8_t barColour() {
    const BbsConfig& c = doorState().bbsConfig;
    // A text-mode attribute has the foreground in its low four bits and the background above them:
    // white 15 on blue 1 gives 15 + 16 * 1 = 31, or 0x1F.
    return static_cast<std::uint8_t>(c.u8(BbsConfig::kStatusForeground) + 16 * c.u8(BbsConfig::kStatusBackground));
}

std::uint8_t highlightColour() {
    const BbsConfig& c = doorState().bbsConfig;
    return static_cast<std::uint8_t>(c.u8(BbsConfig::kHighlightForeground) +
                                     16 * c.u8(BbsConfig::kHighlightBackground));
}

std::string number(std::int32_t v) { return std::string(longToText(v).view()); }

// Writes the bar's fields straight into the screen image. A text that runs
// past column 80 is cut there instead of wrapping: in a two-row window a
// wrap off the lower row would scroll the bar and lose its upper row.
class BarWriter {
public:
    BarWriter(int firstRow, std::uint8_t colour) : firstRow_(firstRow), colour_(colour) {}

    // Columns and rows count from 1 within the bar, row 1 being firstRow_. The position carries
    // over from one text() to the next, so a text() without a new at() goes on where the last one
    // ended; optional fields such as (ANSI) and (AVT) close up that way.
    BarWriter& at(int column, int row) {
        column_ = column;
        row_ = row;
        return *this;
    }
    BarWriter& text(std::string_view s) { return text(s, colour_); }
    BarWriter& text(std::string_view s, std::uint8_t attribute) {
        for (char c : s) {
            // putCell takes screen coordinates, not window ones, which is why the bar can be
            // written while the text window ends above it.
            if (column_ <= kColumns)
                local().putCell(column_, firstRow_ + row_ - 1, static_cast<std::uint8_t>(c), attribute);
            ++column_;
        }
        return *this;
    }

private:
    int firstRow_;
    std::uint8_t colour_;
    int column_ = 1;
    int row_ = 1;
};

// The colour tells the sysop's override from the clock: with '1' the words follow the paging hours
// in the plain bar colour, while '2' and '3' are fixed and highlighted. An empty status or another
// character, '0' included, shows nothing.
void pagingState(BarWriter& bar) {
    switch (doorState().pageStatus.empty() ? '\0' : doorState().pageStatus[0]) {
        case '1': bar.text(withinPagingHours() ? "(PAGE ON)" : "(PAGE OFF)"); break;
        case '2': bar.text("(PAGE OFF)", highlightColour()); break;
        case '3': bar.text("(PAGE ON)", highlightColour()); break;
        default: break;
    }
}

// The password kept in the organisation field after "PWD:", for the sysop
// who asked to see it (Alt-P).
void passwordField(BarWriter& bar) {
    const CountedString<50> organisation = doorState().callerRecord.organisation();
    // The search runs on an upper-case copy, so "pwd:" is found too, but the text shown is cut
    // from the original and keeps its case. This relies on upperText leaving each character at its
    // position.
    const std::size_t at = upperText(organisation.view()).view().find("PWD:");
    if (at == std::string_view::npos) {
        bar.text("VXM!LOGIN REQUiRED!", kBlinkingWhiteOnRed);
        return;
    }
    // The 4 skips "PWD:" itself. With at most 15 characters after the "PW: " label, the field
    // drawn from column 60 ends at column 78 and is not cut. If nothing follows the marker, only
    // the label shows.
    bar.text("PW: " + std::string(organisation.view().substr(at + 4, 15)), kWhiteOnRed);
}

void callerAndCall(BarWriter& bar) {
    const DoorState& st = doorState();
    const UserRecord& u = st.callerRecord;
    std::string who(u.name().view());
    if (!u.handle().empty()) who += " (" + u.handle() + ")";
    who += " of " + u.location() + " at " + std::string(wordToText(st.connectSpeed).view());
    if (st.errorFreeConnect) who += "/ARQ";
    who += " BPS ";
    bar.at(1, 1).text(who);
    bar.at(60, 1);
    pagingState(bar);
    bar.at(70, 1).text("(Node " + number(st.nodeNumber) + ")");

    bar.at(1, 2).text("Security: " + number(u.level()) + "  Time: " + number(st.timeLeft) + " mins     ");
    bar.at(35, 2).text(st.iemsiCall ? "(IEMSI)" : "       ");
    bar.at(42, 2);
    if (st.ansiOn) bar.text("(ANSI)");
    if (st.avatarOn) bar.text("(AVT)");
    bar.at(53, 2);
    if (st.ripOn) bar.text("(RIP)");
    if (st.exitInfo.u8(ExitInfo::kSysopNext) != 0) bar.text("(SN)");
    if (st.exitInfo.u8(ExitInfo::kWantsChat) != 0) {
        // The highlight colour with the blink bit: the request must catch
        // the sysop's eye.
        const BbsConfig& c = st.bbsConfig;
        // Adding 8 to a background of 0 to 7 sets bit 7 of the attribute: yellow 14 on red 4 gives
        // 14 + 16 * 12 = 206, or 0xCE.
        const auto blinking = static_cast<std::uint8_t>(c.u8(BbsConfig::kHighlightForeground) +
                                                        16 * (c.u8(BbsConfig::kHighlightBackground) + 8));
        bar.at(57, 2).text(" WANTS CHAT ", blinking);
    }
    if (st.showPassword) {
        bar.at(60, 2);
        passwordField(bar);
    } else {
        bar.at(70, 2).text("(F9)=Help");
    }
}

void callerHistory(BarWriter& bar) {
    const UserRecord& u = doorState().callerRecord;
    bar.at(1, 1).text("Voice#: " + u.homePhone());
    bar.at(26, 1).text("Last call: " + u.lastTime() + " on " + dayMonthNameYear(u.lastDate().view()));
    bar.at(59, 1).text("First call: " + dayMonthNameYear(u.firstDate().view()));
    bar.at(1, 2).text("Data #: " + u.dataPhone());
    bar.at(23, 2).text("Times called: " + number(u.callCount()));
    bar.at(48, 2).text("Age: " + number(ageFromText(u.birthDate().view())));
    bar.at(60, 2).text("Birthdate: " + dayMonthNameYear(u.birthDate().view()));
}

void transfersAndFlags(BarWriter& bar) {
    const UserRecord& u = doorState().callerRecord;
    bar.at(1, 1).text("Uploads: " + number(u.uploadsK()) + "k (" + number(u.uploads()) + ")");
    bar.at(25, 1).text("Downloads: " + number(u.downloadsK()) + "k (" + number(u.downloads()) + ")");
    // The four sets follow one another without at(): 11 + 8 characters for A and 14 for each of
    // the others end at column 61.
    bar.at(1, 2).text("Flags: (A):" + flagSetText(u.flags(0)));
    bar.text("  (B):" + flagSetText(u.flags(1)));
    bar.text("  (C):" + flagSetText(u.flags(2)));
    bar.text("  (D):" + flagSetText(u.flags(3)));
}

// Asked by systemPage and programPage before they read the start time and errorlevel, which are
// shown only for an enabled event.
bool eventScheduled() { return doorState().nextEvent.u8(EventRecord::kStatus) == EventRecord::kEnabled; }

void systemPage(BarWriter& bar) {
    const DoorState& st = doorState();
    bar.at(1, 1).text("Last caller: " + st.sysInfo.text<35>(SysInfo::kLastCaller) + "    Total system calls: " + number(st.sysInfo.i32(SysInfo::kTotalCalls)));
    bar.at(68, 1).text("(Time " + std::string(nowText().view().substr(0, 5)) + ")");
    bar.at(1, 2).text(std::string("(Printer ") + (st.printerOn ? "ON )" : "OFF)"));
    bar.at(20, 2).text(std::string("(Local screen ") + (st.localScreenOn ? "ON )" : "OFF)"));
    std::string event = "Next event ";
    if (eventScheduled())
        event += st.nextEvent.text<5>(EventRecord::kStartTime) + ", errorlevel " +
                 number(st.nextEvent.u8(EventRecord::kErrorlevel));
    else
        event += "none, errorlevel 0";
    bar.at(46, 2).text(event);
}

void messagesAndAccount(BarWriter& bar) {
    const DoorState& st = doorState();
    const UserRecord& u = st.callerRecord;
    bar.at(1, 1).text("Msgs posted    : " + number(u.messagesPosted()));
    bar.at(28, 1).text("Highread : " + number(u.highMsgRead()));
    bar.at(59, 1).text(st.languageRecord.text<20>(LanguageRecord::kName).view());
    bar.at(70, 1).text("Group " + number(u.group()));
    bar.at(1, 2).text("Credit         : " + number(u.credit()));
    bar.at(28, 2).text("Handle   : " + u.handle());
}

void pageReason(BarWriter& bar) {
    const DoorState& st = doorState();
    const CountedString<80> reason = st.exitInfo.text<80>(ExitInfo::kPageReason);
    // Returning here leaves the bar blank, since drawStatusLine has already cleared both rows.
    if (reason.empty()) return;
    bar.at(1, 1).text("Chat (" + st.callerRecord.name() + "):");
    bar.at(1, 2).text(reason.view());
}

// "Term,2.1,987": the first comma joins name and version, the second comes
// before the serial number.
void iemsiPage(BarWriter& bar) {
    const DoorState& st = doorState();
    if (!st.iemsiCall) return;
    std::string software(st.exitInfo.text<40>(ExitInfo::kIemsiSoftware).view());
    // Turning the first comma into a blank makes the next find stop at the second one.
    // "Term,2.1,987" becomes "Term 2.1,987", the comma is found at index 8, and the rows show
    // "Term 2.1" and "987".
    if (std::size_t comma = software.find(','); comma != std::string::npos) software[comma] = ' ';
    const std::size_t serial = software.find(',');
    bar.at(1, 1).text("Remote is using " + (serial == std::string::npos ? std::string() : software.substr(0, serial)));
    bar.at(1, 2).text("Serial number " + (serial == std::string::npos ? software : software.substr(serial + 1)));
    bar.at(52, 2).text(st.exitInfo.text<40>(ExitInfo::kIemsiTerminal).view());
}

// The program, and how long the caller can stay before the BBS's next
// event takes the node.
void programPage(BarWriter& bar) {
    const DoorState& st = doorState();
    bar.at(1, 1).text("VeXIM! MARQ v1.2 - upload tag editor   (Node " + number(st.nodeNumber) + ")");
    if (!eventScheduled()) {
        bar.at(1, 2).text("No event within the next 24 hours");
        return;
    }
    const CountedString<5> start = st.nextEvent.text<5>(EventRecord::kStartTime);
    const int startMinute = minuteOfDay(start.view());
    const platform::LocalTime now = localNow();
    // Adding a day before the remainder carries an event over midnight: a start at 01:30 (90) seen
    // at 23:00 (1380) gives 90 - 1380 + 1440 = 150 minutes. An event starting this very minute
    // gives 0.
    const int left = (startMinute - (now.hour * 60 + now.minute) + kDayMinutes) % kDayMinutes;
    bar.at(1, 2).text("Next event at " + start + " in " + number(left) + " min, errorlevel " +
                      number(st.nextEvent.u8(EventRecord::kErrorlevel)));
}

void helpPage(BarWriter& bar) {
    bar.at(1, 1).text("ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn");
    // 0x18 and 0x19 are the up and down arrows of the PC character set, written as cell contents.
    // The "-" after each also ends the hex escape; a digit or a letter from A to F there would be
    // taken into it.
    bar.at(1, 2).text("     (S)ecurity (O)verride Paging ^\x18-Inc Time ^\x19-Dec Time (F1)-(F7)=Extra Stats");
}

void drawPage(std::uint8_t page, BarWriter& bar) {
    switch (page) {
        case 1: callerAndCall(bar); break;
        case 2: callerHistory(bar); break;
        case 3: transfersAndFlags(bar); break;
        case 4: systemPage(bar); break;
        case 5: messagesAndAccount(bar); break;
        case 6: pageReason(bar); break;
        case 7: iemsiPage(bar); break;
        case 8: programPage(bar); break;
        case 9: helpPage(bar); break;
        default: break;
    }
}

// Sets the window and puts the cursor back where it was in screen terms
// (the console homes the cursor on every window change).
void setWindowKeepingCursor(int left, int top, int right, int bottom) {
    platform::LocalConsole& console = local();
    const platform::LocalConsole::Window before = console.window();
    // Both positions have to be read before setWindow homes the cursor. With the window's top at 3
    // and the cursor on its row 5, the screen row is 7; in a new window whose top is 1 the cursor
    // goes to row 7.
    const int screenX = before.left + console.whereX() - 1;
    const int screenY = before.top + console.whereY() - 1;
    console.setWindow(left, top, right, bottom);
    console.gotoXY(screenX - left + 1, screenY - top + 1);
}

}  // namespace

void drawStatusLine() {
    DoorState& st = doorState();
    if (!st.statusLineOn || st.statusPage() == kNoStatusLinePage) return;
    platform::LocalConsole& console = local();
    const std::uint8_t attribute = console.attribute();
    const int cursorX = console.whereX();
    const int cursorY = console.whereY();
    const platform::LocalConsole::Window window = console.window();
    // lastRow() is the upper of the two bar rows, not the bottom of the screen: when it is 24, the
    // bar fills rows 24 and 25 and the text window ends at row 23.
    const int r = console.lastRow();

    const std::uint8_t colour = barColour();
    // Pages write only their own text, so without this blanking the remains of the previous page
    // or of a longer value would stay between the fields.
    for (int y = r; y <= r + 1; ++y)
        for (int x = 1; x <= kColumns; ++x) console.putCell(x, y, ' ', colour);
    BarWriter bar(r, colour);
    drawPage(st.statusPage(), bar);

    // The window comes back narrowed to the rows above the bar, whatever it
    // was (after page 10 it reached the last row).
    console.setWindow(window.left, window.top, kColumns, r - 1);
    console.setAttribute(attribute);
    // Has to follow setWindow, which homes the cursor. The window's top left corner has not moved,
    // so the saved window-relative position still means the same screen cell.
    console.gotoXY(cursorX, cursorY);
}

void redrawStatusLineUnlessHeld() {
    if (doorState().statusLineHolds == 0) drawStatusLine();
}

StatusLineHeld::StatusLineHeld() { ++doorState().statusLineHolds; }
StatusLineHeld::~StatusLineHeld() { --doorState().statusLineHolds; }

void hideStatusLine() {
    platform::LocalConsole& console = local();
    const int r = console.lastRow();
    for (int y = r; y <= r + 1; ++y)
        for (int x = 1; x <= kColumns; ++x) console.putCell(x, y, ' ', colour::kLightGrey);
    const platform::LocalConsole::Window window = console.window();
    setWindowKeepingCursor(window.left, window.top, window.right, r + 1);
}

CountedString<8> flagSetText(std::uint8_t flags) {
    CountedString<8> t;
    // Bit 0 comes first, so the text reads the opposite way to a written binary number: flags 0x05
    // give "X-X-----".
    for (int bit = 0; bit < 8; ++bit) t += ((flags >> bit) & 1) != 0 ? 'X' : '-';
    return t;
}

void writeFlagSet(std::uint8_t flags) { local().write(flagSetText(flags).view()); }

bool withinPagingHours() {
    const BbsConfig& config = doorState().bbsConfig;
    const platform::LocalTime t = localNow();
    const auto day = static_cast<std::size_t>(t.dayOfWeek);
    // Each weekday has its own entry of 6 bytes, a length byte and five characters, so day 2 is
    // read 12 bytes after day 0. The end times are laid out the same way.
    const int start = minuteOfDay(config.text<5>(BbsConfig::kPagingStart + 6 * day).view());
    const int end = minuteOfDay(config.text<5>(BbsConfig::kPagingEnd + 6 * day).view());
    const int now = t.hour * 60 + t.minute;
    return start < now && now < end;
}

CountedString<9> dayMonthNameYear(std::string_view mmddyy) {
    const std::string_view s = mmddyy.substr(0, std::min<std::size_t>(8, mmddyy.size()));
    // No date recorded (a local session) shows as none.
    if (s.empty()) return {};
    // substr throws when its start lies past the end of the text, so a part missing from a short
    // date is returned empty instead: "01-05" comes out as "05-Jan-".
    auto part = [&s](std::size_t from, std::size_t n) {
        return from < s.size() ? s.substr(from, n) : std::string_view();
    };
    const std::uint16_t month = textToWord(part(0, 2));
    // A month the record should not hold shows as such rather than as
    // another month's name.
    const char* name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???";
    // Day, name and year with two dashes make 2 + 1 + 3 + 1 + 2 = 9 characters, exactly what the
    // result can hold.
    CountedString<9> out(part(3, 2));
    out.append("-").append(name).append("-").append(part(6, 2));
    return out;
}

}  // namespace marq
