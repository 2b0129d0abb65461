// The sixteen colours of the PC's text screen by name, and the attribute
// byte a cell is drawn in: the foreground in the low four bits, the
// background (0..7) in the next three, blink in the top bit. A colour
// alone is that colour on black.
#pragma once

#include <cstdint>

namespace marq::platform::colour {

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kDarkGrey = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

// The attribute's blink bit.
inline constexpr std::uint8_t kBlink = 0x80;

// The attribute of a foreground on a background.
constexpr std::uint8_t on(std::uint8_t foreground, std::uint8_t background) {
    return static_cast<std::uint8_t>(foreground | background << 4);
}

}  // namespace marq::platform::colour
