#include "door/door_state.h"

#include <memory>

namespace marq {

namespace {
// Held on the heap: the state carries several kilobytes of record images.
std::unique_ptr<DoorState> gState = std::make_unique<DoorState>();
}  // namespace

DoorState& doorState() { return *gState; }

void resetDoorState() { gState = std::make_unique<DoorState>(); }

}  // namespace marq
