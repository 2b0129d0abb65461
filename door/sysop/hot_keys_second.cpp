#include "door/sysop/hot_keys_second.h"

#include <string>

#include "door/chat/chat.h"
#include "door/input/key_input.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/screen/display_file.h"
#include "door/screen/output.h"
#include "door/screen/screen_save.h"
#include "door/sysop/external_command.h"
#include "door/sysop/status_line.h"
#include "door/sysop/sysop_shell.h"
#include "platform/pc_keys.h"
#include "records/bbs_config.h"
#include "records/exit_info.h"
#include "support/file_access.h"

namespace marq {

namespace {

namespace keys = platform::keys;

// The external chat program's command and parameters are cut to this.
constexpr std::size_t kChatTextLimit = 80;

void showIfThere(const std::string& base) {
    if (fileExists(base + ".*")) displayFile(base, CharSet{}, CharSet{});
}

void runExternalChat(const CommandEntry& entry) {
    forceColor(0);
    clearScreen();
    runCommandMacros(CountedString<kChatTextLimit>(entry.command).view(),
                     CountedString<kChatTextLimit>(entry.parameters).view());
}
}  // namespace

void sysopChat() {
    DoorState& st = doorState();
    // The line chat polls with both layers: a second chat key there must
    // not start a chat inside the chat.
    if (st.chatRunning) return;
    st.chatRunning = true;
    ScreenImage screen;
    saveScreen(screen);
    st.exitInfo.setU8(ExitInfo::kWantsChat, 0);
    const bool clockWasRunning = st.clockRunning;
    if (st.bbsConfig.u8(BbsConfig::kStopClockInChat) != 0) st.clockRunning = false;
    // The flag and the clock are put back however the chat ends inside,
    // short of the end of the program.
    struct Restore {
        bool clock;
        ~Restore() {
            doorState().clockRunning = clock;
            doorState().chatRunning = false;
        }
    } restore{clockWasRunning};

    showIfThere(st.textPath + "STARTCHT");
    const CommandEntry external = splitCommandEntry(st.bbsConfig.text<60>(BbsConfig::kExternalChat).view());
    if (!external.command.empty()) {
        runExternalChat(external);
    } else {
        runChat(1);
        showIfThere(st.textPath + "ENDCHT");
    }
    restoreScreen(screen);
    // The external program's minutes are counted now, while the clock is
    // still stopped (when the chat stops it), not at the next poll after.
    if (!external.command.empty()) checkTime();
}

void shellWithScreenKept() {
    ScreenImage screen;
    saveScreen(screen);
    sysopShell();
    restoreScreen(screen);
    drawStatusLine();
}

void userEditorWithScreenKept() {
    if (doorState().localMode) return;
    DoorState& st = doorState();
    ScreenImage screen;
    saveScreen(screen);
    const std::uint16_t rows = st.callerRows;
    if (doorHooks().userEditor != nullptr) doorHooks().userEditor();
    // The screen goes back with the rows the caller had when it was saved;
    // the editor's screen length counts from then on. For a plain-text
    // caller the editor was on the sysop's screen only.
    const std::uint16_t rowsNow = st.callerRows;
    st.callerRows = rows;
    if (st.plainAscii)
        restoreLocalScreen(screen);
    else
        restoreScreen(screen);
    st.callerRows = rowsNow;
}

void actOnHotKeysSecond(KeyEvent& event) {
    if (!event.fromLocal || event.code == 0) return;
    switch (event.code) {
        case keys::kAltC: sysopChat(); break;
        case keys::kAltJ: shellWithScreenKept(); break;
        case keys::kAltE: userEditorWithScreenKept(); break;
        default: break;
    }
}

}  // namespace marq
