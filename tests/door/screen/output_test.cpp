/*
 * Checks that each output operation reaches the caller as the right bytes for the emulation while
 * the local screen and the recorded colour follow. A typical test picks an emulation, calls one
 * operation, and compares the bytes sent with the local cursor, cells and attribute. The recorded
 * colour decides what a colour change has to send, so tests set it before they measure. Local
 * calls, a muted local screen and plain-text callers each switch off a different part of this, and
 * their tests look at both sides.
 */
#include "door/screen/output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/emulate_local.h"
#include "door/door_output_fixture.h"
#include "door/runtime/door_state.h"
#include "e2e/lib/terminal_model.h"

namespace marq {
namespace {

using testing::DoorOutputTest;
using testing::Emulation;

using testing::bytes;
using testing::esc;

class OutputTest : public DoorOutputTest {
protected:
    // Sets the record without sending anything. The high half keeps the blink bit, so 0x8F is
    // recorded as 15 on 8.
    void recordColour(std::uint8_t a) {
        doorState().textColor = a & 15;
        doorState().textBackground = a >> 4;
    }
};

TEST_F(OutputTest, AnsiColourSendsOnlyWhatChanged) {
    struct Case {
        std::uint8_t from, to;
        std::string sent;
    };
    // Bright and blink can be switched off only by 0, which resets everything, so what should stay
    // is sent again: 143 to 15 drops blink and must repeat the 1. PC and ANSI number colours
    // differently: 30 is 0x1E, yellow 14 on blue 1, and becomes 1;33;44.
    const Case cases[] = {
        {7, 15, esc("[1m")},        {15, 7, esc("[0m")},    {7, 30, esc("[1;33;44m")}, {30, 14, esc("[40m")},
        {143, 15, esc("[0;1m")},    {7, 112, esc("[30;47m")}, {7, 0x87, esc("[5m")},  {0x8F, 0x0E, esc("[0;1;33m")},
        {0x1E, 0x1E, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        clearSent();
        recordColour(c.from);
        // The local screen must start from the same colour as the record, or the differences sent
        // would not lead it to the expected attribute.
        screen().setAttribute(c.from);
        setColor(c.to);
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(screen().attribute(), c.to);
        EXPECT_EQ(doorState().textColor, c.to & 15);
        EXPECT_EQ(doorState().textBackground, c.to >> 4);
    }
}

TEST_F(OutputTest, AvatarColourSendsTheWholeAttributeAndWinsOverAnsi) {
    for (Emulation e : {Emulation::avatar, Emulation::both}) {
        setEmulation(e);
        clearSent();
        // The first round ends in 0x8F; the second starts from the same colour as the first.
        recordColour(7);
        setColor(0x1E);
        setColor(0x8F);
        // The attribute goes out without its blink bit, 0x8F as 0x0F, and 22, 2 then turns
        // blinking on.
        EXPECT_EQ(sent(), bytes({22, 1, 0x1E, 22, 1, 0x0F, 22, 2}));
        EXPECT_EQ(screen().attribute(), 0x8F);
    }
}

TEST_F(OutputTest, ForceColourSendsEvenWhenTheColourIsInForce) {
    // Colour 7 is already recorded, so setColor(7) would send nothing here.
    forceColor(7);
    EXPECT_EQ(sent(), esc("[0m"));
    setEmulation(Emulation::avatar);
    clearSent();
    forceColor(7);
    EXPECT_EQ(sent(), bytes({22, 1, 7}));
}

TEST_F(OutputTest, ForegroundAndBackgroundKeepTheOtherHalf) {
    // From 0x1E to foreground 15 both colours are bright, so only 37 is sent and the blue
    // background stays. PC red is 4 and ANSI red is 1, hence 41 below, and the result is 0x4F.
    recordColour(0x1E);
    setForeground(15);
    EXPECT_EQ(sent(), esc("[37m"));
    setBackground(4);
    EXPECT_EQ(sent(), esc("[37m") + esc("[41m"));
    EXPECT_EQ(screen().attribute(), 0x4F);
}

TEST_F(OutputTest, ClearScreenPerEmulation) {
    screen().write("junk");
    clearScreen();
    EXPECT_EQ(sent(), esc("[2J") + esc("[H"));
    EXPECT_EQ(localRow(1), "");

    // An AVATAR terminal takes colour 3 after a clear: 3 is then in force.
    setEmulation(Emulation::avatar);
    clearSent();
    clearScreen();
    // The clear has already recorded 3, so this sends nothing; 0x13 below has another background
    // and does.
    setColor(3);
    EXPECT_EQ(sent(), "\x0c");
    EXPECT_EQ(screen().attribute(), 3);
    setColor(0x13);
    EXPECT_EQ(sent(), bytes({12, 22, 1, 0x13}));
}

TEST_F(OutputTest, ClearToEndOfLinePerEmulation) {
    clearToEol();
    setEmulation(Emulation::avatar);
    clearToEol();
    // Nothing is cleared between the two calls, so both forms stand one after the other.
    EXPECT_EQ(sent(), esc("[K") + bytes({22, 7}));
}

TEST_F(OutputTest, CursorPlacementPerEmulation) {
    gotoXY(10, 5);
    // ANSI puts the row before the column, the reverse of the arguments.
    EXPECT_EQ(sent(), esc("[5;10H"));
    EXPECT_EQ(screen().whereX(), 10);
    EXPECT_EQ(screen().whereY(), 5);
    setEmulation(Emulation::avatar);
    clearSent();
    // The high byte is the row and the low byte the column: 0x0703 is row 7, column 3.
    gotoPacked(0x0703);
    EXPECT_EQ(sent(), bytes({22, 8, 7, 3}));
    EXPECT_EQ(screen().whereX(), 3);
    EXPECT_EQ(screen().whereY(), 7);
}

TEST_F(OutputTest, LocalCallPlacesOnlyTheLocalCursor) {
    doorState().remoteActive = false;
    gotoXY(10, 5);
    EXPECT_EQ(screen().whereX(), 10);
    EXPECT_EQ(sent(), "");
}

TEST_F(OutputTest, MoveCursorAnsiWinsOverAvatar) {
    struct Case {
        Emulation emulation;
        int n;
        std::string sent;
    };
    // ANSI gives the distance in one sequence and leaves out a 1. AVATAR repeats 22, 6 or 22, 5
    // for each column, and a plain caller gets blanks or backspaces.
    const Case cases[] = {
        {Emulation::ansi, 5, esc("[5C")},  {Emulation::ansi, 1, esc("[C")},   {Emulation::ansi, -1, esc("[D")},
        {Emulation::ansi, -7, esc("[7D")}, {Emulation::both, 5, esc("[5C")},  {Emulation::avatar, 2, bytes({22, 6, 22, 6})},
        {Emulation::avatar, -1, bytes({22, 5})}, {Emulation::plain, 3, "   "}, {Emulation::plain, -2, "\b\b"},
        {Emulation::ansi, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        setEmulation(c.emulation);
        clearSent();
        // Starting at column 20 leaves room both ways, so the widest moves, to 13 and 25, stay in
        // the row.
        screen().gotoXY(20, 3);
        moveCursor(static_cast<std::int16_t>(c.n));
        EXPECT_EQ(sent(), c.sent);
        EXPECT_EQ(screen().whereX(), 20 + c.n);
        EXPECT_EQ(screen().whereY(), 3);
    }
}

TEST_F(OutputTest, PlainTextCallerGetsNoScreenOperations) {
    setEmulation(Emulation::plain);
    screen().write("keep this");
    screen().gotoXY(4, 1);
    setColor(0x1E);
    clearScreen();
    gotoXY(10, 5);
    // Colour, clear and placement are skipped on the local screen too, so it keeps showing what a
    // plain-text caller sees.
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(localRow(1), "keep this");
    EXPECT_EQ(screen().attribute(), 7);
    EXPECT_EQ(doorState().textColor, 7);
    EXPECT_EQ(screen().whereX(), 4);
    // This one still acts locally: the cursor is in column 4, so only the first three characters
    // are left.
    clearToEol();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(localRow(1), "kee");
}

// ANSI.SYS and the BBS terminals home the cursor with the clear; xterm,
// PuTTY and the other terminals of today leave it where it was, so text
// written after a clear would start mid-screen on the caller's side only.
TEST_F(OutputTest, TextAfterAClearStartsTopLeftAlsoOnATerminalThatKeepsTheCursor) {
    // Moves the cursor away from the top left first; otherwise the X would land there even without
    // the home sequence.
    gotoXY(10, 5);
    clearScreen();
    writeText("X");
    e2e::TerminalModel todaysTerminal(e2e::TerminalModel::Encoding::utf8);
    todaysTerminal.feed(sent());
    EXPECT_EQ(todaysTerminal.shown().charAt(1, 1), 'X');
    EXPECT_EQ(screen().charAt(1, 1), 'X');
}

TEST_F(OutputTest, MutedLocalScreenIsLeftAloneWhileTheCallerGetsEverything) {
    screen().write("keep");
    screen().gotoXY(2, 2);
    // Set only after the screen has its text and cursor position, because muted writes would not
    // have put them there.
    doorState().localMuted = true;
    setColor(0x1E);
    clearScreen();
    gotoXY(10, 5);
    moveCursor(3);
    clearToEol();
    writeText("text");
    writeRaw("raw");
    EXPECT_EQ(sent(), esc("[1;33;44m") + esc("[2J") + esc("[H") + esc("[5;10H") + esc("[3C") + esc("[K") + "textraw");
    EXPECT_EQ(localRow(1), "keep");
    EXPECT_EQ(localRow(2), "");
    EXPECT_EQ(screen().attribute(), 7);
    EXPECT_EQ(screen().whereX(), 2);
    EXPECT_EQ(screen().whereY(), 2);
}

// Start-up and every test clear the state; the local screen's emulator must
// go on recording into it and reading its mute flag (under the sanitizer, a
// pointer kept into a state cleared away shows here).
TEST_F(OutputTest, EmulatorRecordsIntoTheStateAfterAReset) {
    resetDoorState();
    emulateLocal("\x16\x01\x1E");
    EXPECT_EQ(doorState().textColor, 14);
    EXPECT_EQ(doorState().textBackground, 1);
    doorState().localMuted = true;
    // The x is not drawn and the attribute stays 0x1E: a muted emulator also ignores the colour
    // sequence.
    emulateLocal("\x16\x01\x4F" "x");
    EXPECT_EQ(localRow(1), "");
    EXPECT_EQ(screen().attribute(), 0x1E);
}

TEST_F(OutputTest, WriteTextExpandsCodesForBothScreens) {
    writeLine("Hi @X1EWorld");
    EXPECT_EQ(sent(), "Hi " + esc("[1;33;44m") + "World\r\n");
    EXPECT_EQ(localRow(1), "Hi World");
    EXPECT_EQ(screen().attributeAt(1, 1), 7);
    // The code takes up no cell, so the W follows "Hi " in column 4.
    EXPECT_EQ(screen().attributeAt(4, 1), 0x1E);
    EXPECT_EQ(screen().whereY(), 2);
}

// Text stays queued until something waits, so a wait that skipped the flush would leave the caller
// looking at an old screen.
TEST_F(OutputTest, CallerBytesWaitInTheLineUntilAWait) {
    writeText("queued");
    EXPECT_EQ(line.sent(), "");
    EXPECT_EQ(line.queued(), "queued");
    platform::flushBeforeWait();
    EXPECT_EQ(line.sent(), "queued");
}

TEST_F(OutputTest, LocalCallSendsNothing) {
    doorState().remoteActive = false;
    // Codes are still read in a local call; only the sending falls away.
    writeText("@X0Flocal");
    writeRaw("!");
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(localRow(1), "local!");
    EXPECT_EQ(screen().attributeAt(1, 1), 0x0F);
}

TEST_F(OutputTest, WriteRawReadsNoCodesAndBypassesTheEmulator) {
    // The c overwrites the b after the backspace, and @X1E stays text, so the attribute is still 7
    // at the end.
    writeRaw("@X1Eab\bc\x1b[2J");
    EXPECT_EQ(sent(), "@X1Eab\bc\x1b[2J");
    // The backspace acts on the local console; the escape bytes are glyphs.
    EXPECT_EQ(localRow(1), "@X1Eac\x1b[2J");
    EXPECT_EQ(screen().attribute(), 7);
}

}  // namespace
}  // namespace marq
