/*
 * Checks that a user record keeps each field at a fixed place in its 1016 bytes and that reading
 * and writing disturbs nothing else. The fixture builds a file of three patterned records in a
 * temporary drive C:, and its tests read record 2 from there. One writes it back unchanged and
 * compares the whole file; the other runs each setter on a copy and compares byte by byte. The
 * remaining tests need no file: they fill a record in memory and look at the raw bytes for byte
 * order, sign, length bytes and cut texts.
 */
#include "records/user_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "fakes/temp_dir.h"
#include "support/file_access.h"
#include "support/name_crc.h"

namespace marq {
namespace {

using testing::FakePlatform;
using testing::ScopedEnv;
using testing::TempDir;

// Bytes that differ from record to record and from offset to offset, so that
// a field read or written at the wrong place shows.
std::string patternRecord(int record) {
    std::string bytes(1016, '\0');
    // Stepping by 7, which shares no factor with 256, gives 256 different values before the
    // pattern repeats. Record 0 starts with 3, record 1 with 34, record 2 with 65.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + 3 + record * 31) & 0xFF);
    return bytes;
}

// The spans the record does not interpret.
struct Span {
    std::size_t offset, length;
};
// Together with the fields listed in the test below, these cover the record without gap or
// overlap: 487 + 400 ends at firstDate's 887, and 968 + 48 ends at 1016.
const Span kReserved[] = {{487, 400}, {914, 1}, {962, 4}, {968, 48}};

class UserRecordFile : public ::testing::Test {
protected:
    void SetUp() override { dir.write("RA/USERS.BBS", patternRecord(0) + patternRecord(1) + patternRecord(2)); }
    FakePlatform fake;
    TempDir dir;
    // Declared after dir, because its initializer takes the directory's path.
    ScopedEnv drive{"DOOR_DRIVE_C", dir.path().c_str()};
};

TEST_F(UserRecordFile, ReadAndWrittenBackUnchangedIsByteIdentical) {
    DosFile f;
    ASSERT_TRUE(openFile(f, "C:\\RA\\USERS.BBS", UserRecord::size, OpenMode::Existing));
    EXPECT_EQ(f.size(), 3u);
    UserRecord rec;
    f.seek(2);
    f.read(rec.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()), 1016), patternRecord(2));
    // The read moved the position on to record 3, so without this seek the write would add a
    // fourth record instead of replacing the third.
    f.seek(2);
    f.write(rec.data());
    f.close();
    EXPECT_EQ(dir.read("RA/USERS.BBS"), patternRecord(0) + patternRecord(1) + patternRecord(2));
}

TEST_F(UserRecordFile, FieldsChangeOnlyTheirOwnBytes) {
    UserRecord original;
    // In record 2 the pattern is zero just at offsets 137, 393, 649 and 905. No one-byte field
    // lies there, so the setters below that store 0 do change something.
    ASSERT_TRUE(readRecord("C:\\RA\\USERS.BBS", original, 2));

    struct Field {
        const char* name;
        std::size_t offset, length;
        std::function<void(UserRecord&)> set;
    };
    // A text field is one length byte and its characters, so organisation's 51 bytes hold 50. It
    // is given 60, which shows that the excess does not run into address1 at 113. Most other texts
    // are filled to their capacity, to reach the last byte of the field.
    const std::vector<Field> fields = {
        {"name", 0, 36, [](UserRecord& r) { r.setName("John Smith"); }},
        {"location", 36, 26, [](UserRecord& r) { r.setLocation("Springfield"); }},
        {"organisation", 62, 51, [](UserRecord& r) { r.setOrganisation(std::string(60, 'o')); }},
        {"address1", 113, 51, [](UserRecord& r) { r.setAddress1(std::string(50, '1')); }},
        {"address2", 164, 51, [](UserRecord& r) { r.setAddress2(std::string(50, '2')); }},
        {"address3", 215, 51, [](UserRecord& r) { r.setAddress3(std::string(50, '3')); }},
        {"handle", 266, 36, [](UserRecord& r) { r.setHandle(std::string(35, 'h')); }},
        {"comment", 302, 81, [](UserRecord& r) { r.setComment(std::string(80, 'c')); }},
        {"passwordCrc", 383, 4, [](UserRecord& r) { r.setPasswordCrc(0); }},
        {"dataPhone", 387, 16, [](UserRecord& r) { r.setDataPhone(std::string(15, 'd')); }},
        {"homePhone", 403, 16, [](UserRecord& r) { r.setHomePhone(std::string(15, 'p')); }},
        {"lastTime", 419, 6, [](UserRecord& r) { r.setLastTime("23:59"); }},
        {"lastDate", 425, 9, [](UserRecord& r) { r.setLastDate("12-31-96"); }},
        {"attributes1", 434, 1, [](UserRecord& r) { r.setAttributes1(0); }},
        {"attributes2", 435, 1, [](UserRecord& r) { r.setAttributes2(0); }},
        {"flags", 436, 4, [](UserRecord& r) { for (int s = 0; s < 4; ++s) r.setFlags(s, 0); }},
        {"credit", 440, 4, [](UserRecord& r) { r.setCredit(0); }},
        {"pending", 444, 4, [](UserRecord& r) { r.setPending(0); }},
        {"messagesPosted", 448, 2, [](UserRecord& r) { r.setMessagesPosted(0); }},
        {"level", 450, 2, [](UserRecord& r) { r.setLevel(0); }},
        {"highMsgRead", 452, 4, [](UserRecord& r) { r.setHighMsgRead(0); }},
        {"callCount", 456, 4, [](UserRecord& r) { r.setCallCount(0); }},
        {"uploads", 460, 4, [](UserRecord& r) { r.setUploads(0); }},
        {"downloads", 464, 4, [](UserRecord& r) { r.setDownloads(0); }},
        {"uploadsK", 468, 4, [](UserRecord& r) { r.setUploadsK(0); }},
        {"downloadsK", 472, 4, [](UserRecord& r) { r.setDownloadsK(0); }},
        {"todayK", 476, 4, [](UserRecord& r) { r.setTodayK(0); }},
        {"minutesUsedToday", 480, 2, [](UserRecord& r) { r.setMinutesUsedToday(0); }},
        {"screenLength", 482, 2, [](UserRecord& r) { r.setScreenLength(0); }},
        {"lastPwdChange", 484, 1, [](UserRecord& r) { r.setLastPwdChange(0); }},
        {"group", 485, 2, [](UserRecord& r) { r.setGroup(0); }},
        {"firstDate", 887, 9, [](UserRecord& r) { r.setFirstDate("01-01-90"); }},
        {"birthDate", 896, 9, [](UserRecord& r) { r.setBirthDate("01-01-70"); }},
        {"subDate", 905, 9, [](UserRecord& r) { r.setSubDate("01-01-99"); }},
        {"language", 915, 1, [](UserRecord& r) { r.setLanguage(0); }},
        {"dateFormat", 916, 1, [](UserRecord& r) { r.setDateFormat(0); }},
        {"forwardTo", 917, 36, [](UserRecord& r) { r.setForwardTo(std::string(35, 'f')); }},
        {"lastMsgArea", 953, 2, [](UserRecord& r) { r.setLastMsgArea(0); }},
        {"lastFileArea", 955, 2, [](UserRecord& r) { r.setLastFileArea(0); }},
        {"protocol", 957, 1, [](UserRecord& r) { r.setProtocol('\0'); }},
        {"lastFileGroup", 958, 2, [](UserRecord& r) { r.setLastFileGroup(0); }},
        {"lastDobCheck", 960, 1, [](UserRecord& r) { r.setLastDobCheck(0); }},
        {"sex", 961, 1, [](UserRecord& r) { r.setSex(0); }},
        {"lastMsgGroup", 966, 2, [](UserRecord& r) { r.setLastMsgGroup(0); }},
    };

    // Collects every setter's change, while r starts afresh for each field so that a stray byte is
    // blamed on the right setter.
    UserRecord all = original;
    for (const Field& f : fields) {
        UserRecord r = original;
        f.set(r);
        f.set(all);
        bool changed = false;
        for (std::size_t i = 0; i < UserRecord::size; ++i) {
            if (r.u8(i) == original.u8(i)) continue;
            changed = true;
            EXPECT_TRUE(i >= f.offset && i < f.offset + f.length) << f.name << " changed byte " << i;
        }
        // Without this, a setter that did nothing would pass the range check.
        EXPECT_TRUE(changed) << f.name << " changed nothing";
    }
    // With every field set, the reserved spans are still the bytes read.
    for (const Span& s : kReserved)
        for (std::size_t i = s.offset; i < s.offset + s.length; ++i)
            EXPECT_EQ(all.u8(i), original.u8(i)) << "reserved byte " << i;
}

TEST(UserRecord, FieldsReadAtTheirOffsets) {
    UserRecord r;
    r.setName("Sysop");
    r.setLevel(0x1234);
    r.setPasswordCrc(nameCrc("secret"));
    // The kAttr constants are bit numbers, not masks, hence the shift.
    r.setAttributes1(1 << UserRecord::kAttr1Ansi);
    r.setAttributes2(1 << UserRecord::kAttr2Avatar);
    r.setMinutesUsedToday(-5);
    EXPECT_EQ(r.u8(0), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 1), 5), "Sysop");
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    EXPECT_EQ(r.u8(450), 0x34);
    EXPECT_EQ(r.u8(451), 0x12);
    // The password's checksum, low word first; the same for any case.
    EXPECT_EQ(r.u32(383), nameCrc("SECRET"));
    EXPECT_EQ(r.u8(383), nameCrc("SECRET") & 0xFF);
    EXPECT_TRUE(r.attribute1(UserRecord::kAttr1Ansi));
    EXPECT_TRUE(r.attribute2(UserRecord::kAttr2Avatar));
    EXPECT_FALSE(r.attribute2(UserRecord::kAttr2HotKeys));
    EXPECT_EQ(r.minutesUsedToday(), -5);
    // The same two bytes read unsigned: 65536 - 5 = 65531, which is 0xFFFB.
    EXPECT_EQ(r.u16(480), 0xFFFB);
}

TEST(UserRecord, TextsKeepTheBytesBehindTheirLength) {
    UserRecord r;
    // A filler that is not zero, so that clearing the rest of a field would show.
    r.bytes().fill('#');
    r.setHandle("Al");
    EXPECT_EQ(r.handle(), "Al");
    // The length is at 266 and "Al" at 267 and 268, so 269 is the first byte behind the text.
    EXPECT_EQ(r.u8(266 + 3), '#');
    // A stored length above the capacity reads as the capacity.
    r.setU8(UserRecord::kLastTime, 200);
    EXPECT_EQ(r.lastTime().size(), 5u);
    // Fifty characters are cut to 35, which with the length byte fill bytes 0 to 35.
    r.setName(std::string(50, 'n'));
    EXPECT_EQ(r.name().size(), 35u);
    EXPECT_EQ(r.u8(36), '#');  // location's length byte untouched
}

}  // namespace
}  // namespace marq
