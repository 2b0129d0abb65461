// The result of every key poll.
#pragma once

#include <cstdint>

namespace marq {

struct KeyEvent {
    // Character in the low byte, scan code in the high byte; extended keys
    // (cursor keys, function keys, Alt combinations) have character 0.
    // 0 = no key.
    std::uint16_t code = 0;
    // The key came from the sysop's keyboard.
    bool fromLocal = false;

    std::uint8_t character() const { return static_cast<std::uint8_t>(code & 0xFF); }
    std::uint8_t scanCode() const { return static_cast<std::uint8_t>(code >> 8); }
};

}  // namespace marq
