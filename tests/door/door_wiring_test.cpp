#include "door/door_wiring.h"

#include <gtest/gtest.h>

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/chat/online_message.h"
#include "door/run_reset.h"
#include "door/runtime/door_hooks.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/hot_keys_second.h"
#include "door/sysop/status_line.h"

namespace marq {
namespace {

// The two hooks above the door stay the application's to install.
TEST(DoorWiring, InstallsTheDoorsOwnHooksAndLeavesTheEditorsAlone) {
    testing::resetRun();
    wireDoorHooks();
    const DoorHooks& hooks = doorHooks();
    EXPECT_EQ(hooks.writeDropFiles, &writeDropFiles);
    EXPECT_EQ(hooks.checkExitSemaphore, &checkExitSemaphore);
    EXPECT_EQ(hooks.drawStatusLine, &redrawStatusLineUnlessHeld);
    EXPECT_EQ(hooks.actOnHotKeysFirst, &actOnHotKeysFirst);
    EXPECT_EQ(hooks.actOnHotKeysSecond, &actOnHotKeysSecond);
    EXPECT_EQ(hooks.showOnlineMessage, &showOnlineMessage);
    EXPECT_EQ(hooks.userEditor, nullptr);
    EXPECT_EQ(hooks.changeSecurity, nullptr);
    testing::resetRun();
}

}  // namespace
}  // namespace marq
