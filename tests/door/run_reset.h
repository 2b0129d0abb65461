// The run's state back to where a run starts, in one call, for the
// fixtures of the door and of the modules above it: called before and
// after each case, so that a case finds nothing another one left, in any
// order. Each layer's one reset (the door's state with the line it opened,
// the output layer's code reader and nesting, the local emulator's half-read sequence,
// the command interpreter the run chose) and nothing wired: no hook, no
// exit procedure, the local emulator bound to no state. A fixture then
// wires what its cases need.
#pragma once

#include "console/emulate_local.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "exec/command_interpreter.h"
#include "support/program_end.h"

namespace marq::testing {

inline void resetRun() {
    resetDoorState();
    resetOutputState();
    resetEmulation();
    clearInterpreterCache();
    doorHooks() = DoorHooks{};
    installExitProcedure(nullptr);
    bindEmulator(nullptr);
}

}  // namespace marq::testing
