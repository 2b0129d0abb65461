// The two prompts that wait for Enter: language text 258, and the animated
// one of a prompt file (what the "@Y" code shows).
//
// A prompt file, raPath\PROMPTS\PROMPT.<n>, is a text of lines ending in
// CR LF: first the number of frames, "YES" for a back-and-forth animation,
// the delay between frames in clock ticks and the column the frames start
// at, separated by single blanks; then one frame a line, which may carry
// codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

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
