#include "door/lifecycle/door_start.h"

#include <filesystem>
#include <string>

#include "door/bbs/drop_files.h"
#include "door/bbs/event_schedule.h"
#include "door/lifecycle/error_report.h"
#include "door/runtime/caller_clock.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/screen/output.h"
#include "door/sysop/status_line.h"
#include "exec/environment.h"
#include "platform/directory_cache.h"
#include "platform/dos_path.h"
#include "platform/host_file.h"
#include "platform/program_path.h"
#include "platform/services.h"
#include "records/bbs_config.h"
#include "records/event_record.h"
#include "records/modem_config.h"
#include "records/page_status.h"
#include "support/directory_path.h"
#include "support/file_access.h"
#include "support/program_end.h"
#include "support/text_file.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kLightRed = 12;
constexpr int kStartUpFailure = 1;

constexpr int kDayMinutes = 1440;

// The door state and every record image back to zero bytes (in place, as
// every reset is), the command words kept, then the values start-up gives
// before anything is read.
void clearDoorState() {
    DoorState& st = doorState();
    std::vector<std::string> words = std::move(st.commandWords);
    resetDoorState();
    st.commandWords = std::move(words);
    st.textColor = 7;
    st.textBackground = 0;
    st.statusLineOn = false;
    st.pageStatus = "1";
    st.callerRecord.setLanguage(1);
    st.plainAscii = true;
    st.callerRows = 24;
    st.clockRunning = true;
}

// The caller's LANGUAGE.RA record (language n is record n - 1; language 0
// is taken as the first). A failure leaves it zero and is not fatal. The
// door's opening loads it again for the caller's language, which is most
// often the one start-up read a moment before: that one is kept.
void loadLanguageRecord() {
    DoorState& st = doorState();
    const std::uint8_t language = st.callerRecord.language();
    const auto record = static_cast<std::uint16_t>(language > 0 ? language - 1 : 0);
    if (st.languageRecordRead == record) return;
    st.languageRecordRead = readRecord(st.raPath + "LANGUAGE.RA", st.languageRecord, record) ? record : -1;
}

// DOOR.SYS as the BBS wrote it for this node: port, node, locked speed,
// screen and printer. It cannot be opened: the program ends (exit code 1).
void readDoorSys(DoorState& st) {
    TextReader in;
    in.open("DOOR.SYS", kStartUpFailure);
    Text line = in.readLine();  // COMn:
    if (line.size() >= 4) {
        const std::int32_t port = textToLong(std::string_view(line.data() + 3, 1));
        if (port > 0) st.comPort = static_cast<std::uint8_t>(port - 1);
    }
    st.modemConfig.setU8(ModemConfig::kPort, static_cast<std::uint8_t>(st.comPort + 1));
    in.readLine();
    in.readLine();
    // A node number beyond what the field holds is no node.
    const std::int32_t node = textToLong(in.readLine().view());
    st.nodeNumber = static_cast<std::uint8_t>(node >= 0 && node <= 255 ? node : 0);
    st.modemConfig.setU32(ModemConfig::kLockedSpeed, textToWord(in.readLine().view()));
    st.localScreenOn = in.readLine() == "Y";
    st.printerOn = in.readLine() == "Y";
    in.close();
}

void fossilNotFound(std::uint8_t comPort) {
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(kLightRed);
    console.writeStdout("\r! FOSSIL NOT FOUND FOR COM PORT " + std::string(wordToText(comPort + 1u).view()) + "\r\n");
    // Why the line could not be opened, for the sysop to put right.
    if (!fossilInitError().empty()) console.writeStdout(fossilInitError() + "\r\n");
    beepFrames(1000, 10);
    endProgram(kStartUpFailure);
}

// A local session (no drop file) is the sysop's, at the sysop's terminal.
// Without one nobody could ever press a key, and the door would wait for
// good: a BBS that set the node directory wrongly would lose the node.
void requireSysopForLocalSession() {
    if (!doorState().localMode) return;
    const platform::LocalKeyboard* keyboard = platform::services().keyboard;
    if (keyboard != nullptr && keyboard->attended()) return;
    std::error_code ec;
    const std::string dir = std::filesystem::current_path(ec).string();
    exitWithError("! No drop file EXITINFO.BBS found in the node directory " + dir +
                      "\r\n! No sysop terminal for a local session",
                  kStartUpFailure);
}

}  // namespace

CountedString<79> programDirectory() {
    return CountedString<79>(platform::directoryPart(platform::programPath()));
}

void takeConfigPaths(DoorState& st) {
    st.textPath = normalizePath(st.bbsConfig.text<60>(BbsConfig::kTextPath).view());
    st.msgBasePath = normalizePath(st.bbsConfig.text<60>(BbsConfig::kMsgBasePath).view());
    const CountedString<60> semaphore = st.bbsConfig.text<60>(BbsConfig::kSemaphorePath);
    st.semaphorePath = semaphore.empty() ? st.raPath : CountedString<79>(normalizePath(semaphore.view()));
}

void readNodeAndPort(DoorState& st) {
    if (fileExists("DOOR.SYS")) {
        readDoorSys(st);
    } else if (fileExists("MODEM.RA")) {
        readFirstRecord("MODEM.RA", st.modemConfig);
        const std::uint8_t port = st.modemConfig.u8(ModemConfig::kPort);
        if (port > 0) st.comPort = static_cast<std::uint8_t>(port - 1);
    } else {
        st.comPort = 0;
    }
    st.nodeAssumed = st.nodeNumber == 0;
    if (st.nodeNumber == 0) st.nodeNumber = 1;
}

void initDoorUnit() {
    installDoorExitProc();
    // Start values, then the state cleared around them (see clearDoorState).
    clearDoorState();
    stampClockMinute();
    resetOutputState();
    setUnderlineCursor();

    DoorState& st = doorState();
    // A value of blanks only names no directory either.
    st.raPath = normalizePath(getEnvironment("RA").view());
    if (st.raPath.empty()) exitWithError("! Please set RA-Environment-Variable", kStartUpFailure);

    // The system directory's files, PAGESTAT.RA there or not, and the
    // node's EVENTS.RA: one reading of each directory answers them all.
    const platform::LookupStep step;

    if (!readFirstRecord(st.raPath + "config.ra", st.bbsConfig)) endProgram(kStartUpFailure);
    takeConfigPaths(st);

    if (!readFirstRecord(st.raPath + "sysinfo.bbs", st.sysInfo)) endProgram(kStartUpFailure);

    const std::string pageStat = st.raPath + "pagestat.ra";
    if (fileExists(pageStat)) {
        ByteImage<1> first;
        if (readFirstRecord(pageStat, first)) st.pageStatus[0] = static_cast<char>(first.u8(page_status::kStatus));
    }

    loadLanguageRecord();

    st.nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
    // The event scan only sets the distance when EVENTS.RA is there.
    st.minutesToEvent = kDayMinutes;
    scanEvents();
}

void openDoor(bool readDropFile) {
    DoorState& st = doorState();
    // The drop files, DOOR.SYS or MODEM.RA or neither, in the node's
    // directory: one reading of it answers them all.
    const platform::LookupStep step;
    platform::localConsole().setAttribute(kLightGrey);
    st.programDir = programDirectory();
    if (readDropFile) readExitInfo();

    if (st.callerRecord.language() == 0) st.callerRecord.setLanguage(1);
    loadLanguageRecord();

    readNodeAndPort(st);

    if (st.connectSpeed > 0) {
        if (!fossilInit(st.comPort)) fossilNotFound(st.comPort);
        st.remoteActive = true;
        fossilSetLine(st.comPort, st.modemConfig.u32(ModemConfig::kLockedSpeed), 8, 'N', 1);
    }
    st.idleSecondsLeft = st.bbsConfig.u16(BbsConfig::kInactivitySeconds);
    st.doorReady = true;
}

void startDoorScreen() {
    DoorState& st = doorState();
    requireSysopForLocalSession();
    st.statusLineOn = true;
    st.lastHousekeeping = 0;
    platform::LocalConsole& console = platform::localConsole();
    const int rows = console.lastRow() + 1;
    console.setWindow(1, 1, platform::LocalConsole::kColumns, st.statusPage() == kNoStatusLinePage ? rows : rows - 2);
    drawStatusLine();
}

void exitWithError(std::string_view message, int code) {
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(kLightRed);
    console.writeStdout("\r\n" + std::string(message) + "\r\n");
    console.writeStdout("Errorlevel " + std::string(longToText(code).view()) + "\r\n");
    beepTicks(1000, 4);
    endProgram(code);
}

}  // namespace marq
