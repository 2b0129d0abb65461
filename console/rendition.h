// Colour rules shared by the ANSI and AVATAR interpreter: the ANSI colour
// numbers and the PC attribute byte (bits 0-2 foreground, bit 3 intensity,
// bits 4-6 background, bit 7 blink).
#pragma once

#include <array>
#include <cstdint>

namespace marq {

// ANSI colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white) -> PC colour number. The map is its own inverse.
inline constexpr std::array<std::uint8_t, 8> kAnsiToPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute after one "set graphic rendition" parameter. Numbers outside
// the interpreted set (0, 1, 5, 7, 30-37, 40-47) leave it unchanged.
std::uint8_t applyRendition(std::uint8_t attribute, int parameter);

}  // namespace marq
