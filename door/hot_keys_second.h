// The sysop's hot keys of the second layer, after the first on every key
// of the sysop's keyboard (doorHooks().actOnHotKeysSecond):
//
//   Alt-E      the user editor (doorHooks().userEditor) over the saved
//              local screen; nothing in local mode
#pragma once

#include "door/key_event.h"

namespace marq {

void actOnHotKeysSecond(KeyEvent& event);

}  // namespace marq
