#include "platform/sysop_terminal.h"

#include <signal.h>
#include <unistd.h>

#include "platform/plain_text_view.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_speaker.h"
#include "platform/terminal_view.h"

namespace marq::platform {

SysopTerminal openSysopTerminal(bool callerOnStdio) {
    // The terminal never stops the program: started in the background (or
    // put there), it writes and sets modes as if it were in the
    // foreground, and a read gives an error instead of a stop. Child
    // programs get both signals back in their default form.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    SysopTerminal t;
    // In the background the terminal is the foreground job's: no view, no
    // keys, as if standard output were not a terminal. The choice holds
    // for the run: a view that appeared on a later "fg" would have to take
    // the terminal's mode from under the shell in the middle of a call.
    const bool drawn = !callerOnStdio && isatty(STDOUT_FILENO) == 1 && !inBackgroundOf(STDOUT_FILENO);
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
