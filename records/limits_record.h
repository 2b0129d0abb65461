// LIMITS.RA: the BBS's limits by security level, one record per level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/byte_image.h"

namespace marq {

// A LIMITS.RA record (80 bytes, one per security level).
class LimitsRecord : public ByteImage<80> {
public:
    enum Offset : std::size_t {
        kLevel = 0,
        kDailyMinutes = 2,
        // The download ratio the field codes show: files, and kilobytes.
        kRatioFiles = 28,
        kRatioKilobytes = 30,
    };

    // The download-limit field for a connect speed: 0 is the local field,
    // and a speed the table does not list takes the 14400 bps field.
    static std::size_t downloadLimitOffset(std::uint16_t connectSpeed);
    // The download limit (kilobytes) for a connect speed.
    std::uint16_t downloadLimit(std::uint16_t connectSpeed) const { return u16(downloadLimitOffset(connectSpeed)); }
};

}  // namespace marq
