/*
 * Checks how a path's mount is picked out by device number, how the translators are read from a
 * GlusterFS client graph, and which mount settings draw a warning. The first three tests work on
 * fixed text and hand-filled MountFacts, so they need no such mounts on the machine. The last one
 * goes through mountFactsOf on a temporary directory and compares the answer with what statfs
 * reports.
 */
#include "platform/mount_facts.h"

#include <gtest/gtest.h>

#include <sys/vfs.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"

namespace marq::platform {
namespace {

// Two mounts of one device (a bind mount of a directory of the first), a
// GlusterFS mount point with a blank in it, and the root.
const char* const kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "40 22 8:1 /srv/data /srv/bind rw,nosuid shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "51 22 0:44 / /srv/my\\040bbs rw,relatime - fuse.glusterfs 192.0.2.2:/marqtrial "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072\n";

TEST(MountFacts, TheMountOfAPathIsItsDevicesDeepestMountAboveIt) {
    const std::vector<MountEntry> mounts = parseMountInfo(kMountInfo);
    // Both 8:1 entries lie above this path, "/" and "/srv/bind"; the deeper one must win.
    std::optional<MountEntry> e = mountOfDevice(mounts, 8, 1, "/srv/bind/RA/CONFIG.RA");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->mountPoint, "/srv/bind");
    // The mount's own options come first, then the file system's from behind the " - " part,
    // joined by a comma. The second "rw" stays, as duplicates are not merged.
    EXPECT_EQ(e->options, "rw,nosuid,rw,errors=remount-ro");
    ASSERT_TRUE(e = mountOfDevice(mounts, 8, 1, "/home/bbs"));
    EXPECT_EQ(e->mountPoint, "/");
    // The table writes the blank as \040, so this matches only if the parser has decoded the mount
    // point.
    ASSERT_TRUE(e = mountOfDevice(mounts, 0, 44, "/srv/my bbs/RA"));
    EXPECT_EQ(e->mountPoint, "/srv/my bbs");
    EXPECT_EQ(e->fsType, "fuse.glusterfs");
    EXPECT_EQ(e->source, "192.0.2.2:/marqtrial");
    // The root mount is above this path too, but its device is 8:1; without an entry for 0:45
    // there is no answer rather than a nearest guess.
    EXPECT_FALSE(mountOfDevice(mounts, 0, 45, "/srv/other"));
}

TEST(MountFacts, TheClientGraphNamesTheTranslatorsThatAreOn) {
    const char* const volfile =
        "volume marqtrial-client-0\n    type protocol/client\n    option transport-type socket\nend-volume\n"
        "volume marqtrial-quick-read\n    type performance/quick-read\n    subvolumes marqtrial-client-0\n"
        "end-volume\n"
        "volume marqtrial-md-cache\n    type performance/md-cache\nend-volume\n";
    // The types come in file order, one for each volume; volume names, options and subvolumes are
    // left out.
    EXPECT_EQ(volfileTranslators(volfile),
              (std::vector<std::string>{"protocol/client", "performance/quick-read", "performance/md-cache"}));
}

TEST(MountFacts, WarningsNameTheSettingThatLosesDataAndItsFix) {
    auto fixes = [](const MountFacts& f) {
        std::vector<std::string> out;
        for (const MountWarning& w : mountWarnings(f)) out.push_back(w.fix);
        return out;
    };
    MountFacts gluster;
    gluster.typeName = "fuse.glusterfs";
    gluster.source = "192.0.2.2:/marqtrial";
    gluster.mountPoint = "/srv/bbs";
    gluster.clientGraphRead = true;
    gluster.translators = {"protocol/client", "performance/write-behind", "performance/quick-read",
                           "performance/io-cache", "performance/md-cache", "performance/open-behind"};
    // The volume name in each command is the source behind ":/". The md-cache translator is
    // switched by the option called stat-prefetch, so its fix does not carry the translator's
    // name. Write-behind and open-behind draw no warning.
    EXPECT_EQ(fixes(gluster), (std::vector<std::string>{"gluster volume set marqtrial performance.quick-read off",
                                                        "gluster volume set marqtrial performance.io-cache off",
                                                        "gluster volume set marqtrial performance.stat-prefetch off"}));
    gluster.translators = {"protocol/client", "performance/write-behind", "performance/open-behind"};
    EXPECT_TRUE(fixes(gluster).empty());
    // The translators stay as they were, so the one warning comes from the unread graph alone.
    gluster.clientGraphRead = false;
    ASSERT_EQ(mountWarnings(gluster).size(), 1u);
    EXPECT_NE(mountWarnings(gluster)[0].what.find("/srv/bbs/.meta"), std::string::npos);
    EXPECT_FALSE(mountWarnings(gluster)[0].losesData);

    struct Case {
        const char* type;
        const char* options;
        std::size_t warnings;
    } cases[] = {
        // Locks that stay on this machine are the mount table entry's to
        // judge (the setup check's), not a cache's.
        {"nfs4", "rw,relatime,vers=4.2,hard,proto=tcp,local_lock=none", 0},
        {"nfs4", "rw,vers=4.2,local_lock=all", 0},
        {"nfs", "rw,vers=3,nolock,nocto", 1},
        {"cifs", "rw,vers=3.1.1,nobrl", 0},
        {"ext4", "rw,relatime", 0},
    };
    for (const Case& c : cases) {
        MountFacts f;
        f.typeName = c.type;
        f.options = c.options;
        EXPECT_EQ(mountWarnings(f).size(), c.warnings) << c.type << " " << c.options;
    }
}

TEST(MountFacts, OfARealDirectory) {
    testing::TempDir dir;
    const MountFacts f = mountFactsOf(dir.path());
    ASSERT_TRUE(f.known);
    struct statfs fs {};
    ASSERT_EQ(statfs(dir.path().c_str(), &fs), 0);
    EXPECT_EQ(f.fileSystem, static_cast<long>(fs.f_type));
    EXPECT_FALSE(f.typeName.empty());
    const std::string canonical = std::filesystem::canonical(dir.path()).string();
    // The mount point must be a prefix of the resolved path; the temporary directory may itself be
    // reached through a symbolic link, which the kernel's mount table does not show.
    EXPECT_EQ(canonical.compare(0, f.mountPoint.size(), f.mountPoint), 0) << f.mountPoint;
    EXPECT_FALSE(mountFactsOf(dir.at("missing")).known);
}

}  // namespace
}  // namespace marq::platform
