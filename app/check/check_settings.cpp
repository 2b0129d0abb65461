// The settings a run starts from: the drive map and RA.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/check/check_parts.h"
#include "door/runtime/door_state.h"
#include "exec/environment.h"
#include "support/directory_path.h"

namespace marq::check {

namespace {

// False for a path that is missing or cannot be examined; a link to a directory counts as one.
bool isDirectory(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void checkDriveMap(Report& r) {
    // Becomes true for a variable that is set at all, even wrongly, so that a faulty drive does
    // not also bring the "none set" note.
    bool any = false;
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        const std::string var = std::string("DOOR_DRIVE_") + drive;
        const char* value = std::getenv(var.c_str());
        // Unset is skipped, but set to nothing goes on and ends in the fault below.
        if (value == nullptr) continue;
        any = true;
        const std::string letter = std::string(1, drive) + ":";
        if (*value != '\0' && isDirectory(value)) {
            r.ok(var, std::string(value) + " is drive " + letter);
        } else {
            r.fault(var, "\"" + std::string(value) + "\" is no directory: no path on drive " + letter + " is found",
                    "set " + var + " to the host directory that holds the BBS's drive " + letter + " (export " + var +
                        "=/srv/bbs)");
        }
    }
    if (!any)
        r.note("DOOR_DRIVE_<X>", "none set: native paths (/srv/bbs/...) are found, paths on a DOS drive (C:\\...) are not",
               "when the BBS's files name C:\\ paths, set DOOR_DRIVE_C to the host directory of drive C:");
}

constexpr char kRaFix[] = "set RA to the BBS system directory, where CONFIG.RA is, as the BBS names it (export RA='C:\\RA')";

}  // namespace

// Leaves raPath in the door state. Later parts append file names straight to it, as in raPath +
// "LIMITS.RA", so it must end in its separator.
void checkSettings(Context& c) {
    checkDriveMap(c.report);
    DoorState& st = doorState();
    // As start-up takes it: a value of blanks names no directory either.
    st.raPath = normalizePath(getEnvironment("RA").view());
    // Tested before the lookup, so that an unset RA gets its own message and not a path error.
    if (st.raPath.empty()) {
        c.report.fault("RA", "not set: every run ends at once (\"Please set RA-Environment-Variable\", exit code 1)",
                       kRaFix);
        return;
    }
    const HostDirectory ra = hostDirectory(st.raPath.view());
    if (ra.dosError != 0) {
        c.report.fault("RA", dosErrorText(st.raPath.view(), ra.dosError) + ": every run ends at once (exit code 1)",
                       kRaFix);
        return;
    }
    c.report.ok("RA", where(st.raPath.view()));
    // Set only after both ways out are passed. checkSystemFiles does nothing without it, and
    // checkNode skips the limits and the language.
    c.systemDirectory = true;
}

}  // namespace marq::check
