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

// What each of the parameters 0..47 keeps of the attribute and sets in it;
// 7 (reverse) is worked out on its own.
struct RenditionMasks {
    std::uint8_t keep = 0xFF, set = 0;
};
inline constexpr std::array<RenditionMasks, 48> kRenditionMasks = [] {
    std::array<RenditionMasks, 48> t{};
    t[0] = {0x00, 0x07};
    t[1] = {0xFF, 0x08};
    t[5] = {0xFF, 0x80};
    for (int n = 0; n < 8; ++n) {
        t[30 + n] = {0xF8, kAnsiToPcColour[n]};
        t[40 + n] = {0x8F, static_cast<std::uint8_t>(kAnsiToPcColour[n] << 4)};
    }
    return t;
}();

// The attribute after one "set graphic rendition" parameter. Numbers outside
// the interpreted set (0, 1, 5, 7, 30-37, 40-47) leave it unchanged. Inline
// and by table: the interpreter applies one for nearly every colour change
// it reads.
inline std::uint8_t applyRendition(std::uint8_t a, int parameter) {
    if (parameter == 7) {
        // Reverse swaps the two three-bit colours; intensity is dropped
        // (it cannot move to the background) and blink stays.
        const int fg = a & 0x07;
        const int bg = (a >> 4) & 0x07;
        return static_cast<std::uint8_t>((a & 0x80) | (fg << 4) | bg);
    }
    if (parameter < 0 || parameter >= 48) return a;
    const RenditionMasks m = kRenditionMasks[static_cast<std::size_t>(parameter)];
    return static_cast<std::uint8_t>((a & m.keep) | m.set);
}

}  // namespace marq
