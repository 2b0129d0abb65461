// The BBS's user record: 1016 bytes, as in USERS.BBS and inside EXITINFO.BBS.
//
// The record is kept as its byte image; the named fields are read and written
// at their offsets, and every other byte (the reserved spans, the bytes behind
// a text's length) passes through a read and a write unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/byte_image.h"
#include "support/counted_string.h"

namespace marq {

// Each accessor pairs an offset from the enum with the field's width and leaves the byte work to
// ByteImage. Getters return copies, so changing a returned text does nothing to the record until
// it is handed to the setter. Within EXITINFO.BBS the record starts at ExitInfo::kUserRecord and
// covers bytes 241 to 1256.
class UserRecord : public ByteImage<1016> {
public:
    // Field offsets in the record.
    enum Offset : std::size_t {
        // A text field takes one byte more than its capacity, for the length: name, capacity 35,
        // fills bytes 0 to 35, and kLocation follows at 36. The capacity in the accessors has to
        // agree with this spacing, or a long text would run into the next field.
        kName = 0,
        kLocation = 36,
        kOrganisation = 62,
        kAddress1 = 113,
        kAddress2 = 164,
        kAddress3 = 215,
        kHandle = 266,
        kComment = 302,
        kPasswordCrc = 383,
        kDataPhone = 387,
        kHomePhone = 403,
        kLastTime = 419,
        kLastDate = 425,
        kAttributes1 = 434,
        kAttributes2 = 435,
        // Four one-byte sets, at 436 to 439, which end right before kCredit.
        kFlags = 436,
        kCredit = 440,
        kPending = 444,
        kMessagesPosted = 448,
        kLevel = 450,
        kHighMsgRead = 452,
        kCallCount = 456,
        kUploads = 460,
        kDownloads = 464,
        kUploadsK = 468,
        kDownloadsK = 472,
        kTodayK = 476,
        kMinutesUsedToday = 480,
        kScreenLength = 482,
        kLastPwdChange = 484,
        // A word at an odd offset, 485 and 486, which works because words are put together from
        // single bytes. Bytes 487 to 886 have no name here; a new field placed there would
        // overwrite data that is otherwise carried through.
        kGroup = 485,
        kFirstDate = 887,
        kBirthDate = 896,
        kSubDate = 905,
        // The date before it ends at 913, so byte 914 is one of the unnamed ones and is skipped.
        kLanguage = 915,
        kDateFormat = 916,
        kForwardTo = 917,
        kLastMsgArea = 953,
        kLastFileArea = 955,
        kProtocol = 957,
        kLastFileGroup = 958,
        kLastDobCheck = 960,
        kSex = 961,
        // Bytes 962 to 965 before this word are unnamed, and so are the 48 bytes behind it, 968 to
        // 1015.
        kLastMsgGroup = 966,
    };

    // Bits of attributes1.
    static constexpr int kAttr1Deleted = 0, kAttr1ClearScreen = 1, kAttr1PagePausing = 2, kAttr1Ansi = 3,
                         kAttr1NoKill = 4, kAttr1XferPriority = 5, kAttr1FullScreenEditor = 6, kAttr1Quiet = 7;
    // Bits of attributes2.
    static constexpr int kAttr2HotKeys = 0, kAttr2Avatar = 1, kAttr2FullScreenViewer = 2, kAttr2Hidden = 3,
                         kAttr2PagePriority = 4, kAttr2NoNewEchomail = 5, kAttr2Guest = 6, kAttr2PostBill = 7;

    CountedString<35> name() const { return text<35>(kName); }
    // The characters are copied into the record, so the view has to last only for the call. A name
    // of 40 characters is stored as its first 35, with 35 in the length byte; the caller is not
    // told of the cut.
    void setName(std::string_view s) { setText<35>(kName, s); }
    CountedString<25> location() const { return text<25>(kLocation); }
    void setLocation(std::string_view s) { setText<25>(kLocation, s); }
    CountedString<50> organisation() const { return text<50>(kOrganisation); }
    void setOrganisation(std::string_view s) { setText<50>(kOrganisation, s); }
    CountedString<50> address1() const { return text<50>(kAddress1); }
    void setAddress1(std::string_view s) { setText<50>(kAddress1, s); }
    CountedString<50> address2() const { return text<50>(kAddress2); }
    void setAddress2(std::string_view s) { setText<50>(kAddress2, s); }
    CountedString<50> address3() const { return text<50>(kAddress3); }
    void setAddress3(std::string_view s) { setText<50>(kAddress3, s); }
    CountedString<35> handle() const { return text<35>(kHandle); }
    void setHandle(std::string_view s) { setText<35>(kHandle, s); }
    CountedString<80> comment() const { return text<80>(kComment); }
    void setComment(std::string_view s) { setText<80>(kComment, s); }
    // Only the number is kept here: setting it computes nothing from a password and touches no
    // other field, so lastPwdChange has to be set separately.
    std::uint32_t passwordCrc() const { return u32(kPasswordCrc); }
    void setPasswordCrc(std::uint32_t v) { setU32(kPasswordCrc, v); }
    CountedString<15> dataPhone() const { return text<15>(kDataPhone); }
    void setDataPhone(std::string_view s) { setText<15>(kDataPhone, s); }
    CountedString<15> homePhone() const { return text<15>(kHomePhone); }
    void setHomePhone(std::string_view s) { setText<15>(kHomePhone, s); }
    CountedString<5> lastTime() const { return text<5>(kLastTime); }
    // Nothing checks the form of the text, only its length: "12:30:45" would be stored as "12:30".
    void setLastTime(std::string_view s) { setText<5>(kLastTime, s); }
    CountedString<8> lastDate() const { return text<8>(kLastDate); }
    void setLastDate(std::string_view s) { setText<8>(kLastDate, s); }
    std::uint8_t attributes1() const { return u8(kAttributes1); }
    // Replaces all eight bits at once. To change a single one, read attributes1(), alter that bit
    // and write the result back, so that the other seven keep their values.
    void setAttributes1(std::uint8_t v) { setU8(kAttributes1, v); }
    std::uint8_t attributes2() const { return u8(kAttributes2); }
    void setAttributes2(std::uint8_t v) { setU8(kAttributes2, v); }
    // Flag sets A..D are index 0..3.
    std::uint8_t flags(int set) const { return u8(kFlags + static_cast<std::size_t>(set)); }
    // The set must be 0 to 3. ByteImage asserts only that the offset lies within the record, so a
    // set of 4 would pass and write byte 440, the lowest byte of credit.
    void setFlags(int set, std::uint8_t v) { setU8(kFlags + static_cast<std::size_t>(set), v); }
    // Signed, unlike passwordCrc: the four bytes FFh FFh FFh FFh read as -1, not as 4294967295.
    // The counters from highMsgRead to todayK are read the same way.
    std::int32_t credit() const { return i32(kCredit); }
    void setCredit(std::int32_t v) { setI32(kCredit, v); }
    std::int32_t pending() const { return i32(kPending); }
    void setPending(std::int32_t v) { setI32(kPending, v); }
    std::uint16_t messagesPosted() const { return u16(kMessagesPosted); }
    void setMessagesPosted(std::uint16_t v) { setU16(kMessagesPosted, v); }
    std::uint16_t level() const { return u16(kLevel); }
    // Stored low byte first: level 500 is 01F4h and becomes F4h at 450 and 01h at 451.
    void setLevel(std::uint16_t v) { setU16(kLevel, v); }
    std::int32_t highMsgRead() const { return i32(kHighMsgRead); }
    void setHighMsgRead(std::int32_t v) { setI32(kHighMsgRead, v); }
    std::int32_t callCount() const { return i32(kCallCount); }
    void setCallCount(std::int32_t v) { setI32(kCallCount, v); }
    std::int32_t uploads() const { return i32(kUploads); }
    void setUploads(std::int32_t v) { setI32(kUploads, v); }
    std::int32_t downloads() const { return i32(kDownloads); }
    void setDownloads(std::int32_t v) { setI32(kDownloads, v); }
    std::int32_t uploadsK() const { return i32(kUploadsK); }
    void setUploadsK(std::int32_t v) { setI32(kUploadsK, v); }
    std::int32_t downloadsK() const { return i32(kDownloadsK); }
    void setDownloadsK(std::int32_t v) { setI32(kDownloadsK, v); }
    std::int32_t todayK() const { return i32(kTodayK); }
    void setTodayK(std::int32_t v) { setI32(kTodayK, v); }
    // The one signed word in the record's accessors: a stored FFFFh is -1 minutes here, where
    // level() would give 65535 for the same bytes.
    std::int16_t minutesUsedToday() const { return i16(kMinutesUsedToday); }
    void setMinutesUsedToday(std::int16_t v) { setI16(kMinutesUsedToday, v); }
    std::uint16_t screenLength() const { return u16(kScreenLength); }
    void setScreenLength(std::uint16_t v) { setU16(kScreenLength, v); }
    std::uint8_t lastPwdChange() const { return u8(kLastPwdChange); }
    // A single byte, so a caller's larger number is narrowed before it gets here: 256 would arrive
    // as 0.
    void setLastPwdChange(std::uint8_t v) { setU8(kLastPwdChange, v); }
    std::uint16_t group() const { return u16(kGroup); }
    void setGroup(std::uint16_t v) { setU16(kGroup, v); }
    CountedString<8> firstDate() const { return text<8>(kFirstDate); }
    void setFirstDate(std::string_view s) { setText<8>(kFirstDate, s); }
    CountedString<8> birthDate() const { return text<8>(kBirthDate); }
    // The three dates from firstDate to subDate are plain texts of up to 8 characters, stored as
    // given; an empty one has a length byte of 0.
    void setBirthDate(std::string_view s) { setText<8>(kBirthDate, s); }
    CountedString<8> subDate() const { return text<8>(kSubDate); }
    void setSubDate(std::string_view s) { setText<8>(kSubDate, s); }
    std::uint8_t language() const { return u8(kLanguage); }
    void setLanguage(std::uint8_t v) { setU8(kLanguage, v); }
    std::uint8_t dateFormat() const { return u8(kDateFormat); }
    void setDateFormat(std::uint8_t v) { setU8(kDateFormat, v); }
    CountedString<35> forwardTo() const { return text<35>(kForwardTo); }
    void setForwardTo(std::string_view s) { setText<35>(kForwardTo, s); }
    std::uint16_t lastMsgArea() const { return u16(kLastMsgArea); }
    void setLastMsgArea(std::uint16_t v) { setU16(kLastMsgArea, v); }
    std::uint16_t lastFileArea() const { return u16(kLastFileArea); }
    void setLastFileArea(std::uint16_t v) { setU16(kLastFileArea, v); }
    char protocol() const { return static_cast<char>(u8(kProtocol)); }
    // The cast to an unsigned byte keeps the eight bits of a character from 80h up, whether or not
    // char is signed on the platform; protocol() casts them back.
    void setProtocol(char c) { setU8(kProtocol, static_cast<std::uint8_t>(c)); }
    std::uint16_t lastFileGroup() const { return u16(kLastFileGroup); }
    void setLastFileGroup(std::uint16_t v) { setU16(kLastFileGroup, v); }
    std::uint8_t lastDobCheck() const { return u8(kLastDobCheck); }
    void setLastDobCheck(std::uint8_t v) { setU8(kLastDobCheck, v); }
    std::uint8_t sex() const { return u8(kSex); }
    void setSex(std::uint8_t v) { setU8(kSex, v); }
    std::uint16_t lastMsgGroup() const { return u16(kLastMsgGroup); }
    void setLastMsgGroup(std::uint16_t v) { setU16(kLastMsgGroup, v); }

    // Takes a bit number, not a mask: with attributes1 at 48h, bit kAttr1Ansi (3) gives 48h >> 3 =
    // 9, whose lowest bit is 1, so true. A mask such as 8 would shift every bit out and give
    // false.
    bool attribute1(int bit) const { return (attributes1() >> bit) & 1; }
    bool attribute2(int bit) const { return (attributes2() >> bit) & 1; }
};

}  // namespace marq
