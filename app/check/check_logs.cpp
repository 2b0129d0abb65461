// Where a run's own records go: its line in the system log, and the error
// report file the exit procedure appends a run-time error to.
#include <sys/stat.h>

#include <string>

#include "app/check/check_parts.h"
#include "door/runtime/door_state.h"
#include "platform/dos_path.h"
#include "support/file_access.h"

namespace marq::check {

namespace {

void checkSystemLog(Report& r) {
    struct stat st {};
    if (::stat("/dev/log", &st) == 0 && S_ISSOCK(st.st_mode))
        r.ok("system log", "/dev/log: each run's line goes there (journalctl -t marq, or /var/log/user.log)");
    else
        r.note("system log", "no /dev/log: no log daemon runs here, and each run's line is dropped",
               "install and start one (apt-get install rsyslog)");
}

void checkErrorReport(Report& r) {
    const DoorState& st = doorState();
    const std::string path = st.raPath + "VXM!ERR.TXT";
    const platform::HostPath file = platform::hostPathOf(path);
    const std::string target = file.ok() ? file.path : hostDirectory(st.raPath.view()).path;
    if (writable(target))
        r.ok("VXM!ERR.TXT", "a run-time error is recorded in " + where(path));
    else
        r.note("VXM!ERR.TXT", thisUser() + " may not write " + target + ": a run-time error is not recorded",
               accessFix("write", target));
}

}  // namespace

void checkLogs(Context& c) {
    checkSystemLog(c.report);
    if (c.systemDirectory) checkErrorReport(c.report);
}

}  // namespace marq::check
