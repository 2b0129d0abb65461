/*
 * Lets the sysop pick the paging state from a small menu laid over the bottom of the local screen.
 * pagingOverride notes the window, colour and cursor, alternates drawItems and nextLocalKey until
 * Enter, Escape or a missing keyboard ends the loop, then puts the screen back. Enter keeps the
 * choice as one digit in the door state and in PAGESTAT.RA; the other ways out change neither.
 */
#include "door/paging_override.h"

#include <string>

#include "door/door_state.h"
#include "door/status_line.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "support/replace_file.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace keys = platform::keys;

constexpr std::uint8_t kGreyKeyPrefix = 0xE0;
constexpr const char* kItems[3] = {" PAGE HOURS ", " PAGE OFF ", " PAGE ON "};

// Takes offsets into the BBS configuration, not colours. Foreground 15 on background 1 gives 15 +
// 16 * 1 = 31.
std::uint8_t colourOf(std::size_t foreground, std::size_t background) {
    const BbsConfig& c = doorState().bbsConfig;
    return static_cast<std::uint8_t>(c.u8(foreground) + 16 * c.u8(background));
}

// The next key of the sysop's keyboard, waiting for it; 0 when there is
// no keyboard.
std::uint16_t nextLocalKey() {
    platform::LocalKeyboard* keyboard = platform::services().keyboard;
    if (keyboard == nullptr) return 0;
    while (!keyboard->keyReady()) giveUpTimeSlice();
    std::uint16_t code = keyboard->readKey();
    // The separate arrow keys carry the prefix in the low byte where the keypad's carry 0: 0x4BE0
    // becomes 0x4B00, so one comparison serves both.
    if ((code & 0xFF) == kGreyKeyPrefix) code &= 0xFF00;
    return code;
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

    const char current = st.pageStatus.empty() ? '0' : st.pageStatus[0];
    // The items are numbered from 1, so a start of 0 highlights none; from there Left goes to 3
    // and Right to 1.
    int selection = current >= '0' && current <= '9' ? current - '0' : 0;
    std::uint16_t key = 0;
    do {
        drawItems(selection);
        key = nextLocalKey();
        if (key == keys::kLeft) selection = selection <= 1 ? 3 : selection - 1;
        if (key == keys::kRight) selection = selection >= 3 ? 1 : selection + 1;
    } while (key != keys::kEnter && key != keys::kEscape && key != 0);

    if (key == keys::kEnter) {
        const char digit = static_cast<char>('0' + selection);
        st.pageStatus = std::string_view(&digit, 1);
        // A failing create writes nothing and says nothing: the choice still
        // holds for this node. The lookup is case-blind; a file made anew
        // gets the name the BBS reads.
        replaceFile(st.raPath + "PAGESTAT.RA", std::string(1, digit) + "\r\n");
    }

    // The window comes back first because the saved cursor position was read inside it. Colour and
    // cursor come last, so that drawing the status line cannot disturb them.
    local.setWindow(window.left, window.top, window.right, window.bottom);
    drawStatusLine();
    local.setAttribute(attribute);
    local.gotoXY(cursorX, cursorY);
}

}  // namespace marq
