// The node's presence on the BBS: its USERON.BBS record in the system
// directory, and the semaphore directory where its USERDOES file goes and
// the BBS leaves its requests (RAXITn) and messages (NODEn.RA) for it.
#include <string>

#include "app/check/check_parts.h"
#include "door/bbs/node_presence.h"
#include "door/chat/online_message.h"
#include "door/runtime/door_state.h"
#include "platform/dos_path.h"
#include "records/useron_record.h"
#include "support/dos_file.h"
#include "support/file_access.h"

namespace marq::check {

namespace {

// Creates nothing: when the file is missing, the question becomes whether the directory would let
// the door make it.
void checkUseron(Report& r) {
    const DoorState& st = doorState();
    const std::string path = st.raPath + "USERON.BBS";
    const char* without = ": the BBS shows nobody on this node while the door runs";
    if (!fileExists(path)) {
        const HostDirectory ra = hostDirectory(st.raPath.view());
        if (writable(ra.path))
            r.ok("USERON.BBS", "none yet in the system directory: the door makes it");
        else
            r.note("USERON.BBS", "none, and " + thisUser() + " may not make it in " + ra.path + without,
                   accessFix("write", ra.path));
        return;
    }
    DosFile file;
    // Opened with the size of one record, so that size() below counts records and not bytes.
    if (const int e = file.open(path, UseronRecord::size, OpenMode::Existing)) {
        r.note("USERON.BBS", dosErrorText(path, e) + without, accessFix("read and write", platform::hostPathOf(path).path));
        return;
    }
    // Taken while the file is still open.
    const std::uint32_t records = file.size();
    file.host().close();
    r.ok("USERON.BBS", where(path) + ", " + std::to_string(records) + " node records");
}

// Uses the node number left by checkNode and the semaphore directory taken from CONFIG.RA.
void checkSemaphores(Report& r) {
    const DoorState& st = doorState();
    const std::string node = std::to_string(st.nodeNumber);
    const HostDirectory sem = hostDirectory(st.semaphorePath.view());
    if (sem.dosError != 0) return;  // the CONFIG.RA part said so
    // There is no return after this note: files already lying in the directory matter even when it
    // cannot be written.
    if (!writable(sem.path))
        r.note("USERDOES." + node, thisUser() + " may not write in " + sem.path +
                                       ": the BBS shows no activity for the node while the door runs",
               accessFix("write", sem.path));
    if (fileExists(userDoesPath()))
        r.note("USERDOES." + node, "there now: a door runs on node " + node + ", or one ended without removing it");
    const std::vector<std::string> exits = platform::findEntries(exitSemaphorePattern());
    // A fault and not a note, since one such file is enough to end the door at its start. Only the
    // first match is named.
    if (!exits.empty())
        r.fault("RAXIT" + node, exits.front() + " is there: a door on node " + node + " ends as soon as it starts",
                "remove it when no door runs on node " + node + " (the BBS makes it to end the door)");
    if (fileExists(onlineMessagePath()))
        r.note("NODE" + node + ".RA", "a message from another node waits for node " + node);
}

}  // namespace

// Must come after checkNode, which settles localMode and the node number.
void checkPresence(Context& c) {
    // A local session announces nothing.
    if (doorState().localMode) return;
    checkUseron(c.report);
    // USERON.BBS needs only raPath, but the semaphore directory is known only once CONFIG.RA has
    // been read.
    if (c.config) checkSemaphores(c.report);
}

}  // namespace marq::check
