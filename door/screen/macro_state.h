// Where the display-file code reader stands between bytes, kept between
// calls so that a code may be split across any number of writes.
#pragma once

#include <cstdint>

#include "support/counted_string.h"

namespace marq {

// The reader's steps, in the order a code passes them.
enum class CodeStep : std::uint8_t {
    idle,          // no code open
    introduced,    // "@", Ctrl-F or Ctrl-K seen
    colourDigits,  // "@X" or Ctrl-K "[": reading two hex digits
    number,        // "@Y": reading "nnn-mmm"; Ctrl-K "]": three digits
    fileName,      // Ctrl-K "!": reading a name up to "|"
};

// The byte that opened the pending code.
enum class CodeIntroducer : std::uint8_t {
    at,           // "@"
    callerField,  // Ctrl-F
    systemField,  // Ctrl-K
};

struct PendingCode {
    CodeIntroducer introducer = CodeIntroducer::at;
    CodeStep step = CodeStep::idle;
    // Characters collected for the pending code; beyond 70 they are dropped.
    CountedString<70> text;
    // Width a field value is fitted to: 2, plus 1 for every "." after the
    // introducer.
    std::uint8_t fieldWidth = 0;

    bool idle() const { return step == CodeStep::idle; }
};

PendingCode& pendingCode();

// Forgets a pending code (after each code, and once at start-up); the field
// width stays, only an introducer sets it.
void forgetPendingCode();

}  // namespace marq
