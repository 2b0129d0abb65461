// Reading an export file back: every line checked before anything is
// stored, so that a file with one bad line stores nothing at all.
//
// The file is UTF-8 text, one user a line: the name (or "#XXXXXXXX"), a
// tab, the tag line, each character the glyph of its code page 437 byte.
// A line ends at a LF, a CR LF (a file saved on DOS or Windows) or a CR
// alone (an old Mac editor's). Lines starting with "#" and a blank (and a
// lone "#") are comments; empty lines are passed over; a byte order mark in
// front is no part of the first line. A control character typed raw, in a
// name or a line, refuses the line (see fromGlyphForm), and so does a zero
// byte in a line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/counted_string.h"

namespace marq::tags {

// The most a tag line item holds for the door and the tagger: the door's
// text. (The longest line the door's editor lets a caller type, to which
// set cuts, is app/tag_editor_screen.h's kTagLineLongest.)
inline constexpr std::size_t kLineCapacity = Text::capacity;

struct ImportLine {
    std::size_t line = 0;  // in the file, from 1
    std::string loadName;
    std::uint32_t key = 0;
    std::string bytes;  // the tag line, code page 437
};

struct ImportError {
    std::size_t line = 0;
    std::string text;
};

struct ImportPlan {
    std::vector<ImportLine> lines;
    std::vector<ImportError> errors;
};

// Finds the user of a name (code page 437): the name to load and the key,
// or an error text.
using UserFinder = std::function<std::string(std::string_view name, std::string& loadName, std::uint32_t& key)>;

ImportPlan planImport(std::string_view file, const UserFinder& findUser);

}  // namespace marq::tags
