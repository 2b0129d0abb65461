// What can be told, without root, of the file system a path lies on: for a
// check of a BBS tree that nodes on several machines share.
//
// From statfs(2) the file system's type; from /proc/self/mountinfo (the
// entry of the path's device) the mount's type name, source, mount point
// and options; and for a GlusterFS volume mounted through FUSE the
// translators of the client's active graph, which the client shows in the
// virtual directory .meta at the mount's root (readable by any user the
// mount lets in). A client cache that a volume option turns off is missing
// from that graph, so it tells which of the caches that lose data are on:
// quick-read and io-cache keep file contents past another machine's
// writes, md-cache (performance.stat-prefetch) answers even a size asked
// of the server.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mount_table.h"

namespace marq::platform {

struct MountFacts {
    bool known = false;     // statfs answered for the path
    long fileSystem = 0;    // statfs f_type
    bool fuse = false;
    // From /proc/self/mountinfo; empty when the mount was not found there.
    std::string typeName;    // "ext4", "nfs4", "fuse.glusterfs", "cifs"
    std::string source;      // "server:/volume", "/dev/sda1"
    std::string mountPoint;
    std::string options;     // the mount's options, then the file system's
    // GlusterFS through FUSE: the client graph could be read, and the types
    // of its translators ("performance/quick-read", ...).
    bool clientGraphRead = false;
    std::vector<std::string> translators;
};

// What can be told of the mount hostPath lies on.
MountFacts mountFactsOf(const std::string& hostPath);

// A client cache of the mount that keeps what one machine reads past
// another machine's writes, so that nodes on several machines lose data,
// and what to do about it. (Locks that stay on this machine are the
// mount's options too: the setup check judges those from the mount table
// entry, platform/mount_table.h.)
struct MountWarning {
    std::string what;  // "the client's quick-read cache is on"
    std::string fix;   // "gluster volume set VOLUME performance.quick-read off"
    // Nodes on several machines lose data with it (a cache known to be
    // on); false: worth knowing, or not to be told from here.
    bool losesData = true;
};
// The warnings the facts give (none for a local disk, or where nothing is
// known to be wrong).
std::vector<MountWarning> mountWarnings(const MountFacts& facts);

// The volume of a GlusterFS mount's source ("server:/volume" gives
// "volume"; "VOLUME" when there is none), for a fix to name.
std::string glusterVolumeName(const std::string& source);

// The parts, for the tests: the mount table entry of a device
// (major:minor), of its mounts the deepest one above path (else the last
// listed); the translator types named in a GlusterFS volfile.
std::optional<MountEntry> mountOfDevice(const std::vector<MountEntry>& mounts, unsigned major, unsigned minor,
                                        const std::string& path);
std::vector<std::string> volfileTranslators(std::string_view volfile);

}  // namespace marq::platform
