#include "door/input/key_input.h"

#include <algorithm>
#include <csignal>
#include <string>

#include "door/input/caller_key_sequence.h"
#include "door/runtime/caller_clock.h"
#include "door/runtime/carrier_lost.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/screen/output.h"
#include "platform/ascii.h"
#include "platform/directory_cache.h"
#include "platform/pc_colours.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "platform/signals.h"
#include "records/bbs_config.h"
#include "support/program_end.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace keys = platform::keys;
namespace ascii = platform::ascii;
namespace colour = platform::colour;

constexpr std::int32_t kSequenceWait = 50;   // centiseconds for the rest of a sequence
constexpr std::int32_t kOneSecond = 100;
constexpr std::int32_t kHousekeepingEvery = 90;
constexpr std::int64_t kTickMs = 55;
constexpr std::uint16_t kWarningSeconds = 30;
constexpr std::uint16_t kWarningMinutes = 6;
constexpr int kMinutesPerDay = 1440;

platform::LocalConsole& local() { return platform::localConsole(); }

std::uint16_t inactivityTimeout() { return doorState().bbsConfig.u16(BbsConfig::kInactivitySeconds); }

void runHook(void (*hook)()) {
    if (hook != nullptr) hook();
}

// The next non-zero byte from the caller within the wait; 0 when none came
// or the line closed. Zero bytes in between are taken off the line and
// passed over.
std::uint8_t nextCallerByte(std::int32_t centiseconds) {
    const std::uint8_t port = doorState().comPort;
    const std::int64_t until = steadyMs() + centiseconds * 10;
    for (;;) {
        while (fossilCharReady(port)) {
            std::uint8_t b = fossilReceive(port);
            if (b != 0) return b;
        }
        if (fossilLineClosed(port) || steadyMs() >= until) return 0;
        waitForInputUntil(until);
    }
}

std::uint16_t readCallerKey() {
    const std::uint8_t ch = fossilReceive(doorState().comPort);
    if (ch == 0) return static_cast<std::uint16_t>(nextCallerByte(kSequenceWait) << 8);
    if (ch == ascii::kEscape) {
        CallerKeySequence sequence;
        for (;;) {
            const std::uint8_t next = nextCallerByte(kSequenceWait);
            if (next == 0) {
                sequence.timedOut();
                return sequence.key();
            }
            if (sequence.feed(next)) return sequence.key();
        }
    }
    if (ch == ascii::kDelete) return keys::kDelete;
    return ch;
}

// Both cursors to the start of the line the warnings use: the caller's last
// row, and the local window's last row above the status line.
void toWarningLine() {
    gotoXY(1, static_cast<std::uint8_t>(doorState().callerRows));
    local().gotoXY(1, local().lastRow() - 1);
}

// Draws on the warning line, then puts the cursor and the colour back: a
// warning may come while a text waits for Enter half-way (a display's
// Ctrl-A, a prompt), and the text goes on from there once the key comes.
// A plain-text caller's cursor cannot be placed, and during a RIP display
// the local cursor is not the caller's: those stay on the warning line.
template <typename Draw>
void onWarningLine(Draw draw) {
    const DoorState& st = doorState();
    const bool putBack = !st.plainAscii && !st.localMuted;
    const int column = local().whereX();
    const int row = local().whereY();
    const auto colour = static_cast<std::uint8_t>(st.textColor + 16 * st.textBackground);
    draw();
    if (!putBack) return;
    gotoXY(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    setColor(colour);
}

void inactivityReset(const KeyEvent& event) {
    DoorState& st = doorState();
    const std::uint16_t timeout = inactivityTimeout();
    if (timeout == 0 || event.code == 0) return;
    if (st.idleSecondsLeft < kWarningSeconds) {
        onWarningLine([] {
            toWarningLine();
            setColor(colour::kBlack);
            clearToEol();
        });
    }
    st.idleSecondsLeft = timeout;
}

void inactivityCountdown(KeyEvent& event) {
    DoorState& st = doorState();
    if (st.localMode || inactivityTimeout() == 0) return;
    if (!timeElapsed(st.lastIdleTick, kOneSecond)) return;
    st.lastIdleTick = hundredthsInHour();
    if (st.idleSecondsLeft > 0) --st.idleSecondsLeft;
    if (st.idleSecondsLeft < kWarningSeconds) {
        onWarningLine([&] {
            toWarningLine();
            writeText("\r@X0CINACTIVITY TIMEOUT IN " + twoDigits(st.idleSecondsLeft) + " sec.!");
            clearToEol();
            writeText("\a");
        });
    }
    if (st.idleSecondsLeft == 0) {
        // Handled by the hot keys as the sysop's hang-up.
        event.code = keys::kAltH;
        event.fromLocal = true;
    }
}

// Whether a check may draw on the caller's screen (see checkTime).
enum class CallerScreen { free, beingDrawn };

CallerScreen callerScreenAt(CallerScreen place) {
    return doorState().localMuted ? CallerScreen::beingDrawn : place;
}

void housekeeping(CallerScreen screen) {
    DoorState& st = doorState();
    if (!timeElapsed(st.lastHousekeeping, kHousekeepingEvery)) return;
    // Stamped before the steps: an online message waits for a key inside
    // this pass, and the polls of that wait must not start passes of their
    // own at every key poll.
    st.lastHousekeeping = hundredthsInHour();
    // The online message and the exit semaphore are looked for in one
    // reading of the semaphore directory.
    const platform::LookupStep step;
    if (st.remoteActive && !fossilCarrier(st.comPort)) carrierLost();
    // The status line is the sysop's, below the caller's screen.
    runHook(doorHooks().drawStatusLine);
    if (st.doorReady && screen == CallerScreen::free) runHook(doorHooks().showOnlineMessage);
    runHook(doorHooks().checkExitSemaphore);
    actOnPendingSignals();
}

void showTimeWarning() {
    onWarningLine([] {
        setColor(colour::kLightRed);
        toWarningLine();
        writeText("\rTIME REMAINING: " + wordToText(doorState().timeLeft) + " min.!\a\a");
    });
}

void checkTimeFor(CallerScreen place) {
    DoorState& st = doorState();
    const CallerScreen screen = callerScreenAt(place);
    // Not the wall clock: its hour that repeats in autumn would read as a
    // day passing, its spring jump as an hour at once.
    const std::uint16_t now = callerClockMinute();
    if (now != st.lastClockMinute) {
        const int elapsed =
            now > st.lastClockMinute ? now - st.lastClockMinute : now + kMinutesPerDay - st.lastClockMinute;
        if (elapsed > st.timeLeft)
            st.timeLeft = 0;
        else if (st.clockRunning)
            st.timeLeft = static_cast<std::uint16_t>(st.timeLeft - elapsed);
        else
            st.creditedMinutes += elapsed;
        if (st.clockRunning) {
            if (st.timeLeft < kWarningMinutes) st.timeWarningDue = true;
            if (st.timeLeft == 0) {
                // The last warning only where it can be drawn; the end comes
                // either way.
                if (screen == CallerScreen::free) showTimeWarning();
                runHook(doorHooks().writeDropFiles);
                endProgram(0, "time limit");
            }
            runHook(doorHooks().drawStatusLine);
        }
        st.lastClockMinute = now;
    }
    // This minute's warning, or one that waited for the end of a screen,
    // with the minutes left now; none once the clock has stopped or the
    // sysop has given time since.
    if (st.timeWarningDue && screen == CallerScreen::free) {
        st.timeWarningDue = false;
        if (st.clockRunning && st.timeLeft < kWarningMinutes) showTimeWarning();
    }
    housekeeping(screen);
}

// Milliseconds until duration hundredths have passed since the stamp start,
// as timeElapsed counts them (a turn of the hour allowed for); 0 once they
// have. The stamps are whole hundredths, so the wait is rounded up to them:
// it ends at most 10 ms after the moment, never before it.
std::int64_t msUntilElapsed(std::int32_t start, std::int32_t duration) {
    std::int64_t now = hundredthsInHour();
    if (now < start) now += 360000;
    const std::int64_t left = static_cast<std::int64_t>(start) + duration - now;
    return left <= 0 ? 0 : left * 10;
}

// Milliseconds until the caller's clock (callerClockMinute) shows the next
// minute, from the steady time now.
std::int64_t msUntilNextMinute(std::int64_t now) {
    constexpr std::int64_t kMinuteMs = 60000;
    std::int64_t into = (now + doorState().steadyToTimeOfDayMs) % kMinuteMs;
    if (into < 0) into += kMinuteMs;
    return kMinuteMs - into;
}

}  // namespace

void actOnPendingSignals() {
    // The single place where an end asked for by a signal is taken up,
    // inside the poll like every other watchdog: a hang-up of the caller's
    // line is a lost carrier; SIGTERM and SIGINT end the door as the sysop's
    // exit key does, without drop files (the BBS keeps its own copy).
    switch (platform::takePendingEndSignal()) {
        case 0:
            return;
        case SIGHUP:
            carrierLost();
        case SIGTERM:
            endProgram(0, "SIGTERM");
        default:
            endProgram(0, "SIGINT");
    }
}

void readKeyRaw(KeyEvent& event) {
    DoorState& st = doorState();
    event = KeyEvent{};
    platform::LocalKeyboard* keyboard = platform::services().keyboard;
    if (keyboard != nullptr && keyboard->keyReady()) {
        event.code = keys::withoutGreyPrefix(keyboard->readKey());
        event.fromLocal = true;
    } else if (st.remoteActive) {
        if (fossilCharReady(st.comPort))
            event.code = readCallerKey();
        else if (fossilLineClosed(st.comPort))
            carrierLost();  // the caller's end of file: gone now, not at the next carrier check
    }
    inactivityReset(event);
    inactivityCountdown(event);
    if (event.code == 0 && st.yieldWhenIdle) idleWait();
}

std::int64_t pollDeadlineMs() {
    const DoorState& st = doorState();
    const std::int64_t now = steadyMs();
    std::int64_t wait = msUntilElapsed(st.lastHousekeeping, kHousekeepingEvery);
    if (!st.localMode && inactivityTimeout() != 0) wait = std::min(wait, msUntilElapsed(st.lastIdleTick, kOneSecond));
    wait = std::min(wait, msUntilNextMinute(now));
    platform::LocalKeyboard* keyboard = platform::services().keyboard;
    if (keyboard != nullptr) {
        const int settles = keyboard->msUntilSettled();
        if (settles >= 0) wait = std::min<std::int64_t>(wait, settles);
    }
    return now + wait;
}

void idleWait(bool watchLine) {
    std::int64_t until = pollDeadlineMs();
    // A poll that comes between pieces of output (a display that looks for
    // the caller's stop keys, an animated prompt) is not waiting for a key:
    // it gives up one tick at most, so the output goes on at the pace it
    // always had.
    if (fossilTakeSentSinceLook()) until = std::min(until, steadyMs() + kTickMs);
    waitForInputUntil(until, watchLine);
}

bool sysopKeyboardGone() {
    const platform::LocalKeyboard* keyboard = platform::services().keyboard;
    return keyboard == nullptr || !keyboard->attended() || keyboard->gone();
}

void checkTime() { checkTimeFor(CallerScreen::free); }

void checkTimeWhileDrawing() { checkTimeFor(CallerScreen::beingDrawn); }

void pollKey(KeyEvent& event) {
    checkTime();
    readKeyRaw(event);
    if (event.code == 0 || !event.fromLocal) return;
    const DoorHooks& hooks = doorHooks();
    if (hooks.actOnHotKeysFirst != nullptr) hooks.actOnHotKeysFirst(event);
    if (hooks.actOnHotKeysSecond != nullptr) hooks.actOnHotKeysSecond(event);
}

void pollKeyArrowDigits(KeyEvent& event) {
    pollKey(event);
    switch (event.character()) {
        case '8': event.code = keys::kUp; break;
        case '2': event.code = keys::kDown; break;
        case '4': event.code = keys::kLeft; break;
        case '6': event.code = keys::kRight; break;
        default: break;
    }
}

void waitForEnter() {
    KeyEvent key;
    do pollKey(key);
    while (key.character() != '\r');
}

}  // namespace marq
