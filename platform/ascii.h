// ASCII by name: the control characters the program reads or sends, and
// case for the ASCII letters only: DOS names and paths compare and print
// in upper case, while the national letters of code page 437 stay as they
// are (support/text_routines.h has the upper-casing that knows them).
#pragma once

#include <cstdint>

namespace marq::platform {

namespace ascii {

inline constexpr std::uint8_t kNul = 0;
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kReturn = 13;  // what Enter types
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kDelete = 0x7F;  // what most terminals send for Backspace

}  // namespace ascii

// "a"-"z" become "A"-"Z"; every other byte is kept.
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace marq::platform
