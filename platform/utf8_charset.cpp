#include "platform/utf8_charset.h"

#include "platform/cp437.h"

namespace marq::platform {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kAvatarCommand = 22;  // ^V
constexpr std::uint8_t kAvatarRepeat = 25;   // ^Y character count
constexpr std::uint8_t kAvatarAttribute = 1;  // ^V ^A attribute
constexpr std::uint8_t kAvatarPosition = 8;   // ^V ^H row column

}  // namespace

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
                    state_ = State::text;
                    text(b, out);
                }
                break;
            case State::controlSequence:
                // Parameter and intermediate bytes, then the final byte.
                if (b >= 0x20 && b <= 0x7E) {
                    if (b >= 0x40) state_ = State::text;
                    out.push_back(c);
                } else {
                    state_ = State::text;  // broken off: the byte is text again
                    text(b, out);
                }
                break;
            case State::avatarCommand:
                out.push_back(c);
                operandsLeft_ = b == kAvatarAttribute ? 1 : b == kAvatarPosition ? 2 : 0;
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
    if (b == kEsc) {
        state_ = State::escape;
    } else if (b == kAvatarCommand) {
        state_ = State::avatarCommand;
    } else if (b == kAvatarRepeat) {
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
    state_ = State::ground;
    data_.clear();
}

void Utf8Decoder::feed(std::uint8_t b) {
    if (state_ == State::ground) {
        ground(b);
        return;
    }
    if ((b & 0xC0) != 0x80) {
        // Cut short: the character is lost, the byte starts afresh.
        state_ = State::ground;
        ground(b);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (b & 0x3F);
    if (--continuationLeft_ > 0) return;
    state_ = State::ground;
    if (codePoint_ < smallest_) return;
    const int mapped = unicodeToCp437(codePoint_);
    if (mapped >= 0x80) data_.push(static_cast<std::uint8_t>(mapped));
}

void Utf8Decoder::ground(std::uint8_t b) {
    if (b < 0x80) {
        data_.push(b);
    } else if (b >= 0xC2 && b <= 0xF4) {
        continuationLeft_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        smallest_ = b < 0xE0 ? 0x80 : b < 0xF0 ? 0x800 : 0x10000;
        codePoint_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
        state_ = State::continuation;
    }
    // A continuation byte or C0h, C1h, F5h..FFh cannot start a character.
}

}  // namespace marq::platform
