#include "door/hot_keys_second.h"

#include <memory>

#include "door/door_hooks.h"
#include "door/door_state.h"
#include "door/screen_save.h"
#include "platform/pc_keys.h"

namespace marq {

void actOnHotKeysSecond(KeyEvent& event) {
    if (!event.fromLocal) return;
    if (event.code == platform::keys::kAltE) {
        if (doorState().localMode || doorHooks().userEditor == nullptr) return;
        const auto saved = std::make_unique<ScreenImage>();
        saveScreen(*saved);
        doorHooks().userEditor();
        restoreScreen(*saved);
    }
}

}  // namespace marq
