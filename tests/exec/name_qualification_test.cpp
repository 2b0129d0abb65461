/*
 * Checks how qualifyName() turns a name in DOS or Linux style into a full Linux path. It starts
 * from the current directory or a mapped drive, matches existing entries without regard to case,
 * and returns a NameInfo with the name's parts, flags and error code. The name passed in is
 * rewritten too, so the fixture keeps it in written_ for tests to compare afterwards.
 */
#include "exec/name_qualification.h"

#include <gtest/gtest.h>

#include <string>

#include "exec_fixture.h"

namespace marq {
namespace {

using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempDir;
using testing::writeFile;

// Tests run from a/b below a fresh directory, so .. and ... have known parents to reach. cwd_
// comes after dir_ so that the old directory is restored before the temporary one is removed.
class QualifyName : public ::testing::Test {
protected:
    QualifyName() : cwd_(dir_.mkdir("a/b")) {
        writeFile(dir_ / "a/b/TOOL.EXE", "x");
        dir_.mkdir("a/b/sub");
    }
    // On success written_ holds the full name afterwards; on an error it still holds the name as
    // given.
    NameInfo qualify(std::string_view name, bool dirsMissing = false) {
        written_ = Text(name);
        return qualifyName(written_, dirsMissing);
    }
    TempDir dir_;
    ScopedCwd cwd_;
    Text written_;
};

TEST_F(QualifyName, FindsTheEntryWithoutRegardToCaseAndWritesTheFullNameBack) {
    NameInfo n = qualify("  tool.exe");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n.fullName(), dir_ / "a/b/TOOL.EXE");
    EXPECT_EQ(written_.view(), dir_ / "a/b/TOOL.EXE");
    EXPECT_EQ(n.flags & 0xFF, nameflag::kFileName | nameflag::kExtension | nameflag::kExists);
    EXPECT_EQ(n.attributes(), 0);

    NameInfo missing = qualify("new.txt");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.fullName(), dir_ / "a/b/new.txt");
    EXPECT_FALSE(missing.has(nameflag::kExists));
}

TEST_F(QualifyName, DirectoriesAreMadeCanonical) {
    struct Case {
        const char* name;
        std::string full;
    };
    // Each dot beyond the first climbs one level: from a/b, .. gives a/ and ... gives the
    // temporary directory itself. A name that ends in a directory gets a closing slash.
    const Case cases[] = {
        {"sub\\..\\tool.exe", dir_ / "a/b/TOOL.EXE"},
        {"./sub/../TOOL.EXE", dir_ / "a/b/TOOL.EXE"},
        {".", dir_ / "a/b/"},
        {"..", dir_ / "a/"},
        {"...", dir_.path() + "/"},
        {"sub\\..", dir_ / "a/b/"},
    };
    for (const Case& c : cases) {
        NameInfo n = qualify(c.name);
        ASSERT_TRUE(n.ok()) << c.name;
        EXPECT_EQ(n.fullName(), c.full) << c.name;
        EXPECT_TRUE(n.has(nameflag::kDirectory)) << c.name;
    }
}

TEST_F(QualifyName, AFoundDirectoryBecomesTheDirectoryUnlessTreatedAsMissing) {
    NameInfo asDir = qualify("SUB");
    ASSERT_TRUE(asDir.ok());
    EXPECT_EQ(asDir.fullName(), dir_ / "a/b/sub/");
    EXPECT_TRUE(asDir.has(nameflag::kDirectory));
    EXPECT_FALSE(asDir.has(nameflag::kFileName));
    EXPECT_EQ(asDir.attributes() & kAttributeDirectory, kAttributeDirectory);

    // With dirsMissing set the match with sub does not count, so SUB stays a file name in the case
    // it was typed.
    NameInfo asMissing = qualify("SUB", true);
    ASSERT_TRUE(asMissing.ok());
    EXPECT_FALSE(asMissing.has(nameflag::kExists));
    EXPECT_EQ(asMissing.fileName, "SUB");
}

TEST_F(QualifyName, ErrorsLeaveTheNameAlone) {
    ScopedEnv unmapped("DOOR_DRIVE_R", std::nullopt);
    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"R:\\tool.exe", nameerror::kNoDrive},
        {"[:x", nameerror::kNoDrive},  // inside A..` but no drive can be mapped
        {"1:x", nameerror::kBadDrive},
        {"nodir\\x.exe", nameerror::kNoDirectory},
        {"tool.exe\\x", nameerror::kNoDirectory},  // a file is no directory
        {"..x", nameerror::kBadName},
        {"sub/..bin", nameerror::kBadName},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qualify(c.name).error, c.error) << c.name;
        EXPECT_EQ(written_.view(), c.name);
    }
}

TEST_F(QualifyName, AFullNameBeyond255CharactersIsAnError) {
    const std::string longDir(200, 'd');
    dir_.mkdir("a/b/" + longDir);
    // 200 + 1 + 50 makes 251 characters, within the limit; the directory in front adds at least
    // the 5 of /a/b/ and takes the full name past 255.
    const std::string name = longDir + "/" + std::string(50, 'f');
    ASSERT_LE(name.size(), 255u);
    EXPECT_EQ(qualify(name).error, nameerror::kTooLong);
}

TEST_F(QualifyName, ADriveIsTheDirectoryItIsMappedTo) {
    ScopedEnv drive("DOOR_DRIVE_Q", dir_.path());
    // The lower-case q finds DOOR_DRIVE_Q, and \A\B matches a/b. The drive flag is set although
    // the full name shows no drive letter.
    NameInfo n = qualify("q:\\A\\B\\tool.exe");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n.fullName(), dir_ / "a/b/TOOL.EXE");
    EXPECT_TRUE(n.has(nameflag::kDrive));
    EXPECT_TRUE(n.has(nameflag::kDirectory));
}

TEST_F(QualifyName, LinuxNamesAreKeptWhole) {
    // Only the last dot splits off an extension, and a dot at the front starts none.
    NameInfo n = qualify("a-rather-long-program-name.tar.gz");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n.fileName, "a-rather-long-program-name.tar");
    EXPECT_EQ(n.extension, ".gz");

    NameInfo hidden = qualify(".profile");
    EXPECT_EQ(hidden.fileName, ".profile");
    EXPECT_FALSE(hidden.has(nameflag::kExtension));
}

TEST_F(QualifyName, WildcardsAreFlaggedAndNotLookedUp) {
    // The pattern fits TOOL.EXE, so the absent kExists shows that no match was looked for.
    NameInfo n = qualify("t?ol.*");
    ASSERT_TRUE(n.ok());
    EXPECT_TRUE(n.has(nameflag::kWildcards));
    EXPECT_FALSE(n.has(nameflag::kExists));
}

TEST_F(QualifyName, AnEntryNoOneMayWriteIsReadOnly) {
    writeFile(dir_ / "a/b/locked.dat", "x", 0444);
    EXPECT_EQ(qualify("locked.dat").attributes(), kAttributeReadOnly);
}

TEST_F(QualifyName, IsPlainFileWantsARegularFile) {
    EXPECT_TRUE(isPlainFile(dir_ / "a/b/TOOL.EXE"));
    EXPECT_FALSE(isPlainFile(dir_ / "a/b/sub"));
    EXPECT_FALSE(isPlainFile(dir_ / "a/b/none"));
    EXPECT_FALSE(isProgramFile(dir_ / "a/b/TOOL.EXE"));  // no execute bit
}

}  // namespace
}  // namespace marq
