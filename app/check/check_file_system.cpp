// What a run needs of the file system the BBS tree lies on, tried on the
// files a run locks (the tag store's data file, an area's TXT file), once
// per file system:
//
// - how it is mounted: locks that stay on this machine (NFS mounted
//   nolock or local_lock=, SMB mounted nobrl) keep no other machine out;
// - a lock: taken as the run takes it, then a second open of the same file
//   must be kept out, and a file system without locks is named;
// - a size read fresh (from the server) after the lock, as the run reads
//   it before it appends.
//
// Nothing is written: the lock is given back at once, the files are
// closed unchanged.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/check/check_file_system.h"
#include "app/check/check_context.h"
#include "app/check/check_parts.h"
#include "app/description_tagging.h"
#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/host_file.h"
#include "platform/mount_facts.h"

namespace marq::check {

namespace {

constexpr std::uint64_t kWholeFile = 0xFFFFFFFFu;

constexpr char kMountFix[] =
    "see \"Checking a mount\" in the sysop's guide (docs/nodes.md): try a lock and a size from two machines";

bool isLocal(const std::string& type) {
    static const std::set<std::string> kLocal = {"ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "zfs",
                                                 "f2fs", "jfs", "reiserfs", "overlay", "ramfs", "vfat",
                                                 "exfat", "ntfs3", "bcachefs"};
    return kLocal.count(type) != 0;
}

}  // namespace

// What a client keeps in its caches that a forced size and the run's
// dropped pages do not reach, where the check can tell.
void reportClientCaches(Report& r, const platform::MountFacts& facts) {
    const std::string thing = "file system " + facts.mountPoint;
    for (const platform::MountWarning& w : platform::mountWarnings(facts)) {
        if (w.losesData)
            r.fault(thing, w.what, w.fix);
        else
            r.note(thing, w.what, w.fix);
    }
}

void reportMount(Report& r, const platform::MountEntry& m) {
    const std::string thing = "file system " + m.mountPoint;
    const std::string& type = m.fsType;
    const std::string what = type + " from " + m.source;
    if (isLocal(type)) {
        r.ok(thing, type + ", on this machine: its locks and sizes are this machine's own");
    } else if (type == "nfs" || type == "nfs4") {
        const std::string localLock = m.optionValue("local_lock");
        if (m.hasOption("nolock") || localLock == "all" || localLock == "posix")
            r.fault(thing, what + " mounted " + (m.hasOption("nolock") ? "nolock" : "local_lock=" + localLock) +
                               ": its locks stay on this machine, and nodes on other machines write over each other",
                    "mount it without nolock and local_lock= (for NFSv3 the server's lock service must run)");
        else
            r.ok(thing, what + ": locks reach the server; sizes are asked of it after each lock");
    } else if (type == "cifs" || type == "smb3") {
        if (m.hasOption("nobrl"))
            r.fault(thing, what + " mounted nobrl: its locks stay on this machine, and nodes on other machines write "
                                  "over each other",
                    "mount it without nobrl");
        else
            r.ok(thing, what + ": byte-range locks reach the server");
    } else if (type == "fuse.glusterfs") {
        r.ok(thing, "GlusterFS " + m.source + " through FUSE: locks reach the servers");
    } else {
        r.note(thing, what + ": whether its locks and sizes reach the other machines is not known here", kMountFix);
    }
}

namespace {

// The mount of a host path as the check reports it: its entry from the
// facts told of it.
platform::MountEntry entryOf(const platform::MountFacts& f) {
    platform::MountEntry m;
    m.mountPoint = f.mountPoint;
    m.fsType = f.typeName;
    m.source = f.source;
    m.options = f.options;
    return m;
}

// The mount a path lies on: its lock verdict, for a mount that holds a
// file a run locks, or where it is no local disk; its client's caches.
void checkMount(Report& r, const std::string& hostPath, bool locked) {
    const platform::MountFacts f = platform::mountFactsOf(hostPath);
    if (f.typeName.empty()) {
        if (locked) r.note("file system", "the mount of " + hostPath + " is not known (no /proc/self/mountinfo)");
        return;
    }
    if (locked || !isLocal(f.typeName)) reportMount(r, entryOf(f));
    reportClientCaches(r, f);
}

// The directories a run looks up names in, as host paths: the system
// directory, the message base, the semaphore directory, the file
// database's and the node's.
std::vector<std::string> runDirectories() {
    const DoorState& st = doorState();
    std::vector<std::string> dos = {st.raPath.str(), st.msgBasePath.str(), st.semaphorePath.str()};
    const DatabasePaths fdb = databasePaths(1);
    for (const std::string* file : {&fdb.index, &fdb.header, &fdb.text})
        dos.emplace_back(platform::directoryPart(*file));
    std::vector<std::string> out{"."};
    for (const std::string& d : dos)
        if (!d.empty())
            if (const HostDirectory h = hostDirectory(d); h.dosError == 0) out.push_back(h.path);
    return out;
}

int openForLock(platform::HostFile& file, const std::string& hostPath) {
    if (file.openExisting(hostPath, platform::HostFile::Access::ReadWrite) == 0) return 0;
    return file.openExisting(hostPath, platform::HostFile::Access::ReadOnly);
}

void tryLock(Report& r, const std::string& hostPath) {
    platform::HostFile first;
    if (const int e = openForLock(first, hostPath)) {
        r.fault("locks", hostPath + " cannot be opened (DOS error " + std::to_string(e) + ")",
                accessFix("read and write", hostPath));
        return;
    }
    const int taken = first.lock(0, kWholeFile);
    if (taken == platform::kDosInvalidFunction) {
        r.fault("locks", "the file system of " + hostPath +
                             " gives no locks: a run goes on unlocked, and nodes sharing the tree may lose data",
                "put the BBS tree on a file system with fcntl locks; " + std::string(kMountFix));
        return;
    }
    if (taken == platform::kDosLockViolation) {
        r.ok("locks", hostPath + " is locked by another node right now: locks keep others out");
        return;
    }
    if (taken != 0) {
        r.fault("locks", "a lock on " + hostPath + " failed (DOS error " + std::to_string(taken) + ")", kMountFix);
        return;
    }
    platform::HostFile second;
    const bool keptOut = openForLock(second, hostPath) == 0 && second.lock(0, kWholeFile) == platform::kDosLockViolation;
    second.close();
    // The size as the run reads it under its lock: from the server.
    const long long fresh = first.size();
    const int sizeErrno = errno;
    first.unlock(0, kWholeFile);
    first.close();
    if (!keptOut) {
        r.fault("locks", "a second open of " + hostPath + " took the lock the first one held: locks keep no node out",
                kMountFix);
    } else if (fresh < 0) {
        r.fault("sizes", "the size of " + hostPath + " could not be read from its server after the lock (" +
                             std::strerror(sizeErrno) + ")",
                kMountFix);
    } else {
        r.ok("locks", "a lock on " + hostPath + " keeps a second open out; its size read fresh after it: " +
                          std::to_string(fresh) + " bytes");
    }
}

}  // namespace

void checkFileSystems(Context& c) {
    // Each mount once: first those of the files a run locks, with a lock
    // tried on each, then those of the directories a run reads, where they
    // are no local disk.
    std::set<dev_t> seen;
    auto firstOnItsMount = [&seen](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && seen.insert(st.st_dev).second;
    };
    for (const std::string& path : c.lockedFiles) {
        if (!firstOnItsMount(path)) continue;
        checkMount(c.report, path, true);
        tryLock(c.report, path);
    }
    if (c.config)
        for (const std::string& dir : runDirectories())
            if (firstOnItsMount(dir)) checkMount(c.report, dir, false);
    if (c.lockedFiles.empty() && c.config)
        c.report.note("locks", "no file a run locks is there yet (the tag store, an area's TXT file): no lock was tried");
}

}  // namespace marq::check
