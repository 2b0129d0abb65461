/*
 * Turns the text being written, one byte at a time, into what goes out: expandChar passes a byte
 * through, or collects it into a code and returns the code's value once it is complete. The
 * pending code lives in the shared macroState() between calls, so a code may be split over several
 * writes. Some codes return no text but act at once: they set the colour, clear the screen, wait
 * for Enter, hang up, or write a whole file or language text. Each code step resets the pending
 * state before it acts, because that action may write through this same reader. Nested writing is
 * bounded twice, by its depth and by the number of texts one outermost display may bring in.
 */
#include "door/code_reader.h"

#include <string>
#include <string_view>

#include "console/emulate_local.h"
#include "door/display_file.h"
#include "door/door_state.h"
#include "door/drop_files.h"
#include "door/event_schedule.h"
#include "door/fossil.h"
#include "door/key_input.h"
#include "door/language_text.h"
#include "door/macro_state.h"
#include "door/output.h"
#include "door/status_line.h"
#include "support/date_time.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

// Introducers and the bytes that always pass through.
constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7, kCtrlK = 11, kCtrlW = 23;
constexpr std::uint8_t kLineFeed = 10, kReturn = 13, kAvatarCommand = 22, kAvatarRepeat = 25, kEsc = 27;

// codeState values.
constexpr std::uint8_t kIdle = 0, kIntroduced = 1, kColourDigits = 2, kNumber = 3, kFileName = 4;
// codeKind values.
constexpr std::uint8_t kAtCode = 0;

// The "@" that opens the code is already taken when matching starts, so only the rest stands here.
constexpr std::string_view kClearScreenCode = "CLS@";
// Indexed by dayOfWeek, with Sunday as 0.
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Record sizes and name offsets of the BBS files the area and group codes
// read; every name is a text of capacity 40.
constexpr std::uint32_t kGroupRecord = 153, kMessageAreaRecord = 224, kFileAreaRecord = 168;
constexpr std::size_t kGroupName = 2, kAreaName = 4;

// How deep texts brought in by codes (display files, language texts, the
// animated prompt) may nest inside the text being written. A file or text
// that brings in itself, directly or through another, would otherwise
// recurse until the stack runs out; a code past the limit is dropped.
constexpr int kNestingLimit = 4;
int gNestingDepth = 0;

// The allowance of the display being written (DisplayWork).
int gOpenDisplays = 0;
// Filled by the outermost DisplayWork and counted down by nested(). The depth limit alone would
// not bound the work: files with ten codes each, four levels deep, would come to 11110 texts.
int gTextsLeft = 0;

// Runs the nested writing of a code, one level deeper; nothing when the
// depth or the display's allowance is reached.
template <typename Show>
void nested(Show show) {
    // Comes before the test of gTextsLeft: for a code met outside any open display this object is
    // the outermost one and fills the allowance, which would otherwise still be used up or zero.
    // Inside an open display it only adds to the count.
    const DisplayWork work;
    if (gNestingDepth >= kNestingLimit || gTextsLeft == 0) return;
    --gTextsLeft;
    struct Level {
        Level() { ++gNestingDepth; }
        ~Level() { --gNestingDepth; }  // also when the program ends inside
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    } level;
    show();
}

// The view is given its length, so a zero byte counts as one character instead of ending the text.
Text single(std::uint8_t b) { return Text(std::string_view(reinterpret_cast<const char*>(&b), 1)); }

// Gives a broken code back as ordinary text, so "@CAT" comes out unchanged: "@CA" is returned when
// the A does not fit, and the T then passes as a plain byte. The collected part is usually a view
// of codeText, so it is copied before the reset.
Text failBack(std::string_view introducer, std::string_view collected) {
    Text t(introducer);
    t += collected;
    resetMacroState();
    return t;
}

// An unknown field letter comes back with its introducer, as it was written.
Text introducerText(std::uint8_t kind, char code) {
    Text t;
    t += static_cast<char>(kind);
    t += code;
    return t;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

Text number(std::int32_t v) { return Text(longToText(v).view()); }
Text word(std::uint16_t v) { return Text(wordToText(v).view()); }

// Language texts 117 and 118 are the two answers, each cut to 10 characters.
Text yesNo(bool set) {
    CountedString<10> t(languageText(set ? 117 : 118).view());
    return Text(t.view());
}

Text flagSet(std::uint8_t bits) { return Text(flagSetText(bits).view()); }

// The name in record number - 1 of a BBS file in the system directory; the
// reader zero-fills (an empty name) what it cannot read, after its report.
template <std::size_t Size>
Text recordName(std::string_view file, std::uint16_t number, std::size_t offset) {
    // Record numbers count from 1 and 0 means none. Callers must rule out 0 first, since number -
    // 1 would wrap to 65535.
    ByteImage<Size> record;
    readRecord(doorState().raPath + file, record, static_cast<std::uint16_t>(number - 1));
    return Text(record.template text<40>(offset).view());
}

Text userRecordCount() {
    // The raw CONFIG.RA field, as the BBS stores it.
    std::string path = doorState().bbsConfig.text<60>(BbsConfig::kMsgBasePath) + "USERS.BBS";
    // Opened with the user record's length, so size() counts records and not bytes. A file that
    // cannot be opened gives "0".
    DosFile users;
    if (users.open(path, UserRecord::size, OpenMode::ReadOnly) != 0) return word(0);
    std::uint32_t records = users.size();
    users.host().close();
    return number(static_cast<std::int32_t>(records));
}

// Looks up the value of a Ctrl-F code, mostly from the caller's record in memory; only the two
// group names read a file. An empty result writes nothing, whatever width was asked for.
Text callerField(char code) {
    const DoorState& st = doorState();
    const UserRecord& u = st.callerRecord;
    switch (code) {
        case 'A': return Text(u.name().view());
        case 'B': return Text(u.location().view());
        case 'D': return Text(u.dataPhone().view());
        case 'E': return Text(u.homePhone().view());
        case 'F': return Text(u.lastDate().view());
        case 'G': return Text(u.lastTime().view());
        case 'H': return flagSet(u.flags(0));
        case 'I': return flagSet(u.flags(1));
        case 'J': return flagSet(u.flags(2));
        case 'K': return flagSet(u.flags(3));
        case 'M': return word(u.messagesPosted());
        case 'N': return number(u.highMsgRead());
        case 'O': return word(u.level());
        case 'P': return number(u.callCount());
        case 'Q': return number(u.uploads());
        case 'R': return number(u.uploadsK());
        case 'S': return number(u.downloads());
        case 'T': return number(u.downloadsK());
        case 'U': return number(u.minutesUsedToday());
        case 'V': return word(u.screenLength());
        case 'W': {
            const CountedString<35> name = u.name();
            // The first name is what stands before the first space; a name without a space gives
            // an empty text.
            const std::size_t space = name.view().find(' ');
            return space == std::string_view::npos ? Text() : Text(name.view().substr(0, space));
        }
        case 'X': return yesNo(u.attribute1(UserRecord::kAttr1Ansi));
        case 'Y': return yesNo(u.attribute1(UserRecord::kAttr1PagePausing));
        case 'Z': return yesNo(u.attribute1(UserRecord::kAttr1ClearScreen));
        // Signed, so the figure goes below zero once todayK passes the limit.
        case '[': return number(static_cast<std::int32_t>(st.downloadLimitK) - u.todayK());
        case '!': {
            Text t;
            t += u.protocol();
            return t;
        }
        case '#':
            if (u.lastFileGroup() == 0) return "Not available";
            return recordName<kGroupRecord>("fgroups.ra", u.lastFileGroup(), kGroupName);
        case '$': return Text(u.address1().view());
        case '%': return Text(u.address2().view());
        case '&': return Text(u.address3().view());
        case '\'':
            switch (u.sex()) {
                case 0: return languageText(651);
                case 1: return languageText(652);
                case 2: return languageText(653);
                default: return Text();
            }
        case '(': return yesNo(u.attribute2(UserRecord::kAttr2PostBill));
        case ')':
            if (u.lastMsgGroup() == 0) return "Not Available";
            return recordName<kGroupRecord>("mgroups.ra", u.lastMsgGroup(), kGroupName);
        case '*': return word(u.lastFileGroup());
        case '+': return word(u.lastMsgGroup());
        case '0': return yesNo(u.attribute1(UserRecord::kAttr1FullScreenEditor));
        case '2': return yesNo(u.attribute2(UserRecord::kAttr2Hidden));
        case '3': return Text(u.handle().view());
        case '4': return Text(u.firstDate().view());
        case '5': return Text(u.birthDate().view());
        case '6': return Text(u.subDate().view());
        case '8': return yesNo(u.attribute2(UserRecord::kAttr2Avatar));
        case '9': return word(st.limitsRecord.u16(28));
        case ':': return word(st.limitsRecord.u16(30));
        case ';': return yesNo(u.attribute1(UserRecord::kAttr1FullScreenEditor));
        case '<':
            switch (u.dateFormat()) {
                case 1: return "DD-MM-YY";
                case 3: return "YY-MM-DD";
                case 4: return "DD-Mmm-YY";
                default: return "MM-DD-YY";
            }
        case '=': return u.forwardTo().empty() ? "OFF" : "ON";
        case '>': return Text(u.forwardTo().view());
        default: return introducerText(kCtrlF, code);
    }
}

// Looks up the value of a Ctrl-K code. Unlike the caller's fields, some of these act: U scans the
// events again, X ends the call and "/" clears the rest of the line.
Text systemField(char code) {
    DoorState& st = doorState();
    const UserRecord& u = st.callerRecord;
    switch (code) {
        case 'A': return number(st.sysInfo.i32(sys_info::kTotalCalls));
        case 'B': return Text(st.sysInfo.text<35>(sys_info::kLastCaller).view());
        case 'F': return word(st.exitInfo.u16(ExitInfo::kDisplayCounter));
        // The day names are seven language texts in a row from 251, Sunday first, so Wednesday (3)
        // is text 254.
        case 'G': return languageText(static_cast<std::uint16_t>(251 + localNow().dayOfWeek));
        case 'H': return userRecordCount();
        case 'I': return Text(nowText().view());
        case 'J': return Text(dayMonthYearText(todayText().view()).view());
        case 'K': {
            // A call that runs past midnight gives a negative difference, put right by a day's
            // minutes: login 23:50 and now 00:10 is 10 - 1430 = -1420, and + 1440 makes 20.
            int minutes = minuteOfDay(nowText().view()) - minuteOfDay(st.exitInfo.text<5>(ExitInfo::kLoginTime).view());
            if (minutes <= 0) minutes += 1440;
            return number(minutes);
        }
        case 'L':
        case 'N':
        case 'P': return "00";
        case 'M': return number(u.minutesUsedToday());
        case 'O': return word(st.exitInfo.u16(ExitInfo::kTimeLimit));
        case 'Q': return word(st.limitsRecord.u16(limits_record::kDailyMinutes));
        case 'R': return word(st.connectSpeed);
        case 'S': return kDayNames[localNow().dayOfWeek % 7];
        case 'T': return word(st.exitInfo.u16(ExitInfo::kDownloadLimit));
        case 'U':
            // The stored event is marked as none first, so that one found earlier does not stand
            // in for the result of this scan. Code V only reads nextEvent, so it shows what the
            // latest scan left there.
            st.nextEvent.setU8(event_record::kStatus, event_record::kNoEvent);
            scanEvents();
            return word(st.minutesToEvent);
        case 'V': return Text(st.nextEvent.text<5>(event_record::kStartTime).view());
        case 'W': return word(st.nodeNumber);
        case 'X':
            if (st.remoteActive) hangUp();
            return Text();
        case 'Y':
            if (u.lastMsgArea() == 0) return "Not Available";
            return recordName<kMessageAreaRecord>("messages.ra", u.lastMsgArea(), kAreaName);
        case 'Z':
            if (u.lastFileArea() == 0) return "Not Available";
            return recordName<kFileAreaRecord>("files.ra", u.lastFileArea(), kAreaName);
        case '1': return word(u.lastMsgArea());
        case '2': return word(u.lastFileArea());
        case '/':
            clearToEol();
            return Text();
        default: return introducerText(kCtrlK, code);
    }
}

// A field value fitted to the width its code was written with: numbers
// (other than 0) right-aligned, everything else cut or padded on the right.
Text fitted(const Text& v, std::size_t width) {
    // At width 5, "123" becomes two blanks and "123", while "Bob" becomes "Bob" and two blanks. A
    // value that is too long keeps its first characters in both cases, so "123456" at width 3 is
    // "123".
    Text out;
    if (textToLong(v.view()) != 0) {
        if (width > v.size()) out = Text(std::string(width - v.size(), ' '));
        out += v.view().substr(0, width);
    } else {
        out = Text(v.view().substr(0, width));
        while (out.size() < width) out += ' ';
    }
    return out;
}

// Handles a byte while no code is open. An empty return means the byte was taken, either as the
// start of a code or as a one-byte command.
Text idleStep(std::uint8_t b) {
    MacroState& m = macroState();
    DoorState& st = doorState();
    switch (b) {
        case '@':
            // The "@" is held back until the next bytes show whether it opens a code; if they do
            // not, failBack returns it together with them, so "@@" comes out whole.
            m.codeState = kIntroduced;
            m.codeKind = kAtCode;
            m.codeText.clear();
            return Text();
        case kCtrlA: {
            // The wait takes place inside this call, through pollKey, so the time limit, the
            // carrier check and the sysop's hot keys keep working. Enter from either keyboard ends
            // it.
            KeyEvent key;
            do pollKey(key);
            while (key.character() != kReturn);
            return Text();
        }
        case kCtrlD:
        case kCtrlE: {
            // Changes the page pausing bit in the caller's record itself, so the setting outlasts
            // the text that carried the code.
            std::uint8_t bits = st.callerRecord.attributes1();
            setBit(&bits, UserRecord::kAttr1PagePausing, b == kCtrlD ? 1 : 0);
            st.callerRecord.setAttributes1(bits);
            return Text();
        }
        case kCtrlF:
        case kCtrlK:
            m.codeKind = b;
            m.codeState = kIntroduced;
            // The introducer and the letter count as the first two columns and every dot between
            // them adds one: Ctrl-F, three dots and A ask for 5.
            m.fieldWidth = 2;
            return Text();
        case kCtrlG:
            // With a caller on the line the bell goes out raw and no text is returned; otherwise
            // the local speaker sounds.
            if (st.remoteActive)
                sendRaw("\a");
            else
                beepTicks(1200, 4);
            return Text();
        case kCtrlW:
            delayTicks(18);
            // A text of pauses is a long wait; the key poll's checks (the
            // time limit, the carrier) go on. No code or sequence is open
            // here for what they write to land in.
            checkTime();
            return Text();
        default: return single(b);
    }
}

// After "@" there are three ways on: X for a colour, Y for a prompt, both only as the very next
// byte, or the letters of "CLS@".
Text atCodeStep(std::uint8_t b) {
    MacroState& m = macroState();
    const char c = static_cast<char>(b);
    if ((c == 'X' || c == 'Y') && m.codeText.empty()) {
        m.codeState = c == 'X' ? kColourDigits : kNumber;
        return Text();
    }
    // Behind collected text an X or Y is dropped, so "@CXLS@" still clears.
    if (c == 'X' || c == 'Y') return Text();
    m.codeText += c;
    // Tested on each byte, so text that merely contains an "@" is held back only until the first
    // byte that does not fit.
    if (!kClearScreenCode.starts_with(m.codeText.view())) return failBack("@", m.codeText.view());
    if (m.codeText.view() == kClearScreenCode) {
        // Reset first, so that whatever clearing the screen writes meets an idle reader.
        resetMacroState();
        clearScreen();
    }
    return Text();
}

// Reads the two hex digits that follow "@X" or Ctrl-K "[". The first is the background and the
// second the foreground: "1E" is 16 * 1 + 14 = 30, yellow on blue.
Text colourStep(std::uint8_t b) {
    MacroState& m = macroState();
    const std::string_view failText = m.codeKind == kAtCode ? std::string_view("@X") : std::string_view("\x0b[");
    // hexDigitValue gives 255 for a character that is no hex digit.
    if (hexDigitValue(static_cast<char>(b)) == 255) return failBack(failText, {});
    m.codeText += static_cast<char>(b);
    if (m.codeText.size() < 2) return Text();
    const std::uint8_t attribute =
        static_cast<std::uint8_t>(16 * hexDigitValue(m.codeText[0]) + hexDigitValue(m.codeText[1]));
    resetMacroState();
    setColor(attribute);
    return Text();
}

// "@Y" + "nnn-mmm": the prompt numbers are bytes; a larger number is taken
// as the highest prompt number.
std::uint8_t promptNumber(std::string_view digits) {
    std::uint16_t n = textToWord(digits);
    return static_cast<std::uint8_t>(n > 255 ? 255 : n);
}

Text promptStep(std::uint8_t b) {
    MacroState& m = macroState();
    const char c = static_cast<char>(b);
    // The place of this byte in "nnn-mmm", counted from 1: the dash belongs at 4 and the seventh
    // byte completes the code. "@Y001-012" runs prompts 1 to 12.
    const std::size_t position = m.codeText.size() + 1;
    if (position < 7) {
        m.codeText += c;
        const bool fits = position == 4 ? c == '-' : isDigit(c);
        if (!fits) return failBack("@Y", m.codeText.view());
        return Text();
    }
    m.codeText += c;
    const std::string_view text = m.codeText.view();
    // Both numbers are taken out before the reset, because text is a view of codeText.
    const std::uint8_t first = promptNumber(text.substr(0, 3));
    const std::uint8_t last = promptNumber(text.substr(4, 3));
    resetMacroState();
    nested([&] { animatedPrompt(first, 1, last); });
    return isDigit(c) ? Text() : Text("@Y");
}

// Ctrl-K "]" takes exactly three digits, so text 7 is written "007". The number is read before the
// reset, and the text goes through nested() because it may hold codes of its own.
Text languageTextStep(std::uint8_t b) {
    MacroState& m = macroState();
    m.codeText += static_cast<char>(b);
    if (!isDigit(static_cast<char>(b))) return failBack("\x0b]", m.codeText.view());
    if (m.codeText.size() < 3) return Text();
    const std::uint16_t n = textToWord(m.codeText.view());
    resetMacroState();
    nested([&] { writeText(languageText(n)); });
    return Text();
}

Text fileNameStep(std::uint8_t b) {
    MacroState& m = macroState();
    if (b == '|') {
        // The name is copied before the reset and cut to 12 characters, the length of a DOS name:
        // 8, a dot and 3. The file is looked for under textPath.
        CountedString<12> name(m.codeText.view());
        resetMacroState();
        nested([&] { displayFile(doorState().textPath + name, CharSet(), CharSet()); });
        return Text();
    }
    m.codeText += static_cast<char>(b);
    // Only bytes 32 to 127 may stand in a name; any other ends the code and gives back everything
    // collected, that byte included.
    if (b < 32 || b > 127) return failBack("\x0b!", m.codeText.view());
    return Text();
}

Text fieldStep(std::uint8_t b) {
    MacroState& m = macroState();
    const char c = static_cast<char>(b);
    if (c == '.') {
        // The width stops at 255; further dots are still taken but change nothing.
        if (m.fieldWidth < 255) ++m.fieldWidth;
        return Text();
    }
    // These three open longer codes only after Ctrl-K. After Ctrl-F, "[" and "!" are fields of the
    // caller, so the kind is tested first.
    if (m.codeKind == kCtrlK) {
        switch (c) {
            case '[': m.codeState = kColourDigits; return Text();
            case ']': m.codeState = kNumber; return Text();
            case '!': m.codeState = kFileName; return Text();
            default: break;
        }
    }
    // Kind and width are kept aside because the reset comes before the lookup, which may itself
    // write to the screen or hang up.
    const std::uint8_t kind = m.codeKind;
    const std::size_t width = m.fieldWidth;
    resetMacroState();
    Text v = kind == kCtrlF ? callerField(c) : systemField(c);
    // Width 2 means no dots were written, and the value then goes out at its full length. With two
    // dots a name is cut or padded to 4.
    if (!v.empty() && width > 2) v = fitted(v, width);
    return v;
}

}  // namespace

// Only the outermost object fills the allowance. An inner one leaves it alone, so the texts
// brought in at every level draw on one common total.
DisplayWork::DisplayWork() {
    if (gOpenDisplays++ == 0) gTextsLeft = kTexts;
}
DisplayWork::~DisplayWork() { --gOpenDisplays; }

// Returns what is to be written in place of b, empty when a code has taken it. Bytes passed by the
// first test leave the pending code as it is: a carriage return inside "@CLS@" goes out and the
// code still completes.
Text expandChar(std::uint8_t b) {
    // Operand bytes of an ANSI or AVATAR sequence are never codes, and a line
    // end may stand inside a pending code.
    if (emulationBusy() || b == kLineFeed || b == kReturn || b == kAvatarCommand || b == kAvatarRepeat || b == kEsc)
        return single(b);
    const MacroState& m = macroState();
    switch (m.codeState) {
        case kIdle: return idleStep(b);
        case kIntroduced: return m.codeKind == kAtCode ? atCodeStep(b) : fieldStep(b);
        case kColourDigits: return colourStep(b);
        case kNumber: return m.codeKind == kAtCode ? promptStep(b) : languageTextStep(b);
        case kFileName: return fileNameStep(b);
        default: resetMacroState(); return single(b);
    }
}

}  // namespace marq
