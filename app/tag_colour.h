// Tag lines carry "@X" colour codes ("@X" and two hex digits, background
// first); the BBS's file database keeps descriptions as plain text with ANSI
// colour sequences. Before a tag line goes into a description, every valid
// code becomes the shortest ANSI SGR sequence from the colour before it.
#pragma once

#include <cstdint>

#include "support/counted_string.h"

namespace marq {

// The ANSI sequence that changes the colour attribute from oldAttribute to
// newAttribute (bits 0-2 foreground, 3 bright, 4-6 background, 7 blink);
// empty when they are equal. Switching bright or blink off needs a reset
// ("0;"), after which the sequence counts from light grey (7).
CountedString<15> colourChangeSequence(std::uint8_t newAttribute, std::uint8_t oldAttribute);

// Replaces every valid "@Xhh" (capital X, hex digits in either case) by the
// sequence from the colour before it, starting from light grey, and puts the
// reset ESC "[0m" in front. Invalid codes stay as they are. The text is cut
// to its 255 characters wherever it grows.
void convertColourCodes(Text& text);

}  // namespace marq
