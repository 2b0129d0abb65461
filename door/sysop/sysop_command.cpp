/*
 * Finds one command entry of CONFIG.RA by its number, splits it into command and parameters, and
 * runs it between saving and restoring the screen.
 */
#include "door/sysop/sysop_command.h"

#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "door/screen/screen_save.h"
#include "door/sysop/external_command.h"
#include "door/sysop/status_line.h"
#include "records/bbs_config.h"

namespace marq {

namespace {
constexpr std::size_t kEntrySize = 61;  // a length byte and 60 characters
}

void runSysopCommand(int k) {
    if (k < 1 || k > 10) return;
    // Entries count from 1 and lie back to back: k = 3 starts 61 * 2 = 122 bytes after the first.
    const std::size_t offset = BbsConfig::kSysopCommands + kEntrySize * static_cast<std::size_t>(k - 1);
    const CommandEntry entry = splitCommandEntry(doorState().bbsConfig.text<60>(offset).view());
    if (entry.command.empty()) return;

    ScreenImage screen;
    saveScreen(screen);
    forceColor(0);
    clearScreen();
    runCommand(entry.command.view(), entry.parameters.view());
    restoreScreen(screen);
    drawStatusLine();
}

}  // namespace marq
