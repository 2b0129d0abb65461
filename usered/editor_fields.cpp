/*
 * Holds the user editor's field table and the functions that look up, place and step through it. A
 * field is known by its index in kFields, which is also its place in the Down and Up order; Right
 * and Left use a second order, sorted from the same table by row and group. Text fields are read
 * and written straight in the record's bytes, at the offset and within the capacity that the table
 * gives.
 */
#include "usered/editor_fields.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc_keys.h"
#include "records/user_record.h"

namespace marq {

namespace {

namespace keys = platform::keys;
using K = FieldKind;
using R = UserRecord;

// These values run from left to right on the screen: rowOrder sorts by them and highlightStart
// uses them as an index.
constexpr std::uint8_t kFirst = 0, kSecond = 1, kThird = 2, kSettings = 3;

constexpr std::uint16_t attr1 = R::kAttributes1, attr2 = R::kAttributes2;

// Entry order is cursor order, so moving a line changes where Down and Up go. The size must equal
// the number of entries: a missing one would leave a zeroed field whose null label breaks the
// strcmp in fieldIndex. In the first three groups labelX aligns the labels on the right, apart
// from the short ones in rows 19 to 23; "Name" at 5 and "Location" at 1 both end in column 8.
// Settings store the bit number plus 1.
constexpr std::array<EditorField, 60> kFields{{
    {"Name", kFirst, 1, 5, K::Text, R::kName, 35},
    {"Handle", kFirst, 2, 3, K::Text, R::kHandle, 35},
    {"Location", kFirst, 3, 1, K::Text, R::kLocation, 25},
    {"Password", kFirst, 4, 1, K::Password, R::kPasswordCrc, 0},
    {"Level", kFirst, 5, 4, K::Word, R::kLevel, 0},
    {"Home#", kFirst, 6, 4, K::Text, R::kHomePhone, 15},
    {"Data#", kFirst, 7, 4, K::Text, R::kDataPhone, 15},
    {"A Flags", kFirst, 8, 2, K::FlagSet, R::kFlags + 0, 0},
    {"B Flags", kFirst, 9, 2, K::FlagSet, R::kFlags + 1, 0},
    {"C Flags", kFirst, 10, 2, K::FlagSet, R::kFlags + 2, 0},
    {"D Flags", kFirst, 11, 2, K::FlagSet, R::kFlags + 3, 0},
    {"Credit", kFirst, 12, 3, K::Long, R::kCredit, 0},
    {"Pending", kFirst, 13, 2, K::Long, R::kPending, 0},
    {"Group", kFirst, 14, 4, K::Word, R::kGroup, 0},
    {"Sex", kFirst, 15, 6, K::Sex, R::kSex, 0},
    {"Protocol", kFirst, 16, 1, K::Protocol, R::kProtocol, 0},
    {"Language", kFirst, 17, 1, K::Language, R::kLanguage, 0},
    {"Date", kFirst, 18, 5, K::DateFormat, R::kDateFormat, 0},
    {"Fwd", kFirst, 19, 1, K::Text, R::kForwardTo, 35},
    {"Org", kFirst, 20, 1, K::Text, R::kOrganisation, 50},
    {"Ad1", kFirst, 21, 1, K::Text, R::kAddress1, 50},
    {"Ad2", kFirst, 22, 1, K::Text, R::kAddress2, 50},
    {"Ad3", kFirst, 23, 1, K::Text, R::kAddress3, 50},

    {"Last time", kSecond, 4, 31, K::Time, R::kLastTime, 5},
    {"Last date", kSecond, 5, 31, K::Date, R::kLastDate, 8},
    {"1st date", kSecond, 6, 32, K::Date, R::kFirstDate, 8},
    {"Sub date", kSecond, 7, 32, K::Date, R::kSubDate, 8},
    {"Birthdate", kSecond, 8, 31, K::Date, R::kBirthDate, 8},
    {"Time left today", kSecond, 9, 25, K::TimeLeft, 0, 0},
    {"Number of calls", kSecond, 10, 25, K::Long, R::kCallCount, 0},
    {"Screen length", kSecond, 11, 27, K::Word, R::kScreenLength, 0},
    {"Last pwd change", kSecond, 12, 25, K::Byte, R::kLastPwdChange, 0},
    {"Last DOB check", kSecond, 13, 26, K::Byte, R::kLastDobCheck, 0},
    {"Uploads", kSecond, 14, 33, K::Long, R::kUploads, 0},
    {"Downloads", kSecond, 15, 31, K::Long, R::kDownloads, 0},
    {"UploadsK", kSecond, 16, 32, K::Long, R::kUploadsK, 0},
    {"DownloadsK", kSecond, 17, 30, K::Long, R::kDownloadsK, 0},
    {"TodayK", kSecond, 18, 34, K::Long, R::kTodayK, 0},

    {"Messages posted", kThird, 1, 54, K::Word, R::kMessagesPosted, 0},
    {"High msg read", kThird, 2, 56, K::Long, R::kHighMsgRead, 0},
    {"Last file area", kThird, 3, 55, K::Word, R::kLastFileArea, 0},
    {"Last msg area", kThird, 4, 56, K::Word, R::kLastMsgArea, 0},
    {"Last file group", kThird, 5, 54, K::Word, R::kLastFileGroup, 0},
    {"Last msg group", kThird, 6, 55, K::Word, R::kLastMsgGroup, 0},

    {"Deleted", kSettings, 8, 60, K::Setting, attr1, R::kAttr1Deleted + 1},
    {"Clear Screen", kSettings, 9, 60, K::Setting, attr1, R::kAttr1ClearScreen + 1},
    {"Page pausing", kSettings, 10, 60, K::Setting, attr1, R::kAttr1PagePausing + 1},
    {"ANSI graphics", kSettings, 11, 60, K::Setting, attr1, R::kAttr1Ansi + 1},
    {"AVATAR graphics", kSettings, 12, 60, K::Setting, attr2, R::kAttr2Avatar + 1},
    {"NO kill", kSettings, 13, 60, K::Setting, attr1, R::kAttr1NoKill + 1},
    {"Full screen editor", kSettings, 14, 60, K::Setting, attr1, R::kAttr1FullScreenEditor + 1},
    {"Full screen viewer", kSettings, 15, 60, K::Setting, attr2, R::kAttr2FullScreenViewer + 1},
    {"Quiet mode", kSettings, 16, 60, K::Setting, attr1, R::kAttr1Quiet + 1},
    {"Hot keys", kSettings, 17, 60, K::Setting, attr2, R::kAttr2HotKeys + 1},
    {"Hidden", kSettings, 18, 60, K::Setting, attr2, R::kAttr2Hidden + 1},
    {"Xfer priority", kSettings, 19, 60, K::Setting, attr1, R::kAttr1XferPriority + 1},
    {"Page Priority", kSettings, 20, 60, K::Setting, attr2, R::kAttr2PagePriority + 1},
    {"No new echomail", kSettings, 21, 60, K::Setting, attr2, R::kAttr2NoNewEchomail + 1},
    {"Guest", kSettings, 22, 60, K::Setting, attr2, R::kAttr2Guest + 1},
    {"Post bill", kSettings, 23, 60, K::Setting, attr2, R::kAttr2PostBill + 1},
}};

constexpr int kCount = static_cast<int>(kFields.size());

// The fields row by row, left to right: the order of Right and Left.
const std::array<int, kFields.size()>& rowOrder() {
    // Sorted once, on the first call, and shared by later ones.
    static const std::array<int, kFields.size()> order = [] {
        std::array<int, kFields.size()> o{};
        for (int i = 0; i < kCount; ++i) o[static_cast<std::size_t>(i)] = i;
        std::stable_sort(o.begin(), o.end(), [](int a, int b) {
            const EditorField& fa = kFields[static_cast<std::size_t>(a)];
            const EditorField& fb = kFields[static_cast<std::size_t>(b)];
            // Row 4, for example, gives Password (3), Last time (23) and Last msg area (41), in
            // that order.
            return fa.row != fb.row ? fa.row < fb.row : fa.group < fb.group;
        });
        return o;
    }();
    return order;
}

// Finds the place of `from` in the row order and moves from there, so `from` must be a valid field
// index.
int stepInRows(int from, int step) {
    const auto& order = rowOrder();
    const auto at = std::find(order.begin(), order.end(), from) - order.begin();
    // Adding kCount keeps the remainder from going negative: Left from Name, at place 0, gives (0
    // - 1 + 60) % 60 = 59, which is Post bill.
    return order[static_cast<std::size_t>((at + step + kCount) % kCount)];
}

}  // namespace

std::span<const EditorField> editorFields() { return kFields; }

// The label must match exactly, case included. Check for -1 before using the result as an index.
int fieldIndex(const char* label) {
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(kFields[static_cast<std::size_t>(i)].label, label) == 0) return i;
    return -1;
}

int valueColumn(const EditorField& field) {
    switch (field.group) {
        // Rows 19 to 23 have three-letter labels and long texts, so their values start further
        // left: 50 characters from column 7 end at 56, clear of the setting glyphs in 58. From
        // column 12 they would run over them.
        case kFirst: return field.row <= 18 ? 12 : 7;
        case kSecond: return 43;
        case kThird: return 72;
        default: return 58;
    }
}

// The start depends on the group alone, not on labelX, so highlights in a column line up: "Sex"
// has its label at 6 but its highlight from 1. The group must be 0 to 3, the indices of kStarts.
int highlightStart(const EditorField& field) {
    static constexpr int kStarts[] = {1, 25, 54, 60};
    return kStarts[field.group];
}

int moveField(int from, std::uint16_t key) {
    switch (key) {
        case keys::kDown: return (from + 1) % kCount;
        // Adding kCount - 1 steps back by one without a negative remainder: from 0 it gives 59.
        case keys::kUp: return (from + kCount - 1) % kCount;
        case keys::kRight: return stepInRows(from, +1);
        case keys::kLeft: return stepInRows(from, -1);
        default: return from;
    }
}

// A text field is a length byte followed by its characters. The length is capped at the field's
// capacity, so a wrong byte in the record cannot pull in the fields behind it.
Text recordText(const UserRecord& record, const EditorField& field) {
    const std::uint8_t* p = record.data() + field.offset;
    const std::size_t n = std::min<std::size_t>(p[0], field.size);
    return Text(std::string_view(reinterpret_cast<const char*>(p + 1), n));
}

// Text beyond the capacity is cut off, which keeps the next field intact: 40 characters for Name
// store 35. Bytes after a shorter new text keep their old content, as the length byte marks where
// the text ends. `text` must not point into the field being written, because memcpy does not allow
// overlap.
void setRecordText(UserRecord& record, const EditorField& field, std::string_view text) {
    std::uint8_t* p = record.data() + field.offset;
    const std::size_t n = std::min<std::size_t>(text.size(), field.size);
    p[0] = static_cast<std::uint8_t>(n);
    std::memcpy(p + 1, text.data(), n);
}

}  // namespace marq
