/*
 * A small state machine that takes one byte per feed() until the sequence settles; finish() then
 * turns the collected parameter and the final byte into a key. Nothing leads back to the first
 * state, so each ESC needs a new object.
 */
#include "door/input/caller_key_sequence.h"

#include "platform/pc_keys.h"

namespace marq {

namespace keys = platform::keys;

bool CallerKeySequence::feed(std::uint8_t b) {
    switch (state_) {
        case State::afterEscape:
            if (b == '[' || b == 'O') {
                state_ = State::controlSequence;
                return false;
            }
            key_ = kEscape;  // Esc, and the byte with it is lost
            state_ = State::done;
            return true;
        case State::controlSequence:
            // Every byte after the introducer counts, and the 33rd settles the sequence with no
            // key.
            if (++length_ > kLongestSequence) {
                key_ = 0;
                state_ = State::done;
                return true;
            }
            // Only as the first byte; a later "[" falls in the range of final bytes below.
            if (b == '[' && length_ == 1) {
                state_ = State::linuxFunctionKey;  // ESC [ [ and one letter
            } else if (b >= '0' && b <= '9') {
                // Growth stops at four digits, 9999 at most, so the number cannot overflow and a
                // long one matches no key.
                if (parameter_ < 1000) parameter_ = parameter_ * 10 + (b - '0');
                ++parameterBytes_;
            } else if (b >= 0x20 && b <= 0x3F) {
                plainParameter_ = false;  // ";", private markers, intermediates
            } else if (b >= 0x40 && b <= 0x7E) {
                finish(b);
                state_ = State::done;
                return true;
            } else {
                key_ = kEscape;  // broken off by a byte no sequence holds
                state_ = State::done;
                return true;
            }
            return false;
        case State::linuxFunctionKey:
            // The letter is taken here so that it does not arrive as typed text.
            key_ = 0;
            state_ = State::done;
            return true;
        case State::done:
            return true;
    }
    return true;
}

void CallerKeySequence::timedOut() {
    key_ = kEscape;
    state_ = State::done;
}

void CallerKeySequence::finish(std::uint8_t final) {
    key_ = 0;
    if (!plainParameter_) return;
    // Counts the digits instead of testing the value, so a written 0 still differs from no
    // parameter.
    if (parameterBytes_ == 0) {
        switch (final) {
            case 'A': key_ = keys::kUp; break;
            case 'B': key_ = keys::kDown; break;
            case 'C': key_ = keys::kRight; break;
            case 'D': key_ = keys::kLeft; break;
            case 'H': key_ = keys::kHome; break;
            case 'K': case 'F': key_ = keys::kEnd; break;
            default: break;
        }
        return;
    }
    if (final != '~') return;
    switch (parameter_) {
        case 1: case 7: key_ = keys::kHome; break;
        case 2: key_ = keys::kInsert; break;
        case 3: key_ = keys::kDelete; break;
        case 4: case 8: key_ = keys::kEnd; break;
        case 5: key_ = keys::kPageUp; break;
        case 6: key_ = keys::kPageDown; break;
        default: break;
    }
}

}  // namespace marq
