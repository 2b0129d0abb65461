// Reads one UTF-8 character at a time into its code page 437 byte: the one
// set of rules for what a caller types and what the sysop types.
//
// A character becomes the byte of its glyph (cp437.h). Characters the code
// page has no glyph for, malformed and overlong forms are dropped, and so
// are characters whose glyph sits on a control byte (a typed smiling face
// is not Ctrl-A, and an overlong é is no é): only 80h..FFh come out, so a
// typed character never turns into a key of its own.
//
// The reader holds only the character half read; what is around it (ASCII,
// escape sequences, queues, time-outs) is its user's.
#pragma once

#include <cstdint>

namespace marq::platform {

class Utf8Reader {
public:
    enum class Step {
        more,             // the character wants more bytes
        character,        // the character is complete: its byte is given
        dropped,          // the character is complete but has no byte here
        notContinuation,  // the character is lost; the byte was not taken
    };

    // A byte of 80h or above read outside a character: true when it starts
    // one (a stray continuation byte, C0h, C1h and F5h..FFh do not).
    bool begin(std::uint8_t lead);
    // The next byte while midCharacter(); byte is set on Step::character.
    Step next(std::uint8_t b, std::uint8_t& byte);
    bool midCharacter() const { return continuationLeft_ > 0; }
    // Forgets a character half read.
    void reset() { continuationLeft_ = 0; }

private:
    char32_t codePoint_ = 0;
    int continuationLeft_ = 0;
    char32_t smallest_ = 0;  // below it the form is overlong
};

}  // namespace marq::platform
