#include "door/runtime/door_hooks.h"

namespace marq {

DoorHooks& doorHooks() {
    // Wiring, not state: installed once at start-up (door/door_wiring.h)
    // and never changed during the run.
    static DoorHooks hooks;
    return hooks;
}

}  // namespace marq
