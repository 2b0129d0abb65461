// The mounts this process sees (/proc/self/mountinfo): which file system a
// file lies on and the options it was mounted with, for telling whether
// its locks reach a server and how its client caches what it reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marq::platform {

struct MountEntry {
    std::string device;      // the mounted file system's "major:minor"
    std::string mountPoint;  // as a path ("\040" and the like read back)
    std::string fsType;      // "ext4", "nfs4", "cifs", "fuse.glusterfs", ...
    std::string source;      // "server:/export", "/dev/sda1", "host:/volume"
    // The mount's own options and the file system's (the super block's),
    // in one comma-separated list: "rw,relatime,vers=4.2,local_lock=none".
    std::string options;

    // Whether the list holds the option, alone ("nolock") or with a value
    // ("local_lock=all" for "local_lock").
    bool hasOption(std::string_view name) const;
    // The value of "name=value", empty when the option is absent or has no
    // value.
    std::string optionValue(std::string_view name) const;
};

// The entries of a mountinfo text, in its order; lines that are not
// entries are passed over.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The entry that holds an absolute path without "." or "..": the last of
// those with the longest mount point that contains the path (a later mount
// lies over an earlier one at the same place).
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts, std::string_view path);

// The mount that holds the host file or directory, its path resolved
// (links followed); none when /proc is not there or the path is not.
std::optional<MountEntry> mountOf(const std::string& hostPath);

// The text of /proc/self/mountinfo; empty when it cannot be read.
std::string mountInfoText();

}  // namespace marq::platform
