// The key poll, the door's main loop: every part that waits for a key calls
// pollKey until it returns one. Each poll also does what has to happen while
// the caller sits there: the time limit, the inactivity countdown, and every
// 0.9 s the carrier check, the status line, online messages and the BBS's
// exit semaphore. A poll never waits, except for the rest of a caller's
// escape or two-byte sequence (at most 50 centiseconds each); an idle poll
// gives the time slice away when doorState().yieldWhenIdle is set.
#pragma once

#include "door/key_event.h"

namespace marq {

// checkTime, readKeyRaw, then the sysop's hot keys on a local key. The key
// (possibly 0) is left in the event, hot key or not.
void pollKey(KeyEvent& event);

// pollKey, with the digits "8", "2", "4", "6" turned into Up, Down, Left and
// Right from either keyboard.
void pollKeyArrowDigits(KeyEvent& event);

// One look at both keyboards, the sysop's first, with the inactivity
// countdown. The caller's key sequences (caller_key_sequence.h) and
// two-byte extended keys (0, scan code) become PC key codes; the caller's
// 7Fh becomes Delete.
void readKeyRaw(KeyEvent& event);

// The minute accounting with its warnings and the time-limit exit, and the
// housekeeping pass every 90 centiseconds.
void checkTime();

// Acts on an end the program was asked for from outside (a signal) since
// the last look. Run by the housekeeping.
void actOnPendingSignals();

}  // namespace marq
