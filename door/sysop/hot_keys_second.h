// The sysop's hot keys of the second layer, acted on after the first layer
// (door/sysop/hot_keys.h) in every key poll: the keys that put something else in
// front of the caller's screen and draw it again afterwards.
//
//   Alt-C   chat with the caller (or the BBS's external chat program)
//   Alt-J   the sysop's shell
//   Alt-E   the user editor (not in local mode)
//
// Installed as doorHooks().actOnHotKeysSecond by wireDoorHooks. As in the
// first layer, the key stays in the event for the code that polled.
#pragma once

#include "door/input/key_event.h"

namespace marq {

void actOnHotKeysSecond(KeyEvent& event);

// Alt-C: the screen saved, the chat request cleared, the clock stopped
// when CONFIG.RA says so; STARTCHT shown, then the external chat program
// when CONFIG.RA names one, else the built-in chat and ENDCHT; the clock
// and the screen put back. Nothing while a chat runs already.
void sysopChat();

// Alt-J: the shell with the local screen saved and restored and the status
// line drawn again.
void shellWithScreenKept();

// Alt-E: the user editor (doorHooks().userEditor) with the local screen
// saved and restored; nothing in local mode.
void userEditorWithScreenKept();

}  // namespace marq
