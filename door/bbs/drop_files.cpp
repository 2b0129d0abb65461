#include "door/bbs/drop_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "door/bbs/event_schedule.h"
#include "door/runtime/door_state.h"
#include "platform/dos_path.h"
#include "platform/prepared_rewrite.h"
#include "platform/services.h"
#include "records/bbs_config.h"
#include "records/event_record.h"
#include "records/exit_info.h"
#include "records/limits_record.h"
#include "records/modem_config.h"
#include "records/user_record.h"
#include "support/file_access.h"
#include "support/io_error_report.h"
#include "support/replace_file.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

// Read and written under one name: the lookup is case-blind, so the BBS's
// own file is the one replaced, whatever its case; one made anew (after the
// sysop's shell deleted it) gets the name the BBS looks for.
constexpr char kExitInfoName[] = "EXITINFO.BBS";
constexpr char kDorinfoName[] = "DORINFO1.DEF";
constexpr char kDoorSysName[] = "DOOR.SYS";

bool isPathWord(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i)
        if (platform::isPathSeparator(word[i])) return true;
    return false;
}

// The local sysop at the keyboard, when no drop file came from the BBS.
void setUpLocalMode(DoorState& st) {
    st.callerRecord.clear();
    st.callerRecord.setName("Sysop");
    st.callerRecord.setHandle("Sysop");
    st.callerRecord.setLocation("This BBS");
    st.callerRecord.setBirthDate("01.01.80");
    st.callerRecord.setLevel(100);
    st.callerRows = static_cast<std::uint16_t>(platform::localConsole().lastRow());
    st.timeLeft = 60;
    st.creditedMinutes = 0;
    st.iemsiCall = false;
    st.ansiOn = true;
    st.avatarOn = false;
    st.plainAscii = false;
    st.connectSpeed = 0;
    st.limitsRecord.clear();
    st.limitsRecord.setU16(LimitsRecord::kDailyMinutes, 60);
    st.downloadLimitK = st.limitsRecord.downloadLimit(0);
    st.clockRunning = false;
    st.localMode = true;
    st.setStatusPage(1);
}

// The caller's record of LIMITS.RA for their security level; all zero when
// there is none (or the level is 0, which the zero record matches without a
// read).
void findLimitsRecord(DoorState& st) {
    st.limitsRecord.clear();
    const std::uint16_t level = st.callerRecord.level();
    DosFile file;
    // Only read: read-only, so a BBS directory the door may not write to
    // still gives the limits.
    if (openFile(file, st.raPath + "LIMITS.RA", LimitsRecord::size, OpenMode::ReadOnly)) {
        // Read in blocks of records (a file of the usual size in one read)
        // until the level's record is found or the file ends; a part record
        // at the end is none.
        constexpr std::uint32_t kBlockRecords = 64;
        std::vector<char> block(kBlockRecords * LimitsRecord::size);
        bool found = level == 0;  // the zero record is level 0's
        while (!found) {
            const std::uint32_t got = file.blockRead(block.data(), kBlockRecords);
            for (std::uint32_t i = 0; i < got && !found; ++i) {
                std::memcpy(st.limitsRecord.data(), block.data() + std::size_t{i} * LimitsRecord::size,
                            LimitsRecord::size);
                found = st.limitsRecord.u16(LimitsRecord::kLevel) == level;
            }
            if (got < kBlockRecords) break;
        }
        file.host().close();
    }
    if (st.limitsRecord.u16(LimitsRecord::kLevel) != level) st.limitsRecord.clear();
}

// "John Doe" splits into "John " and " Doe"; a name without a blank is all
// first name.
std::string_view firstName(std::string_view name) {
    std::size_t blank = name.find(' ');
    return blank == std::string_view::npos ? name : name.substr(0, blank + 1);
}
std::string_view lastName(std::string_view name) {
    std::size_t blank = name.find(' ');
    return blank == std::string_view::npos ? std::string_view{} : name.substr(blank);
}

class Lines {
public:
    // A text of the record never ends its line: a CR or LF in it would
    // make the next lines (the security level) whatever the text says.
    // Control bytes go as blanks.
    void add(std::string_view line) {
        for (char c : line) text_ += static_cast<unsigned char>(c) < 32 ? ' ' : c;
        text_.append("\r\n");
    }
    void add(std::int32_t number) { add(longToText(number).view()); }
    void yesNo(bool yes) { add(yes ? "Y" : "N"); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

std::string comPortText(const DoorState& st) {
    return st.connectSpeed > 0 ? "COM" + std::to_string(st.comPort + 1) : std::string("COM0");
}

}  // namespace

Text getSwitch(std::string_view letter) {
    Text wanted("-");
    wanted.append(upperText(letter).view());
    for (const std::string& word : doorState().commandWords) {
        if (isPathWord(word)) continue;
        CountedString<80> copy = upperText(word);
        if (!copy.empty() && copy[0] == '/') copy[0] = '-';
        if (copy.view().find(wanted.view()) == std::string_view::npos) continue;
        Text value(word);
        value.erase(0, letter.size() + 1);
        std::size_t end = value.view().find('/');
        if (end == std::string_view::npos) end = value.view().find('-');
        if (end != std::string_view::npos) value.cut(end);
        return value.empty() ? Text("+") : value;
    }
    return Text("-");
}

namespace {

// The caller, the call and the time from st.exitInfo as it was just read.
void takeExitInfo(DoorState& st) {
    std::copy_n(st.exitInfo.data() + ExitInfo::kUserRecord, UserRecord::size, st.callerRecord.data());
    if (st.callerRecord.language() == 0) st.callerRecord.setLanguage(1);
    findLimitsRecord(st);
    takeScreenLength(st);
    st.creditedMinutes = 0;
    st.timeLeft = st.exitInfo.u16(ExitInfo::kTimeLimit);
    st.iemsiCall = st.exitInfo.u8(ExitInfo::kIemsiCall) != 0;
    st.ansiOn = testBit(st.callerRecord.data() + UserRecord::kAttributes1, UserRecord::kAttr1Ansi);
    st.avatarOn = testBit(st.callerRecord.data() + UserRecord::kAttributes2, UserRecord::kAttr2Avatar);
    st.ripOn = st.exitInfo.u8(ExitInfo::kRipOn) != 0;
    st.errorFreeConnect = st.exitInfo.u8(ExitInfo::kErrorFree) != 0;
    st.connectSpeed = getSwitch("L") == "-" ? st.exitInfo.u16(ExitInfo::kConnectSpeed) : 0;
    st.plainAscii = !(st.ansiOn || st.avatarOn);
    st.downloadLimitK = st.limitsRecord.downloadLimit(st.connectSpeed);
    st.localMode = false;
}

// The time limit as writeExitInfo writes it: the BBS's with the credit.
std::int32_t creditedTimeLimit(const DoorState& st) {
    return std::clamp<std::int32_t>(st.exitInfo.u16(ExitInfo::kTimeLimit) + st.creditedMinutes, 0, 65535);
}

}  // namespace

void readExitInfo() {
    DoorState& st = doorState();
    if (fileExists(kExitInfoName) && readFirstRecord(kExitInfoName, st.exitInfo)) {
        takeExitInfo(st);
    } else {
        setUpLocalMode(st);
    }
    if (getSwitch("D") == "+") st.setStatusPage(10);
}

void readExitInfoBack() {
    DoorState& st = doorState();
    ExitInfo back;
    if (!fileExists(kExitInfoName) || !readFirstRecord(kExitInfoName, back)) {
        // Deleted or cut short by the child: the call goes on with the
        // record it had, and the door's end writes it.
        noteExitInfoGone();
        return;
    }
    if (st.localMode) {
        // A drop file that a child made for the local session.
        st.exitInfo = back;
        takeExitInfo(st);
        return;
    }
    // The minutes the door counted are its own; the child's change to the
    // limit it was given is added to them.
    const std::int32_t change = back.u16(ExitInfo::kTimeLimit) - creditedTimeLimit(st);
    const std::int32_t timeLeft = st.timeLeft;
    st.exitInfo = back;
    takeExitInfo(st);
    st.timeLeft = static_cast<std::uint16_t>(std::clamp<std::int32_t>(timeLeft + change, 0, 65535));
    st.exitInfoGone = false;
}

namespace {

// The EXITINFO.BBS the door hands back: the record read, with the caller's
// record, speed and time as they are now. Copies of bytes only, so that a
// fatal-signal handler may build it too. The credit goes into the copies
// that are written, not into the state: the file is written before every
// child program and again at the end.
ExitInfo exitInfoToWrite(const DoorState& st) {
    UserRecord record = st.callerRecord;
    // Each within its field: a credit wider than the minutes used can hold
    // stops at the field's end instead of wrapping round.
    const std::int32_t used = record.minutesUsedToday() - st.creditedMinutes;
    record.setMinutesUsedToday(static_cast<std::int16_t>(std::clamp(used, -32768, 32767)));
    ExitInfo out = st.exitInfo;
    out.setU16(ExitInfo::kTimeLimit, static_cast<std::uint16_t>(creditedTimeLimit(st)));
    std::copy_n(record.data(), UserRecord::size, out.data() + ExitInfo::kUserRecord);
    out.setU16(ExitInfo::kConnectSpeed, st.connectSpeed);
    return out;
}

}  // namespace

void writeExitInfo() {
    DoorState& st = doorState();
    if (st.callerRecord.name() == "Sysop") return;
    const ExitInfo out = exitInfoToWrite(st);
    int result = replaceFile(kExitInfoName,
                             std::string_view(reinterpret_cast<const char*>(out.data()), ExitInfo::size));
    if (result != 0)
        reportIoError(kExitInfoName, result, 0);
    else
        st.exitInfoGone = false;
}

void writeExitInfoIfGone() {
    if (doorState().exitInfoGone) writeExitInfo();
}

void noteExitInfoGone() {
    DoorState& st = doorState();
    st.exitInfoGone = true;
    const platform::HostPath target = platform::hostPathForCreate(kExitInfoName);
    if (!target.ok() || !st.exitInfoAfterCrash.prepare(target.path)) st.exitInfoAfterCrash.clear();
}

void writeExitInfoAfterCrash() {
    DoorState& st = doorState();
    if (!st.exitInfoGone) return;
    // One attempt: the exit procedures that follow in the handler must not
    // try it again with the door's ordinary rewrite.
    st.exitInfoGone = false;
    if (st.callerRecord.name() == "Sysop") return;
    const ExitInfo out = exitInfoToWrite(st);
    st.exitInfoAfterCrash.write(out.data(), ExitInfo::size);
}

void writeDorinfo(bool useHandle) {
    const DoorState& st = doorState();
    if (st.localMode) return;
    const UserRecord& u = st.callerRecord;
    const CountedString<35> sysop = st.bbsConfig.text<35>(BbsConfig::kSysopName);
    const CountedString<35> name = u.name();
    Lines l;
    // The name's room runs up to the sysop's name behind it; the length the
    // record stores is read within that room.
    constexpr std::size_t kBbsNameRoom = BbsConfig::kSysopName - BbsConfig::kBbsName - 1;
    l.add(st.bbsConfig.text<kBbsNameRoom>(BbsConfig::kBbsName).view());
    l.add(firstName(sysop.view()));
    l.add(lastName(sysop.view()));
    l.add(comPortText(st));
    std::string speed = std::string(wordToText(st.connectSpeed).view()) + " BAUD";
    if (st.errorFreeConnect) speed += "-R";
    l.add(speed + ",N,8,1");
    l.add("0");
    if (useHandle) {
        l.add(u.handle().view());
        l.add("");
    } else {
        l.add(firstName(name.view()));
        l.add(lastName(name.view()));
    }
    l.add(u.location().view());
    l.add(st.plainAscii ? "0" : st.avatarOn ? "2" : "1");
    l.add(u.level());
    l.add(st.timeLeft);
    replaceFile(kDorinfoName, l.text());
}

void writeDoorSys() {
    const DoorState& st = doorState();
    if (st.localMode) return;
    const UserRecord& u = st.callerRecord;
    Lines l;
    l.add(comPortText(st) + ":");                                             // 1
    l.add(st.connectSpeed);                                                   // 2
    l.add("8");                                                               // 3
    l.add(st.nodeNumber);                                                     // 4
    l.add(longToText(static_cast<std::int32_t>(st.modemConfig.u32(ModemConfig::kLockedSpeed))).view());  // 5
    l.add("Y");                                                               // 6
    l.yesNo(st.printerOn);                                                    // 7
    l.yesNo(scrollLockOn());                                                  // 8
    l.add("N");                                                               // 9
    l.add(u.name().view());                                                   // 10
    l.add(u.location().view());                                               // 11
    l.add(u.homePhone().view());                                              // 12
    l.add(u.dataPhone().view());                                              // 13
    l.add("");                                                                // 14
    l.add(u.level());                                                         // 15
    l.add(u.callCount());                                                     // 16
    l.add(u.lastDate().view());                                               // 17
    l.add(static_cast<std::int32_t>(st.timeLeft) * 60);                       // 18
    l.add(st.timeLeft);                                                       // 19
    l.add(st.plainAscii ? "NG" : "GR");                                       // 20
    l.add(u.screenLength());                                                  // 21
    l.add("N");                                                               // 22
    l.add("");                                                                // 23
    l.add("");                                                                // 24
    l.add(u.subDate().view());                                                // 25
    l.add(st.exitInfo.i16(ExitInfo::kUserRecordNumber));                      // 26
    const char protocol = u.protocol();
    l.add(std::string_view(&protocol, 1));                                    // 27
    l.add(u.uploads());                                                       // 28
    l.add(u.downloads());                                                     // 29
    l.add(u.todayK());                                                        // 30
    l.add(st.exitInfo.u16(ExitInfo::kDownloadLimit));                         // 31
    l.add(u.birthDate().view());                                              // 32
    l.add(st.msgBasePath.view());                                             // 33
    l.add(st.msgBasePath.view());                                             // 34
    l.add(st.bbsConfig.text<35>(BbsConfig::kSysopName).view());               // 35
    l.add(u.handle().view());                                                 // 36
    l.add(st.nextEvent.text<5>(EventRecord::kStartTime).view());              // 37
    l.yesNo(st.errorFreeConnect);                                             // 38
    l.add("N");                                                               // 39
    l.add("Y");                                                               // 40
    l.add(st.bbsConfig.u8(BbsConfig::kDefaultColour));                        // 41
    l.add("0");                                                               // 42
    l.add("");                                                                // 43
    l.add(st.exitInfo.text<5>(ExitInfo::kLoginTime).view());                  // 44
    l.add(u.lastTime().view());                                               // 45
    l.add(32768);                                                             // 46
    l.add("0");                                                               // 47
    l.add(u.uploadsK());                                                      // 48
    l.add(u.downloadsK());                                                    // 49
    l.add(u.comment().view());                                                // 50
    l.add("0");                                                               // 51
    l.add(u.messagesPosted());                                                // 52
    replaceFile(kDoorSysName, l.text());
}

void writeDropFiles() {
    writeDorinfo(false);
    writeDoorSys();
    writeExitInfo();
}

}  // namespace marq
