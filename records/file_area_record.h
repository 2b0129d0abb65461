// FILES.RA: the BBS's file areas, one record per area.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// A FILES.RA record (168 bytes).
class FileAreaRecord : public ByteImage<168> {
public:
    enum Offset : std::size_t {
        kName = 4,        // text, capacity 40
        kDirectory = 46,  // text, capacity 79 (in a field of 121 bytes): where the area's files are
    };
};

}  // namespace marq
