#include "console/local_emulator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "console/rendition.h"
#include "platform/avatar.h"

namespace marq {

namespace {
constexpr std::uint8_t kEsc = 27;
namespace avatar = platform::avatar;
constexpr std::uint8_t kAvatarRepeat = avatar::kRepeat;
constexpr std::uint8_t kAvatarCommand = avatar::kCommand;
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

constexpr std::array<bool, 256> kParameterCharacter = [] {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b) t[static_cast<std::size_t>(b)] = true;
    t[';'] = true;
    return t;
}();
bool isParameterCharacter(std::uint8_t b) { return kParameterCharacter[b]; }

// The first byte from p on that is not a parameter character ("0".."9",
// ";", that is 30h..3Bh), or end: eight bytes a step as one little-endian
// word while eight are left.
const std::uint8_t* skipParameters(const std::uint8_t* p, const std::uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            // The high bit of each byte at 30h or above, and at 3Ch or
            // above, exact for every byte (no carry crosses a byte).
            const std::uint64_t from30 = (((x & kLow7) + 0x5050505050505050ull) | x) & kHigh;
            const std::uint64_t from3C = (((x & kLow7) + 0x4444444444444444ull) | x) & kHigh;
            const std::uint64_t outside = (~from30 | from3C) & kHigh;
            if (outside != 0) return p + std::countr_zero(outside) / 8;
            p += 8;
        }
    }
    while (p != end && kParameterCharacter[*p]) ++p;
    return p;
}

// Reads the parameters of a sequence from the front: digits up to the next
// ";" (or the end) as a decimal number; an empty parameter and one past
// the end read as 0. Parameters are 16-bit signed numbers; larger ones are
// held at 32767, which every command limits to the screen anyway.
class ParameterReader {
public:
    explicit ParameterReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
    int next() {
        int value = 0;
        for (; p_ != end_ && *p_ != ';'; ++p_) value = std::min(32767, value * 10 + (*p_ - '0'));
        if (p_ != end_) ++p_;  // past the ";"
        return value;
    }

private:
    const char* p_;
    const char* end_;
};
}  // namespace

void LocalEmulator::reset() {
    ansiState_ = AnsiState::idle;
    avatarState_ = AvatarState::idle;
    sequenceText_.clear();
}

void LocalEmulator::handOverColours() {
    if (!coloursPending_) return;
    coloursPending_ = false;
    if (sink_ != nullptr)
        sink_->recordColours(static_cast<std::uint8_t>(pendingAttribute_ & 0x0F),
                             static_cast<std::uint8_t>(pendingAttribute_ >> 4));
}

void LocalEmulator::feed(std::string_view text) {
    // Held here, not read through this on every use: a store into the
    // screen's bytes might, for all the compiler knows, have changed it.
    platform::LocalConsole& console = console_;
    readMuted();
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        // Shortcuts that come to the same as stepping byte by byte, only
        // cheaper: a whole ANSI sequence inside the text runs straight from
        // it; the parameter characters of a sequence split over texts are
        // only collected, so a run of them is appended at once; and runs of
        // characters that are drawn as they are go to the console at once.
        if (ansiState_ == AnsiState::idle && avatarState_ == AvatarState::idle) {
            if (*p == kEsc) {
                if (end - p >= 3 && p[1] == '[') {
                    const auto* const first = p + 2;
                    const auto* const q = skipParameters(first, end);
                    if (q != end && q - first <= static_cast<std::ptrdiff_t>(Text::capacity)) {
                        if (!muted_) {
                            const std::string_view parameters(reinterpret_cast<const char*>(first),
                                                              static_cast<std::size_t>(q - first));
                            // A colour change, by far the most common,
                            // without the general dispatch.
                            if (*q == 'm' && end - first >= 8 && q - first <= 8) {
                                std::uint64_t word;
                                std::memcpy(&word, first, 8);
                                const int unused = 8 * (8 - static_cast<int>(q - first));
                                word = unused == 64 ? 0 : word & (~std::uint64_t{0} >> unused);
                                const RenditionEffect& effect = renditionEffects_[effectSlot(word)];
                                if (effect.word == word) {
                                    console.setAttribute(static_cast<std::uint8_t>((console.attribute() & effect.keep) | effect.set));
                                    recordColours();
                                } else {
                                    setRenditionOf(word, parameters);
                                }
                            } else if (*q == 'm') {
                                setRendition(parameters);
                            } else if (*q == 'C') {
                                // Cursor forward, the art's way of skipping blanks.
                                const int n = std::max(1, ParameterReader(parameters).next());
                                console.gotoXY(std::min(kColumns, console.whereX() + n), console.whereY());
                            } else {
                                runAnsiCommand(*q, parameters);
                            }
                        }
                        p = q + 1;
                        continue;
                    }
                }
                ansiState_ = AnsiState::escape;
                if (++p != end && *p == '[') {
                    ansiState_ = AnsiState::control;
                    ++p;
                }
                continue;
            }
            if (!muted_) {
                const std::size_t drawn = console.writeWhile(
                    std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), kGlyph);
                p += drawn;
                // Line ends (and bell and backspace) are the console's own,
                // a run of them (CR LF) in one write.
                if (p != end && kConsoleControl[*p]) {
                    const auto* q = p + 1;
                    while (q != end && kConsoleControl[*q]) ++q;
                    console.write(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p)));
                    p = q;
                    continue;
                }
                if (drawn > 0) continue;
            }
        } else if (ansiState_ == AnsiState::control) {
            const auto* const q = skipParameters(p, end);
            if (q != p) {
                sequenceText_.append(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p)));
                p = q;
                if (p == end) break;
            }
        }
        byteStep(*p++);
    }
    handOverColours();
}

void LocalEmulator::step(std::uint8_t b) {
    readMuted();
    byteStep(b);
    handOverColours();
}

void LocalEmulator::byteStep(std::uint8_t b) {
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
                if (!muted_) runAnsiCommand(b, sequenceText_.view());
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
    if (muted_) return;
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
                if (!muted_ && sequenceText_.byte(1) > 0)
                    console_.write(std::string(sequenceText_.byte(1), sequenceText_[0]));
                reset();
            }
            return;
        case AvatarState::command:
            if (!muted_) {
                const int x = console_.whereX();
                const int y = console_.whereY();
                switch (b) {
                    case avatar::kBlink:
                        console_.setAttribute(static_cast<std::uint8_t>(console_.attribute() | 0x80));
                        break;
                    case avatar::kUp:
                        if (y > 1) console_.gotoXY(x, y - 1);
                        break;
                    case avatar::kDown:
                        if (y < screenRows()) console_.gotoXY(x, y + 1);
                        break;
                    case avatar::kLeft:
                        if (x > 1) console_.gotoXY(x - 1, y);
                        break;
                    case avatar::kRight:
                        if (x < kColumns) console_.gotoXY(x + 1, y);
                        break;
                    case avatar::kClearToEnd:
                        console_.clearToEol();
                        break;
                    default:
                        break;
                }
            }
            if (b == avatar::kAttribute)
                avatarState_ = AvatarState::attribute;
            else if (b == avatar::kPosition)
                avatarState_ = AvatarState::position;
            else
                reset();
            return;
        case AvatarState::attribute:
            if (!muted_) console_.setAttribute(b);
            recordColours();
            reset();
            return;
        case AvatarState::position:
            sequenceText_.append(static_cast<char>(b));
            if (sequenceText_.size() == 2) {
                // Not limited: the console ignores a place outside the window.
                if (!muted_) console_.gotoXY(sequenceText_.byte(1), sequenceText_.byte(0));
                reset();
            }
            return;
        case AvatarState::idle:
            return;
    }
}

void LocalEmulator::runAnsiCommand(std::uint8_t final, std::string_view parameters) {
    ParameterReader reader(parameters);
    const int x = console_.whereX();
    const int y = console_.whereY();
    switch (final) {
        case 'A':
        case 'B':
        case 'C':
        case 'D': {
            const int n = std::max(1, reader.next());
            if (final == 'A') console_.gotoXY(x, std::max(1, y - n));
            if (final == 'B') console_.gotoXY(x, std::min(screenRows(), y + n));
            if (final == 'C') console_.gotoXY(std::min(kColumns, x + n), y);
            if (final == 'D') console_.gotoXY(std::max(1, x - n), y);
            break;
        }
        case 'H':
        case 'f': {
            const int row = std::clamp(reader.next(), 1, screenRows());
            const int column = std::clamp(reader.next(), 1, kColumns);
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
            setRendition(parameters);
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

void LocalEmulator::setRenditionOf(std::uint64_t word, std::string_view parameters) {
    RenditionEffect& effect = renditionEffects_[effectSlot(word)];
    if (effect.word != word) {
        // The parameters' masks, composed: (a & k1 | s1) & k2 | s2 is
        // a & (k1 & k2) | (s1 & k2 | s2). A reverse is worked out on its own.
        std::uint8_t keep = 0xFF, set = 0;
        int value = 0;
        bool reverse = false;
        const auto compose = [&] {
            if (value == 7) {
                reverse = true;
            } else if (value < 48) {
                const RenditionMasks m = kRenditionMasks[static_cast<std::size_t>(value)];
                keep &= m.keep;
                set = static_cast<std::uint8_t>((set & m.keep) | m.set);
            }
            value = 0;
        };
        for (const char c : parameters) {
            if (c == ';')
                compose();
            else
                value = std::min(32767, value * 10 + (c - '0'));
        }
        if (parameters.empty() || parameters.back() != ';') compose();
        if (reverse) {
            setRendition(parameters);
            return;
        }
        effect = RenditionEffect{word, keep, set};
    }
    console_.setAttribute(static_cast<std::uint8_t>((console_.attribute() & effect.keep) | effect.set));
    recordColours();
}

void LocalEmulator::setRendition(std::string_view parameters) {
    // Each parameter in turn, as the reader takes them: no parameter at all
    // reads as a single 0, a ";" at the end adds none.
    std::uint8_t a = console_.attribute();
    int value = 0;
    for (const char c : parameters) {
        if (c == ';') {
            a = applyRendition(a, value);
            value = 0;
        } else {
            value = std::min(32767, value * 10 + (c - '0'));
        }
    }
    if (parameters.empty() || parameters.back() != ';') a = applyRendition(a, value);
    console_.setAttribute(a);
    recordColours();
}

}  // namespace marq
