#include "door/door_wiring.h"

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/chat/online_message.h"
#include "door/runtime/door_hooks.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/hot_keys_second.h"
#include "door/sysop/status_line.h"

namespace marq {

void wireDoorHooks() {
    DoorHooks& hooks = doorHooks();
    hooks.writeDropFiles = &writeDropFiles;
    hooks.checkExitSemaphore = &checkExitSemaphore;
    hooks.drawStatusLine = &redrawStatusLineUnlessHeld;
    hooks.actOnHotKeysFirst = &actOnHotKeysFirst;
    hooks.actOnHotKeysSecond = &actOnHotKeysSecond;
    hooks.showOnlineMessage = &showOnlineMessage;
}

}  // namespace marq
