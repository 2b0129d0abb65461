#include "door/door_wiring.h"

#include <gtest/gtest.h>

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/chat/online_message.h"
#include "door/input/key_input.h"
#include "door/run_reset.h"
#include "door/runtime/door_hooks.h"
#include "door/screen/output.h"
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

// Without them a display's Ctrl-A would not wait, nor a file it brings in
// show: the output layer's hooks come with the door's.
TEST(DoorWiring, InstallsTheOutputLayersHooksWithTheDoors) {
    outputHooks() = OutputHooks{};
    wireDoorHooks();
    const OutputHooks& hooks = outputHooks();
    EXPECT_EQ(hooks.waitForEnter, &waitForEnter);
    EXPECT_EQ(hooks.checkTimeWhileDrawing, &checkTimeWhileDrawing);
    EXPECT_NE(hooks.displayFile, nullptr);
    EXPECT_NE(hooks.animatedPrompt, nullptr);
    doorHooks() = DoorHooks{};
}

}  // namespace
}  // namespace marq
