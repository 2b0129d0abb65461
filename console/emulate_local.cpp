#include "console/emulate_local.h"

#include "platform/services.h"

namespace marq {

namespace {
// The sink bound before the interpreter was first needed.
EmulatorSink* gSink = nullptr;
bool gMade = false;

// The console layer's one state object: the interpreter's half-read
// sequence and the sink it reports to, reset in one call (resetEmulation).
// Reached rather than passed: everything the door shows is mirrored
// through it, from any room of door/. Made when something is first fed to
// it: a run that mirrors nothing (the usage text, a tagging) never builds
// its tables, whose pages the start would touch for nothing. Until then
// binding and resetting only note the sink: a new one is as reset.
LocalEmulator& theEmulator() {
    static LocalEmulator emulator(platform::localConsole());
    if (!gMade) {
        gMade = true;
        emulator.bind(gSink);
    }
    return emulator;
}
}  // namespace

void bindEmulator(EmulatorSink* sink) {
    gSink = sink;
    if (gMade) theEmulator().bind(sink);
}
void emulateLocal(std::string_view text) { theEmulator().feed(text); }
void resetEmulation() {
    if (gMade) theEmulator().reset();
}
bool emulationBusy() { return gMade && theEmulator().busy(); }

}  // namespace marq
