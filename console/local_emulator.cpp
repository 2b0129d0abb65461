#include "console/local_emulator.h"

#include <algorithm>
#include <array>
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

// The bytes an idle emulator draws as they are: all but those that start
// a sequence or that it acts on itself, and the console's own control
// characters (bell, backspace, line feed, carriage return).
constexpr std::array<bool, 256> kGlyph = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    for (std::uint8_t b : {kEsc, kAvatarRepeat, kAvatarCommand, kTab, kFormFeed}) t[b] = false;
    for (std::uint8_t b : {7, 8, 10, 13}) t[b] = false;
    return t;
}();
constexpr std::array<bool, 256> kConsoleControl = [] {
    std::array<bool, 256> t{};
    for (std::uint8_t b : {7, 8, 10, 13}) t[b] = true;
    return t;
}();

bool isParameterCharacter(std::uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }
}  // namespace

void LocalEmulator::reset() {
    ansiState_ = AnsiState::idle;
    avatarState_ = AvatarState::idle;
    sequenceText_.clear();
    parameterPos_ = 0;
}

void LocalEmulator::feed(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        // Shortcuts that come to the same as stepping byte by byte, only
        // cheaper: the parameter characters of an ANSI sequence are only
        // collected, so a run of them is appended at once; ESC "[" of an
        // idle emulator goes straight to the control state; and runs of
        // characters that are drawn as they are go to the console at once.
        if (ansiState_ == AnsiState::control) {
            const auto* q = p;
            while (q != end && isParameterCharacter(*q)) ++q;
            if (q != p) {
                sequenceText_.append(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p)));
                p = q;
                if (p == end) break;
            }
            // The final byte, as step() takes it; a colour change, by far
            // the most common, without the general dispatch.
            if (!muted()) {
                if (*p == 'm')
                    setRendition();
                else
                    runAnsiCommand(*p);
            }
            reset();
            ++p;
            continue;
        } else if (ansiState_ == AnsiState::idle && avatarState_ == AvatarState::idle) {
            if (*p == kEsc) {
                ansiState_ = AnsiState::escape;
                if (++p != end && *p == '[') {
                    ansiState_ = AnsiState::control;
                    ++p;
                }
                continue;
            }
            if (!muted()) {
                const std::size_t drawn = console_.writeWhile(
                    std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), kGlyph);
                p += drawn;
                // Line ends (and bell and backspace) are the console's own.
                if (p != end && kConsoleControl[*p]) {
                    console_.write(std::string_view(reinterpret_cast<const char*>(p), 1));
                    ++p;
                    continue;
                }
                if (drawn > 0) continue;
            }
        }
        step(*p++);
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
            if (isParameterCharacter(b)) {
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
    const char* const text = sequenceText_.data();
    const std::size_t size = sequenceText_.size();
    std::size_t i = parameterPos_;
    int value = 0;
    for (; i < size && text[i] != ';'; ++i) value = std::min(32767, value * 10 + (text[i] - '0'));
    parameterPos_ = i < size ? i + 1 : i;  // past the ";"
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
    // Each parameter in turn, as takeParameter() reads them: no parameter
    // at all reads as a single 0, a ";" at the end adds none.
    std::uint8_t a = console_.attribute();
    const char* const text = sequenceText_.data();
    const std::size_t size = sequenceText_.size();
    int value = 0;
    for (std::size_t i = parameterPos_; i < size; ++i) {
        if (text[i] == ';') {
            a = applyRendition(a, value);
            value = 0;
        } else {
            value = std::min(32767, value * 10 + (text[i] - '0'));
        }
    }
    if (size == 0 || text[size - 1] != ';') a = applyRendition(a, value);
    parameterPos_ = size;
    console_.setAttribute(a);
    recordColours();
}

void LocalEmulator::recordColours() {
    const std::uint8_t a = console_.attribute();
    if (sink_ != nullptr) sink_->recordColours(static_cast<std::uint8_t>(a & 0x0F), static_cast<std::uint8_t>(a >> 4));
}

}  // namespace marq
