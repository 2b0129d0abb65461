// Which file area an upload belongs to.
//
// The BBS lists its file areas in FILES.RA, 168 bytes per area, the area's
// number being its 1-based position; the area's directory is the counted
// string at offset 46. The upload's directory picks the area, and the area
// number names its file database (FDBn.IDX, .HDR, .TXT).
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace marq
