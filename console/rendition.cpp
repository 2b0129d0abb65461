#include "console/rendition.h"

namespace marq {

std::uint8_t applyRendition(std::uint8_t a, int parameter) {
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
