// PROTOCOL.RA: the BBS's external file-transfer protocols, one record each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/byte_image.h"

namespace marq {

// A PROTOCOL.RA record (550 bytes).
class ProtocolRecord : public ByteImage<550> {
public:
    enum Offset : std::size_t {
        kName = 0,     // text, capacity 15
        kKey = 16,     // the letter that picks it
        kActive = 19,  // 1: offered to callers
    };
    static constexpr std::uint8_t kOffered = 1;
    // The records in the file, read as one block: a shorter file lists none.
    static constexpr std::size_t kRecords = 15;
};

}  // namespace marq
