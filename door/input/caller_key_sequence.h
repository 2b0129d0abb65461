// What a caller's terminal sends after ESC, read one byte at a time into a
// PC key code.
//
// The keys it knows are the cursor keys as ANSI terminals of every age send
// them: ESC [ or ESC O, then A, B, C, D (Up, Down, Right, Left), H (Home),
// K or F (End); and the VT220 forms of today's terminals (PuTTY, xterm),
// ESC [ n ~ with n = 1 or 7 Home, 2 Insert, 3 Delete, 4 or 8 End, 5 Page
// Up, 6 Page Down.
//
// A complete control sequence it does not know (ESC [ 1 ; 5 C, a function
// key, ESC [ Z, the Linux console's ESC [ [ A) is dropped whole: its key is 0, so no stray Esc throws an
// edit away and no stray bytes arrive as text. ESC followed by another
// byte, and a sequence the terminal broke off or never finished, stay Esc
// and the bytes read after the ESC are lost.
//
// The machine only reads; waiting for the bytes is the key poll's.
#pragma once

#include <cstdint>

#include "platform/ascii.h"

namespace marq {

class CallerKeySequence {
public:
    // The caller's ESC itself.
    static constexpr std::uint16_t kEscape = platform::ascii::kEscape;
    // Bytes after ESC [ that one sequence may take before it is given up
    // (dropped), so a caller sending digits without end cannot hold the poll.
    static constexpr int kLongestSequence = 32;

    // The next byte after the ESC; true when the sequence is settled and
    // key() holds its result.
    bool feed(std::uint8_t byte);
    // No further byte came in time: the sequence settles.
    void timedOut();
    // The key the sequence gave: a PC key code, kEscape, or 0 for none.
    std::uint16_t key() const { return key_; }

private:
    enum class State { afterEscape, controlSequence, linuxFunctionKey, done };

    void finish(std::uint8_t final);

    State state_ = State::afterEscape;
    std::uint16_t key_ = kEscape;
    // The parameter bytes, as a number: only one plain parameter (ESC [ 3 ~)
    // can name a key.
    int parameter_ = 0;
    int parameterBytes_ = 0;
    bool plainParameter_ = true;  // digits only: no ";", private marker or intermediate
    int length_ = 0;
};

}  // namespace marq
