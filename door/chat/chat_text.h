// What both chats write with: the characters in colours by their class,
// and the name the caller is shown by.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// Capital letters 11, small letters 3, digits 10, any other byte 14; bytes
// 0 and 255 are not written.
std::uint8_t chatColourOf(std::uint8_t ch);

// text, one character at a time in its colour: to the caller and the local
// screen, or with localOnly to the local console alone. With endLine a CR LF
// follows a text shorter than 80 characters (an empty one too); a full row
// has wrapped the cursor already.
void chatWrite(bool localOnly, bool endLine, std::string_view text);

// The caller's handle, else their name, else "USER".
CountedString<35> chatCallerLabel();

}  // namespace marq
