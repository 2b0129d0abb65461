#include "platform/sysop_terminal.h"

#include <signal.h>
#include <unistd.h>

#include "platform/plain_text_view.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_speaker.h"
#include "platform/terminal_view.h"

namespace marq::platform {

SysopTerminal openSysopTerminal(bool callerOnStdio) {
    // The terminal never stops the program: in the background the view and
    // the keyboard leave it alone, and what is still written there (the
    // end's text, a mode given back) goes through instead of stopping the
    // program; a read would give an error. Child programs get both signals
    // back in their default form.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    SysopTerminal t;
    // Whether the program is in the terminal's foreground is the view's and
    // the keyboard's to follow: in the background they draw and read
    // nothing, and take the terminal when it is given to the program.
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
