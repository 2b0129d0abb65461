/*
 * Runs the shell (Alt-J) or the user editor (Alt-E) between saving the screen and restoring it.
 */
#include "door/hot_keys_second.h"

#include "door/door_hooks.h"
#include "door/door_state.h"
#include "door/screen_save.h"
#include "door/status_line.h"
#include "door/sysop_shell.h"

namespace marq {

namespace {
// Extended keys have their scan code in the high byte and character 0.
constexpr std::uint16_t kAltE = 0x1200;
constexpr std::uint16_t kAltJ = 0x2400;
}  // namespace

void shellWithScreenKept() {
    ScreenImage screen;
    saveScreen(screen);
    sysopShell();
    restoreScreen(screen);
    drawStatusLine();
}

void userEditorWithScreenKept() {
    if (doorState().localMode) return;
    ScreenImage screen;
    saveScreen(screen);
    // Without an installed editor the screen is only saved and put back.
    if (doorHooks().userEditor != nullptr) doorHooks().userEditor();
    restoreScreen(screen);
}

void actOnHotKeysSecond(KeyEvent& event) {
    // Code 0 means that no key is left to act on.
    if (!event.fromLocal || event.code == 0) return;
    switch (event.code) {
        case kAltJ: shellWithScreenKept(); break;
        case kAltE: userEditorWithScreenKept(); break;
        default: break;
    }
}

}  // namespace marq
