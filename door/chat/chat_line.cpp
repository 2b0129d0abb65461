// The line chat, for a caller without ANSI: both sides type on the same
// lines, the sysop in yellow and the caller in cyan.
#include <string>

#include "door/chat/chat.h"
#include "door/chat/chat_text.h"
#include "door/chat/chat_window.h"
#include "door/input/key_input.h"
#include "door/screen/output.h"
#include "platform/ascii.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace ascii = platform::ascii;
namespace colour = platform::colour;

constexpr std::size_t kWidth = 80;
constexpr int kBellHertz = 1000;
constexpr int kClosingPauseTicks = 18;

// A full buffer with a space in it keeps only its last word, which moves
// to the next row; true when it did.
bool wrapLine(CountedString<kWidth>& buffer) {
    const std::size_t s = wrapPosition(buffer.view());
    if (s == 0) return false;
    buffer = CountedString<kWidth>(buffer.view().substr(s));
    gotoXY(static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(platform::localConsole().whereY()));
    writeRaw(std::string(kWidth + 1 - s, ' '));
    chatWrite(false, false, buffer.view());
    return true;
}

void actOnKey(const KeyEvent& event, CountedString<kWidth>& buffer) {
    const std::uint8_t ch = event.character();
    if (ch == ascii::kBell) {
        sendRaw("\a");
        beepTicks(kBellHertz, 1);
    }
    setForeground(event.fromLocal ? colour::kYellow : colour::kCyan);
    if (ch == ascii::kBackspace && !buffer.empty()) {
        buffer.popBack();
        writeRaw("\b \b");
    } else if (ch >= ' ' && ch <= '~' && buffer.size() < kWidth) {
        const char c = static_cast<char>(ch);
        buffer += c;
        if (buffer.size() < kWidth || !wrapLine(buffer)) writeRaw(std::string_view(&c, 1));
    } else if (ch == ascii::kReturn) {
        writeRaw("\r\n");
        buffer.clear();
    }
}

}  // namespace

void runLineChat() {
    writeRaw("\r\n");
    chatWrite(false, true, "\r\nHi, " + chatCallerLabel() + "...Here is your Sysop :)\r\n");
    CountedString<kWidth> buffer;
    for (;;) {
        KeyEvent event;
        pollKey(event);
        if (event.code == 0) {
            // No Esc can come from a terminal that has gone: the chat ends
            // as by one.
            if (sysopKeyboardGone()) break;
            continue;
        }
        actOnKey(event, buffer);
        if (event.character() == ascii::kEscape && event.fromLocal) break;
    }
    chatWrite(false, true, "\r\nSysop chat mode ended.");
    delayTicks(kClosingPauseTicks);
}

}  // namespace marq
