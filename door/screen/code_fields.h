// The fields of the display-file codes: what Ctrl-F + letter (the caller's
// record) and Ctrl-K + letter (the system) show. The code reader finds the
// code; this table gives its value.
#pragma once

#include <cstddef>
#include <optional>

#include "door/screen/code_reader.h"
#include "support/counted_string.h"

namespace marq {

// The value of Ctrl-F + code; none for a letter that is no field.
std::optional<Text> callerField(char code);
// The value of Ctrl-K + code; none for a letter that is no field. A few
// read a BBS file, or scan the event schedule, to find it.
std::optional<Text> systemField(char code);

// What a field code shows: the value of the field of `fields` (the caller's
// or the system's) named by the letter, or for a letter that is no field
// the introducer byte and the letter; with dots (width above 2) fitted to
// the width: numbers (other than 0) right-aligned, everything else cut or
// padded on the right.
Text fieldText(CodeIntroducer fields, char letter, std::size_t width);

}  // namespace marq
