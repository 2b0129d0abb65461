// The editor of one flag set (eight flags, "X" set and "-" clear, flag 1
// first) and the one-key toggle of a yes/no setting, as pure functions of
// the keys; the loop around the flag editor is editFlagSet in
// field_editors.h.
#pragma once

#include <cstdint>

#include "support/counted_string.h"
#include "usered/line_editor.h"

namespace marq {

class FlagSetEditor {
public:
    explicit FlagSetEditor(std::uint8_t flags) : flags_(flags) {}

    // "1".."8" flip that flag, "X" sets and "-" clears the flag under the
    // cursor and move on, the space bar flips it, Left and Right move (from
    // 8 on to 1, from 1 back to 8); letters count in either case.
    EditResult apply(std::uint16_t key);

    // The edited copy; the caller keeps it only after Accepted.
    std::uint8_t flags() const { return flags_; }
    // The flag under the cursor, 1..8.
    int cursor() const { return cursor_; }

private:
    void move(int step);

    std::uint8_t flags_;
    int cursor_ = 1;
};

// Glyphs of a yes/no setting.
inline constexpr char kSettingOn = static_cast<char>(251);
inline constexpr char kSettingOff = static_cast<char>(250);

// Flips bit (setting - 1) of bits (setting 1..8) and gives the glyph of
// the new state.
char toggleSetting(std::uint8_t& bits, int setting);

}  // namespace marq
