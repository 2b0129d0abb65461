/*
 * Stores routine addresses in two shared hook tables, which the key poll reads at each call; there
 * a hook left null is skipped silently.
 */
#include "door/door_wiring.h"

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/chat/online_message.h"
#include "door/input/key_input.h"
#include "door/runtime/door_hooks.h"
#include "door/screen/display_file.h"
#include "door/screen/output.h"
#include "door/screen/prompts.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/hot_keys_second.h"
#include "door/sysop/status_line.h"

namespace marq {

void wireOutputHooks() {
    OutputHooks& hooks = outputHooks();
    hooks.waitForEnter = &waitForEnter;
    hooks.checkTimeWhileDrawing = &checkTimeWhileDrawing;
    // A file a code brings in is shown whole: no key stops or holds it.
    hooks.displayFile = [](std::string_view path) { displayFile(path, CharSet(), CharSet()); };
    // The middle argument is fixed at 1: a call with 3 and 9 becomes animatedPrompt(3, 1, 9).
    hooks.animatedPrompt = [](std::uint8_t first, std::uint8_t last) { animatedPrompt(first, 1, last); };
}

void wireDoorHooks() {
    wireOutputHooks();
    DoorHooks& hooks = doorHooks();
    // Run at the time limit, just before the program ends.
    hooks.writeDropFiles = &writeDropFiles;
    hooks.checkExitSemaphore = &checkExitSemaphore;
    hooks.drawStatusLine = &redrawStatusLineUnlessHeld;
    // pollKey runs this before the second layer, which gets the same event as this one left it.
    hooks.actOnHotKeysFirst = &actOnHotKeysFirst;
    hooks.actOnHotKeysSecond = &actOnHotKeysSecond;
    hooks.showOnlineMessage = &showOnlineMessage;
}

}  // namespace marq
