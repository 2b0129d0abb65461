// EVENTS.RA: the BBS's event schedule, 20 records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/byte_image.h"

namespace marq {

// An EVENTS.RA record (19 bytes).
class EventRecord : public ByteImage<19> {
public:
    enum Offset : std::size_t {
        kStatus = 0,
        kStartTime = 1,   // text HH:MM, capacity 5
        kErrorlevel = 7,
        kDays = 8,        // bit 0 Sunday .. bit 6 Saturday
    };
    // Values of kStatus.
    static constexpr std::uint8_t kEnabled = 1;
    static constexpr std::uint8_t kNoEvent = 2;  // the status of nextEvent when there is none
    // The records in the file.
    static constexpr std::size_t kRecords = 20;
};

}  // namespace marq
