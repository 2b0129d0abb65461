// The BBS's area and group lists, as far as the door reads them (their
// names, for the field codes): MESSAGES.RA, one record per message area,
// and FGROUPS.RA and MGROUPS.RA, one record per file or message group.
// FILES.RA, the file areas, has its own header (file_area_record.h).
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// A MESSAGES.RA record (224 bytes).
class MessageAreaRecord : public ByteImage<224> {
public:
    enum Offset : std::size_t {
        kName = 4,  // text, capacity 40
    };
};

// An FGROUPS.RA or MGROUPS.RA record (153 bytes).
class GroupRecord : public ByteImage<153> {
public:
    enum Offset : std::size_t {
        kName = 2,  // text, capacity 40
    };
};

}  // namespace marq
