#include "app/platform_startup.h"

#include "console/emulate_local.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "platform/caller_line_factory.h"
#include "platform/services.h"
#include "platform/sysop_terminal.h"

namespace marq {

namespace {

// Whether the caller's line is the program's standard input and output.
// The port is only known once the drop files are read, so any DOOR_COM<n>
// set to "stdio" counts: the sysop's view must then stay off stdout.
bool callerOnStdio() {
    for (int n = 1; n <= 256; ++n)
        if (platform::callerLineSetting(n).kind == platform::CallerLineSetting::Kind::Stdio) return true;
    return false;
}

}  // namespace

void startPlatform(RunningPlatform& running) {
    running.terminal = platform::openSysopTerminal(callerOnStdio());
    platform::Services& s = platform::services();
    s.clock = &running.clock;
    s.view = running.terminal.view.get();
    s.keyboard = running.terminal.keyboard.get();
    s.speaker = running.terminal.speaker.get();
    s.line = nullptr;
    platform::localConsole().reset();

    bindEmulator(&doorStateSink());
}

void finishPlatform() {
    platform::flushBeforeWait();
    if (platform::services().view != nullptr) platform::services().view->restore();
    fossilCloseLine();
    platform::Services& s = platform::services();
    s.clock = nullptr;
    s.view = nullptr;
    s.keyboard = nullptr;
    s.speaker = nullptr;
}

}  // namespace marq
