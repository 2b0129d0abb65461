#include "platform/host_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "fakes/temp_dir.h"

namespace marq::platform {
namespace {

using testing::TempDir;
using Access = HostFile::Access;

TEST(HostFile, OpensReportDosCodes) {
    TempDir dir;
    dir.makeDir("sub");
    HostFile f;
    EXPECT_EQ(f.openExisting(dir.at("missing"), Access::ReadWrite), 2);
    EXPECT_FALSE(f.isOpen());
    // A directory is never a file, not even read-only (which open(2) allows).
    EXPECT_EQ(f.openExisting(dir.at("sub"), Access::ReadOnly), 5);
    EXPECT_EQ(f.openExisting(dir.at("sub"), Access::ReadWrite), 5);
    EXPECT_EQ(f.create(dir.at("sub")), 5);
    EXPECT_FALSE(f.isOpen());
}

TEST(HostFile, ReadWriteSeekSizeTruncate) {
    TempDir dir;
    dir.write("f", "old contents");
    HostFile f;
    ASSERT_EQ(f.create(dir.at("f")), 0);
    EXPECT_EQ(f.size(), 0);  // emptied
    EXPECT_EQ(f.write("hello world", 11), 11);
    ASSERT_TRUE(f.seek(6));
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), 5);  // fewer only at the end
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(f.position(), 11);
    EXPECT_EQ(f.read(buf, 4), 0);
    EXPECT_TRUE(f.truncate(5));
    EXPECT_EQ(f.size(), 5);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(dir.read("f"), "hello");
}

// The file keeps its position itself, to spare the calls; it must stay the
// descriptor's own, and a short read (the end) must not stop a later read
// from getting what another node appended since.
TEST(HostFile, ThePositionKeptIsTheDescriptorsAndTheEndMovesWithTheFile) {
    TempDir dir;
    dir.write("f", "0123456789");
    HostFile f;
    ASSERT_EQ(f.openExisting(dir.at("f"), HostFile::Access::ReadWrite), 0);
    auto kernel = [&f] { return static_cast<long long>(::lseek(f.fd(), 0, SEEK_CUR)); };
    char buf[16] = {};
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(f.read(buf, 4), 4);
    EXPECT_EQ(f.position(), 4);
    EXPECT_EQ(kernel(), 4);
    EXPECT_EQ(f.write("ab", 2), 2);
    ASSERT_TRUE(f.seek(6));
    EXPECT_EQ(f.write("cd", 2), 2);
    EXPECT_EQ(f.position(), kernel());
    EXPECT_EQ(f.read(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(dir.read("f"), "0123ab" "cd89");
    {
        HostFile other;
        ASSERT_EQ(other.openExisting(dir.at("f"), HostFile::Access::ReadWrite), 0);
        ASSERT_TRUE(other.seek(10));
        EXPECT_EQ(other.write("XY", 2), 2);
    }
    EXPECT_EQ(f.read(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "XY");
    EXPECT_EQ(f.position(), 12);
    EXPECT_EQ(kernel(), 12);
}

TEST(HostFile, FailedWritesSayWhy) {
    TempDir dir;
    dir.write("f", "abc");
    HostFile ro;
    ASSERT_EQ(ro.openExisting(dir.at("f"), Access::ReadOnly), 0);
    EXPECT_TRUE(ro.readOnly());
    EXPECT_EQ(ro.write("x", 1), -1);
    EXPECT_EQ(ro.lastErrno(), EBADF);

    HostFile full;
    ASSERT_EQ(full.openExisting("/dev/full", Access::ReadWrite), 0);
    EXPECT_EQ(full.write("x", 1), -1);
    EXPECT_EQ(full.lastErrno(), ENOSPC);
}

TEST(HostFile, LocksExcludeOtherOpensOfTheFile) {
    TempDir dir;
    dir.write("data", "0123456789");
    HostFile holder, other;
    ASSERT_EQ(holder.openExisting(dir.at("data"), Access::ReadWrite), 0);
    ASSERT_EQ(other.openExisting(dir.at("data"), Access::ReadWrite), 0);

    ASSERT_EQ(holder.lock(0, 0xFFFFFFFFu), 0);
    // A second open in the same process is another node as far as the lock
    // goes.
    EXPECT_EQ(other.lock(0, 1), 33);
    EXPECT_EQ(other.lock(0xFFFFFFFEu, 1), 33);
    EXPECT_EQ(other.lock(0xFFFFFFFFu, 1), 0);  // just behind the range
    EXPECT_EQ(other.unlock(0xFFFFFFFFu, 1), 0);

    // Closing another descriptor of the same file keeps the lock (a classic
    // fcntl lock would be gone here).
    {
        HostFile third;
        ASSERT_EQ(third.openExisting(dir.at("data"), Access::ReadOnly), 0);
        EXPECT_TRUE(third.close());
    }
    EXPECT_EQ(other.lock(0, 1), 33);

    ASSERT_EQ(holder.unlock(0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(other.lock(0, 1), 0);
    // Closing the holder of a lock gives it up.
    holder = HostFile();
    ASSERT_EQ(holder.openExisting(dir.at("data"), Access::ReadWrite), 0);
    EXPECT_EQ(holder.lock(0, 1), 33);
    other.close();
    EXPECT_EQ(holder.lock(0, 1), 0);
}

TEST(HostFile, ALockExcludesEveryOtherOpenWhateverItsAccess) {
    TempDir dir;
    dir.write("data", "x");
    const Access both[] = {Access::ReadOnly, Access::ReadWrite};
    for (Access first : both) {
        for (Access second : both) {
            SCOPED_TRACE(::testing::Message() << (first == Access::ReadOnly ? "read-only" : "read/write") << " then "
                                              << (second == Access::ReadOnly ? "read-only" : "read/write"));
            HostFile a, b;
            ASSERT_EQ(a.openExisting(dir.at("data"), first), 0);
            ASSERT_EQ(b.openExisting(dir.at("data"), second), 0);
            EXPECT_EQ(a.lock(0, 10), 0);
            EXPECT_EQ(b.lock(5, 1), 33);
            EXPECT_EQ(b.lock(10, 1), 0);  // behind the range
            EXPECT_EQ(a.lock(10, 1), 33);
            EXPECT_EQ(a.unlock(0, 10), 0);
            EXPECT_EQ(b.lock(0, 10), 0);
            EXPECT_EQ(a.lock(0, 1), 33);
            // Closing gives up every lock the open holds.
            EXPECT_TRUE(b.close());
            EXPECT_EQ(a.lock(0, 11), 0);
        }
    }
}

TEST(HostFile, LockOfNoBytesLocksNothing) {
    TempDir dir;
    dir.write("data", "x");
    HostFile a, b;
    ASSERT_EQ(a.openExisting(dir.at("data"), Access::ReadWrite), 0);
    ASSERT_EQ(b.openExisting(dir.at("data"), Access::ReadWrite), 0);
    EXPECT_EQ(a.lock(0, 0), 0);
    EXPECT_EQ(b.lock(0, 100), 0);
}

}  // namespace
}  // namespace marq::platform
