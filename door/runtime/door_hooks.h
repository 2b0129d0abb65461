// Points where the door's key poll and exits reach work that lives in
// other parts of the program: the sysop's status line, online messages,
// the sysop's hot keys, the drop files and presence files, the user editor.
//
// The key poll is the program's main loop and runs inside everything, so it
// calls these through hooks rather than naming their modules. They are
// installed in one place, wireDoorHooks (door/door_wiring.cpp), which the
// application calls at start-up before installing the two editors' hooks
// beside it. A hook left empty does nothing.
#pragma once

#include "door/input/key_event.h"

namespace marq {

struct DoorHooks {
    // Redraws the sysop's status line (local screen only), unless something
    // holds the bar rows meanwhile.
    void (*drawStatusLine)() = nullptr;
    // Shows an online message from another node, when one is waiting.
    void (*showOnlineMessage)() = nullptr;
    // Obeys the BBS's request to leave (may end the program).
    void (*checkExitSemaphore)() = nullptr;
    // Writes DORINFO1.DEF, DOOR.SYS and EXITINFO.BBS, in that order, before
    // the door hands the caller back to the BBS.
    void (*writeDropFiles)() = nullptr;
    // The two layers of sysop hot keys: each acts on the keys of its table
    // in an event the poll has already read (time check and raw read are the
    // poll's). The first layer holds the status, time and exit keys, the
    // second the chat, shell and editor keys.
    void (*actOnHotKeysFirst)(KeyEvent& event) = nullptr;
    void (*actOnHotKeysSecond)(KeyEvent& event) = nullptr;
    // The sysop's user editor.
    void (*userEditor)() = nullptr;
    // Alt-S: the sysop edits the caller's security level on the bar rows.
    void (*changeSecurity)() = nullptr;
};

DoorHooks& doorHooks();

}  // namespace marq
