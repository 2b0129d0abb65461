// The caller's terminal decodes UTF-8 (DOOR_CHARSET_<n>=utf-8), while the
// door's texts are code page 437 bytes.
//
// Utf8Encoder turns the bytes the door sends into what such a terminal
// shows as the PC showed them: each character of 80h..FFh goes as the
// UTF-8 form of its glyph (the table of the sysop's view, cp437.h). What is
// not a character stays as it is: control bytes (00h..1Fh, 7Fh), and every
// byte of an ANSI sequence (ESC [ parameters final, ESC and one byte) and of
// an AVATAR command's operands (^V ^A attribute, ^V ^H row column, ^Y
// character count), which are numbers, not text. One explicit state
// machine, fed across calls, so a sequence may be sent in pieces (the
// output layer sends byte by byte).
//
// Utf8Decoder turns what the caller types back into code page 437: ASCII as
// it is, a UTF-8 character as the byte of its glyph by the rules of
// utf8_reader.h, the sysop's keyboard's too (a typed smiling face is not
// Ctrl-A: the encoder never sends those glyphs either).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_queue.h"
#include "platform/utf8_reader.h"

namespace marq::platform {

class Utf8Encoder {
public:
    // Appends the bytes for the terminal to out.
    void encode(std::string_view bytes, std::string& out);
    // Back to plain text (a purge of the output cut a sequence off).
    void reset() {
        state_ = State::text;
        operandsLeft_ = 0;
    }

private:
    enum class State { text, escape, controlSequence, avatarCommand, avatarOperands };

    void text(std::uint8_t b, std::string& out);

    State state_ = State::text;
    int operandsLeft_ = 0;
};

class Utf8Decoder {
public:
    // A byte the caller's terminal sent.
    void feed(std::uint8_t byte);
    bool hasData() const { return !data_.empty(); }
    // The next code page 437 byte; 0 when there is none.
    std::uint8_t takeData();
    // Drops what is decoded and a character half read (a purge of the input).
    void reset();

private:
    void ground(std::uint8_t b);

    Utf8Reader character_;
    ByteQueue data_;
};

}  // namespace marq::platform
