// The node directory the check runs in, as openDoor reads it: the caller
// from EXITINFO.BBS, the node and port from DOOR.SYS or MODEM.RA, the next
// event from EVENTS.RA; then the caller's line and the drop files' way
// back to the BBS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/check/check_parts.h"
#include "door/bbs/drop_files.h"
#include "door/bbs/event_schedule.h"
#include "door/lifecycle/door_start.h"
#include "door/runtime/door_state.h"
#include "platform/caller_line_factory.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq::check {

namespace {

// Minutes in a day, 24 * 60: what minutesToEvent holds until the schedule has been scanned.
constexpr int kDayMinutes = 1440;

// Plain text overrides the other flags. Otherwise the flags that are set are joined in a fixed
// order, with a comma only when something stands before: AVATAR and RIP without ANSI give "AVATAR,
// RIP".
std::string emulationText(const DoorState& st) {
    if (st.plainAscii) return "plain text";
    std::string text = st.ansiOn ? "ANSI" : "";
    if (st.avatarOn) text += text.empty() ? "AVATAR" : ", AVATAR";
    if (st.ripOn) text += text.empty() ? "RIP" : ", RIP";
    return text;
}

// Has to run before the other node checks: they take localMode, connectSpeed and the caller's
// record from the door state.
void checkExitInfo(Report& r) {
    DoorState& st = doorState();
    const bool present = fileExists("EXITINFO.BBS");
    if (present) {
        // Read for its error code alone and then dropped. readExitInfo below gives this function
        // no result to test, so a file that is there but cannot be read has to be noticed here.
        ExitInfo probe;
        if (const int e = tryReadRecord("EXITINFO.BBS", probe))
            r.fault("EXITINFO.BBS", dosErrorText("EXITINFO.BBS", e) + ": the run takes the call as a local one",
                    "the BBS writes EXITINFO.BBS for the call (2363 bytes), readable by the BBS's user");
    }
    // Called whatever the probe found, since the lines below go by the door state and not by the
    // probe.
    readExitInfo();
    // Only a missing file earns the note. One that is there but could not be read already has its
    // fault line from the probe.
    if (st.localMode) {
        if (!present)
            r.note("EXITINFO.BBS",
                   "none in the node directory: a run here is a local session, the sysop's (the door then needs the "
                   "sysop's terminal)");
        return;
    }
    // A speed of 0 is a call without a line, which is not the same as localMode: the caller is
    // still named and the drop files still go back. A speed of 19200 prints "19200 bps"; "-" from
    // getSwitch is taken as -L not given.
    const std::string call = st.connectSpeed > 0 ? std::to_string(st.connectSpeed) + " bps"
                                                 : std::string(getSwitch("L") == "-" ? "a local call" : "a local call (-L)");
    r.ok("EXITINFO.BBS", "the caller " + shown(st.callerRecord.name().view()) + ", " + call + ", " + emulationText(st) +
                             ", " + std::to_string(st.timeLeft) + " minutes left");
}

// Reads no record itself: it compares the limits record already in the door state with the
// caller's level, so it depends on checkExitInfo having gone before.
void checkLimits(Report& r) {
    const DoorState& st = doorState();
    if (st.localMode) return;
    const std::uint16_t level = st.callerRecord.level();
    // The missing file is tested first, so that it is not reported as a missing level.
    if (!fileExists(st.raPath + "LIMITS.RA")) {
        r.note("LIMITS.RA", "none in the system directory: the caller's download limit is 0");
    } else if (st.limitsRecord.u16(LimitsRecord::kLevel) != level) {
        // The record in the door state is for another level than the caller's, which is taken to
        // mean that the file has none for it.
        r.note("LIMITS.RA", "no record for the caller's security level " + std::to_string(level) +
                                ": the download limit is 0");
    } else {
        r.ok("LIMITS.RA", "security level " + std::to_string(level) + ": download limit " +
                              std::to_string(st.downloadLimitK) + " KB");
    }
}

void checkLanguage(Report& r) {
    DoorState& st = doorState();
    const std::uint8_t language = st.callerRecord.language();
    // Languages count from 1 and records from 0, so language 3 is record 2. Language 0 also takes
    // record 0; without the test, 0 - 1 would wrap to record 65535. The messages print record + 1,
    // so language 0 appears there as 1.
    const auto record = static_cast<std::uint16_t>(language > 0 ? language - 1 : 0);
    const std::string path = st.raPath + "LANGUAGE.RA";
    const char* without = ": the door's texts (the lock-out message, prompts) come out empty";
    // Read into the door state and not into a probe: the text file and the language's name are
    // taken from this record below.
    if (const int e = tryReadRecord(path, st.languageRecord, record)) {
        r.note("LANGUAGE.RA", dosErrorText(path, e) + " (language " + std::to_string(record + 1) + ")" + without);
        return;
    }
    const CountedString<60> texts = st.languageRecord.text<60>(LanguageRecord::kTextFile);
    // Caught before the open, so that the note speaks of the language record and not of a path
    // that could not be opened.
    if (texts.empty()) {
        r.note("LANGUAGE.RA", "language " + std::to_string(record + 1) + " names no text file" + without);
        return;
    }
    // Opened read-only and closed again without reading, just to learn whether it opens.
    DosFile file;
    if (const int e = file.open(texts.view(), 1, OpenMode::ReadOnly)) {
        r.note("LANGUAGE.RA", "language " + std::to_string(record + 1) + "'s texts: " + dosErrorText(texts.view(), e) + without);
        return;
    }
    file.host().close();
    r.ok("LANGUAGE.RA", "language " + std::to_string(record + 1) + " (" +
                            shown(st.languageRecord.text<20>(LanguageRecord::kName).view()) + "), its texts in " +
                            where(texts.view()));
}

// DOOR.SYS that cannot be opened ends every run; MODEM.RA that cannot be
// read only leaves the port at COM1.
void checkNodeAndPort(Report& r) {
    // DOOR.SYS goes before MODEM.RA: the latter is looked at only when there is no DOOR.SYS. Both
    // are tried here for their error codes, and readNodeAndPort then supplies the values that are
    // printed.
    DoorState& st = doorState();
    const bool doorSys = fileExists("DOOR.SYS");
    if (doorSys) {
        DosFile file;
        if (const int e = file.open("DOOR.SYS", 1, OpenMode::ReadOnly)) {
            r.fault("DOOR.SYS", dosErrorText("DOOR.SYS", e) + ": every run here ends at once (exit code 1)",
                    "let the BBS write DOOR.SYS readable for the BBS's user");
            // This way out skips readNodeAndPort, so the node number is set by hand: checkPresence
            // builds names such as USERDOES.1 from it, and the log line prints it.
            st.nodeNumber = 1;
            return;
        }
        file.host().close();
    } else if (fileExists("MODEM.RA")) {
        ModemConfig probe;
        if (const int e = tryReadRecord("MODEM.RA", probe))
            r.note("MODEM.RA", dosErrorText("MODEM.RA", e) + ": the port is COM1");
    }
    readNodeAndPort(st);
    const std::string node = "node " + std::to_string(st.nodeNumber);
    // comPort counts from 0 and the port names from 1, so 0 prints as COM1.
    const std::string port = "COM" + std::to_string(st.comPort + 1);
    if (!doorSys) {
        r.note("DOOR.SYS", "none in the node directory: " + node + ", " + port +
                               "; on a BBS with more nodes, each node but node 1 needs one",
               "let the BBS write DOOR.SYS in every node directory");
    } else if (st.nodeAssumed) {
        r.note("DOOR.SYS", "line 4 names no node: node 1 is assumed, and shares node 1's presence files",
               "let the BBS write the node number on line 4");
    } else {
        r.ok("DOOR.SYS", node + ", " + port);
    }
}

void checkEvents(Report& r) {
    DoorState& st = doorState();
    // Both values are set before the first return, so that a missing or unreadable EVENTS.RA
    // leaves "no event" in the door state.
    st.nextEvent.setU8(EventRecord::kStatus, EventRecord::kNoEvent);
    st.minutesToEvent = kDayMinutes;
    if (!fileExists("EVENTS.RA")) {
        r.note("EVENTS.RA", "none in the node directory: no event is shown or passed on (DOOR.SYS line 37)");
        return;
    }
    // As large as the whole table, so one read tries all the records. Its bytes are not used;
    // scanEvents supplies the event that is printed.
    ByteImage<EventRecord::kRecords * EventRecord::size> probe;
    if (const int e = tryReadRecord("EVENTS.RA", probe)) {
        r.note("EVENTS.RA", dosErrorText("EVENTS.RA", e) + ": no event is taken from it");
        return;
    }
    // Takes no argument and returns nothing used here: its choice is read from nextEvent and
    // minutesToEvent.
    scanEvents();
    // Any status but kEnabled, such as the kNoEvent set above, counts as no event chosen.
    if (st.nextEvent.u8(EventRecord::kStatus) != EventRecord::kEnabled) {
        r.ok("EVENTS.RA", "no enabled event within 24 hours");
        return;
    }
    r.ok("EVENTS.RA", "the next event at " + shown(st.nextEvent.text<5>(EventRecord::kStartTime).view()) +
                          " (errorlevel " + std::to_string(st.nextEvent.u8(EventRecord::kErrorlevel)) + "), in " +
                          std::to_string(st.minutesToEvent) + " minutes");
}

std::string lineFix(const std::string& var) {
    return "set " + var + " to the caller's line: a device (/dev/ttyS0), fd:N, telnet:N or stdio";
}

// The tests go from existence to kind to permission, and the first that fails gives the one fault.
// The device is not opened: opening a serial port can wait for carrier or change its modem lines.
void checkDevice(Report& r, const std::string& var, const std::string& device) {
    struct stat sb {};
    const std::string fix = lineFix(var);
    // stat follows symbolic links, so a link to a tty is judged by the tty it points to.
    if (::stat(device.c_str(), &sb) != 0) {
        r.fault(var, device + " does not exist: the run ends (\"FOSSIL NOT FOUND\", exit code 1)", fix);
    } else if (!S_ISCHR(sb.st_mode)) {
        r.fault(var, device + " is no device: the run ends (\"FOSSIL NOT FOUND\", exit code 1)", fix);
    } else if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        // AT_EACCESS makes the test use the effective user and group, as an open would; without it
        // the real ones would count.
        r.fault(var, device + " may not be read and written by " + thisUser() + ": the run ends (exit code 1)",
                "add the BBS's user to the device's group (dialout for /dev/ttyS*)");
    } else {
        r.ok(var, "the device " + device);
    }
}

// Needs connectSpeed from checkExitInfo and comPort from checkNodeAndPort, so it comes after both.
void checkCallerLine(Report& r) {
    const DoorState& st = doorState();
    // Leaves before the character set and erase settings as well: they are not looked at for a
    // call without a line.
    if (st.connectSpeed == 0) {
        r.ok("caller's line", "a local call: no line is opened");
        return;
    }
    // One number names all three variables: comPort 1 gives DOOR_COM2, DOOR_CHARSET_2 and
    // DOOR_ERASE_2.
    const int n = st.comPort + 1;
    const std::string var = "DOOR_COM" + std::to_string(n);
    const platform::CallerLineSetting line = platform::callerLineSetting(n);
    switch (line.kind) {
        case platform::CallerLineSetting::Kind::Invalid:
            r.fault(var, line.error + ": the run ends (exit code 1)", lineFix(var));
            break;
        case platform::CallerLineSetting::Kind::Device:
            checkDevice(r, var, line.devicePath);
            break;
        case platform::CallerLineSetting::Kind::Descriptor:
        case platform::CallerLineSetting::Kind::Telnet: {
            const std::string what = std::string(line.kind == platform::CallerLineSetting::Kind::Telnet ? "a Telnet socket"
                                                                                                        : "a socket or tty") +
                                     " on descriptor " + std::to_string(line.fd);
            // F_GETFD only asks for the descriptor's flags, so nothing is read from the caller or
            // changed. It fails when the descriptor is not open, which is a note and not a fault,
            // as the BBS may open it only when it starts the door.
            if (::fcntl(line.fd, F_GETFD) != -1)
                r.ok(var, what + ", open now");
            else
                r.note(var, what + ", which the BBS hands the door when it starts it (not open for this check)");
            break;
        }
        case platform::CallerLineSetting::Kind::Stdio:
            r.ok(var, "standard input and output (the sysop's view stays off)");
            break;
    }
    const std::string charset = "DOOR_CHARSET_" + std::to_string(n);
    // Reached even when the line itself was at fault, so one check shows both. getenv gives null
    // for an unset variable, and that goes to the parser as it is.
    if (platform::parseCallerCharset(std::getenv(charset.c_str())) == platform::CallerCharset::invalid)
        r.fault(charset, "neither cp437 nor utf-8: the run ends (exit code 1)", "set it to cp437 or utf-8, or unset it");
    const std::string erase = "DOOR_ERASE_" + std::to_string(n);
    if (platform::parseCallerErase(std::getenv(erase.c_str())) == platform::CallerErase::invalid)
        r.fault(erase, "neither delete nor backspace: the run ends (exit code 1)",
                "set it to delete or backspace, or unset it");
}

// The drop files go back through a new file renamed over the old one, in
// the node directory.
void checkWriteBack(Report& r) {
    // A local session has no caller to hand back.
    if (doorState().localMode) return;
    std::error_code ec;
    // With an error code passed in, current_path does not throw; on failure it gives an empty
    // path.
    const std::string here = std::filesystem::current_path(ec).string();
    // The directory is what must be writable, since a rename changes directory entries; the
    // permissions of the old files do not decide it.
    if (writable("."))
        r.ok("drop files", "EXITINFO.BBS, DOOR.SYS and DORINFO1.DEF can be written back in " + here);
    else
        r.fault("drop files", thisUser() + " may not write in " + here +
                                  ": the door cannot hand the caller back (EXITINFO.BBS, DOOR.SYS, DORINFO1.DEF)",
                accessFix("write", here));
}

}  // namespace

// The order matters: the caller comes first, then what depends on the caller, and the port before
// the caller's line.
void checkNode(Context& c) {
    std::error_code ec;
    c.report.ok("node directory", std::filesystem::current_path(ec).string());
    checkExitInfo(c.report);
    // Both files lie under raPath, which checkSettings vouches for by setting systemDirectory.
    // Without it they are skipped, as RA already has its fault.
    if (c.systemDirectory) {
        checkLimits(c.report);
        checkLanguage(c.report);
    }
    checkNodeAndPort(c.report);
    checkEvents(c.report);
    checkCallerLine(c.report);
    checkWriteBack(c.report);
}

}  // namespace marq::check
