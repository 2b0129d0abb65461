// LIMITS.RA: the BBS's limits by security level, one record per level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marq {

// Offsets in a LIMITS.RA record (80 bytes, one per security level).
namespace limits_record {
constexpr std::size_t kLevel = 0;
constexpr std::size_t kDailyMinutes = 2;
// The download ratio the field codes show: files, and kilobytes.
constexpr std::size_t kRatioFiles = 28;
constexpr std::size_t kRatioKilobytes = 30;
constexpr std::size_t kSize = 80;
// The download-limit field for a connect speed: 0 is the local field, and a
// speed the table does not list takes the 14400 bps field.
std::size_t downloadLimitOffset(std::uint16_t connectSpeed);
}  // namespace limits_record

}  // namespace marq
