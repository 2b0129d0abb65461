// MODEM.RA, the BBS's modem record: the two fields the door reads. DOOR.SYS
// stands in for it when present; the door keeps the record in
// DoorState::modemConfig either way, so the drop files and a program run
// from the door see the same port and speed.
#pragma once

#include <cstddef>

#include "support/byte_image.h"

namespace marq {

// The MODEM.RA record (1159 bytes).
class ModemConfig : public ByteImage<1159> {
public:
    enum Offset : std::size_t {
        kPort = 0,         // counted from 1; 0 = not set
        kLockedSpeed = 6,  // 32 bits, bits per second
    };
};

}  // namespace marq
