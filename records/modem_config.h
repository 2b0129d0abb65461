// MODEM.RA, the BBS's modem record (1159 bytes): the two fields the door
// reads. DOOR.SYS stands in for it when present; the door keeps the record
// in DoorState::modemConfig either way, so the drop files and a program run
// from the door see the same port and speed.
#pragma once

#include <cstddef>

namespace marq {

namespace modem_config {
constexpr std::size_t kPort = 0;          // counted from 1; 0 = not set
constexpr std::size_t kLockedSpeed = 6;   // 32 bits, bits per second
}  // namespace modem_config

}  // namespace marq
