// Tagging an upload's description in the area's file database.
//
// The database is the BBS's own, per area n under the configured file-base
// directory: IDX\FDBn.IDX (41-byte entries: the file name as a counted
// string at 0, the description's offset in the TXT file at 37), HDR\FDBn.HDR
// (194-byte headers parallel to the entries, the same offset at 170) and
// TXT\FDBn.TXT (the descriptions, lines separated by CR LF, each ended by a
// zero byte). A description is never changed in place: the longer text is
// written at the end of the TXT file and both offsets are moved to it; the
// old copy stays behind unreferenced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/file_database.h"
#include "support/counted_string.h"

namespace marq {

// The three files of area's database under CONFIG.RA's file-base directory
// (DOS texts, as the BBS stores them).
struct DatabasePaths {
    std::string index, text, header;
};
DatabasePaths databasePaths(std::uint16_t area);

// Tags the upload at path (the BBS's first word, all of it): finds the file
// area of its directory, takes the caller's line from the tag store (or the
// default line), turns its colour codes into ANSI and appends it to the
// file's description. A failure is shown to the sysop and gives up the
// tagging; it never changes the exit code.
void tagUpload(std::string_view path);

// Appends CR LF, line, CR LF to the description of name + extension (name
// up to 8 characters, extension up to 4 with its dot) in area's database.
// The entry is the first whose name equals name + extension exactly, else
// the first whose name up to its first "." equals name. The old description
// keeps at most 4000 - (line length + 5) bytes. line is cut to 250
// characters, so that the added text always ends in CR LF and the zero byte.
//
// Other nodes may tag in the same area at the same time: the TXT file is
// locked as a whole from reading the old description until both offsets
// point at the new one, and the offset is read again under that lock.
void appendDescriptionLine(std::uint16_t area, std::string_view name, std::string_view extension,
                           std::string_view line);

}  // namespace marq
