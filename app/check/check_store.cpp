// The tag store as the door and the tagging use it: both files opened and
// the data file locked through the store itself, the caller's record
// loaded. A store that is not there is left so: opening it would make it.
#include <string>

#include "app/check/check_parts.h"
#include "app/user_tag_store.h"
#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "records/tag_store_records.h"
#include "support/dos_file.h"
#include "support/file_access.h"

namespace marq::check {

namespace {

constexpr char kRepair[] =
    "marq-tags check tells what is left of it; marq-tags import brings back the lines of the last export";

void checkNoStore(Report& r, const HostDirectory& dir) {
    if (writable(dir.path))
        r.ok("tag store", "none yet in " + dir.path + ": the first line a caller stores makes it");
    else
        r.fault("tag store", "none yet, and " + thisUser() + " may not make it in " + dir.path +
                                 ": no caller's line is stored",
                accessFix("write", dir.path));
}

// A file of the store opened as the store opens it, for reading and
// writing: its whole records, or -1 when it cannot be (reported).
long long openable(Report& r, const std::string& path, std::uint32_t recordSize) {
    DosFile file;
    if (const int e = file.open(path, recordSize, OpenMode::Existing)) {
        r.fault("tag store", dosErrorText(path, e) + ": no caller's line is stored or used",
                accessFix("read and write", platform::hostPathOf(path).path));
        return -1;
    }
    const long long records = file.size();
    file.host().close();
    return records;
}

}  // namespace

void checkStore(Context& c) {
    Report& r = c.report;
    const DoorState& st = doorState();
    const std::string dir(st.msgBasePath.view());
    const HostDirectory host = hostDirectory(dir);
    if (dir.empty() || host.dosError != 0) return;  // the CONFIG.RA part said so
    const std::string index = dir + tagStoreFile(kTagIndexName);
    const std::string data = dir + tagStoreFile(kTagDataName);
    const bool hasIndex = fileExists(index);
    const bool hasData = fileExists(data);
    if (!hasIndex && !hasData) {
        checkNoStore(r, host);
        return;
    }
    if (hasIndex != hasData) {
        r.fault("tag store", tagStoreFile(hasIndex ? kTagIndexName : kTagDataName) + " is there without " +
                                 tagStoreFile(hasIndex ? kTagDataName : kTagIndexName) +
                                 ": the callers' lines are lost or cannot be found",
                kRepair);
        return;
    }
    const long long entries = openable(r, index, TagIndexEntry::size);
    if (entries < 0 || openable(r, data, 1) < 0) return;
    UserTagStore store(dir, false);
    if (!store.open()) {
        r.fault("tag store", "another node kept it locked through the whole wait of 9.5 s",
                "check again; a node that keeps the store locked for long has hung: end it");
        return;
    }
    store.load(st.callerRecord.name().view(), 0);
    const Text line = store.getText(UserTagStore::kTagLineItem);
    store.close();
    r.ok("tag store", where(dir) + ", " + std::to_string(entries) + " entries; " + shown(st.callerRecord.name().view()) +
                          "'s line: " + (line.empty() ? std::string("none (the default line)") : "\"" + shown(line.view()) + "\""));
    const platform::HostPath dataHost = platform::hostPathOf(data);
    if (dataHost.ok()) c.lockedFiles.push_back(dataHost.path);
}

}  // namespace marq::check
