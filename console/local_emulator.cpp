#include "console/local_emulator.h"

#include <algorithm>
#include <string>

#include "console/rendition.h"

namespace marq {

namespace {
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kAvatarRepeat = 25;   // Ctrl-Y
constexpr std::uint8_t kAvatarCommand = 22;  // Ctrl-V
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kFormFeed = 12;        // Ctrl-L: clear screen
constexpr int kColumns = 80;

bool startsSomething(std::uint8_t b) {
    return b == kEsc || b == kAvatarRepeat || b == kAvatarCommand || b == kTab || b == kFormFeed;
}
}  // namespace

void LocalEmulator::reset() {
    ansiState_ = AnsiState::idle;
    avatarState_ = AvatarState::idle;
    sequenceText_.clear();
    parameterPos_ = 0;
}

void LocalEmulator::feed(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of plain characters go to the console in one write; that is
        // the same as writing them one by one, only cheaper.
        if (!busy() && !muted()) {
            std::size_t j = i;
            while (j < text.size() && !startsSomething(static_cast<std::uint8_t>(text[j]))) ++j;
            if (j > i) {
                console_.write(text.substr(i, j - i));
                i = j;
                continue;
            }
        }
        step(static_cast<std::uint8_t>(text[i]));
        ++i;
    }
}

void LocalEmulator::step(std::uint8_t b) {
    switch (ansiState_) {
        case AnsiState::escape:
            // Only ESC "[" is followed; ESC and any other byte are dropped.
            if (b == '[')
                ansiState_ = AnsiState::control;
            else
                reset();
            return;
        case AnsiState::control:
            if ((b >= '0' && b <= '9') || b == ';') {
                sequenceText_.append(static_cast<char>(b));
            } else {
                if (!muted()) runAnsiCommand(b);
                reset();
            }
            return;
        case AnsiState::idle:
            break;
    }
    if (avatarState_ != AvatarState::idle)
        avatarStep(b);
    else
        idleStep(b);
}

void LocalEmulator::idleStep(std::uint8_t b) {
    // The introducers are followed while muted too, so that the bytes of a
    // muted sequence never show up as text once the screen is live again.
    switch (b) {
        case kEsc:
            ansiState_ = AnsiState::escape;
            return;
        case kAvatarRepeat:
            avatarState_ = AvatarState::repeat;
            return;
        case kAvatarCommand:
            avatarState_ = AvatarState::command;
            return;
        default:
            break;
    }
    if (muted()) return;
    if (b == kTab) {
        // To the next multiple of 8 (from columns 1..7 to 8); past column
        // 80 the console ignores the move.
        console_.gotoXY((console_.whereX() / 8 + 1) * 8, console_.whereY());
    } else if (b == kFormFeed) {
        console_.clearWindow();
    } else {
        const char c = static_cast<char>(b);
        console_.write(std::string_view(&c, 1));
    }
}

void LocalEmulator::avatarStep(std::uint8_t b) {
    switch (avatarState_) {
        case AvatarState::repeat:
            sequenceText_.append(static_cast<char>(b));
            if (sequenceText_.size() == 2) {
                if (!muted() && sequenceText_.byte(1) > 0)
                    console_.write(std::string(sequenceText_.byte(1), sequenceText_[0]));
                reset();
            }
            return;
        case AvatarState::command:
            if (!muted()) {
                const int x = console_.whereX();
                const int y = console_.whereY();
                switch (b) {
                    case 2:
                        console_.setAttribute(static_cast<std::uint8_t>(console_.attribute() | 0x80));
                        break;
                    case 3:
                        if (y > 1) console_.gotoXY(x, y - 1);
                        break;
                    case 4:
                        if (y < screenRows()) console_.gotoXY(x, y + 1);
                        break;
                    case 5:
                        if (x > 1) console_.gotoXY(x - 1, y);
                        break;
                    case 6:
                        if (x < kColumns) console_.gotoXY(x + 1, y);
                        break;
                    case 7:
                        console_.clearToEol();
                        break;
                    default:
                        break;
                }
            }
            if (b == 1)
                avatarState_ = AvatarState::attribute;
            else if (b == 8)
                avatarState_ = AvatarState::position;
            else
                reset();
            return;
        case AvatarState::attribute:
            if (!muted()) console_.setAttribute(b);
            recordColours();
            reset();
            return;
        case AvatarState::position:
            sequenceText_.append(static_cast<char>(b));
            if (sequenceText_.size() == 2) {
                // Not limited: the console ignores a place outside the window.
                if (!muted()) console_.gotoXY(sequenceText_.byte(1), sequenceText_.byte(0));
                reset();
            }
            return;
        case AvatarState::idle:
            return;
    }
}

int LocalEmulator::takeParameter() {
    // Digits up to the next ";" (or the end) as a decimal number; an empty
    // parameter and one past the end read as 0. Parameters are 16-bit
    // signed numbers; larger ones are held at 32767, which every command
    // limits to the screen anyway.
    int value = 0;
    while (parameterPos_ < sequenceText_.size() && sequenceText_[parameterPos_] != ';') {
        value = std::min(32767, value * 10 + (sequenceText_[parameterPos_] - '0'));
        ++parameterPos_;
    }
    if (parameterPos_ < sequenceText_.size()) ++parameterPos_;  // the ";"
    return value;
}

void LocalEmulator::runAnsiCommand(std::uint8_t final) {
    const int x = console_.whereX();
    const int y = console_.whereY();
    switch (final) {
        case 'A':
        case 'B':
        case 'C':
        case 'D': {
            const int n = std::max(1, takeParameter());
            if (final == 'A') console_.gotoXY(x, std::max(1, y - n));
            if (final == 'B') console_.gotoXY(x, std::min(screenRows(), y + n));
            if (final == 'C') console_.gotoXY(std::min(kColumns, x + n), y);
            if (final == 'D') console_.gotoXY(std::max(1, x - n), y);
            break;
        }
        case 'H':
        case 'f': {
            const int row = std::clamp(takeParameter(), 1, screenRows());
            const int column = std::clamp(takeParameter(), 1, kColumns);
            console_.gotoXY(column, row);
            break;
        }
        case 'J':
            console_.clearWindow();
            break;
        case 'K':
            console_.clearToEol();
            break;
        case 'm':
            setRendition();
            break;
        case 's':
            savedColumn_ = static_cast<std::uint8_t>(x);
            savedRow_ = static_cast<std::uint8_t>(y);
            break;
        case 'u':
            console_.gotoXY(savedColumn_, savedRow_);
            break;
        default:
            break;
    }
}

void LocalEmulator::setRendition() {
    if (sequenceText_.empty()) sequenceText_ = "0";
    std::uint8_t a = console_.attribute();
    while (parameterPos_ < sequenceText_.size()) a = applyRendition(a, takeParameter());
    console_.setAttribute(a);
    recordColours();
}

void LocalEmulator::recordColours() {
    const std::uint8_t a = console_.attribute();
    if (binding_.textColor != nullptr) *binding_.textColor = a & 0x0F;
    if (binding_.textBackground != nullptr) *binding_.textBackground = a >> 4;
}

}  // namespace marq
