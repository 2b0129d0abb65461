// The code reader: the display-file codes that every text written with
// writeText may carry, expanded one byte at a time.
//
//   "@X" + two hex digits (background first)   set the colour
//   "@CLS@"                                    clear the screen
//   "@Y" + "nnn-mmm"                           animated press-Enter prompt
//   Ctrl-F (+ dots) + letter                   a field of the caller's record
//   Ctrl-K (+ dots) + letter                   a field or action of the system
//   Ctrl-K "[" + two hex digits                set the colour
//   Ctrl-K "]" + three digits                  a language text
//   Ctrl-K "!" + name + "|"                    a display file from the text path
//   Ctrl-A wait for Enter, Ctrl-D / Ctrl-E page pausing on / off,
//   Ctrl-G bell, Ctrl-W pause of about a second
//
// The texts that codes bring in (display files, language texts, the
// animated prompt) are written through the same reader, so they may bring
// in more; they nest at most four deep, and one display brings in at most
// 256 of them at all depths together (DisplayWork); a code past either
// limit is dropped, so that a file that shows itself, however often, ends
// soon.
//
// It is one state machine (PendingCode, door/screen/macro_state.h: the step a
// pending code has reached, and its introducer); the state lives between
// calls, so a code may be split over any number of texts. The fields'
// values are a table of their own (door/screen/code_fields.h). The operand bytes
// of ANSI and AVATAR sequences, and line ends, pass through untouched even
// in the middle of a code.
#pragma once

#include <cstdint>

#include "support/counted_string.h"

namespace marq {

// The text to send in place of the byte: often the byte itself, nothing
// while a code is being read, a field's value, or the collected bytes of a
// code that turned out not to be one. Some codes act instead (colour, clear,
// pauses, key waits, hang-up, nested texts and display files). Inside an
// ANSI or AVATAR sequence (insideSequence: the emulator is busy) the byte
// is passed through as it is.
Text expandChar(std::uint8_t b, bool insideSequence);

// The allowance of one display: while one lives, every text that a code
// brings in, at any depth, takes one of the texts it allows. The outermost
// one (a display file, or a code written outside any display) opens a new
// allowance; those inside it share it. The depth alone would not bound the
// work: a file that brings itself in k times costs k to the power of the
// depth.
class DisplayWork {
public:
    static constexpr int kTexts = 256;
    DisplayWork();
    ~DisplayWork();
    DisplayWork(const DisplayWork&) = delete;
    DisplayWork& operator=(const DisplayWork&) = delete;
};

}  // namespace marq
