/*
 * Edits a date or a time one key at a time and checks it when Enter comes. The constructor lays
 * the text over a blank form; apply changes characters and moves a cursor that counts from 1, so
 * the character under it is text_[position_ - 1]. On Enter, dateTimeFault fills in leading zeros
 * and gives 0 or the edit position the cursor is put on. Escape brings back the text saved at the
 * start.
 */
#include "usered/date_time_editor.h"

#include "platform/ascii.h"
#include "platform/pc_keys.h"

namespace marq {

namespace {

namespace keys = platform::keys;
namespace ascii = platform::ascii;

constexpr int kDayOrMinute = 4, kMonthOrHour = 1, kYear = 7;

bool isSeparator(char c) { return c == '-' || c == '.' || c == ':' || c == ','; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Normalises the two characters at index i; the part's value, or -1 when
// it is not a number.
int normalisedPart(CountedString<8>& text, std::size_t i) {
    // References, so the caller's text is changed in place: both "7 " and " 7" become "07" and
    // give 7.
    char& a = text[i];
    char& b = text[i + 1];
    if (isDigit(a) && b == ' ') {
        b = a;
        a = '0';
    } else if (a == ' ' && isDigit(b)) {
        a = '0';
    }
    if (a == ' ' && b == ' ') return 0;
    if (!isDigit(a) || !isDigit(b)) return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

int dateTimeFault(CountedString<8>& text, DateTimeKind kind) {
    if (kind == DateTimeKind::Time) {
        if (text.size() < 5) return kMonthOrHour;
        // Both parts are normalised before either is tested, so a bad minute does not leave the
        // hour as typed.
        const int hour = normalisedPart(text, 0);
        const int minute = normalisedPart(text, 3);
        if (minute < 0 || minute > 59) return kDayOrMinute;
        if (hour < 0 || hour > 23) return kMonthOrHour;
        return 0;
    }
    if (text.size() < 8) return kMonthOrHour;
    const int month = normalisedPart(text, 0);
    const int day = normalisedPart(text, 3);
    const int year = normalisedPart(text, 6);
    // An all-blank date gives 0 for each part and passes, as no date. With a year other than 0,
    // day and month must be there too; 01-05-00 gets through to the last test and gives 7.
    if (day < 0 || day > 31 || (year != 0 && day == 0)) return kDayOrMinute;
    if (month < 0 || month > 12 || (year != 0 && month == 0)) return kMonthOrHour;
    if (year < 0 || (year == 0 && (day != 0 || month != 0))) return kYear;
    return 0;
}

DateTimeEditor::DateTimeEditor(std::string_view text, DateTimeKind kind) : kind_(kind) {
    const std::string_view form = kind == DateTimeKind::Date ? "  -  -  " : "  :  ";
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = i < text.size() ? text[i] : form[i];
        text_ += c == '\0' ? ' ' : c;
    }
    original_ = text_;
}

bool DateTimeEditor::separatorAt(int position) const {
    // Positions off either end give false, so callers may ask about 0 or length + 2.
    return position >= 1 && position <= static_cast<int>(text_.size()) && isSeparator(text_[position - 1]);
}

void DateTimeEditor::stepRight() {
    const int length = static_cast<int>(text_.size());
    if (position_ > length) return;
    // In a date, 2 goes to 4 over the separator at 3, and 8 goes to 9, behind the last character,
    // where digits are ignored.
    position_ += separatorAt(position_ + 1) ? 2 : 1;
    if (position_ > length + 1) position_ = length + 1;
}

EditResult DateTimeEditor::apply(std::uint16_t key) {
    const int length = static_cast<int>(text_.size());
    const auto ch = static_cast<char>(key & 0xFF);
    // A low byte of 0 marks a key without a character, such as an arrow; the switch below tells
    // those apart by the whole code.
    if (ch != 0) {
        if (ch == ascii::kReturn) {
            // Checked on a copy: a refused text stays as typed, while an accepted "7 -4 -95" is
            // stored as "07-04-95".
            CountedString<8> checked = text_;
            const int fault = dateTimeFault(checked, kind_);
            if (fault == 0) {
                text_ = checked;
                return EditResult::Accepted;
            }
            position_ = fault;
            return EditResult::Editing;
        }
        if (ch == ascii::kEscape) {
            text_ = original_;
            return EditResult::Cancelled;
        }
        if (ch == ascii::kBackspace) {
            if (position_ <= 1) return EditResult::Editing;
            if (separatorAt(position_ - 1)) {
                position_ -= 2;
                text_[static_cast<std::size_t>(position_ - 1)] = ' ';
            } else {
                // The character under the cursor moves one place left; at
                // the end of the text there is none, and a blank takes its
                // place.
                const char moved = position_ <= length ? text_[static_cast<std::size_t>(position_ - 1)] : ' ';
                text_[static_cast<std::size_t>(position_ - 2)] = moved;
                if (position_ <= length) text_[static_cast<std::size_t>(position_ - 1)] = ' ';
                --position_;
            }
            return EditResult::Editing;
        }
        if ((isDigit(ch) || ch == ' ') && position_ <= length) {
            text_[static_cast<std::size_t>(position_ - 1)] = ch;
            stepRight();
        }
        return EditResult::Editing;
    }
    switch (key) {
        case keys::kRight: stepRight(); break;
        case keys::kLeft:
            position_ -= separatorAt(position_ - 1) ? 2 : 1;
            if (position_ < 1) position_ = 1;
            break;
        case keys::kHome: position_ = 1; break;
        case keys::kEnd: position_ = length + 1; break;
        case keys::kDelete:
            if (position_ > length) break;
            // The pull to the left stays inside one part: on the 1 of 12:30 Delete leaves "2 :30",
            // on the 2 it leaves "1 :30".
            if (position_ == length || separatorAt(position_ + 1)) {
                text_[static_cast<std::size_t>(position_ - 1)] = ' ';
            } else {
                text_[static_cast<std::size_t>(position_ - 1)] = text_[static_cast<std::size_t>(position_)];
                text_[static_cast<std::size_t>(position_)] = ' ';
            }
            break;
        default: break;
    }
    return EditResult::Editing;
}

CountedString<8> DateTimeEditor::shown() const {
    CountedString<8> out;
    for (std::size_t i = 0; i < text_.size(); ++i) out += text_[i] == ' ' ? kFillCharacter : text_[i];
    return out;
}

}  // namespace marq
