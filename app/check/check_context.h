// What the parts of the setup check share: the report, what the parts
// before found, and the small tests they all make of files.
//
// The check fills the run's own door state (doorState()) with what a run
// would read, through the run's readers, so that each later part finds
// the paths and records where the run finds them. It takes no step that
// writes: files are opened as the run opens them and closed unchanged,
// and nothing that would create one (a store open on a missing store, a
// presence file, a drop file) is called.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/check/check_report.h"

namespace marq::check {

struct Context {
    explicit Context(Report& r) : report(r) {}
    Report& report;
    // RA names a directory: the BBS's files can be looked for.
    bool systemDirectory = false;
    // CONFIG.RA was read: the paths of the door state are the run's.
    bool config = false;
    // Host paths of files a run locks (the tag store's data file, an area's
    // TXT file), for the try of the file system's locks.
    std::vector<std::string> lockedFiles;
};

// The I/O error text the run shows for the path and DOS error, with the
// drive's setting behind it when that is the cause.
std::string dosErrorText(std::string_view path, int dosError);

// A directory named by a DOS text or a native path: its host path, and 0,
// or 3 when it is not there (or is no directory).
struct HostDirectory {
    std::string path;
    int dosError = 0;
};
HostDirectory hostDirectory(std::string_view dosDirectory);

// Whether this process may write the host file or directory (its effective
// user, as the run would be).
bool writable(const std::string& hostPath);

// "this user (uid 1000)": whose access the check tried, for a text that
// says what is missing.
std::string thisUser();

// The fix for access this user lacks: "give the BBS's user write access to
// /srv/bbs/NODE1 ...". The check tells what its own user may do, so it is
// to be run as the BBS's user.
std::string accessFix(std::string_view what, const std::string& hostPath);

}  // namespace marq::check
