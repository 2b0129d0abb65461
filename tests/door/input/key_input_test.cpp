#include "door/input/key_input.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "door/door_output_fixture.h"
#include "door/runtime/caller_clock.h"
#include "door/runtime/carrier_lost.h"
#include "door/runtime/door_hooks.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/screen/output.h"
#include "fakes/program_ends.h"
#include "platform/signals.h"
#include "platform/socket_line.h"
#include "records/bbs_config.h"
#include "support/program_end.h"
#include "support/timing.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::exitCodeOf;
using testing::reasonOf;

// What the hooks saw, for the test that installed them.
struct HookLog {
    std::vector<std::uint16_t> hotKeysFirst;
    std::vector<std::uint16_t> hotKeysSecond;
    std::vector<std::int64_t> statusLineAt;
    int onlineMessageChecks = 0;
    int exitSemaphoreChecks = 0;
    std::vector<std::int64_t> exitSemaphoreAt;
    int dropFileWrites = 0;
};
HookLog* gLog = nullptr;
testing::FakeClock* gClock = nullptr;

class KeyInputTest : public DoorOutputTest {
protected:
    KeyInputTest() {
        gLog = &log;
        gClock = &clock;
        DoorHooks& h = doorHooks();
        h.actOnHotKeysFirst = [](KeyEvent& e) { gLog->hotKeysFirst.push_back(e.code); };
        h.actOnHotKeysSecond = [](KeyEvent& e) { gLog->hotKeysSecond.push_back(e.code); };
        h.drawStatusLine = [] { gLog->statusLineAt.push_back(gClock->elapsedMs()); };
        h.showOnlineMessage = [] { ++gLog->onlineMessageChecks; };
        h.checkExitSemaphore = [] {
            ++gLog->exitSemaphoreChecks;
            gLog->exitSemaphoreAt.push_back(gClock->elapsedMs());
        };
        h.writeDropFiles = [] { ++gLog->dropFileWrites; };
        screen().setWindow(1, 1, 80, 23);
        doorState().yieldWhenIdle = true;
        // Output of an earlier case in this program would shorten this
        // case's first idle wait to a tick.
        fossilTakeSentSinceLook();
    }
    ~KeyInputTest() override {
        gLog = nullptr;
        gClock = nullptr;
    }

    KeyEvent rawKey() {
        KeyEvent e;
        readKeyRaw(e);
        return e;
    }

    // Polls until the predicate holds (at most limit polls); the last event.
    template <typename Done>
    KeyEvent pollUntil(Done done, int limit = 100000) {
        KeyEvent e;
        for (int i = 0; i < limit && !done(e); ++i) pollKey(e);
        return e;
    }


    HookLog log;
};

TEST_F(KeyInputTest, CallerSequencesBecomePcKeys) {
    struct Case {
        std::string typed;
        std::uint16_t code;
    };
    const std::vector<Case> cases = {
        {"\x1b[A", 0x4800}, {"\x1b[B", 0x5000}, {"\x1bOC", 0x4D00}, {"\x1b[D", 0x4B00}, {"\x1b[H", 0x4700},
        {"\x1b[K", 0x4F00}, {"\x1b[F", 0x4F00}, {"\x1bOF", 0x4F00}, {"\x1bx", 0x001B},   {std::string("\0H", 2), 0x4800},
        {std::string("\0\0H", 3), 0x4800},  {"\x7f", 0x5300},     {"a", 0x0061},
        // The VT220 keys of today's terminals, and SS3 Home and End.
        {"\x1b[1~", 0x4700}, {"\x1b[7~", 0x4700}, {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300}, {"\x1b[4~", 0x4F00},
        {"\x1b[8~", 0x4F00}, {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100}, {"\x1bOH", 0x4700}, {"\x1b[03~", 0x5300},
        // Complete sequences the door does not know give no key at all.
        {"\x1b[Z", 0}, {"\x1b[1;5C", 0}, {"\x1b[15~", 0}, {"\x1bOP", 0}, {"\x1b[3;2~", 0}, {"\x1b[?1A", 0},
        {"\x1b[9~", 0}, {"\x1b[[A", 0},
        // Broken off by a byte no sequence holds: Esc, the rest lost.
        {"\x1b[1\r", 0x001B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.typed));
        line.type(c.typed);
        const KeyEvent e = rawKey();
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.fromLocal);
        // Every byte of the sequence is taken: none is left to arrive as text.
        EXPECT_EQ(line.pendingInput(), "");
    }
}

TEST_F(KeyInputTest, LoneEscapeAndLoneZeroWaitHalfASecond) {
    line.type("\x1b");
    EXPECT_EQ(rawKey().code, 0x1B);
    EXPECT_GE(clock.elapsedMs(), 500);
    EXPECT_LT(clock.elapsedMs(), 600);

    const std::int64_t before = clock.elapsedMs();
    line.type(std::string(1, '\0'));
    EXPECT_EQ(rawKey().code, 0);
    EXPECT_GE(clock.elapsedMs() - before, 500);
}

TEST_F(KeyInputTest, RestOfASequenceMayArriveLater) {
    line.type("\x1b");
    line.typeAt(200, "[");
    line.typeAt(400, "A");
    EXPECT_EQ(rawKey().code, 0x4800);
    // Each byte of a longer one may take its own half second.
    line.type("\x1b");
    line.typeAt(clock.elapsedMs() + 400, "[1;");
    line.typeAt(clock.elapsedMs() + 800, "5");
    line.typeAt(clock.elapsedMs() + 1200, "Cz");
    EXPECT_EQ(rawKey().code, 0);
    EXPECT_EQ(rawKey().code, 'z');
}

TEST_F(KeyInputTest, ASequenceLeftUnfinishedIsEscAndAnEndlessOneIsGivenUp) {
    line.type("\x1b[2");
    EXPECT_EQ(rawKey().code, 0x1B);
    // Parameter digits without end: the poll returns after a bounded read
    // and the rest is read as the text it is.
    line.type("\x1b[" + std::string(40, '1'));
    EXPECT_EQ(rawKey().code, 0);
    EXPECT_FALSE(line.pendingInput().empty());
}

TEST_F(KeyInputTest, LocalKeysComeFirstAndStayAsTheyAre) {
    keyboard.push({0x3B00, 0x0E7F, 0x48E0});
    line.type("\x7f");
    KeyEvent e = rawKey();
    EXPECT_EQ(e.code, 0x3B00);
    EXPECT_TRUE(e.fromLocal);
    EXPECT_EQ(rawKey().code, 0x0E7F);    // the sysop's 7Fh is no Delete
    EXPECT_EQ(rawKey().code, 0x4800);    // grey cursor keys lose their E0h
    e = rawKey();
    EXPECT_EQ(e.code, 0x5300);
    EXPECT_FALSE(e.fromLocal);
}

TEST_F(KeyInputTest, HotKeysSeeOnlyLocalKeysAndTheKeyStaysInTheResult) {
    line.type(std::string("\0?", 2));  // F5 from the caller
    keyboard.push(0x3F00);             // F5 from the sysop
    KeyEvent e;
    pollKey(e);
    EXPECT_EQ(e.code, 0x3F00);
    pollKey(e);
    EXPECT_EQ(e.code, 0x3F00);
    EXPECT_FALSE(e.fromLocal);
    EXPECT_EQ(log.hotKeysFirst, std::vector<std::uint16_t>{0x3F00});
    EXPECT_EQ(log.hotKeysSecond, std::vector<std::uint16_t>{0x3F00});
}

TEST_F(KeyInputTest, ArrowDigits) {
    line.type("8246x");
    keyboard.push(0x0938);
    const std::uint16_t expected[] = {0x4800, 0x4800, 0x5000, 0x4B00, 0x4D00, 'x'};
    for (std::uint16_t code : expected) {
        KeyEvent e;
        pollKeyArrowDigits(e);
        EXPECT_EQ(e.code, code);
    }
}

TEST_F(KeyInputTest, IdlePollGivesTheTimeSliceAwayOnlyWhenAsked) {
    doorState().yieldWhenIdle = false;
    line.send("queued");
    rawKey();
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(line.sent(), "");
    doorState().yieldWhenIdle = true;
    rawKey();
    // Asleep until the housekeeping pass falls due (stamped at 10:00:00.00).
    EXPECT_EQ(clock.elapsedMs(), 900);
    // The caller's bytes go out before the wait.
    EXPECT_EQ(line.sent(), "queued");
    // A byte from the caller ends the wait when it comes.
    line.typeAt(1200, "x");
    doorState().lastHousekeeping = hundredthsInHour();
    rawKey();
    EXPECT_EQ(clock.elapsedMs(), 1200);
    EXPECT_EQ(rawKey().code, 'x');
    // Right after output for the caller the poll gives up one tick at most:
    // it comes between pieces of output, not in a wait for a key.
    writeText("frame");
    const std::int64_t before = clock.elapsedMs();
    rawKey();
    EXPECT_EQ(clock.elapsedMs() - before, 55);
}

class TimeAccountingTest : public KeyInputTest {
protected:
    // The clock at a minute of 22 December 2026, the last check a minute
    // of the day before or the same day.
    void at(int hour, int minute, int day = 22) { clock.set(2026, 12, day, hour, minute, 30); }
    void lastCheckAt(int hour, int minute) { doorState().lastClockMinute = static_cast<std::uint16_t>(hour * 60 + minute); }
};

TEST_F(TimeAccountingTest, MidnightCountsTheMinutesAcrossIt) {
    lastCheckAt(23, 59);
    doorState().timeLeft = 30;
    at(0, 1, 23);
    checkTime();
    EXPECT_EQ(doorState().timeLeft, 28);
    EXPECT_EQ(doorState().lastClockMinute, 1);
    EXPECT_EQ(log.statusLineAt.size(), 2u);  // the minute change and the housekeeping
}

TEST_F(TimeAccountingTest, StoppedClockCreditsTheMinutes) {
    DoorState& st = doorState();
    st.clockRunning = false;
    st.timeLeft = 10;
    lastCheckAt(10, 0);
    at(10, 3);
    checkTime();
    EXPECT_EQ(st.timeLeft, 10);
    EXPECT_EQ(st.creditedMinutes, 3);
    EXPECT_EQ(sent(), "");
}

// The credit can stand beyond a 16-bit word before the stopped clock adds
// to it: the sysop's Alt-+ on a long time left, or a time limit above 32767
// set down in the user editor. The minutes add on in the credit's own width.
TEST_F(TimeAccountingTest, StoppedClockAddsToACreditBeyondSixteenBits) {
    struct Case {
        std::int32_t before, after;
    } cases[] = {{32766, 32769}, {-39900, -39897}, {70000, 70003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        DoorState& st = doorState();
        st.clockRunning = false;
        st.timeLeft = 10;
        st.creditedMinutes = c.before;
        lastCheckAt(10, 0);
        at(10, 3);
        checkTime();
        EXPECT_EQ(st.creditedMinutes, c.after);
        EXPECT_EQ(st.timeLeft, 10);
    }
}

TEST_F(TimeAccountingTest, JumpBeyondTheTimeLeftEndsTheCallOnceTheClockRuns) {
    DoorState& st = doorState();
    st.clockRunning = false;
    st.timeLeft = 2;
    lastCheckAt(10, 0);
    at(10, 5);
    checkTime();
    EXPECT_EQ(st.timeLeft, 0);
    EXPECT_EQ(st.creditedMinutes, 0);
    st.clockRunning = true;
    checkTime();  // same minute: nothing happens
    EXPECT_EQ(log.dropFileWrites, 0);
    at(10, 6);
    EXPECT_EQ(exitCodeOf([] { checkTime(); }), 0);
    EXPECT_EQ(log.dropFileWrites, 1);
}

TEST_F(TimeAccountingTest, WarningsUnderSixMinutesAndTheTimeOut) {
    DoorState& st = doorState();
    st.timeLeft = 7;
    lastCheckAt(10, 0);
    at(10, 1);
    checkTime();
    EXPECT_EQ(sent(), "");  // 6 left
    // The cursor and the colour come back from the warning line.
    gotoXY(7, 3);
    at(10, 2);
    checkTime();
    EXPECT_EQ(sent(), "\x1b[3;7H\x1b[1;31m\x1b[24;1H\rTIME REMAINING: 5 min.!\a\a\x1b[3;7H\x1b[0m");
    EXPECT_EQ(localRow(23), "TIME REMAINING: 5 min.!");
    EXPECT_EQ(screen().attributeAt(1, 23), 0x0C);
    EXPECT_EQ(screen().whereX(), 7);
    EXPECT_EQ(screen().whereY(), 3);
    at(10, 7);
    clearSent();
    EXPECT_EQ(exitCodeOf([] { checkTime(); }), 0);
    EXPECT_EQ(sent(), "\x1b[1;31m\x1b[24;1H\rTIME REMAINING: 0 min.!\a\a\x1b[3;7H\x1b[0m");
    EXPECT_EQ(log.dropFileWrites, 1);
}

// Between the pieces of a screen the checks act but draw nothing: the time
// warning waits for the next key poll and then tells the minutes left at
// that moment; the time limit and the housekeeping's ends act at once.
TEST_F(TimeAccountingTest, WhileAScreenIsDrawnTheChecksActAndDrawNothing) {
    DoorState& st = doorState();
    st.doorReady = true;
    st.timeLeft = 6;
    lastCheckAt(10, 0);
    at(10, 1);
    checkTimeWhileDrawing();
    EXPECT_EQ(st.timeLeft, 5);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(log.exitSemaphoreChecks, 1);
    EXPECT_EQ(log.onlineMessageChecks, 0);
    // The next key poll: the warning, once.
    checkTime();
    EXPECT_EQ(localRow(23), "TIME REMAINING: 5 min.!");
    clearSent();
    checkTime();
    EXPECT_EQ(sent(), "");

    // Time given meanwhile: no warning any more.
    at(10, 2);
    checkTimeWhileDrawing();
    st.timeLeft = 30;
    checkTime();
    EXPECT_EQ(sent(), "");

    // The last minute ends the call inside the screen, without drawing.
    st.timeLeft = 1;
    lastCheckAt(10, 2);
    at(10, 3);
    EXPECT_EQ(exitCodeOf([] { checkTimeWhileDrawing(); }), 0);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(log.dropFileWrites, 1);
}

TEST_F(TimeAccountingTest, AWallClockChangeNeitherGivesNorTakesMinutes) {
    // Daylight saving in Europe/Berlin: in autumn 03:00 becomes 02:00 again,
    // in spring 02:00 becomes 03:00. The caller's minutes go on as the time
    // really passes, on a running clock and on a stopped one.
    struct Case {
        const char* change;
        int month, day, hour;
        std::int64_t jumpMs;
        bool clockRunning;
    } cases[] = {
        {"autumn", 10, 25, 2, -3600000, true},
        {"spring", 3, 29, 1, 3600000, true},
        {"autumn, clock stopped", 10, 25, 2, -3600000, false},
        {"spring, clock stopped", 3, 29, 1, 3600000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        log = HookLog{};
        DoorState& st = doorState();
        st.timeLeft = 30;
        st.creditedMinutes = 0;
        st.clockRunning = c.clockRunning;
        clock.set(2026, c.month, c.day, c.hour, 58, 30);
        stampClockMinute();
        clearSent();
        auto minuteLater = [&](std::int64_t wallJump) {
            clock.advanceMs(60000);
            clock.jumpWallClock(wallJump);
            EXPECT_EQ(exitCodeOf([] { checkTime(); }), -1);
        };
        minuteLater(0);
        minuteLater(c.jumpMs);  // the wall clock shows 02:00:30 or 03:00:30
        EXPECT_EQ(localNow().hour, c.hour + (c.jumpMs > 0 ? 2 : 0));
        EXPECT_EQ(localNow().minute, 0);
        minuteLater(0);
        EXPECT_EQ(st.timeLeft, c.clockRunning ? 27 : 30);
        EXPECT_EQ(st.creditedMinutes, c.clockRunning ? 0 : 3);
        EXPECT_EQ(sent(), "");  // no time warning
        EXPECT_EQ(log.dropFileWrites, 0);
    }
}

TEST_F(TimeAccountingTest, HousekeepingRunsEveryNinetyCentiseconds) {
    doorState().doorReady = true;
    at(10, 0);  // 30 s into the hour, so that the first poll runs it
    doorState().lastClockMinute = 600;
    for (int i = 0; i < 100; ++i) {
        KeyEvent e;
        pollKey(e);
    }
    ASSERT_GE(log.exitSemaphoreAt.size(), 50u);
    EXPECT_EQ(log.exitSemaphoreAt.front(), 0);
    for (std::size_t i = 1; i < log.exitSemaphoreAt.size(); ++i) {
        const std::int64_t gap = log.exitSemaphoreAt[i] - log.exitSemaphoreAt[i - 1];
        EXPECT_GE(gap, 900);
        EXPECT_LE(gap, 910);
    }
    EXPECT_EQ(log.onlineMessageChecks, static_cast<int>(log.exitSemaphoreAt.size()));
    // Each pass and each minute redraws the status line.
    EXPECT_GT(log.statusLineAt.size(), log.exitSemaphoreAt.size());
}

// What the idle poll sleeps until: the first of the next housekeeping pass,
// the next inactivity second (while the countdown runs), the next minute of
// the caller's clock and a sysop's key sequence that settles by itself.
TEST_F(TimeAccountingTest, TheIdleWaitEndsWhenTheFirstCheckFallsDue) {
    struct Case {
        const char* label;
        int minute, second, hundredths;  // the clock, 10:mm:ss.hh (60 = 11:00)
        std::int32_t lastHousekeeping, lastIdleTick;
        bool inactivity, localMode;
        int keySettlesIn;
        std::int64_t waitMs;
    } cases[] = {
        {"a pass has just run", 0, 30, 0, 3000, 3000, false, false, -1, 900},
        {"a pass is due", 0, 30, 0, 2900, 3000, false, false, -1, 0},
        {"a pass long overdue", 0, 30, 0, 0, 3000, false, false, -1, 0},
        {"the inactivity second", 0, 30, 0, 3000, 2950, true, false, -1, 500},
        {"no countdown in local mode", 0, 30, 0, 3000, 2950, true, true, -1, 900},
        {"no countdown without a time-out", 0, 30, 0, 3000, 2950, false, false, -1, 900},
        {"the next minute", 0, 59, 50, 5950, 5950, true, false, -1, 500},
        {"a pass stamped before the hour turned", 60, 0, 20, 359980, 20, false, false, -1, 500},
        {"the sysop's lone ESC", 0, 30, 0, 3000, 3000, true, false, 40, 40},
        {"part of a hundredth is waited whole", 0, 30, 5, 3000, 3000, false, false, -1, 850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DoorState& st = doorState();
        clock.set(2026, 12, 22, c.minute == 60 ? 11 : 10, c.minute % 60, c.second, c.hundredths);
        stampClockMinute();
        st.lastHousekeeping = c.lastHousekeeping;
        st.lastIdleTick = c.lastIdleTick;
        st.bbsConfig.setU16(BbsConfig::kInactivitySeconds, c.inactivity ? 120 : 0);
        st.localMode = c.localMode;
        keyboard.settlesIn(c.keySettlesIn);
        EXPECT_EQ(pollDeadlineMs() - clock.steadyMs(), c.waitMs);
    }
}

// An idle door over 20 s: it wakes for what falls due and for nothing else,
// and each check runs on time.
TEST_F(TimeAccountingTest, AnIdleDoorWakesOnlyWhenSomethingFallsDue) {
    for (const bool inactivity : {false, true}) {
        SCOPED_TRACE(inactivity ? "with an inactivity time-out" : "without");
        log = HookLog{};
        DoorState& st = doorState();
        at(10, 0);
        stampClockMinute();
        st.doorReady = true;
        st.lastHousekeeping = 0;
        st.bbsConfig.setU16(BbsConfig::kInactivitySeconds, inactivity ? 120 : 0);
        st.idleSecondsLeft = 120;
        st.lastIdleTick = hundredthsInHour();
        const int waitsBefore = clock.waits();
        const std::int64_t start = clock.elapsedMs();
        pollUntil([&](const KeyEvent&) { return clock.elapsedMs() - start > 20000; });
        const int waits = clock.waits() - waitsBefore;
        // 23 housekeeping passes, a minute, and 20 seconds of the countdown.
        EXPECT_LE(waits, inactivity ? 45 : 24);
        EXPECT_LE(waits, 50) << "at most 2.5 a second";
        EXPECT_EQ(log.exitSemaphoreAt.size(), 23u);
        if (inactivity) {
            EXPECT_EQ(st.idleSecondsLeft, 100);
        }
        EXPECT_EQ(sent(), "");
    }
}

TEST_F(TimeAccountingTest, NoOnlineMessagesBeforeTheDoorIsOpen) {
    at(10, 0);
    doorState().lastClockMinute = 600;
    checkTime();
    EXPECT_EQ(log.onlineMessageChecks, 0);
    EXPECT_EQ(log.exitSemaphoreChecks, 1);
}

TEST_F(TimeAccountingTest, CarrierLossEndsWithSixAndNoDropFiles) {
    at(10, 0);
    doorState().lastClockMinute = 600;
    keyboard.push({0x1C0D, 0x3B00});
    screen().write("what was there");
    line.send("never sent");
    line.setCarrier(false);
    EXPECT_EQ(exitCodeOf([] {
                  KeyEvent e;
                  pollKey(e);
              }),
              6);
    EXPECT_EQ(view.plain, "\xfe Carrier lost!\r\n");
    EXPECT_EQ(localRow(1), "\xfe Carrier lost!");
    EXPECT_EQ(screen().attributeAt(1, 1), 15);
    EXPECT_EQ(keyboard.keysLeft(), 0u);
    EXPECT_EQ(line.queued(), "");
    const std::vector<std::string> events = line.eventNames();
    EXPECT_NE(std::find(events.begin(), events.end(), "purge output"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "purge input"), events.end());
    EXPECT_EQ(log.dropFileWrites, 0);
}

TEST_F(TimeAccountingTest, EndSignalsAreTakenUpAtTheNextHousekeeping) {
    // The handlers only note the signal; the poll acts on it: a hang-up of
    // the line is a lost carrier, SIGTERM ends like the sysop's exit key.
    platform::installSignalHandlers(nullptr);
    struct Case {
        int signal;
        int exitCode;
    } cases[] = {{SIGHUP, 6}, {SIGTERM, 0}, {SIGINT, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        at(10, 0);
        doorState().lastClockMinute = 600;
        doorState().lastHousekeeping = 0;
        raise(c.signal);
        EXPECT_EQ(exitCodeOf([] {
                      KeyEvent e;
                      pollKey(e);
                  }),
                  c.exitCode);
        EXPECT_EQ(log.dropFileWrites, 0);
    }
    EXPECT_EQ(platform::takePendingEndSignal(), 0);
}

// A caller who hangs up is a lost carrier at the next poll, not at the next
// carrier check: the end of file on the line says so, and the door does not
// spin on a line that reads as ready for ever.
TEST_F(TimeAccountingTest, AnEndOfFileOnTheLineIsALostCarrierAtOnce) {
    at(10, 0);
    doorState().lastClockMinute = 600;
    checkTime();  // the housekeeping pass has just run
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    platform::SocketLine socketLine(fds[1]);
    platform::ScopedServices onSocket(platform::Services{&clock, &keyboard, &view, &speaker, &socketLine});
    ASSERT_EQ(::write(fds[0], "k", 1), 1);
    ::close(fds[0]);
    const std::int64_t before = clock.elapsedMs();
    KeyEvent e;
    EXPECT_EQ(exitCodeOf([&] { pollKey(e); }), -1);
    EXPECT_EQ(e.code, 'k') << "what came before the hang-up is still read";
    EXPECT_EQ(exitCodeOf([&] { pollKey(e); }), 6);
    EXPECT_LT(clock.elapsedMs() - before, 100);
    EXPECT_EQ(log.dropFileWrites, 0);
    ::close(fds[1]);

    // The same on the scripted line, in the middle of a key sequence.
    line.type("\x1b");
    line.close();
    const std::int64_t again = clock.elapsedMs();
    EXPECT_EQ(exitCodeOf([&] { pollUntil([](const KeyEvent&) { return false; }, 10); }), 6);
    EXPECT_LT(clock.elapsedMs() - again, 100) << "no half-second wait for the rest of the sequence";
}

TEST_F(TimeAccountingTest, LocalCallIsNeverTestedForCarrier) {
    at(10, 0);
    doorState().lastClockMinute = 600;
    doorState().remoteActive = false;
    line.setCarrier(false);
    EXPECT_EQ(exitCodeOf([] { checkTime(); }), -1);
}

class InactivityTest : public KeyInputTest {
protected:
    InactivityTest() {
        DoorState& st = doorState();
        st.bbsConfig.setU16(BbsConfig::kInactivitySeconds, 120);
        st.idleSecondsLeft = 120;
        st.lastIdleTick = hundredthsInHour();
    }
    void idleUntil(std::uint16_t secondsLeft) {
        pollUntil([&](const KeyEvent&) { return doorState().idleSecondsLeft == secondsLeft; });
    }
};

TEST_F(InactivityTest, CountdownWarnsInTheLastSecondsAndAKeyErasesIt) {
    gotoXY(7, 3);
    clearSent();
    idleUntil(30);
    EXPECT_EQ(sent(), "");
    // The cursor and the colour come back from the warning line.
    idleUntil(29);
    EXPECT_EQ(sent(), "\x1b[24;1H\r\x1b[1;31mINACTIVITY TIMEOUT IN 29 sec.!\x1b[K\a\x1b[3;7H\x1b[0m");
    EXPECT_EQ(localRow(23), "INACTIVITY TIMEOUT IN 29 sec.!");
    EXPECT_GE(clock.elapsedMs(), 91000);
    idleUntil(9);
    EXPECT_NE(sent().find("INACTIVITY TIMEOUT IN 09 sec.!"), std::string::npos);
    clearSent();
    line.type("k");
    KeyEvent e;
    pollKey(e);
    EXPECT_EQ(e.code, 'k');
    EXPECT_EQ(doorState().idleSecondsLeft, 120);
    EXPECT_EQ(sent(), "\x1b[24;1H\x1b[30m\x1b[K\x1b[3;7H\x1b[37m");
    EXPECT_EQ(localRow(23), "");
    EXPECT_EQ(screen().whereY(), 3);
}

TEST_F(InactivityTest, TimeOutArrivesAsTheSysopsHangUpKey) {
    const KeyEvent e = pollUntil([](const KeyEvent& k) { return k.code != 0; });
    EXPECT_EQ(e.code, 0x2300);
    EXPECT_TRUE(e.fromLocal);
    EXPECT_EQ(log.hotKeysFirst, std::vector<std::uint16_t>{0x2300});
    // A second is counted at the first poll after it: up to a tick late.
    EXPECT_GE(clock.elapsedMs(), 120000);
    EXPECT_LT(clock.elapsedMs(), 120000 + 120 * 55);
}

TEST_F(InactivityTest, NoCountdownInLocalModeOrWithoutATimeOut) {
    doorState().timeLeft = 30;
    doorState().localMode = true;
    pollUntil([&](const KeyEvent&) { return clock.elapsedMs() >= 130000; });
    EXPECT_EQ(doorState().idleSecondsLeft, 120);
    doorState().localMode = false;
    doorState().bbsConfig.setU16(BbsConfig::kInactivitySeconds, 0);
    pollUntil([&](const KeyEvent&) { return clock.elapsedMs() >= 260000; });
    EXPECT_EQ(doorState().idleSecondsLeft, 120);
    EXPECT_EQ(sent(), "");
}

// Each end of the watchdogs says why, for the run's line in the system log.
TEST_F(TimeAccountingTest, EachWatchdogEndSaysWhy) {
    DoorState& st = doorState();
    st.clockRunning = true;
    st.timeLeft = 1;
    lastCheckAt(10, 0);
    at(10, 1);
    EXPECT_EQ(reasonOf([] { checkTime(); }), "time limit");

    platform::installSignalHandlers(nullptr);
    const std::pair<int, std::string> cases[] = {{SIGHUP, "carrier lost"}, {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto& [signal, reason] : cases) {
        at(10, 0);
        st.lastClockMinute = 600;
        st.lastHousekeeping = 0;
        raise(signal);
        EXPECT_EQ(reasonOf([] {
                      KeyEvent e;
                      pollKey(e);
                  }),
                  reason);
    }
}

}  // namespace
}  // namespace marq
