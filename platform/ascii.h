// Case for the ASCII letters only: DOS names and paths compare and print
// in upper case, while the national letters of code page 437 stay as they
// are (support/text_routines.h has the upper-casing that knows them).
#pragma once

namespace marq::platform {

// "a"-"z" become "A"-"Z"; every other byte is kept.
constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace marq::platform
