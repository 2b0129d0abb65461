/*
 * Turns a field code of a display file into the text it shows. fieldText picks the caller's or the
 * system's table, falls back to the introducer and letter where the table has no entry, and fits
 * the result when the code was written with dots. The values come from the records held in
 * doorState(), from the clock, from the language texts and, for a few letters, from a BBS file
 * read at each use. An empty optional means "no such field", while an empty Text is a field with
 * nothing in it; the two must be kept apart, because only the first brings the code itself back on
 * the screen.
 */
#include "door/screen/code_fields.h"

#include <string>
#include <string_view>

#include "door/bbs/drop_files.h"
#include "door/bbs/event_schedule.h"
#include "door/runtime/door_state.h"
#include "door/screen/language_text.h"
#include "door/sysop/status_line.h"
#include "records/area_records.h"
#include "records/bbs_config.h"
#include "records/event_record.h"
#include "records/exit_info.h"
#include "records/file_area_record.h"
#include "records/limits_record.h"
#include "records/sys_info.h"
#include "records/user_record.h"
#include "support/date_time.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

// Sunday stands first because the table is indexed with localNow().dayOfWeek.
constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

Text number(std::int32_t v) { return Text(longToText(v).view()); }
Text word(std::uint16_t v) { return Text(wordToText(v).view()); }

// The word passes through a string of 10 characters, which bounds what a language file can put in
// the field.
Text yesNo(bool set) {
    CountedString<10> t(languageText(set ? 117 : 118).view());
    return Text(t.view());
}

Text flagSet(std::uint8_t bits) { return Text(flagSetText(bits).view()); }

// The name in record number - 1 of a BBS file in the system directory; the
// reader zero-fills (an empty name) what it cannot read, after its report.
template <class Record>
Text recordName(std::string_view file, std::uint16_t number) {
    Record record;
    // BBS record numbers count from 1 and the reader's from 0. The number must not be 0: 0 - 1
    // would wrap to 65535 in the cast, so callers answer 0 themselves.
    readRecord(doorState().raPath + file, record, static_cast<std::uint16_t>(number - 1));
    return Text(record.template text<40>(Record::kName).view());
}

// A letter that is no field shows as it came: the introducer, then the
// letter.
Text introducerText(std::uint8_t introducer, char code) {
    Text t;
    t += static_cast<char>(introducer);
    t += code;
    return t;
}

// A field value fitted to the width its code was written with: numbers
// (other than 0) right-aligned, everything else cut or padded on the right.
Text fitted(const Text& v, std::size_t width) {
    Text out;
    // The value's own text decides whether it is a number. In width 5, "42" becomes three spaces
    // and "42", while "0" reads as zero and becomes "0" and four spaces. A number longer than the
    // width keeps its leading digits: "12345" in width 3 shows "123".
    if (textToLong(v.view()) != 0) {
        if (width > v.size()) out = Text(std::string(width - v.size(), ' '));
        out += v.view().substr(0, width);
    } else {
        out = Text(v.view().substr(0, width));
        while (out.size() < width) out += ' ';
    }
    return out;
}

Text userRecordCount() {
    // The raw CONFIG.RA field, as the BBS stores it.
    std::string path = doorState().bbsConfig.text<60>(BbsConfig::kMsgBasePath) + "USERS.BBS";
    DosFile users;
    // The record size given to open is the unit of size() below, which therefore counts users, not
    // bytes. A file that cannot be opened shows as 0 users.
    if (users.open(path, UserRecord::size, OpenMode::ReadOnly) != 0) return word(0);
    std::uint32_t records = users.size();
    users.host().close();
    return number(static_cast<std::int32_t>(records));
}

}  // namespace

std::optional<Text> callerField(char code) {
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
            // The name is held in a local because the views taken below point into it. "AB CD"
            // gives "AB"; a name without a space gives an empty text.
            const CountedString<35> name = u.name();
            const std::size_t space = name.view().find(' ');
            return space == std::string_view::npos ? Text() : Text(name.view().substr(0, space));
        }
        case 'X': return yesNo(u.attribute1(UserRecord::kAttr1Ansi));
        case 'Y': return yesNo(u.attribute1(UserRecord::kAttr1PagePausing));
        case 'Z': return yesNo(u.attribute1(UserRecord::kAttr1ClearScreen));
        // The subtraction is signed, so a caller past the limit sees a negative number: 500 less
        // 620 shows -120. The limit is the state's own downloadLimitK, not the drop file's, which
        // system field 'T' shows.
        case '[': return number(static_cast<std::int32_t>(st.downloadLimitK) - u.todayK());
        case '!': {
            Text t;
            t += u.protocol();
            return t;
        }
        case '#':
            // Group 0 is answered here, as recordName needs a number of 1 or more.
            if (u.lastFileGroup() == 0) return "Not available";
            return recordName<GroupRecord>("fgroups.ra", u.lastFileGroup());
        case '$': return Text(u.address1().view());
        case '%': return Text(u.address2().view());
        case '&': return Text(u.address3().view());
        case '\'':
            switch (u.sex()) {
                case 0: return languageText(651);
                case 1: return languageText(652);
                case 2: return languageText(653);
                // Another value is still a field, only an empty one, so the code itself is not
                // shown.
                default: return Text();
            }
        case '(': return yesNo(u.attribute2(UserRecord::kAttr2PostBill));
        case ')':
            if (u.lastMsgGroup() == 0) return "Not Available";
            return recordName<GroupRecord>("mgroups.ra", u.lastMsgGroup());
        case '*': return word(u.lastFileGroup());
        case '+': return word(u.lastMsgGroup());
        case '0': return yesNo(u.attribute1(UserRecord::kAttr1FullScreenEditor));
        case '2': return yesNo(u.attribute2(UserRecord::kAttr2Hidden));
        case '3': return Text(u.handle().view());
        case '4': return Text(u.firstDate().view());
        case '5': return Text(u.birthDate().view());
        case '6': return Text(u.subDate().view());
        case '8': return yesNo(u.attribute2(UserRecord::kAttr2Avatar));
        case '9': return word(st.limitsRecord.u16(LimitsRecord::kRatioFiles));
        case ':': return word(st.limitsRecord.u16(LimitsRecord::kRatioKilobytes));
        case ';': return yesNo(u.attribute1(UserRecord::kAttr1FullScreenEditor));
        case '<':
            switch (u.dateFormat()) {
                case 1: return "DD-MM-YY";
                case 3: return "YY-MM-DD";
                case 4: return "DD-Mmm-YY";
                // Takes format 2 and any value outside 1 to 4.
                default: return "MM-DD-YY";
            }
        case '=': return u.forwardTo().empty() ? "OFF" : "ON";
        case '>': return Text(u.forwardTo().view());
        default: return std::nullopt;
    }
}

std::optional<Text> systemField(char code) {
    // Not const, unlike in callerField: 'U' writes to the held event.
    DoorState& st = doorState();
    const UserRecord& u = st.callerRecord;
    switch (code) {
        case 'A': return number(st.sysInfo.i32(SysInfo::kTotalCalls));
        case 'B': return Text(st.sysInfo.text<35>(SysInfo::kLastCaller).view());
        case 'F': return word(st.exitInfo.u16(ExitInfo::kDisplayCounter));
        // The seven day names are consecutive language texts: with Sunday as 0, Wednesday is 251 +
        // 3 = 254.
        case 'G': return languageText(static_cast<std::uint16_t>(251 + localNow().dayOfWeek));
        case 'H': return userRecordCount();
        case 'I': return Text(nowText().view());
        case 'J': return Text(dayMonthYearText(todayText().view()).view());
        case 'K': {
            // Both times become minutes after midnight, so a call that runs past midnight comes
            // out negative and gets a day added: login 23:50 and now 00:10 give 10 - 1430 = -1420,
            // then + 1440 = 20.
            int minutes = minuteOfDay(nowText().view()) - minuteOfDay(st.exitInfo.text<5>(ExitInfo::kLoginTime).view());
            if (minutes <= 0) minutes += 1440;
            return number(minutes);
        }
        case 'L':
        case 'N':
        case 'P': return "00";
        case 'M': return number(u.minutesUsedToday());
        case 'O': return word(st.exitInfo.u16(ExitInfo::kTimeLimit));
        case 'Q': return word(st.limitsRecord.u16(LimitsRecord::kDailyMinutes));
        case 'R': return word(st.connectSpeed);
        // The remainder keeps the index inside the seven names.
        case 'S': return kDayNames[localNow().dayOfWeek % 7];
        case 'T': return word(st.exitInfo.u16(ExitInfo::kDownloadLimit));
        case 'U':
            // The held event is marked as none before the schedule is scanned again, so that the
            // old one does not stand in for a new result. minutesToEvent has to be read after the
            // scan.
            st.nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
            scanEvents();
            return word(st.minutesToEvent);
        // Shows the event as it is held and scans nothing itself; a 'U' shown earlier is one way
        // it gets refreshed.
        case 'V': return Text(st.nextEvent.text<5>(EventRecord::kStartTime).view());
        case 'W': return word(st.nodeNumber);
        case 'Y':
            // As with the groups, area 0 must not reach recordName.
            if (u.lastMsgArea() == 0) return "Not Available";
            return recordName<MessageAreaRecord>("messages.ra", u.lastMsgArea());
        case 'Z':
            if (u.lastFileArea() == 0) return "Not Available";
            return recordName<FileAreaRecord>("files.ra", u.lastFileArea());
        case '1': return word(u.lastMsgArea());
        case '2': return word(u.lastFileArea());
        default: return std::nullopt;
    }
}

Text fieldText(CodeIntroducer fields, char letter, std::size_t width) {
    const bool system = fields == CodeIntroducer::systemField;
    // Any introducer other than systemField is looked up in the caller's table.
    const std::optional<Text> value = system ? systemField(letter) : callerField(letter);
    Text v = value ? *value : introducerText(system ? kSystemFieldCode : kCallerFieldCode, letter);
    // A letter that is no field is fitted like a value.
    if (!v.empty() && width > 2) v = fitted(v, width);
    return v;
}

}  // namespace marq
