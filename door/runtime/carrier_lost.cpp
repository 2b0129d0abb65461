#include "door/runtime/carrier_lost.h"

#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "support/program_end.h"

namespace marq {

void carrierLost() {
    const std::uint8_t port = doorState().comPort;
    fossilPurgeOutput(port);
    fossilPurgeInput(port);
    platform::LocalKeyboard* keyboard = platform::services().keyboard;
    if (keyboard != nullptr)
        while (keyboard->keyReady()) keyboard->readKey();
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(platform::colour::kWhite);
    console.clearWindow();
    console.writeStdout("\xfe Carrier lost!\r\n");
    endProgram(6, "carrier lost");
}

}  // namespace marq
