#include "app/file_area.h"

#include <gtest/gtest.h>

#include "tagging_fixture.h"

namespace marq {
namespace {

using testing::TaggingFixture;

class FindFileArea : public TaggingFixture {
protected:
    void writeAreas(const std::vector<tools::FileArea>& areas) {
        putFile("RA/FILES.RA", testing::bytesOf(tools::filesRa(areas).data()));
    }
};

TEST_F(FindFileArea, MatchesNormalisedDirectoriesWithoutRegardToCase) {
    writeAreas({
        {"Misc", "C:\\MISC\\"},
        {"New", "C:\\FILES\\NEW"},          // no trailing separator
        {"Utils", "  C:\\FILES\\UTILS\\  "},  // blanks around it
        {"Again", "C:\\FILES\\NEW\\"},       // the same directory as area 2
        {"Blank", "   "},
        {"Native", "/srv/bbs/files/new"},
        {"Empty", ""},
    });
    // Where two records match, the lower number wins: NEW stands at 2 and 4 and gives 2, the blank
    // directory at 5 and 7 gives 5.
    struct Case {
        const char* directory;
        std::uint16_t area;
    } cases[] = {
        {"C:\\MISC\\", 1},
        {"c:\\files\\new\\", 2},
        {"C:\\FILES\\UTILS\\", 3},
        {"", 5},  // a bare file name: the first blank directory field
        {"/srv/bbs/files/new/", 6},
        {"/SRV/BBS/FILES/NEW/", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(findFileArea(c.directory), c.area) << c.directory;
    // Output and sleep add up over the loop, so these two checks cover all six lookups: a match
    // shows nothing and does not pause.
    EXPECT_EQ(fake_.view.plain, "");
    EXPECT_EQ(fake_.clock.sleptMs(), 0);
}

TEST_F(FindFileArea, TheWholeDirectoryCounts) {
    const std::string longDir = "C:\\" + std::string(76, 'D');  // 79 characters, stored without separator
    writeAreas({{"Long", longDir}});
    EXPECT_EQ(findFileArea(longDir + "\\"), 1);
    // A directory below the area's is another one, however long.
    EXPECT_EQ(findFileArea(longDir + "\\MORE\\"), 0);
    // This argument has 79 + 1 + 200 + 1 = 281 characters, more than a length byte can count, so a
    // cut before comparing could hide the difference.
    EXPECT_EQ(findFileArea(longDir + "\\" + std::string(200, 'X') + "\\"), 0);
}

TEST_F(FindFileArea, NoMatchShowsAreaNotFoundAndPauses) {
    writeAreas({{"New", "C:\\FILES\\NEW\\"}});
    EXPECT_EQ(findFileArea("C:\\FILES\\OLD\\"), 0);
    EXPECT_EQ(fake_.view.plain, "AREA not found!\r\n");
    EXPECT_EQ(fake_.clock.sleptMs(), 990);
}

TEST_F(FindFileArea, EmptyFilesRaFindsNothing) {
    writeAreas({});
    // With no records, even the empty directory that matches a blank field above gives 0.
    EXPECT_EQ(findFileArea(""), 0);
    EXPECT_EQ(fake_.view.plain, "AREA not found!\r\n");
}

TEST_F(FindFileArea, MissingFilesRaShowsTheErrorThenItsOwnMessage) {
    removeFile("RA/FILES.RA");
    EXPECT_EQ(findFileArea(inst_.uploadDosDir), 0);
    EXPECT_EQ(fake_.view.plain, testing::notFoundText(root() + "RA/FILES.RA") + "FILES.RA not found\r\n");
    // The error's beep (two times 10 frames), then the reading pause.
    EXPECT_EQ(fake_.clock.sleptMs(), 143 + 143 + 990);
}

TEST_F(FindFileArea, ScansBeyondOneBlockOfRecords) {
    std::vector<tools::FileArea> areas;
    // Area i gets directory AREAi, so the number in the path is the expected result.
    for (int i = 1; i <= 150; ++i) areas.push_back({"A", "C:\\AREA" + std::to_string(i) + "\\"});
    writeAreas(areas);
    EXPECT_EQ(findFileArea("C:\\AREA64\\"), 64);
    EXPECT_EQ(findFileArea("C:\\AREA65\\"), 65);
    EXPECT_EQ(findFileArea("C:\\AREA150\\"), 150);
}

// Area numbers are words, as the database's names take them (FDB1 ..
// FDB65535): a record behind the 65535th names no area, and must not come
// round to area 1's database.
TEST_F(FindFileArea, ARecordBehindArea65535IsNoArea) {
    std::vector<tools::FileArea> areas(65536, tools::FileArea{"Other", "C:\\OTHER\\"});
    areas.push_back({"Far", "C:\\FAR\\"});
    writeAreas(areas);
    EXPECT_EQ(findFileArea("C:\\FAR\\"), 0);
    EXPECT_EQ(fake_.view.plain, "AREA not found!\r\n");
}

}  // namespace
}  // namespace marq

