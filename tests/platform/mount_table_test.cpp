// Reading the mount table: which mount holds a path, and its options from
// both halves of a mountinfo line.
#include "platform/mount_table.h"

#include <gtest/gtest.h>

namespace marq::platform {
namespace {

const char kMountInfo[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "35 22 0:31 / /srv rw,relatime shared:7 - nfs4 files:/export rw,vers=4.2,hard,local_lock=none,addr=10.0.0.2\n"
    "36 35 0:32 / /srv/bbs rw,nosuid,relatime - nfs files:/bbs rw,vers=3,nolock,local_lock=all\n"
    "37 22 0:33 / /mnt/my\\040share rw - cifs //nas/share rw,nobrl,vers=3.0\n"
    "38 22 0:34 / /srv/gluster rw - fuse.glusterfs host:/bbs rw,user_id=0,default_permissions\n"
    "not a mount line\n"
    "39 22 0:35 / /srv/bbs rw - ext4 /dev/sdb1 rw\n";

TEST(MountTable, TheLongestMountPointHoldingAPathIsItsAndALaterOneLiesOverAnEarlier) {
    const std::vector<MountEntry> mounts = parseMountInfo(kMountInfo);
    ASSERT_EQ(mounts.size(), 6u);
    const struct {
        const char* path;
        const char* mountPoint;
        const char* type;
    } cases[] = {
        {"/etc/passwd", "/", "ext4"},
        {"/srv/other/x", "/srv", "nfs4"},
        {"/srv", "/srv", "nfs4"},
        // Mounted twice at /srv/bbs: the later mount is the one seen.
        {"/srv/bbs/RA/CONFIG.RA", "/srv/bbs", "ext4"},
        // A name that only starts like a mount point is not under it.
        {"/srv/bbsx/a", "/srv", "nfs4"},
        {"/mnt/my share/x", "/mnt/my share", "cifs"},
    };
    for (const auto& c : cases) {
        const std::optional<MountEntry> m = mountHolding(mounts, c.path);
        ASSERT_TRUE(m.has_value()) << c.path;
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(m->fsType, c.type) << c.path;
    }
    EXPECT_FALSE(mountHolding({}, "/x").has_value());
}

TEST(MountTable, OptionsOfTheMountAndOfTheFileSystemAreOneList) {
    const std::vector<MountEntry> mounts = parseMountInfo(kMountInfo);
    const MountEntry& nfs3 = mounts[2];
    EXPECT_EQ(nfs3.source, "files:/bbs");
    EXPECT_TRUE(nfs3.hasOption("nosuid"));
    EXPECT_TRUE(nfs3.hasOption("nolock"));
    EXPECT_TRUE(nfs3.hasOption("local_lock"));
    EXPECT_EQ(nfs3.optionValue("local_lock"), "all");
    EXPECT_EQ(nfs3.optionValue("vers"), "3");
    // Neither a prefix of an option nor an option's value counts.
    EXPECT_FALSE(nfs3.hasOption("nolo"));
    EXPECT_FALSE(nfs3.hasOption("all"));
    EXPECT_EQ(nfs3.optionValue("nolock"), "");
    EXPECT_EQ(mounts[1].optionValue("local_lock"), "none");
    EXPECT_TRUE(mounts[3].hasOption("nobrl"));
}

TEST(MountTable, TheMountOfARealPathIsFound) {
    const std::optional<MountEntry> m = mountOf("/proc/self");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->fsType, "proc");
    EXPECT_FALSE(mountOf("/no/such/path/here").has_value());
}

}  // namespace
}  // namespace marq::platform
