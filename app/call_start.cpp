/*
 * Wraps the door's start and presence routines; the idle setting is written only after openDoor
 * has returned.
 */
#include "app/call_start.h"

#include "door/bbs/node_presence.h"
#include "door/lifecycle/door_start.h"
#include "door/runtime/door_state.h"

namespace marq {

void openCall() {
    openDoor(true);
    doorState().yieldWhenIdle = true;
}

void announceNodeActivity(std::string_view userDoesText) {
    writeUseron("VXM!MARQ");
    writeUserDoes(userDoesText);
}

}  // namespace marq
