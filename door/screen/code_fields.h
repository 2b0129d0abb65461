// The fields of the display-file codes: what Ctrl-F + letter (the caller's
// record) and Ctrl-K + letter (the system) show, and the two Ctrl-K codes
// that act instead of showing anything. The code reader finds the code;
// this table gives its value.
#pragma once

#include <optional>

#include "support/counted_string.h"

namespace marq {

// The value of Ctrl-F + code; none for a letter that is no field.
std::optional<Text> callerField(char code);
// The value of Ctrl-K + code; none for a letter that is no field. A few
// read a BBS file, or scan the event schedule, to find it.
std::optional<Text> systemField(char code);
// Ctrl-K X hangs up a remote caller; Ctrl-K / clears to the end of the
// line. True when the code was one of them (it has then acted).
bool systemAction(char code);

}  // namespace marq
