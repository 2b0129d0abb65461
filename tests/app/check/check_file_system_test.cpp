// What the setup check makes of a mount: locks that stay on the machine
// are faults, locks that reach a server are right, a file system it does
// not know is a note, and a GlusterFS mount gets a word on its caches.
#include "app/check/check_file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace marq::check {
namespace {

std::string reported(const std::string& mountInfoLine) {
    const std::vector<platform::MountEntry> mounts = platform::parseMountInfo(mountInfoLine);
    EXPECT_EQ(mounts.size(), 1u) << mountInfoLine;
    std::string out;
    Report r([&](std::string_view line) { out += line; });
    if (mounts.empty()) return out;
    reportMount(r, mounts[0]);
    // The caches as the mount's options tell them; a GlusterFS client's
    // graph is not read here.
    platform::MountFacts facts;
    facts.typeName = mounts[0].fsType;
    facts.source = mounts[0].source;
    facts.mountPoint = mounts[0].mountPoint;
    facts.options = mounts[0].options;
    reportClientCaches(r, facts);
    return out;
}

TEST(CheckMount, LocksThatStayOnThisMachineAreFaultsAndOnesThatReachAServerAreRight) {
    const struct {
        const char* line;
        const char* starts;
    } cases[] = {
        {"1 0 8:1 / /srv rw - ext4 /dev/sda1 rw", "ok    file system /srv: ext4, on this machine"},
        {"1 0 0:1 / /srv rw - nfs4 nas:/bbs rw,vers=4.2,local_lock=none",
         "ok    file system /srv: nfs4 from nas:/bbs: locks reach the server"},
        {"1 0 0:1 / /srv rw - nfs nas:/bbs rw,vers=3,nolock",
         "FAULT file system /srv: nfs from nas:/bbs mounted nolock: its locks stay on this machine"},
        {"1 0 0:1 / /srv rw - nfs4 nas:/bbs rw,local_lock=all",
         "FAULT file system /srv: nfs4 from nas:/bbs mounted local_lock=all: its locks stay"},
        {"1 0 0:1 / /srv rw - nfs4 nas:/bbs rw,local_lock=posix", "FAULT file system /srv: nfs4 from nas:/bbs mounted local_lock=posix"},
        // flock(2) locks are not the ones the program takes.
        {"1 0 0:1 / /srv rw - nfs4 nas:/bbs rw,local_lock=flock", "ok    file system /srv: nfs4 from nas:/bbs: locks reach"},
        {"1 0 0:1 / /srv rw - cifs //nas/bbs rw,nobrl", "FAULT file system /srv: cifs from //nas/bbs mounted nobrl"},
        {"1 0 0:1 / /srv rw - cifs //nas/bbs rw", "ok    file system /srv: cifs from //nas/bbs: byte-range locks reach"},
        {"1 0 0:1 / /srv rw - fuse.glusterfs host:/bbs rw",
         "ok    file system /srv: GlusterFS host:/bbs through FUSE: locks reach the servers\n"
         "note  file system /srv: the GlusterFS client's caches cannot be read here: quick-read, io-cache and "
         "md-cache answer from this machine"},
        {"1 0 0:1 / /srv rw - fuse.sshfs me@host:/bbs rw",
         "note  file system /srv: fuse.sshfs from me@host:/bbs: whether its locks and sizes reach the other machines is "
         "not known here; fix: see \"Checking a mount\""},
    };
    for (const auto& c : cases) {
        const std::string out = reported(c.line);
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << c.line << "\n" << out;
    }
}

TEST(CheckMount, AnNfsMountWithoutCloseToOpenIsANoteBesideItsLocks) {
    const std::string out = reported("1 0 0:1 / /srv rw - nfs4 nas:/bbs rw,nocto");
    EXPECT_NE(out.find("\nnote  file system /srv: the NFS mount does not make a file current when it is opened "
                       "(nocto)"),
              std::string::npos)
        << out;
}

// Measured on GlusterFS 10.3: with stat-prefetch off alone a tag line was
// still lost now and then; quick-read and io-cache keep file contents past
// another machine's writes. The fix names all three, for the volume of
// the mount, and where a sysop sees which are on.
TEST(CheckMount, AGlusterFsMountNamesEveryClientCacheThatMustBeOff) {
    const std::string out = reported("1 0 0:1 / /srv rw - fuse.glusterfs host:/bbs rw");
    for (const char* option : {"performance.quick-read off", "performance.io-cache off", "performance.stat-prefetch off"})
        EXPECT_NE(out.find(option), std::string::npos) << option << "\n" << out;
    EXPECT_NE(out.find("gluster volume set bbs "), std::string::npos) << out;
    EXPECT_NE(out.find("/srv/.meta/graphs/active/"), std::string::npos) << out;
}

// A fix that sends the sysop to a mount's trial names where it is now.
TEST(CheckMount, AMountOfUnknownKindPointsAtTheGuidesPageOnMounts) {
    const std::string out = reported("1 0 0:1 / /srv rw - fuse.sshfs me@host:/bbs rw");
    EXPECT_NE(out.find("\"Checking a mount\" in the sysop's guide (docs/nodes.md)"), std::string::npos) << out;
}

}  // namespace
}  // namespace marq::check
