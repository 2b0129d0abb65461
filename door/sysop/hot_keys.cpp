#include "door/sysop/hot_keys.h"

#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/sysop/lock_out.h"
#include "door/sysop/paging_override.h"
#include "door/sysop/status_line.h"
#include "door/sysop/sysop_command.h"
#include "platform/pc_colours.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "records/bbs_config.h"
#include "records/exit_info.h"
#include "support/program_end.h"

namespace marq {

namespace {

namespace colour = platform::colour;
namespace keys = platform::keys;

constexpr std::uint16_t kMostMinutes = 32000;

bool callerLoaded() { return !doorState().callerRecord.name().empty(); }

// One minute more (+1) or less (-1) for the caller, given back to the BBS
// through creditedMinutes when the drop file is written.
void changeTime(int minutes) {
    DoorState& st = doorState();
    if (!callerLoaded()) return;
    st.setStatusPage(1);
    if (minutes > 0 ? st.timeLeft < kMostMinutes : st.timeLeft > 0) {
        st.timeLeft = static_cast<std::uint16_t>(st.timeLeft + minutes);
        st.creditedMinutes += minutes;
    }
    drawStatusLine();
}

// The screen as the program found it: the whole screen as the window,
// light grey, cleared. (The sysop's terminal itself is given back by the
// platform at the end of the run.)
void restoreStartUpScreen() {
    platform::LocalConsole& console = platform::localConsole();
    console.setWindow(1, 1, platform::LocalConsole::kColumns, console.lastRow() + 1);
    console.setAttribute(colour::kLightGrey);
    console.clearWindow();
}

[[noreturn]] void hangUpAndEnd() {
    const DoorState& st = doorState();
    // The inactivity watch ends an idle call through this key too, when its
    // count has run out.
    const bool idle = !st.localMode && st.bbsConfig.u16(BbsConfig::kInactivitySeconds) != 0 && st.idleSecondsLeft == 0;
    if (st.remoteActive) hangUp();
    restoreStartUpScreen();
    endProgram(0, idle ? "inactivity" : "sysop hang-up (Alt-H)");
}

[[noreturn]] void leave() {
    restoreStartUpScreen();
    platform::localConsole().writeStdout("\xfe EXITING...\r\n");
    endProgram(0, "sysop exit (Alt-X)");
}

}  // namespace

void actOnHotKeysFirst(KeyEvent& event) {
    if (!event.fromLocal || event.code == 0) return;
    DoorState& st = doorState();
    const std::uint16_t code = event.code;
    if (code >= keys::function(1) && code <= keys::function(9)) {
        st.setStatusPage(static_cast<std::uint8_t>(event.scanCode() - 0x3A));
        drawStatusLine();
        return;
    }
    if (code >= keys::altFunction(1) && code <= keys::altFunction(10)) {
        runSysopCommand(event.scanCode() - 0x67);
        return;
    }
    switch (code) {
        case keys::function(10):
            st.setStatusPage(kNoStatusLinePage);
            hideStatusLine();
            break;
        case keys::kCtrlUp: changeTime(+1); break;
        case keys::kCtrlDown: changeTime(-1); break;
        case keys::kAltH: hangUpAndEnd();
        case keys::kAltL: lockOut(); break;
        case keys::kAltN:
            st.exitInfo.setU8(ExitInfo::kSysopNext, st.exitInfo.u8(ExitInfo::kSysopNext) != 0 ? 0 : 1);
            drawStatusLine();
            break;
        case keys::kAltP:
            st.showPassword = !st.showPassword;
            drawStatusLine();
            break;
        case keys::kAltO: pagingOverride(); break;
        case keys::kAltS:
            // Only with a caller record loaded; the hook checks that.
            if (doorHooks().changeSecurity != nullptr) doorHooks().changeSecurity();
            break;
        case keys::kAltX: leave();
        default: break;
    }
}

}  // namespace marq
