// Waiting and time stamps, the speaker, and the few keyboard and cursor
// states the program asks the PC for.
//
// Every wait first sends the caller's queued bytes and redraws the sysop's
// view (platform::flushBeforeWait), then lets the installed clock pass the
// time, so that tests run on a clock that moves only when the program waits.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace marq {

// The current local time from the installed clock; the system clock when
// none is installed.
platform::LocalTime localNow();
// Milliseconds on the installed clock's steady clock, which never jumps.
std::int64_t steadyMs();
// The installed clock; the system clock when none is installed. For the
// waits that are the clock's own (a lock's, platform/clock.h).
platform::Clock& installedClock();

// A plain pause of ms milliseconds.
void pauseMs(int ms);
// count clock ticks of 55 ms (the PC timer's 18.2 Hz).
void delayTicks(int count);
// count display frames of 1/70 s, the unit the program's beeps are timed in.
void waitRetraces(int count);

// minute * 6000 + second * 100 + hundredths of the current time: 0..359999;
// the hour is not counted.
std::int32_t hundredthsInHour();
// True when duration hundredths have passed since the stamp start (taken
// with hundredthsInHour); a turn of the hour in between is allowed for.
bool timeElapsed(std::int32_t start, std::int32_t duration);

// The environment whose time slice the program gives back: 0 plain DOS,
// 1 Windows, 2 OS/2, 3 TopView-compatible, 4 DESQview. On Linux it is always
// 0, so there is nothing to remember: detectMultitasker finds none of them,
// and the idle wait of giveUpTimeSlice is the kernel's.
int multitaskerKind();
void detectMultitasker();
// A short idle wait where nothing tells how long to wait: sleeps until a
// byte may have arrived from the caller or the sysop's keyboard, at most one
// tick.
void giveUpTimeSlice();
// The idle wait with a deadline (a steadyMs() value): sends what is queued
// and redraws the sysop's view, then sleeps until the deadline, a byte from
// the sysop's keyboard or (with watchLine) the caller, the caller's line
// closing, or a signal, whichever is first. The key poll works out the
// deadline from what falls due next (key_input.h).
void waitForInputUntil(std::int64_t untilSteadyMs, bool watchLine = true);

// The underline cursor (scan lines 12 to 13): on the sysop's terminal, its
// steady underline cursor style.
void setUnderlineCursor();
// The Scroll Lock state: always off, a terminal does not report it.
bool scrollLockOn();

// The PC speaker; both do nothing when no speaker is installed.
void toneOn(int hertz);
void toneOff();
// A tone of hertz for count ticks, then silence.
void beepTicks(int hertz, int ticks);
// The sysop's error beep: a tone of hertz for count display frames, then
// silence for as long.
void beepFrames(int hertz, int count);

}  // namespace marq
