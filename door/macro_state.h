// The state of the display-file code reader, kept between characters so
// that a code may be split across any number of writes.
#pragma once

#include <cstdint>

#include "support/counted_string.h"

namespace marq {

struct MacroState {
    // Which introducer opened the pending code: 0 "@", 6 Ctrl-F, 11 Ctrl-K.
    std::uint8_t codeKind = 0;
    // 0 idle; 1 introducer seen; 2 reading two colour digits; 3 reading a
    // number; 4 reading a file name.
    std::uint8_t codeState = 0;
    // Characters collected for the pending code; beyond 70 they are dropped.
    CountedString<70> codeText;
    // Width a field value is fitted to: 2, plus 1 for every "." after the
    // introducer.
    std::uint8_t fieldWidth = 0;
};

MacroState& macroState();

// Forgets a pending code (after each code, and once at start-up); the field
// width stays, only an introducer sets it.
void resetMacroState();

}  // namespace marq
