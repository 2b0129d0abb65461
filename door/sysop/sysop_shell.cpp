#include "door/sysop/sysop_shell.h"

#include "door/bbs/drop_files.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "exec/run_program.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "support/erase_file.h"
#include "support/file_access.h"

namespace marq {

namespace {
namespace colour = platform::colour;
constexpr const char* kExitInfoName = "EXITINFO.BBS";

// The caller's last row and the local window's last row get the notice.
void tellTheCaller() {
    DoorState& st = doorState();
    platform::LocalConsole& local = platform::localConsole();
    const platform::LocalConsole::Window w = local.window();
    gotoXY(1, static_cast<std::uint8_t>(st.callerRows));
    local.gotoXY(1, w.bottom - w.top + 1);
    setColor(colour::kWhite);
    writeText("Sysop shelled to DOS, please wait...");
    clearToEol();
    local.setAttribute(colour::kLightGrey);
}
}  // namespace

std::uint16_t sysopShell() {
    DoorState& st = doorState();
    platform::LocalConsole& local = platform::localConsole();
    setColor(colour::kWhite);
    const platform::LocalConsole::Window window = local.window();
    if (st.remoteActive) tellTheCaller();

    local.setWindow(1, 1, platform::LocalConsole::kColumns, local.lastRow() + 1);
    local.clearWindow();
    local.writeStdout(" \xfe Shelling to DOS...\r\n\r\n");

    writeDorinfo(false);
    writeDoorSys();
    writeExitInfo();
    writeDoorSys();

    // No program name: the command interpreter itself, with its options.
    const std::uint16_t result = runProgram(Text(), Text());
    if (fileExists(kExitInfoName)) eraseFile(kExitInfoName);
    // Every end of the door writes it again from here on, also those that
    // otherwise leave the BBS its own copy.
    noteExitInfoGone();

    local.setWindow(window.left, window.top, window.right, window.bottom);
    return result;
}

}  // namespace marq
