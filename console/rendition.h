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
// the interpreted set (0, 1, 5, 7, 30-37, 40-47) leave it unchanged. Inline:
// the interpreter applies one for nearly every colour change it reads.
inline std::uint8_t applyRendition(std::uint8_t a, int parameter) {
    if (parameter == 0) return 7;
    if (parameter == 1) return static_cast<std::uint8_t>(a | 0x08);
    if (parameter == 5) return static_cast<std::uint8_t>(a | 0x80);
    if (parameter == 7) {
        // Reverse swaps the two three-bit colours; intensity is dropped
        // (it cannot move to the background) and blink stays.
        const int fg = a & 0x07;
        const int bg = (a >> 4) & 0x07;
        return static_cast<std::uint8_t>((a & 0x80) | (fg << 4) | bg);
    }
    if (parameter >= 30 && parameter <= 37)
        return static_cast<std::uint8_t>((a & 0xF8) | kAnsiToPcColour[parameter - 30]);
    if (parameter >= 40 && parameter <= 47)
        return static_cast<std::uint8_t>((a & 0x8F) | (kAnsiToPcColour[parameter - 40] << 4));
    return a;
}

}  // namespace marq
