// The caller's language texts, and the two prompts that wait for Enter.
//
// The language file (its path in the caller's LANGUAGE.RA record) holds a
// count N, 664 position codes and the texts. Text i starts at
// E[i] - (E[i] div 256), its first byte its colour, and ends where text i + 1
// starts (text N: at the end of the file).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// "@X" + the colour as two hex digits + the text (the text alone for colour
// 0); empty when the file cannot be opened or n is 0, above N or above 664.
Text languageText(std::uint16_t n);

// Language text 258, centred, in bright white; waits for Enter.
void pressEnterPrompt();

// Plays prompt file first (with random set: a random one from first to
// last) from raPath\PROMPTS\PROMPT.<n> until the caller presses Enter; the
// plain prompt when there is no such file or the caller has no ANSI.
void animatedPrompt(std::uint8_t first, std::uint8_t random, std::uint8_t last);

// Line n (from 1) of a buffer: the bytes up to the next CR, at most 255; an
// LF at the start of a line is dropped. Empty for n 0 or past the data.
Text lineOfBuffer(std::uint16_t n, std::string_view bytes);

}  // namespace marq
