// A synthetic ANSI art stream, the same bytes on every run: lines of code
// page 437 block and shade characters in short runs, each run in its own
// colours (as drawing programs save them, often with the intensity and the
// reset repeated), blanks skipped with cursor-forward, lines ended with
// CR LF or filled to the 80th column and left to wrap, and now and then a
// line of text. The drawing is taller than the screen, so it scrolls.
#pragma once

#include <cstdint>
#include <string>

namespace marq::bench {

inline std::string makeAnsiArt(std::size_t size) {
    static const unsigned char kBlocks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xFE, ' '};
    std::string s;
    s.reserve(size + 256);
    std::uint32_t seed = 20261222u;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    s += "\x1b[0m\x1b[2J\x1b[1;1H";
    while (s.size() < size) {
        if (next(16) == 0) {
            s += "\x1b[0;37mThe quick brown fox jumps over the lazy dog, 1234567890.\r\n";
            continue;
        }
        const bool fill = next(4) == 0;  // up to column 80, no line end: it wraps
        const int width = fill ? 80 : 40 + static_cast<int>(next(41));
        int column = 0;
        while (column < width) {
            switch (next(6)) {
                case 0:
                    s += "\x1b[" + std::to_string(next(2)) + ";" + std::to_string(30 + next(8)) + ";" +
                         std::to_string(40 + next(8)) + "m";
                    break;
                case 1:
                    s += "\x1b[" + std::to_string(30 + next(8)) + "m";
                    break;
                case 2:
                    if (!fill) {
                        const int skip = 1 + static_cast<int>(next(8));
                        s += "\x1b[" + std::to_string(skip) + "C";
                        column += skip;
                        continue;
                    }
                    break;
                default:
                    break;
            }
            const int run = std::min(width - column, 1 + static_cast<int>(next(8)));
            const unsigned char glyph = kBlocks[next(sizeof kBlocks)];
            s.append(static_cast<std::size_t>(run), static_cast<char>(glyph));
            column += run;
        }
        if (!fill) s += "\r\n";
    }
    s.resize(size);
    return s;
}

}  // namespace marq::bench
