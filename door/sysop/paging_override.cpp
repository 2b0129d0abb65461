#include "door/sysop/paging_override.h"

#include <string>

#include "door/chat/online_message.h"
#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/sysop/status_line.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "records/bbs_config.h"
#include "records/page_status.h"
#include "support/replace_file.h"

namespace marq {

namespace {

namespace keys = platform::keys;

constexpr const char* kItems[3] = {" PAGE HOURS ", " PAGE OFF ", " PAGE ON "};

std::uint8_t colourOf(std::size_t foreground, std::size_t background) {
    const BbsConfig& c = doorState().bbsConfig;
    return static_cast<std::uint8_t>(c.u8(foreground) + 16 * c.u8(background));
}

void drawItems(int selection);

// While the bar is up, the status line's periodic redraw and online messages
// wait: either would be drawn over the bar (a message box's cells put back
// from this local-only screen, too).
struct BarHolds {
    StatusLineHeld statusLine;
    OnlineMessagesHeld messages;
};

// The next key of the sysop's keyboard, waiting for it. Meanwhile the time
// and carrier checks go on, in the door's own window (a time warning goes
// where it always goes); the caller's bytes wait on the line for the door.
// Esc when no key can come again (the sysop's terminal has gone).
std::uint16_t nextLocalKey(const platform::LocalConsole::Window& doorWindow, int selection) {
    platform::LocalConsole& local = platform::localConsole();
    platform::LocalKeyboard* keyboard = platform::services().keyboard;
    for (;;) {
        if (keyboard != nullptr && keyboard->keyReady()) {
            return keys::withoutGreyPrefix(keyboard->readKey());
        }
        if (sysopKeyboardGone()) return keys::kEscape;
        const platform::LocalConsole::Window bar = local.window();
        local.setWindow(doorWindow.left, doorWindow.top, doorWindow.right, doorWindow.bottom);
        checkTime();
        local.setWindow(bar.left, bar.top, bar.right, bar.bottom);
        drawItems(selection);
        idleWait(false);
    }
}

void drawItems(int selection) {
    platform::LocalConsole& local = platform::localConsole();
    const std::uint8_t bar = colourOf(BbsConfig::kStatusForeground, BbsConfig::kStatusBackground);
    const std::uint8_t highlight = colourOf(BbsConfig::kHighlightForeground, BbsConfig::kHighlightBackground);
    local.gotoXY(1, 1);
    local.setAttribute(bar);
    local.write(" ");
    for (int item = 1; item <= 3; ++item) {
        local.setAttribute(item == selection ? highlight : bar);
        local.write(kItems[item - 1]);
    }
    local.gotoXY(1, 2);
}

}  // namespace

void pagingOverride() {
    DoorState& st = doorState();
    platform::LocalConsole& local = platform::localConsole();
    const platform::LocalConsole::Window window = local.window();
    const std::uint8_t attribute = local.attribute();
    const int cursorX = local.whereX();
    const int cursorY = local.whereY();

    const int barRow = local.lastRow();
    local.setWindow(1, barRow, platform::LocalConsole::kColumns, barRow + 1);
    local.setAttribute(colourOf(BbsConfig::kStatusForeground, BbsConfig::kStatusBackground));
    local.clearWindow();

    const BarHolds holds;
    const char current = st.pageStatus.empty() ? '0' : st.pageStatus[0];
    int selection = current >= '0' && current <= '9' ? current - '0' : 0;
    std::uint16_t key = 0;
    do {
        drawItems(selection);
        key = nextLocalKey(window, selection);
        if (key == keys::kLeft) selection = selection <= 1 ? 3 : selection - 1;
        if (key == keys::kRight) selection = selection >= 3 ? 1 : selection + 1;
    } while (key != keys::kEnter && key != keys::kEscape);

    if (key == keys::kEnter) {
        const char digit = static_cast<char>('0' + selection);
        st.pageStatus = std::string_view(&digit, 1);
        // A failing create writes nothing and says nothing: the choice still
        // holds for this node. The lookup is case-blind; a file made anew
        // gets the name the BBS reads.
        replaceFile(st.raPath + "PAGESTAT.RA", page_status::fileText(digit));
    }

    local.setWindow(window.left, window.top, window.right, window.bottom);
    drawStatusLine();
    local.setAttribute(attribute);
    local.gotoXY(cursorX, cursorY);
}

}  // namespace marq
