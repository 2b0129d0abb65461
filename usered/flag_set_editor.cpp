#include "usered/flag_set_editor.h"

#include "platform/ascii.h"
#include "platform/pc_keys.h"

namespace marq {

namespace {
namespace keys = platform::keys;
namespace ascii = platform::ascii;
}  // namespace

// Adding 8 keeps the remainder from going negative: from 1 a step of -1 gives 7 % 8 + 1 = 8, and
// from 8 a step of +1 gives 16 % 8 + 1 = 1.
void FlagSetEditor::move(int step) { cursor_ = (cursor_ - 1 + step + 8) % 8 + 1; }

EditResult FlagSetEditor::apply(std::uint16_t key) {
    const char ch = platform::asciiUpper(static_cast<char>(key & 0xFF));
    const auto bit = [](int flag) { return static_cast<std::uint8_t>(1u << (flag - 1)); };
    if (ch >= '1' && ch <= '8') {
        flags_ ^= bit(ch - '0');
    } else if (ch == 'X') {
        flags_ |= bit(cursor_);
        move(+1);
    } else if (ch == '-') {
        flags_ = static_cast<std::uint8_t>(flags_ & ~bit(cursor_));
        move(+1);
    } else if (ch == ' ') {
        flags_ ^= bit(cursor_);
    } else if (ch == ascii::kReturn) {
        return EditResult::Accepted;
    } else if (ch == ascii::kEscape) {
        return EditResult::Cancelled;
    } else if (key == keys::kRight) {
        move(+1);
    } else if (key == keys::kLeft) {
        move(-1);
    }
    return EditResult::Editing;
}

char toggleSetting(std::uint8_t& bits, int setting) {
    bits ^= static_cast<std::uint8_t>(1u << (setting - 1));
    return (bits >> (setting - 1)) & 1 ? kSettingOn : kSettingOff;
}

}  // namespace marq
