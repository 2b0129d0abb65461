// The small terminal emulator that shows the caller's text on the local
// console: the ANSI control sequences for cursor movement, positioning,
// clearing, colour and cursor save/restore, and the core AVATAR codes
// (22 = Ctrl-V commands, 25 = Ctrl-Y repeat, 12 = Ctrl-L clear screen).
//
// Like a terminal parser it is one explicit state machine fed one byte at a
// time; its state lives between calls, so a sequence may be split over any
// number of texts. There is no time-out: an open sequence waits for the next
// text. Unknown finals, renditions and commands are consumed silently.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/emulator_sink.h"
#include "platform/local_console.h"
#include "support/counted_string.h"

namespace marq {

class LocalEmulator {
public:
    enum class AnsiState : std::uint8_t { idle = 0, escape = 1, control = 2 };
    enum class AvatarState : std::uint8_t { idle = 0, repeat = 1, command = 2, attribute = 3, position = 4 };

    explicit LocalEmulator(platform::LocalConsole& console) : console_(console) {}

    // Where the colours go and the mute flag comes from; the door installs
    // its own at start-up. Without one (nullptr) nothing is recorded and the
    // screen is never muted.
    void bind(EmulatorSink* sink) { sink_ = sink; }

    // Feeds each byte of the text, in order, to step().
    void feed(std::string_view text);
    void step(std::uint8_t b);

    // Both states idle and the sequence text emptied; the saved cursor stays.
    void reset();
    // True while a sequence is half-way through.
    bool busy() const { return ansiState_ != AnsiState::idle || avatarState_ != AvatarState::idle; }

    AnsiState ansiState() const { return ansiState_; }
    AvatarState avatarState() const { return avatarState_; }

private:
    bool muted() const { return sink_ != nullptr && sink_->localMuted(); }
    int screenRows() const { return console_.lastRow() + 1; }

    void idleStep(std::uint8_t b);
    void avatarStep(std::uint8_t b);
    void runAnsiCommand(std::uint8_t final);
    void setRendition();
    void recordColours();
    int takeParameter();

    platform::LocalConsole& console_;
    EmulatorSink* sink_ = nullptr;

    AnsiState ansiState_ = AnsiState::idle;
    AvatarState avatarState_ = AvatarState::idle;
    // Parameter characters of an ANSI sequence, or the two operand bytes of
    // a repeat or a positioning command. Characters past 255 are dropped.
    Text sequenceText_;
    // Parameters are read from the front; this is how much has been read.
    std::size_t parameterPos_ = 0;
    std::uint8_t savedColumn_ = 0;
    std::uint8_t savedRow_ = 0;
};

}  // namespace marq
