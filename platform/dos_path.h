// DOS path texts on a Linux file system.
//
// The BBS stores paths as DOS texts (C:\FILES\NEW\) and the program compares
// and prints them as texts; only when a file is opened, tested, found or
// deleted is the text turned into a host path:
//
//  - "X:" at the start selects the host directory named by DOOR_DRIVE_X; an
//    unmapped drive is "path not found" (DOS error 3).
//  - "\" and "/" both separate components; a path without a drive is taken
//    as it is, relative to the current directory or from the root.
//  - Each component is matched against the directory's entries without
//    regard to case, because a tree copied from DOS is often upper case while
//    the program writes some names in lower case: an exact match wins, else
//    the first case-blind match in name order. A name that matches nothing is
//    kept as written, so a new file is created with the name as written.
//  - As on DOS, a trailing dot is an empty extension ("NOEXT." is NOEXT,
//    unless the host has a name with the dot), and on a drive "." and ".."
//    are read within the path: nothing lies above the drive's root, so
//    "C:\..\X" is "path not found".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos_error.h"

namespace marq::platform {

struct HostPath {
    std::string path;
    // 0, or the DOS error a use of this path gets: 2 the entry is missing,
    // 3 a directory on the way (or the drive) is missing, 4 a directory
    // could not be searched for want of descriptors.
    int dosError = 0;
    bool ok() const { return dosError == 0; }
};

inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

// Whether a path starts with a drive: an ASCII letter of either case and
// ":" ("C:\RA\", "d:NAME").
inline bool hasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The drive and directories of a path, up to and with the last separator
// or ":" ("C:\FILES\A.ZIP" gives "C:\FILES\", "C:A.ZIP" gives "C:"); empty
// for a bare name.
inline std::string_view directoryPart(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]) || path[i - 1] == ':') return path.substr(0, i);
    return {};
}

// The separator to put where a path is extended: "/" for a path written
// with "/" and no "\" (a native Linux path), else "\".
inline char separatorToAppend(std::string_view path) {
    return path.find('/') != std::string_view::npos && path.find('\\') == std::string_view::npos ? '/' : '\\';
}

// The drive letter (upper case) of a path on a drive that no DOOR_DRIVE_<X>
// maps ("C:\RA\" without DOOR_DRIVE_C), else 0.
char unmappedDrive(std::string_view dosPath);

// Whether a path is a DOS text rather than a native Linux one: it has a
// drive, or a "\", or no "/" at all (a bare name). Native paths are shown
// as written; the DOS texts of the BBS are shown in upper case, as DOS does.
bool isDosPathText(std::string_view path);

// A run remembers what it found of directories while it works without
// waiting (directory_cache.h): the lookups below take the directories on
// the way from there, and say "missing" only after the directory has been
// read for them.

// Host path of an entry that is expected to exist, to be opened: the name
// may be taken from what was found before, as the open confirms it.
// WrittenPath::Missing: the path as written (hostPathAsWritten) was just
// tried and is not there, so it is not tested again.
enum class WrittenPath { Untested, Missing };
HostPath hostPathOf(std::string_view dosPath, WrittenPath written = WrittenPath::Untested);

// An open tries the path as written first, in one call and before any
// lookup: when it opens, each component is there as written, which is its
// match (an exact match wins), and a lookup's tests would only have told
// the same. This is the host path to try: the directories this stretch of
// work found, the rest as written. Empty where what was found answers the
// lookup without a call (hostPathOf then), or the path cannot be taken as
// written. After an open of it, noteOpenedAsWritten remembers what it
// found.
std::string hostPathAsWritten(std::string_view dosPath);
void noteOpenedAsWritten(std::string_view dosPath);

// The same with the final name as the directory holds it now, for acting
// on the name itself (removing it).
HostPath currentHostPathOf(std::string_view dosPath);

// Host path for an entry that may be created, the final name as the
// directory holds it now: the directories must exist; a final name that
// matches no entry is kept as written (dosError 0).
HostPath hostPathForCreate(std::string_view dosPath);

// Every entry (directories included) of the pattern's directory whose name
// matches the pattern's final component with DOS wildcards, in name order,
// as the directory holds them now. A name without wildcards gives the one
// entry an open of it opens.
std::vector<std::string> findEntries(std::string_view dosPattern);

// DOS wildcard match of one name, case-blind: the pattern and the name are
// each split into a name part and an extension at their last dot; "*"
// matches the rest of its part, "?" one character or the end of the part.
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace marq::platform
