// The local screen's emulator as the rest of the program uses it: one
// emulator for the whole run, drawing on platform::localConsole().
#pragma once

#include <string_view>

#include "console/local_emulator.h"

namespace marq {

// Installs where the emulator records colours and reads the mute flag; the
// door binds its state's sink at start-up, tests bind their own; nullptr
// binds none.
void bindEmulator(EmulatorSink* sink);

// Interprets the text on the local console, byte by byte.
void emulateLocal(std::string_view text);
// Ends any half-read sequence: run at start-up.
void resetEmulation();
// True while an ANSI or AVATAR sequence is half-way through.
bool emulationBusy();

}  // namespace marq
