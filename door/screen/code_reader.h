// The code reader: the display-file codes that every text written with
// writeText may carry, read one byte at a time.
//
//   "@X" + two hex digits (background first)   set the colour
//   "@CLS@"                                    clear the screen
//   "@Y" + "nnn-mmm"                           animated press-Enter prompt
//   Ctrl-F (+ dots) + letter                   a field of the caller's record
//   Ctrl-K (+ dots) + letter                   a field or act of the system
//   Ctrl-K "[" + two hex digits                set the colour
//   Ctrl-K "]" + three digits                  a language text
//   Ctrl-K "!" + name + "|"                    a display file from the text path
//   Ctrl-A wait for Enter, Ctrl-D / Ctrl-E page pausing on / off,
//   Ctrl-G bell, Ctrl-W pause of about a second
//
// The reader only reads. It is one state machine (CodeStep: the step a
// pending code has reached, with its introducer and what it collected),
// kept in the object between bytes, so a code may be split over any number
// of texts; for each byte it tells what it read (CodeRead): text to show,
// or an act with its operands. Carrying the act out (a colour, a clear, a
// wait, a nested file) is the output layer's (door/screen/output.h), which
// owns the door's reader; a field's value is the field table's
// (door/screen/code_fields.h). The operand bytes of ANSI and AVATAR
// sequences, and line ends, pass through untouched even in the middle of a
// code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// The reader's steps, in the order a code passes them.
enum class CodeStep : std::uint8_t {
    idle,          // no code open
    introduced,    // "@", Ctrl-F or Ctrl-K seen
    colourDigits,  // "@X" or Ctrl-K "[": reading two hex digits
    number,        // "@Y": reading "nnn-mmm"; Ctrl-K "]": three digits
    fileName,      // Ctrl-K "!": reading a name up to "|"
};

// The control bytes that open the field codes.
inline constexpr std::uint8_t kCallerFieldCode = 6;   // Ctrl-F
inline constexpr std::uint8_t kSystemFieldCode = 11;  // Ctrl-K

// The byte that opened the pending code.
enum class CodeIntroducer : std::uint8_t {
    at,           // "@"
    callerField,  // Ctrl-F
    systemField,  // Ctrl-K
};

// What a code asks for, besides text.
enum class CodeAct : std::uint8_t {
    none,
    colour,          // "@X", Ctrl-K "[": set the colour attribute `colour`
    clearScreen,     // "@CLS@"
    clearToEol,      // Ctrl-K "/"
    hangUp,          // Ctrl-K "X": hang up a remote caller
    bell,            // Ctrl-G
    pause,           // Ctrl-W: about a second
    pagePausingOn,   // Ctrl-D: the caller's page pausing on
    pagePausingOff,  // Ctrl-E: and off
    waitForEnter,    // Ctrl-A
    field,           // Ctrl-F, Ctrl-K + `letter`: the value, fitted to `width`
    languageText,    // Ctrl-K "]": language text `number`, its codes read
    displayFile,     // Ctrl-K "!": display file `file` from the text path
    prompt,          // "@Y": an animated prompt numbered `first` to `last`
};

// What a pending code collects at most; further characters are dropped.
inline constexpr std::size_t kCodeCollected = 70;

// What one byte read: an act (perhaps none), then text to show: often the
// byte itself, nothing while a code is being read, or the collected bytes
// of a code that turned out not to be one. The reader has forgotten the
// code before it reports the act, so that a text the act writes starts
// with no code pending. The operands are those of the act.
struct CodeRead {
    CodeAct act = CodeAct::none;
    // At most a code that is none: an introducer of up to two bytes and
    // what it collected.
    CountedString<2 + kCodeCollected> text;
    std::uint8_t colour = 0;
    CodeIntroducer fields = CodeIntroducer::callerField;  // whose field
    char letter = 0;
    std::uint8_t width = 0;  // 2, plus 1 for every "." after the introducer
    std::uint16_t number = 0;
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    CountedString<12> file;
};

class CodeReader {
public:
    // What the byte b reads as. Inside an ANSI or AVATAR sequence
    // (insideSequence: the emulator is busy) it is passed through as it is.
    CodeRead read(std::uint8_t b, bool insideSequence);

    // Forgets a pending code (after each code, and at start-up); the field
    // width stays, only an introducer sets it.
    void forget();

private:
    CodeRead idleStep(std::uint8_t b);
    CodeRead atCodeStep(std::uint8_t b);
    CodeRead colourStep(std::uint8_t b);
    CodeRead promptStep(std::uint8_t b);
    CodeRead languageTextStep(std::uint8_t b);
    CodeRead fileNameStep(std::uint8_t b);
    CodeRead fieldStep(std::uint8_t b);
    // The code turned out not to be one: forgotten, and shown as it came.
    CodeRead failBack(std::string_view introducer, std::string_view collected);

    CodeIntroducer introducer_ = CodeIntroducer::at;
    CodeStep step_ = CodeStep::idle;
    // Characters collected for the pending code.
    CountedString<kCodeCollected> text_;
    std::uint8_t fieldWidth_ = 0;
};

}  // namespace marq
