#include "door/chat/online_message.h"
#include "door/runtime/door_state.h"
#include "door/sysop/status_line.h"
#include "platform/services.h"
#include "records/bbs_config.h"
#include "usered/field_editors.h"
#include "usered/sysop_editing.h"
#include "usered/user_editor.h"

namespace marq {

namespace {

// The status line's colour, from CONFIG.RA.
std::uint8_t barColour() {
    const BbsConfig& c = doorState().bbsConfig;
    return static_cast<std::uint8_t>(c.u8(BbsConfig::kStatusForeground) + 16 * c.u8(BbsConfig::kStatusBackground));
}

}  // namespace

void changeSecurity() {
    DoorState& st = doorState();
    if (st.callerRecord.name().empty() || SysopEditing::active()) return;
    const SysopEditing editing;
    // A message box would be drawn into the bar rows and left on the caller's.
    const OnlineMessagesHeld messagesWait;
    platform::LocalConsole& console = platform::localConsole();
    const platform::LocalConsole::Window window = console.window();
    const std::uint8_t attribute = console.attribute();
    const int cursorX = console.whereX();
    const int cursorY = console.whereY();

    const int barRow = console.lastRow();
    console.setWindow(1, barRow, platform::LocalConsole::kColumns, barRow + 1);
    console.setAttribute(barColour());
    console.clearWindow();
    console.write("New security: ");
    std::uint16_t level = st.callerRecord.level();
    {
        // The key poll draws the status line again at every housekeeping
        // pass; while the bar rows hold the prompt and the field, that pass
        // leaves them alone.
        const StatusLineHeld held;
        editWord(level);
    }
    st.callerRecord.setLevel(level);

    console.setWindow(window.left, window.top, window.right, window.bottom);
    if (st.statusPage() == kNoStatusLinePage)
        hideStatusLine();
    else
        drawStatusLine();
    console.setAttribute(attribute);
    console.gotoXY(cursorX, cursorY);
}

}  // namespace marq
