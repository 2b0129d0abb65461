#include "door/sysop/sysop_command.h"

#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "door/screen/screen_save.h"
#include "door/sysop/external_command.h"
#include "door/sysop/status_line.h"
#include "exec/run_program.h"
#include "records/bbs_config.h"

namespace marq {

namespace {
constexpr std::size_t kEntrySize = 61;  // a length byte and 60 characters
}

void runSysopCommand(int k) {
    if (k < 1 || k > 10) return;
    const std::size_t offset = BbsConfig::kSysopCommands + kEntrySize * static_cast<std::size_t>(k - 1);
    const CommandEntry entry = splitCommandEntry(doorState().bbsConfig.text<60>(offset).view());
    if (entry.command.empty()) return;

    ScreenImage screen;
    saveScreen(screen);
    forceColor(0);
    clearScreen();
    // An entry holds 60 characters, within what a DOS command line takes.
    // Unlike the external chat program (runCommandMacros), a sysop command
    // gets no drop files written for it.
    runProgram(entry.command, entry.parameters);
    restoreScreen(screen);
    drawStatusLine();
}

}  // namespace marq
