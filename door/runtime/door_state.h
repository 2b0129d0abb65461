// The door runtime's state: one record for the whole run, zero at start-up,
// filled by the start-up against the BBS files and by the drop file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/byte_image.h"
#include "support/counted_string.h"
#include "records/user_record.h"

namespace marq {

class EmulatorSink;

// The status page (DoorState::statusPage) the sysop hides the status line
// with.
inline constexpr std::uint8_t kNoStatusLinePage = 10;

// EXITINFO.BBS, the drop file through which the BBS hands the caller over
// and takes them back: one record of 2363 bytes, carried whole.
class ExitInfo : public ByteImage<2363> {
public:
    enum Offset : std::size_t {
        kConnectSpeed = 0,
        kUserRecord = 241,
        kLoginTime = 1278,
        kTimeLimit = 1293,
        kUserRecordNumber = 1299,
        kDisplayCounter = 1303,
        kDownloadLimit = 1305,
        kWantsChat = 1317,
        kErrorFree = 1971,
        kSysopNext = 1972,
        kIemsiCall = 1973,
        kIemsiTerminal = 2097,
        kIemsiSoftware = 2138,
        kPageReason = 2182,
        kStatusPage = 2263,
        kRipOn = 2276,
    };
};

// CONFIG.RA, as far as the door reads it.
class BbsConfig : public ByteImage<6331> {
public:
    enum Offset : std::size_t {
        kPagingStart = 595,  // 7 x 6: time texts HH:MM, day 0 = Sunday
        kPagingEnd = 637,
        kTextPath = 812,
        kMsgBasePath = 995,
        kBbsName = 1258,
        kSysopName = 1374,
        kInactivitySeconds = 1479,
        kStopClockInChat = 1498,
        kDefaultColour = 1522,
        kStatusForeground = 1524,
        kStatusBackground = 1525,
        kHighlightForeground = 1528,
        kHighlightBackground = 1529,
        kSysopCommands = 1552,  // 10 x 61
        kProtocolAvailability = 2280,
        kExternalChat = 2822,
        kSemaphorePath = 3027,
        kFileBasePath = 3089,
    };
};

// SYSINFO.BBS, as far as the door reads it.
namespace sys_info {
constexpr std::size_t kTotalCalls = 0;  // 32 bits
constexpr std::size_t kLastCaller = 4;  // text, capacity 35
}  // namespace sys_info

struct DoorState {
    // BBS paths, each ending in a separator once set.
    CountedString<79> raPath;
    CountedString<79> textPath;
    CountedString<79> msgBasePath;
    CountedString<79> semaphorePath;
    CountedString<79> programDir;

    // Loaded BBS records.
    BbsConfig bbsConfig;
    ByteImage<168> sysInfo;
    ByteImage<466> languageRecord;
    ByteImage<1159> modemConfig;
    ExitInfo exitInfo;
    // EXITINFO.BBS was deleted (by the sysop's shell) or spoilt (by a
    // child program) and not written since.
    bool exitInfoGone = false;
    UserRecord callerRecord;
    ByteImage<80> limitsRecord;
    ByteImage<19> nextEvent;

    // The call.
    std::uint16_t connectSpeed = 0;
    std::uint8_t comPort = 0;
    std::uint8_t nodeNumber = 0;
    bool nodeAssumed = false;  // no DOOR.SYS (or no number in it): node 1 taken
    bool remoteActive = false;
    bool localMode = false;
    bool doorReady = false;
    bool errorFreeConnect = false;
    bool iemsiCall = false;

    // The caller's terminal.
    bool plainAscii = false;
    bool ansiOn = false;
    bool avatarOn = false;
    bool ripOn = false;
    std::uint16_t callerRows = 0;
    std::uint8_t textColor = 0;
    std::uint8_t textBackground = 0;
    bool localMuted = false;

    // Time.
    std::uint16_t timeLeft = 0;
    // Wider than the record's 16 bits: a time left above 32767 taken down
    // to a few minutes is a credit beyond them.
    std::int32_t creditedMinutes = 0;
    bool clockRunning = false;
    std::uint16_t lastClockMinute = 0;
    // The caller's minutes are counted on the steady clock, which never
    // jumps: this is the local time of day (ms) minus the steady clock's
    // reading, both taken at the door's start, so that its minutes turn
    // with the wall clock's until daylight saving or a set clock moves that.
    std::int64_t steadyToTimeOfDayMs = 0;
    std::uint16_t minutesToEvent = 0;

    // Watchdogs.
    std::uint16_t idleSecondsLeft = 0;
    std::int32_t lastIdleTick = 0;
    std::int32_t lastHousekeeping = 0;
    bool yieldWhenIdle = false;

    // The sysop's display. The status page itself is kept in the drop file
    // image (ExitInfo::kStatusPage), so that the BBS gets it back.
    bool statusLineOn = false;
    CountedString<1> pageStatus;
    bool showPassword = false;
    bool localScreenOn = false;
    bool printerOn = false;
    std::uint16_t downloadLimitK = 0;

    // The program's command-line words (without the program name).
    std::vector<std::string> commandWords;

    std::uint8_t statusPage() const { return exitInfo.u8(ExitInfo::kStatusPage); }
    void setStatusPage(std::uint8_t page) { exitInfo.setU8(ExitInfo::kStatusPage, page); }
};

// The one door state of the run. It is never replaced, only cleared: a
// reference taken once stays good for the whole run.
DoorState& doorState();
// Back to the all-zero start, in place (for start-up, and between unit
// tests).
void resetDoorState();
// The local screen's emulator's way into the state: it records the colours
// a sequence sets as the text colour and reads the mute flag, from the
// state as it is at each call.
EmulatorSink& doorStateSink();

}  // namespace marq
