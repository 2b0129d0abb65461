// How the tag tool writes the store's code page 437 texts for the sysop,
// and reads them back.
//
// A name or a line is written as the UTF-8 of each byte's glyph on the PC
// screen, the control bytes included (a tab is "○", an ESC "←"), so that
// whatever a name or a line holds it stays on one line of the output, no
// byte reaches the terminal as a control, and the text reads back as the
// same bytes. Byte 0, which the PC shows as a blank, is written as "␀"
// (U+2400). A user whose name would not read back as itself is written as
// the store's key of the name, "#" and 8 hexadecimal digits (see
// userForm).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marq::tags {

// The glyphs of the bytes, in UTF-8.
std::string glyphForm(std::string_view cp437);
// The same, appended to out (a million names and lines into one text).
void appendGlyphForm(std::string& out, std::string_view cp437);

// Back from UTF-8 to code page 437: the glyph of a byte (or the character
// itself from 32 to 126, or "␀") gives the byte. An error names the
// character (counted from 1) that is not UTF-8, has no code page 437
// counterpart, or is a control character typed raw (U+0000 to U+001F,
// U+007F): glyphForm never writes one, and a tab or a CR read as a byte
// would make one line of two.
struct Decoded {
    std::string bytes;
    std::string error;  // empty: decoded
};
// zeroByteAllowed false: a zero byte ("␀", or U+0000 typed raw) is an
// error too.
Decoded fromGlyphForm(std::string_view utf8, bool zeroByteAllowed = true);

// A tag line: no zero byte, at which the description that a tagging
// appends the line to would end.
Decoded tagLineFromGlyphForm(std::string_view utf8);

// "#" and the key's 8 hexadecimal digits (upper case).
std::string keyForm(std::uint32_t key);
// The key of a text of the key form (either case of the digits); nothing
// for any other text.
std::optional<std::uint32_t> parseKeyForm(std::string_view text);

// How list and export name a user: the name's glyphs, or the key form when
// the name would not read back as this user: an empty name, one that
// starts with "#" and a blank (a comment line) or with "#" and a tab, or
// one that is itself of the key form.
std::string userForm(std::string_view name, std::uint32_t key);
void appendUserForm(std::string& out, std::string_view name, std::uint32_t key);

// A tag line for a terminal: its "@X" codes as typed (in the terminal's
// own colours), the text behind each valid code in the code's colour
// (foreground 30-37 or 90-97 when bright, background 40-47, blink 5), and
// the colours reset at the end. The characters are the glyphs.
std::string colouredForm(std::string_view cp437);

}  // namespace marq::tags
