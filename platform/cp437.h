// Code page 437, the PC's character set, as Unicode.
//
// Every byte has a glyph on the PC screen, the control range included (1 is
// a smiling face, 127 a house), so the table gives all 256 the glyph the
// screen shows. Byte 0 is U+0000; whoever draws it shows a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marq::platform {

char32_t cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is the code point, or -1 when code page 437 has none.
// Code points below 128 are their own byte.
int unicodeToCp437(char32_t codePoint);

// Appends a code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Each byte as its glyph, in UTF-8.
std::string cp437ToUtf8(std::string_view bytes);

// Text written on the local standard output as a plain UTF-8 text: CR, BEL
// and BS move the cursor or ring and print nothing, LF and tab stay as they
// are, byte 0 is a blank, every other byte is its glyph.
std::string cp437ToPlainText(std::string_view bytes);

}  // namespace marq::platform
