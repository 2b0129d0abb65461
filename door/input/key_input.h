// The key poll, the door's main loop: every part that waits for a key calls
// pollKey until it returns one. Each poll also does what has to happen while
// the caller sits there: the time limit, the inactivity countdown, and every
// 0.9 s the carrier check, the status line, online messages and the BBS's
// exit semaphore. A poll does not wait for a key, except for the rest of a
// caller's escape or two-byte sequence (at most 50 centiseconds each). An
// idle poll gives the time slice away when doorState().yieldWhenIdle is
// set: it sleeps until a key or a byte comes, the caller's line closes, a
// signal comes, or the next thing the poll must do falls due (idleWait), so
// an idle door wakes about once a second and every check still runs on time.
#pragma once

#include <cstdint>

#include "door/input/key_event.h"

namespace marq {

// checkTime, readKeyRaw, then the sysop's hot keys on a local key. The key
// (possibly 0) is left in the event, hot key or not.
void pollKey(KeyEvent& event);

// pollKey, with the digits "8", "2", "4", "6" turned into Up, Down, Left and
// Right from either keyboard.
void pollKeyArrowDigits(KeyEvent& event);

// pollKey until Enter comes from either keyboard; every other key is
// dropped (a sysop's hot key still acts in the wait).
void waitForEnter();

// One look at both keyboards, the sysop's first, with the inactivity
// countdown. The caller's key sequences (caller_key_sequence.h) and
// two-byte extended keys (0, scan code) become PC key codes; the caller's
// 7Fh becomes Delete.
void readKeyRaw(KeyEvent& event);

// The minute accounting with its warnings and the time-limit exit, and the
// housekeeping pass every 90 centiseconds, as a key poll runs them.
//
// The checks come in two kinds. What ends the call (the time limit, a lost
// carrier, the BBS's exit semaphore, an end signal) acts at every check.
// What draws on the caller's screen (the time warning, an online message)
// draws only where it cannot land inside a screen: in a key poll, and not
// while a RIP caller's display keeps the local screen to itself (its cells
// are not the caller's, so a box could not be taken off again). Elsewhere
// it waits for the next check that may draw: the time warning is kept due,
// a message stays in its file.
void checkTime();
// The checks between the pieces of a screen being drawn (a display's
// blocks, a pause in a text): what ends the call acts, nothing is drawn.
void checkTimeWhileDrawing();

// The steadyMs() time by which the poll must look again: the next
// housekeeping pass, the next second of the inactivity countdown (while it
// runs), the next minute of the caller's clock and a sysop's key sequence
// that settles by itself (a lone ESC), whichever is first. Between now and
// then nothing that a poll looks at falls due.
std::int64_t pollDeadlineMs();

// The idle wait of the poll: sleeps until pollDeadlineMs() or until input
// arrives (from the caller only with watchLine), the caller's line closes or
// a signal comes. Right after bytes were queued for the caller it sleeps one
// tick at most: a poll between pieces of output (a display that looks for
// stop keys, an animated prompt) is not waiting for a key.
void idleWait(bool watchLine = true);

// No key can come from the sysop's keyboard again: there is none, it
// belongs to no terminal, or its terminal has gone. Where the door waits for
// the sysop's keys alone, that counts as Esc.
bool sysopKeyboardGone();

// Acts on an end the program was asked for from outside (a signal) since
// the last look. Run by the housekeeping.
void actOnPendingSignals();

}  // namespace marq
