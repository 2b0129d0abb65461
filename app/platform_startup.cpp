#include "app/platform_startup.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "console/emulate_local.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "platform/caller_line_factory.h"
#include "platform/services.h"
#include "platform/sysop_terminal.h"

namespace marq {

namespace {

// The port of a DOOR_COM<n> setting ("DOOR_COM2=stdio"), 1 to 256, with its
// value; 0 for any other variable.
int callerLinePort(std::string_view variable, std::string_view& value) {
    constexpr std::string_view kPrefix = "DOOR_COM";
    if (variable.substr(0, kPrefix.size()) != kPrefix) return 0;
    variable.remove_prefix(kPrefix.size());
    const std::size_t eq = variable.find('=');
    // The number as the setting's name writes it: 1 to 3 digits, no 0 in front.
    if (eq == std::string_view::npos || eq == 0 || eq > 3 || variable[0] == '0') return 0;
    int n = 0;
    for (char c : variable.substr(0, eq)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    value = variable.substr(eq + 1);
    return n <= 256 ? n : 0;
}

// Whether the caller's line is the program's standard input and output.
// The port is only known once the drop files are read, so any DOOR_COM<n>
// set to "stdio" counts: the sysop's view must then stay off stdout. One
// pass over the environment, not a lookup of each of the 256 names.
bool callerOnStdio() {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view value;
        const int n = callerLinePort(*e, value);
        if (n == 0) continue;
        const std::string v(value);
        if (platform::parseCallerLineSetting(n, v.c_str()).kind == platform::CallerLineSetting::Kind::Stdio)
            return true;
    }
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
