/*
 * Forwards each free function to one shared emulator, so a sequence split over two texts resumes
 * in the next call.
 */
#include "console/emulate_local.h"

#include "platform/services.h"

namespace marq {

namespace {
LocalEmulator& theEmulator() {
    // Constructed on first use, not during static initialization.
    static LocalEmulator emulator(platform::localConsole());
    return emulator;
}
}  // namespace

void bindEmulator(EmulatorSink* sink) { theEmulator().bind(sink); }
void emulateLocal(std::string_view text) { theEmulator().feed(text); }
void resetEmulation() { theEmulator().reset(); }
bool emulationBusy() { return theEmulator().busy(); }

}  // namespace marq
