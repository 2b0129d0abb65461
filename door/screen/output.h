// The output layer: everything the door shows goes through here, so that the
// caller's screen and the sysop's local screen show the same thing.
//
// Texts written with writeText may carry the display-file codes (colour,
// fields, prompts; see code_reader.h): the layer's code reader reads each
// byte, and the layer carries out what it read: text goes to the caller and
// is fed, byte for byte, to the local screen's emulator; an act is done
// here (a colour, a clear, a bell, a language text) or through the hooks
// to the rooms above (a wait for Enter, a display file, the prompt). The
// abstract screen operations (colour, clear, cursor) are emitted in the
// caller's emulation: nothing for plain text, ANSI, or AVATAR. Where a
// caller has both ANSI and AVATAR, AVATAR wins, except for moveCursor.
//
// doorState().textColor / textBackground are the colour believed to be in
// force on the caller's screen; setColor sends only what differs from it.
// While doorState().localMuted is set the local screen is left alone and
// the caller still receives everything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/screen/code_reader.h"

namespace marq {

// What the layer keeps between texts: its code reader, which may stand
// inside a code that the next text completes, and the work of the display
// being written (DisplayWork).
struct OutputState {
    CodeReader reader;
    // How deep the texts that codes bring in nest inside the text being
    // written, and how many more the display's allowance lets in.
    int nestingDepth = 0;
    int textsLeft = 0;
    // The DisplayWork objects alive: the outermost opens the allowance.
    int openDisplays = 0;
};

// The door's one: the caller has one screen, and a code one text leaves
// open is completed by the next, whoever writes it.
OutputState& outputState();
// No code pending, no display open: at start-up, and between tests.
void resetOutputState();

// The acts of codes that lie above this layer, each of which writes
// through it again: the wait for Enter and the checks after a pause are the
// key poll's, which writes its warnings here; a display file and the
// animated prompt write texts of their own. They are wired once, with the
// door's hooks (wireDoorHooks, door/door_wiring.h); unwired, such a code is
// read and does nothing.
struct OutputHooks {
    void (*waitForEnter)() = nullptr;                                         // Ctrl-A
    void (*checkTimeWhileDrawing)() = nullptr;                                // after Ctrl-W's pause
    void (*displayFile)(std::string_view path) = nullptr;                     // Ctrl-K "!": no keys read
    void (*animatedPrompt)(std::uint8_t first, std::uint8_t last) = nullptr;  // "@Y": a random one
};

OutputHooks& outputHooks();

// The allowance of one display: while one lives, every text that a code
// brings in, at any depth, takes one of the texts it allows. The outermost
// one (a display file, or a code written outside any display) opens a new
// allowance; those inside it share it. Texts brought in nest at most four
// deep besides; a code past either limit is dropped, so that a file that
// shows itself, however often, ends soon. The depth alone would not bound
// the work: a file that brings itself in k times costs k to the power of
// the depth.
class DisplayWork {
public:
    static constexpr int kTexts = 256;
    DisplayWork();
    ~DisplayWork();
    DisplayWork(const DisplayWork&) = delete;
    DisplayWork& operator=(const DisplayWork&) = delete;
};

// Each byte through the code reader; what it read is carried out: an act,
// then text to the caller and to the local emulator.
void writeText(std::string_view text);

// The ANSI rendition (ESC "[" ... "m") that changes the colour attribute
// from `from` to `to` (which differ), naming only what changed; a reset
// ("0;") first when intensity or blink must go off, after which it counts
// from light grey. At most 15 characters.
std::string ansiColourSequence(std::uint8_t from, std::uint8_t to);
// writeText of the text, then CR LF.
void writeLine(std::string_view text);
// The bytes as they are: to the caller, and (unless muted) to the local
// console as characters (7, 8, 10, 13 act as controls). No codes are read
// and the local emulator is not involved.
void writeRaw(std::string_view bytes);
// The bytes to the caller only (when the line is in use).
void sendRaw(std::string_view bytes);

// Colour attribute: bits 0-2 colour, bit 3 intensity, bits 4-6 background,
// bit 7 blink.
void setColor(std::uint8_t attribute);
void setForeground(std::uint8_t colour);
void setBackground(std::uint8_t colour);
// setColor that always sends: the recorded colour is first made to differ.
void forceColor(std::uint8_t attribute);

void clearScreen();
void clearToEol();
// Column and row from 1.
void gotoXY(std::uint8_t column, std::uint8_t row);
// Column in the low byte, row in the high byte.
void gotoPacked(std::uint16_t position);
// n columns to the right (negative: to the left) on the same row.
void moveCursor(std::int16_t n);

}  // namespace marq
