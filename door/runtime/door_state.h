// The door runtime's state: one record for the whole run, zero at start-up,
// filled by the start-up against the BBS files and by the drop file, and
// everything else the door (and the sysop's editors above it) remembers
// from one call of a routine to the next: the line it opened, what a
// screen save took, the holds, the rewrite a crash makes. One reset puts
// all of it back to the start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/caller_line.h"
#include "platform/prepared_rewrite.h"
#include "records/bbs_config.h"
#include "records/event_record.h"
#include "records/exit_info.h"
#include "records/language_record.h"
#include "records/limits_record.h"
#include "records/modem_config.h"
#include "records/sys_info.h"
#include "records/user_record.h"
#include "support/counted_string.h"

namespace marq {

class EmulatorSink;

// The status page (DoorState::statusPage) the sysop hides the status line
// with.
inline constexpr std::uint8_t kNoStatusLinePage = 10;

// The caller's line the door opened itself (fossilInit) and keeps for the
// rest of the run; platform::services().line points at it while it is
// installed.
struct OwnedCallerLine {
    std::unique_ptr<platform::CallerLine> line;
    std::uint8_t port = 0;
    // Why the last fossilInit could not open a line; empty when it could.
    std::string openError;

    // Sends what is queued, takes the line out of the platform services
    // (where it is the installed one) and closes it.
    void close();
};

// The local cursor and the caller's colour the last saveScreen took.
struct SavedCursor {
    int column = 1;
    int row = 1;
    std::uint8_t textColor = 7;
    std::uint8_t textBackground = 0;
};

struct DoorState {
    // BBS paths, each ending in a separator once set.
    CountedString<79> raPath;
    CountedString<79> textPath;
    CountedString<79> msgBasePath;
    CountedString<79> semaphorePath;
    CountedString<79> programDir;

    // Loaded BBS records.
    BbsConfig bbsConfig;
    SysInfo sysInfo;
    LanguageRecord languageRecord;
    // The LANGUAGE.RA record number languageRecord was read from, -1 while
    // none was read (or the read failed).
    int languageRecordRead = -1;
    ModemConfig modemConfig;
    ExitInfo exitInfo;
    // EXITINFO.BBS was deleted (by the sysop's shell) or spoilt (by a
    // child program) and not written since.
    bool exitInfoGone = false;
    // Its rewrite after a crash, the paths looked up while the door still
    // could (noteExitInfoGone); the fatal-signal handler only writes.
    platform::PreparedRewrite exitInfoAfterCrash;
    UserRecord callerRecord;
    LimitsRecord limitsRecord;
    EventRecord nextEvent;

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
    OwnedCallerLine ownedLine;
    // Bytes were queued for the caller since the key poll last looked
    // (fossilTakeSentSinceLook): the door was busy writing.
    bool sentSinceLook = false;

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
    // A minute turned under six minutes left while the door was drawing a
    // screen: the time warning is shown at the next key poll.
    bool timeWarningDue = false;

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
    // One set for the whole run: a second saveScreen replaces the first's.
    SavedCursor savedCursor;
    // The user editor's typing mode (usered/), kept from one field and one
    // session to the next.
    bool editorOverwrite = false;

    // What is going on, and what it holds off. A hold is a count, so that
    // one inside another gives nothing back early: online messages wait
    // while onlineMessageHolds is above 0 (OnlineMessagesHeld), the key
    // poll's redraw of the status line while statusLineHolds is
    // (StatusLineHeld). A chat is running: a second chat key inside it
    // starts none.
    int onlineMessageHolds = 0;
    int statusLineHolds = 0;
    bool chatRunning = false;

    // Online messages: a message file that could not be deleted, as the
    // bytes read of it (a few kilobytes at most), so that it is shown again
    // only when it changes; and whether the log has been told.
    std::optional<std::string> undeletableMessage;
    bool undeletableMessageLogged = false;

    // The first display file of the run that could not be opened (its path
    // as the open took it) and the DOS error: the caller saw no screen
    // there, which the run's log line tells.
    std::string unshownScreen;
    int unshownScreenError = 0;

    // The program's command-line words (without the program name).
    std::vector<std::string> commandWords;

    std::uint8_t statusPage() const { return exitInfo.u8(ExitInfo::kStatusPage); }
    void setStatusPage(std::uint8_t page) { exitInfo.setU8(ExitInfo::kStatusPage, page); }
};

// callerRows from the caller record's screen length. A length of none (0:
// a BBS writes it for a caller who never set one, the sysop may type it in
// the user editor) keeps the rows the door has, those of the caller's
// screen, which the message pages, the redraws and the warning line use.
void takeScreenLength(DoorState& st);

// The one door state of the run. It is never replaced, only cleared: a
// reference taken once stays good for the whole run.
DoorState& doorState();
// Back to the all-zero start, in place (for start-up, and between unit
// tests): the line the door opened is closed first, as fossilCloseLine
// closes it.
void resetDoorState();
// The local screen's emulator's way into the state: it records the colours
// a sequence sets as the text colour and reads the mute flag, from the
// state as it is at each call.
EmulatorSink& doorStateSink();

}  // namespace marq
