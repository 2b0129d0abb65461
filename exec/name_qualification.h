// Turning a program or directory name into a full host name.
//
// Names arrive as DOS texts (C:\BIN\TOOL.EXE, tool, ..\x.bat) or as Linux
// paths (/usr/bin/tool). Qualification fixes the drive (DOOR_DRIVE_<X>), makes
// the directory canonical, finds the entry without regard to case, and tells
// through a flags word what the name held and what was found. The full name
// is a host path, ready for stat() and exec().
//
// Unlike DOS, names are not cut to 8.3: a Linux name is kept whole, and its
// extension is the part from its last dot (a leading dot, as in ".profile",
// belongs to the name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// The thirteen characters that end a name or start options in a command
// text: ; , = + / " [ ] | < > space tab.
bool isSeparatorChar(char c);
// Space and tab.
bool isBlankChar(char c);

// Flags word of a qualified name.
namespace nameflag {
inline constexpr std::uint16_t kWildcards = 0x0001;    // "*" or "?" in the name or extension
inline constexpr std::uint16_t kExtension = 0x0002;    // an extension was given
inline constexpr std::uint16_t kFileName = 0x0004;     // a file name was given
inline constexpr std::uint16_t kDirectory = 0x0008;    // a directory was given
inline constexpr std::uint16_t kDrive = 0x0010;        // a drive was given
inline constexpr std::uint16_t kExists = 0x0020;       // an entry of that name exists
inline constexpr int kAttributeShift = 8;              // bits 8..14: the entry's attribute byte
}  // namespace nameflag

// The DOS attribute bits that a Linux entry is given.
inline constexpr std::uint8_t kAttributeReadOnly = 0x01;   // this process may not write it
inline constexpr std::uint8_t kAttributeDirectory = 0x10;

// Errors of qualification (negative, as the result codes carry them).
namespace nameerror {
inline constexpr int kNoDrive = -1;         // the drive is not mapped to an existing directory
inline constexpr int kNoDirectory = -2;     // the directory does not exist
inline constexpr int kBadName = -3;         // a final name of two dots followed by other characters
inline constexpr int kBadDrive = -4;        // the drive character lies outside "A" to "`"
inline constexpr int kTooLong = -5;         // the full name does not fit in 255 characters
inline constexpr int kCriticalError = -6;   // an I/O error while the name was examined
}  // namespace nameerror

struct NameInfo {
    int error = 0;  // 0, or one of nameerror
    std::uint16_t flags = 0;
    std::string directory;  // canonical host directory, ending in "/"
    std::string fileName;   // the name without its extension, as found on disk
    std::string extension;  // "." and the extension, or empty

    bool ok() const { return error == 0; }
    bool has(std::uint16_t flag) const { return (flags & flag) != 0; }
    std::uint8_t attributes() const { return static_cast<std::uint8_t>((flags >> nameflag::kAttributeShift) & 0x7F); }
    std::string fullName() const { return directory + fileName + extension; }
};

// Qualifies a name and, when that succeeds, writes the full name back into
// it. With treatDirectoryAsMissing a directory of that name counts as no
// entry; otherwise it becomes the directory of the result (empty file name).
NameInfo qualifyName(Text& name, bool treatDirectoryAsMissing);

// True when a regular file of that full host name exists.
bool isPlainFile(std::string_view fullName);

// True when that full host name is a regular file this process may execute.
bool isProgramFile(std::string_view fullName);

}  // namespace marq
