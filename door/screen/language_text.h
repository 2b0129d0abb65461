// The caller's language texts.
//
// The language file (its path in the caller's LANGUAGE.RA record) holds a
// count N, 664 position codes and the texts. Text i starts at
// E[i] - (E[i] div 256), its first byte its colour, and ends where text i + 1
// starts (text N: at the end of the file).
#pragma once

#include <cstdint>

#include "support/counted_string.h"

namespace marq {

// "@X" + the colour as two hex digits + the text (the text alone for colour
// 0); empty when the file cannot be opened or n is 0, above N or above 664.
Text languageText(std::uint16_t n);

}  // namespace marq
