#include "console/emulate_local.h"

#include "platform/services.h"

namespace marq {

namespace {
// The console layer's one state object: the interpreter's half-read
// sequence and the sink it reports to, reset in one call (resetEmulation).
// Reached rather than passed: everything the door shows is mirrored
// through it, from any room of door/.
LocalEmulator& theEmulator() {
    static LocalEmulator emulator(platform::localConsole());
    return emulator;
}
}  // namespace

void bindEmulator(EmulatorSink* sink) { theEmulator().bind(sink); }
void emulateLocal(std::string_view text) { theEmulator().feed(text); }
void resetEmulation() { theEmulator().reset(); }
bool emulationBusy() { return theEmulator().busy(); }

}  // namespace marq
