/*
 * Converts between the door's code page 437 and a UTF-8 terminal, one byte at a time. Outgoing
 * bytes enter encode(), which copies the inside of a sequence unchanged and leaves the rest to
 * text(), where sequences begin and high bytes are converted. Incoming bytes enter feed(), which
 * queues finished characters for takeData(). Both directions keep their state between calls, so
 * pieces must come in stream order.
 */
#include "platform/utf8_charset.h"

#include "platform/ascii.h"
#include "platform/avatar.h"
#include "platform/cp437.h"

namespace marq::platform {

void Utf8Encoder::encode(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        switch (state_) {
            case State::text:
                text(b, out);
                break;
            case State::escape:
                if (b == '[') {
                    state_ = State::controlSequence;
                    out.push_back(c);
                } else if (b >= 0x20 && b <= 0x7E) {
                    state_ = State::text;  // a two-byte escape
                    out.push_back(c);
                } else {
                    // The state goes back first because text() may set a new one: in ESC ESC [ the
                    // second ESC opens a sequence again.
                    state_ = State::text;
                    text(b, out);
                }
                break;
            case State::controlSequence:
                // Parameter and intermediate bytes, then the final byte.
                if (b >= 0x20 && b <= 0x7E) {
                    // In ESC [ 3 1 m the digits lie below 40h and keep the state; m (6Dh) ends it.
                    if (b >= 0x40) state_ = State::text;
                    out.push_back(c);
                } else {
                    state_ = State::text;  // broken off: the byte is text again
                    text(b, out);
                }
                break;
            case State::avatarCommand:
                out.push_back(c);
                // A command other than these two is over with this byte, so what follows is text
                // again.
                operandsLeft_ = b == avatar::kAttribute ? 1 : b == avatar::kPosition ? 2 : 0;
                state_ = operandsLeft_ > 0 ? State::avatarOperands : State::text;
                break;
            case State::avatarOperands:
                out.push_back(c);
                if (--operandsLeft_ == 0) state_ = State::text;
                break;
        }
    }
}

void Utf8Encoder::text(std::uint8_t b, std::string& out) {
    if (b == ascii::kEscape) {
        state_ = State::escape;
    } else if (b == avatar::kCommand) {
        state_ = State::avatarCommand;
    } else if (b == avatar::kRepeat) {
        // After ^Y the bytes C4h 05h both go out raw; converting C4h would make it several bytes
        // and shift the count.
        state_ = State::avatarOperands;
        operandsLeft_ = 2;
    }
    // ASCII, the control bytes among it, goes as it is.
    if (b < 0x80)
        out.push_back(static_cast<char>(b));
    else
        appendUtf8(out, cp437ToUnicode(b));
}

std::uint8_t Utf8Decoder::takeData() { return data_.take(); }

void Utf8Decoder::reset() {
    character_.reset();
    data_.clear();
}

void Utf8Decoder::feed(std::uint8_t b) {
    if (!character_.midCharacter()) {
        ground(b);
        return;
    }
    std::uint8_t byte = 0;
    switch (character_.next(b, byte)) {
        case Utf8Reader::Step::character: data_.push(byte); break;
        // After C3h, an A loses the C3h but is still queued itself.
        case Utf8Reader::Step::notContinuation: ground(b); break;  // cut short: the byte starts afresh
        case Utf8Reader::Step::more:
        case Utf8Reader::Step::dropped: break;
    }
}

void Utf8Decoder::ground(std::uint8_t b) {
    if (b < 0x80) data_.push(b);
    else character_.begin(b);  // a byte that cannot start a character is dropped
}

}  // namespace marq::platform
