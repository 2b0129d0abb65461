// The output layer: everything the door shows goes through here, so that the
// caller's screen and the sysop's local screen show the same thing.
//
// Texts written with writeText may carry the display-file codes (colour,
// fields, prompts; see code_reader.h): each byte is expanded, the result is
// sent to the caller and fed, byte for byte, to the local screen's emulator.
// The abstract screen operations (colour, clear, cursor) are emitted in the
// caller's emulation: nothing for plain text, ANSI, or AVATAR. Where a caller
// has both ANSI and AVATAR, AVATAR wins, except for moveCursor.
//
// doorState().textColor / textBackground are the colour believed to be in
// force on the caller's screen; setColor sends only what differs from it.
// While doorState().localMuted is set the local screen is left alone and
// the caller still receives everything.
#pragma once

#include <string>

#include <cstdint>
#include <string_view>

namespace marq {

// Each byte through the code reader; the result goes to the caller and to
// the local emulator.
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
