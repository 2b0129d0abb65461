// PC keyboard codes as the BIOS delivers them: the character in the low
// byte, the scan code in the high byte; extended keys (cursor and function
// keys, Alt combinations) have character 0.
#pragma once

#include <cstdint>

namespace marq::platform::keys {

inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kEscape = 0x011B;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kShiftTab = 0x0F00;

inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kPageUp = 0x4900;
inline constexpr std::uint16_t kPageDown = 0x5100;
inline constexpr std::uint16_t kInsert = 0x5200;
inline constexpr std::uint16_t kDelete = 0x5300;
inline constexpr std::uint16_t kCtrlUp = 0x8D00;
inline constexpr std::uint16_t kCtrlDown = 0x9100;

// The Alt-letter keys the door's sysop keys use (scan code of the letter).
inline constexpr std::uint16_t kAltC = 0x2E00;
inline constexpr std::uint16_t kAltE = 0x1200;
inline constexpr std::uint16_t kAltH = 0x2300;
inline constexpr std::uint16_t kAltJ = 0x2400;
inline constexpr std::uint16_t kAltL = 0x2600;
inline constexpr std::uint16_t kAltN = 0x3100;
inline constexpr std::uint16_t kAltO = 0x1800;
inline constexpr std::uint16_t kAltP = 0x1900;
inline constexpr std::uint16_t kAltS = 0x1F00;
inline constexpr std::uint16_t kAltX = 0x2D00;

// The grey cursor keys of an enhanced keyboard give E0h as their character
// byte; without it they are the keypad's cursor keys.
constexpr std::uint16_t withoutGreyPrefix(std::uint16_t code) {
    return (code & 0xFF) == 0xE0 ? static_cast<std::uint16_t>(code & 0xFF00) : code;
}

// F1..F10 (n = 1..10).
constexpr std::uint16_t function(int n) { return static_cast<std::uint16_t>((0x3A + n) << 8); }
constexpr std::uint16_t altFunction(int n) { return static_cast<std::uint16_t>((0x67 + n) << 8); }

// The PC scan code of the key that types an ASCII character (US layout;
// shifted characters share their key's code), 0 when no key types it.
std::uint8_t scanCodeOf(char c);

// The code a key typing the ASCII byte gives: Enter 1C0Dh, Esc 011Bh,
// Backspace 0E08h (also for DEL, which terminals send for Backspace), Tab
// 0F09h, LF 1C0Ah (Ctrl-Enter), Ctrl-letters their letter's scan code.
std::uint16_t asciiKey(std::uint8_t c);

// Alt with a letter (either case) or a digit; 0 for any other character.
std::uint16_t altKey(char c);

}  // namespace marq::platform::keys
