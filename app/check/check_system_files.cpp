// The BBS's files that start-up reads in the system directory, and the
// directories CONFIG.RA names.
#include <string>

#include "app/check/check_parts.h"
#include "door/lifecycle/door_start.h"
#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "records/page_status.h"
#include "support/file_access.h"

namespace marq::check {

namespace {

constexpr char kConfigFix[] = "set the directory in the BBS's configuration (CONFIG.RA), or create it";

// One of the directories CONFIG.RA names: there, or what a run misses
// without it. needed: a run needs it (a fault), else a note.
void checkDirectory(Report& r, const char* thing, std::string_view dir, bool needed, std::string_view without) {
    // An empty entry is settled before the lookup, so that the message says CONFIG.RA holds no
    // name and does not report a path that was not found.
    if (dir.empty()) {
        if (needed)
            r.fault(thing, "empty in CONFIG.RA: " + std::string(without), kConfigFix);
        else
            r.note(thing, "empty in CONFIG.RA: " + std::string(without), kConfigFix);
        return;
    }
    // A dosError of 0 means the directory was found; any other value is worded by dosErrorText,
    // and needed decides between fault and note.
    const HostDirectory d = hostDirectory(dir);
    if (d.dosError == 0) {
        r.ok(thing, where(dir));
    } else if (needed) {
        r.fault(thing, dosErrorText(dir, d.dosError) + ": " + std::string(without), kConfigFix);
    } else {
        r.note(thing, dosErrorText(dir, d.dosError) + ": " + std::string(without), kConfigFix);
    }
}

// Returns true only when the record was read and the paths were taken from it; the caller keeps
// the result as c.config.
bool readConfig(Context& c) {
    DoorState& st = doorState();
    const std::string path = st.raPath + "config.ra";
    if (const int e = tryReadRecord(path, st.bbsConfig)) {
        // The error picks the advice: a read error points to a CONFIG.RA that is there but too
        // short, anything else to RA naming the wrong directory.
        c.report.fault("CONFIG.RA", dosErrorText(path, e) + ": every run ends at once (exit code 1)",
                       e == platform::kDosReadError
                           ? "RA must name the system directory of an RA BBS, whose CONFIG.RA is 6331 bytes or more"
                           : "set RA to the directory where the BBS keeps CONFIG.RA");
        return false;
    }
    c.report.ok("CONFIG.RA", where(path));
    // Must follow the successful read, since it works from the record just filled.
    // checkConfigDirectories and later parts use the paths it leaves in the door state.
    takeConfigPaths(st);
    return true;
}

void checkConfigDirectories(Report& r) {
    const DoorState& st = doorState();
    // The only one of the three passed as not needed: without it the door merely shows fewer
    // screens, so it gives a note.
    checkDirectory(r, "text directory", st.textPath.view(), false,
                   "the lock-out and chat screens (LOCKOUT, STARTCHT, ENDCHT) are not shown");
    // An empty one is the current directory: each node's own store.
    checkDirectory(r, "message base directory", st.msgBasePath.view(), true,
                   st.msgBasePath.empty() ? "each node would keep a tag store of its own in its node directory"
                                          : "the tag store lives there: no caller's line is stored or used");
    checkDirectory(r, "semaphore directory", st.semaphorePath.view(), true,
                   "the node's presence files (USERDOES) and the BBS's requests to end the door (RAXIT) are kept there");
}

void checkSysInfo(Report& r) {
    DoorState& st = doorState();
    const std::string path = st.raPath + "sysinfo.bbs";
    // Read into the door state, from which the line below takes the number of calls and the last
    // caller.
    if (const int e = tryReadRecord(path, st.sysInfo)) {
        r.fault("SYSINFO.BBS", dosErrorText(path, e) + ": every run ends at once (exit code 1)",
                "the BBS keeps SYSINFO.BBS in its system directory: RA must name that directory");
        return;
    }
    r.ok("SYSINFO.BBS", std::to_string(st.sysInfo.i32(SysInfo::kTotalCalls)) + " calls, the last by " +
                            shown(st.sysInfo.text<35>(SysInfo::kLastCaller).view()));
}

void checkPageStatus(Report& r) {
    DoorState& st = doorState();
    const std::string path = st.raPath + "pagestat.ra";
    // Missing is told apart from unreadable, though both leave the paging status at 1.
    if (!fileExists(path)) {
        r.note("PAGESTAT.RA", "none in the system directory: the paging status is 1 (the BBS writes it when the sysop sets one)");
        return;
    }
    // One byte is enough, as the status is all that is used; a longer file reads just as well.
    ByteImage<1> first;
    if (const int e = tryReadRecord(path, first)) {
        r.note("PAGESTAT.RA", dosErrorText(path, e) + ": the paging status is 1");
        return;
    }
    // The status is a character and not a number: byte 0x31 prints as 1, while a control byte such
    // as 0x01 prints as "?".
    r.ok("PAGESTAT.RA", "paging status " + shown(std::string(1, static_cast<char>(first.u8(page_status::kStatus)))));
}

}  // namespace

// Needs checkSettings first, for systemDirectory and raPath.
void checkSystemFiles(Context& c) {
    if (!c.systemDirectory) return;
    // Kept in the context because runSetupCheck skips the presence, area and store parts when it
    // is false.
    c.config = readConfig(c);
    if (c.config) checkConfigDirectories(c.report);
    // Goes on even when CONFIG.RA failed: this file and PAGESTAT.RA need only raPath, so one check
    // can report them all.
    checkSysInfo(c.report);
    checkPageStatus(c.report);
}

}  // namespace marq::check
