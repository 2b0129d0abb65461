// The AVATAR command bytes: what the door sends for colours and cursor
// moves to a caller in AVATAR mode, what the caller-line encoder passes
// through untouched and what the sysop's emulator shows.
//
// ^V and a sub-command, the sub-command's operands after it; ^Y character
// count repeats a character.
#pragma once

#include <cstdint>

namespace marq::platform::avatar {

inline constexpr std::uint8_t kCommand = 22;  // ^V
inline constexpr std::uint8_t kRepeat = 25;   // ^Y character count

// The sub-commands after ^V.
inline constexpr std::uint8_t kAttribute = 1;   // ^V ^A attribute
inline constexpr std::uint8_t kBlink = 2;       // ^V ^B: the attribute's blink bit on
inline constexpr std::uint8_t kUp = 3;          // ^V ^C
inline constexpr std::uint8_t kDown = 4;        // ^V ^D
inline constexpr std::uint8_t kLeft = 5;        // ^V ^E
inline constexpr std::uint8_t kRight = 6;       // ^V ^F
inline constexpr std::uint8_t kClearToEnd = 7;  // ^V ^G: clear to the end of the line
inline constexpr std::uint8_t kPosition = 8;    // ^V ^H row column (from 1)

}  // namespace marq::platform::avatar
