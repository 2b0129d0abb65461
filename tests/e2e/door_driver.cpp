// A small door for the end-to-end test of the output path: set up on the
// real platform as the program sets itself up, with the caller on
// DOOR_COM1, it shows a display file and a few texts with colour codes and
// cursor moves, waits for a key through the key poll, answers it and ends.
//
//   door_output_driver ansi|avatar|plain DISPLAYFILE
#include <cstdio>
#include <cstring>
#include <string>

#include "app/platform_startup.h"
#include "console/emulate_local.h"
#include "door/door_wiring.h"
#include "door/input/key_input.h"
#include "door/runtime/caller_clock.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/screen/display_file.h"
#include "door/screen/output.h"
#include "platform/services.h"
#include "support/program_end.h"
#include "support/timing.h"

namespace {

using namespace marq;

void setEmulation(const char* name) {
    DoorState& st = doorState();
    st.ansiOn = std::strcmp(name, "ansi") == 0;
    st.avatarOn = std::strcmp(name, "avatar") == 0;
    st.plainAscii = !st.ansiOn && !st.avatarOn;
}

void run(RunningPlatform& running, const char* emulation, const char* displayName) {
    startPlatform(running);
    resetEmulation();
    resetOutputState();
    wireOutputHooks();

    DoorState& st = doorState();
    st.textColor = 7;
    st.textBackground = 0;
    st.callerRows = 24;
    st.clockRunning = true;
    st.timeLeft = 60;
    stampClockMinute();
    st.lastIdleTick = hundredthsInHour();
    st.nodeNumber = 1;
    st.callerRecord.setName("JOHN SMITH");
    setEmulation(emulation);

    st.comPort = 0;
    if (!fossilInit(st.comPort)) {
        std::fprintf(stderr, "no caller line: %s\n", fossilInitError().c_str());
        endProgram(3);
    }
    st.remoteActive = true;
    st.doorReady = true;
    st.yieldWhenIdle = true;
    // The bottom two rows are the sysop's status line.
    platform::localConsole().setWindow(1, 1, 80, 23);

    clearScreen();
    displayFile(displayName, CharSet(), CharSet());
    gotoXY(1, 15);
    writeLine("@X1EHello \x06" "A@X07, this is node \x0bW.");
    setForeground(10);
    writeText("green ");
    setBackground(4);
    writeText("on red");
    setColor(0x8F);
    writeText(" blinking");
    setColor(7);
    moveCursor(3);
    writeText("@X0Dafter a move");
    gotoXY(40, 17);
    writeText("@X70 placed @X07");
    gotoXY(1, 19);
    writeText("@X0EPress a key: ");

    KeyEvent key;
    do pollKey(key);
    while (key.code == 0);

    gotoXY(1, 20);
    writeText("@X0AYou pressed ");
    writeRaw(std::string(1, static_cast<char>(key.character())));
    writeLine(".@X07");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: door_output_driver ansi|avatar|plain DISPLAYFILE\n");
        return 2;
    }
    RunningPlatform running;
    int code = 0;
    try {
        run(running, argv[1], argv[2]);
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    }
    finishPlatform();
    return code;
}
