// EVENTS.RA: the BBS's event schedule, 20 records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace marq {

// Offsets in an EVENTS.RA record (19 bytes; 20 records).
namespace event_record {
constexpr std::size_t kStatus = 0;      // 1 = enabled
constexpr std::size_t kStartTime = 1;   // text HH:MM, capacity 5
constexpr std::size_t kErrorlevel = 7;
constexpr std::size_t kDays = 8;        // bit 0 Sunday .. bit 6 Saturday
constexpr std::size_t kSize = 19;
constexpr std::uint8_t kNoEvent = 2;    // the status of nextEvent when there is none
}  // namespace event_record

}  // namespace marq
