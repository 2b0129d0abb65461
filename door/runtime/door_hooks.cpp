/*
 * Holds the one hook table, built empty at the first call.
 */
#include "door/runtime/door_hooks.h"

namespace marq {

DoorHooks& doorHooks() {
    static DoorHooks hooks;
    return hooks;
}

}  // namespace marq
