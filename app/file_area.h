// Which file area an upload belongs to.
//
// The BBS lists its file areas in FILES.RA, 168 bytes per area, the area's
// number being its 1-based position; the area's directory is the counted
// string at offset 46. The upload's directory picks the area, and the area
// number names its file database (FDBn.IDX, .HDR, .TXT).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "records/file_area_record.h"
#include "support/counted_string.h"
#include "support/dos_file.h"

namespace marq {

// The number of the first area in raPath + "FILES.RA" whose directory,
// without surrounding blanks, with a trailing separator and upper-cased,
// equals the whole upper-cased directory (drive and directories with the
// trailing separator, as the path splitting gives it; empty for a bare file
// name). 0 when no area matches ("AREA not found!")
// or FILES.RA cannot be opened (the I/O error, then "FILES.RA not found").
// Each message goes to the local standard output and is followed by an
// 18-tick pause.
std::uint16_t findFileArea(std::string_view directory);

// Every record of an open FILES.RA (record size 168) from its position on,
// with its area number (counted from 1 at the start), until visit returns
// false or the file ends.
// The directory field of an area record: its length byte, then up to 79
// characters of the 121 bytes that follow.
CountedString<79> fileAreaDirectory(const FileAreaRecord& area);

void visitFileAreas(DosFile& file, const std::function<bool(std::uint16_t number, const FileAreaRecord& area)>& visit);

}  // namespace marq
