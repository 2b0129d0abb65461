// The parts of the setup check, in the order the walk takes them (the
// order a run reads things in): each reports what it finds and leaves in
// the door state what the parts after it need.
#pragma once

#include "app/check/check_context.h"

namespace marq::check {

// The settings: every DOOR_DRIVE_<X> that is set, and RA.
void checkSettings(Context& c);
// What start-up reads in the system directory: CONFIG.RA and the
// directories it names, SYSINFO.BBS, PAGESTAT.RA.
void checkSystemFiles(Context& c);
// The node directory: EXITINFO.BBS (the caller, or local mode), LIMITS.RA
// and LANGUAGE.RA for that caller, DOOR.SYS or MODEM.RA (node and port),
// EVENTS.RA, the caller's line, and writing the drop files back.
void checkNode(Context& c);
// MARQ!.CTL, the tag editor's screen for each kind of caller, EXECUTE.
void checkControlFile(Context& c);
// USERON.BBS and the semaphore directory: the node's presence files and
// the BBS's requests to it.
void checkPresence(Context& c);
// FILES.RA, the file database directory and each area's FDB files.
void checkAreas(Context& c);
// The tag store, and the caller's line in it.
void checkStore(Context& c);
// The file systems of the files a run locks: how they are mounted, a lock
// taken on each and a size read fresh after it.
void checkFileSystems(Context& c);
// Where the run's log line and the error report go.
void checkLogs(Context& c);

}  // namespace marq::check
