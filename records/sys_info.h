// SYSINFO.BBS: the BBS's call counter and last caller.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// The SYSINFO.BBS record (168 bytes), as far as the door reads it.
class SysInfo : public ByteImage<168> {
public:
    enum Offset : std::size_t {
        kTotalCalls = 0,  // 32 bits
        kLastCaller = 4,  // text, capacity 35
    };
};

}  // namespace marq
