// The sysop's side of the program: view, keyboard and speaker, chosen for
// what standard input and output are.
//
//  - Standard output a terminal that is not the caller's line: the screen
//    is drawn on it (TtyScreenView); the keys come from standard input when
//    that is a terminal too and not the caller's line (TerminalKeyboard).
//    While the program is not in that terminal's foreground (started with
//    "&"), the view draws nothing and the keyboard reads nothing, until it
//    is ("fg").
//  - Otherwise nothing is drawn and no key arrives; the standard-output text
//    is printed as plain lines (PlainTextView), except when standard output
//    is the caller's line, where nothing of the sysop's may go.
#pragma once

#include <memory>

#include "platform/local_keyboard.h"
#include "platform/screen_view.h"
#include "platform/speaker.h"

namespace marq::platform {

struct SysopTerminal {
    std::unique_ptr<ScreenView> view;
    std::unique_ptr<LocalKeyboard> keyboard;
    std::unique_ptr<Speaker> speaker;  // refers to view: declared after it, destroyed before it
};

// callerOnStdio: the caller's line is standard input and output.
SysopTerminal openSysopTerminal(bool callerOnStdio);

}  // namespace marq::platform
