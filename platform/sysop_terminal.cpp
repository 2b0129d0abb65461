#include "platform/sysop_terminal.h"

#include <unistd.h>

#include "platform/plain_text_view.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_speaker.h"
#include "platform/terminal_view.h"

namespace marq::platform {

SysopTerminal openSysopTerminal(bool callerOnStdio) {
    SysopTerminal t;
    const bool drawn = !callerOnStdio && isatty(STDOUT_FILENO) == 1;
    const bool keys = drawn && isatty(STDIN_FILENO) == 1;
    if (drawn) {
        t.view = std::make_unique<TtyScreenView>(STDOUT_FILENO, keys ? STDIN_FILENO : -1);
    } else {
        t.view = std::make_unique<PlainTextView>(callerOnStdio ? -1 : STDOUT_FILENO);
    }
    if (keys)
        t.keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
    else
        t.keyboard = std::make_unique<NoKeyboard>();
    t.speaker = std::make_unique<TerminalSpeaker>(*t.view);
    return t;
}

}  // namespace marq::platform
