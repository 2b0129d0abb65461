#include "console/local_emulator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/rendition.h"
#include "platform/ascii.h"
#include "platform/cell_run.h"
#include "platform/avatar.h"

namespace marq {

namespace {
namespace ascii = platform::ascii;
namespace avatar = platform::avatar;
constexpr std::uint8_t kAvatarRepeat = avatar::kRepeat;
constexpr std::uint8_t kAvatarCommand = avatar::kCommand;
constexpr int kColumns = 80;

// The bytes an idle emulator draws as they are: all but those that start
// a sequence or that it acts on itself, and the console's own control
// characters (bell, backspace, line feed, carriage return).
constexpr std::array<bool, 256> kGlyph = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    for (std::uint8_t b : {ascii::kEscape, kAvatarRepeat, kAvatarCommand, ascii::kTab, ascii::kFormFeed}) t[b] = false;
    for (std::uint8_t b : {ascii::kBell, ascii::kBackspace, ascii::kLineFeed, ascii::kReturn}) t[b] = false;
    return t;
}();

constexpr std::array<bool, 256> kParameterCharacter = [] {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b) t[static_cast<std::size_t>(b)] = true;
    t[';'] = true;
    return t;
}();
bool isParameterCharacter(std::uint8_t b) { return kParameterCharacter[b]; }

// Eight bytes at a time, as one little-endian word: the high bit of each
// byte that is not a parameter character, that is neither "0".."9"
// (30h..39h) nor ";" (3Bh). Exact for every byte: no carry crosses one.
std::uint64_t nonParameterBytes(std::uint64_t x) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    const std::uint64_t from30 = (((x & kLow7) + 0x5050505050505050ull) | x) & kHigh;
    const std::uint64_t from3A = (((x & kLow7) + 0x4646464646464646ull) | x) & kHigh;
    const std::uint64_t semicolon = x ^ 0x3B3B3B3B3B3B3B3Bull;
    const std::uint64_t isSemicolon = ~(((semicolon & kLow7) + kLow7) | semicolon) & kHigh;
    return ~((from30 & ~from3A) | isSemicolon) & kHigh;
}

// The first byte from p on that is not a parameter character, or end:
// eight bytes a step while eight are left.
const std::uint8_t* skipParameters(const std::uint8_t* p, const std::uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            const std::uint64_t outside = nonParameterBytes(x);
            if (outside != 0) return p + std::countr_zero(outside) / 8;
            p += 8;
        }
    }
    while (p != end && kParameterCharacter[*p]) ++p;
    return p;
}

// How many of a word's bytes, as read from memory, are parameter
// characters before the first that is not one (8 if all are).
int leadingParameterBytes(std::uint64_t x) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(nonParameterBytes(x)) / 8;
    } else {
        int n = 0;
        while (n < 8 && kParameterCharacter[static_cast<std::uint8_t>(x >> (56 - 8 * n))]) ++n;
        return n;
    }
}

// Of the 32 bytes at text: the bit of each that is not a parameter
// character, and bit 32.
std::uint64_t nonParameterBits(const std::uint8_t* text) {
#if defined(__SSE2__)
    const auto half = [](const std::uint8_t* t) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        // x - B0h is (x - 30h) with its sign bit turned: below 10 as an
        // unsigned byte is below -118 as a signed one.
        const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(0xB0))),
                                             _mm_set1_epi8(static_cast<char>(10 ^ 0x80)));
        const __m128i semicolon = _mm_cmpeq_epi8(x, _mm_set1_epi8(';'));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, semicolon))) ^ 0xFFFFu;
    };
    return half(text) | (std::uint64_t{half(text + 16)} << 16) | (std::uint64_t{1} << 32);
#else
    std::uint64_t bits = std::uint64_t{1} << 32;
    for (int i = 0; i < 32; ++i)
        if (!kParameterCharacter[text[i]]) bits |= std::uint64_t{1} << i;
    return bits;
#endif
}

// The first n (1..8) bytes of a word read from memory, the others zero.
std::uint64_t leadingBytes(std::uint64_t x, int n) {
    if constexpr (std::endian::native == std::endian::little)
        return x & (~std::uint64_t{0} >> (8 * (8 - n)));
    else
        return x & (~std::uint64_t{0} << (8 * (8 - n)));
}

// Copies n bytes (n <= 256), sixteen a step. A memcpy of a length known
// only at run time may become a string move instruction, whose start-up
// costs more than the whole copy of a short piece.
void copyPiece(std::uint8_t* to, const char* from, std::size_t n) {
    if (n < 16) {
        for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(from[i]);
        return;
    }
    for (std::size_t i = 0; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);  // the last ones, again in part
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
    readMuted();
    // Through a copy, a piece at a time, with zeros behind it: the fast
    // paths read sixteen bytes at a time without looking where the text
    // ends (a zero ends a run, and no sequence reaches into them). Pieces
    // draw exactly what the whole text would, as texts do.
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), kPieceBytes);
        copyPiece(piece_.data(), text.data(), n);
        std::memset(piece_.data() + n, 0, kPieceSlack);
        feedPiece(piece_.data(), piece_.data() + n);
        text.remove_prefix(n);
    }
    handOverColours();
}

void LocalEmulator::feedPiece(const std::uint8_t* p, const std::uint8_t* const end) {
    while (p != end) {
        if (ansiState_ == AnsiState::idle && avatarState_ == AvatarState::idle) {
            if (!muted_) {
                p = drawIdle(p, end);
                if (p == end) break;
            }
        } else if (ansiState_ == AnsiState::control) {
            // The parameter characters of a sequence split over texts are
            // only collected: a run of them is appended at once.
            const auto* const q = skipParameters(p, end);
            if (q != p) {
                sequenceText_.append(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p)));
                p = q;
                if (p == end) break;
            }
        }
        byteStep(*p++);
    }
}

const std::uint8_t* LocalEmulator::drawIdle(const std::uint8_t* p, const std::uint8_t* const end) {
    // What an idle emulator meets most, handled here as stepping byte by
    // byte would, only cheaper: runs of characters drawn as they are, a
    // whole ANSI sequence inside the text (run straight from it), the
    // colour changes and cursor moves seen before by their bytes, and line
    // ends. The cursor's cell, the room left in its row and the attribute
    // stay in locals between them; the console has them back (returnPen)
    // before anything else runs on it. Anything else goes back to
    // byteStep(). The piece has kPieceSlack zeros behind its end.
    platform::LocalConsole& console = console_;
    platform::LocalConsole::Pen pen = console.takePen();
    std::uint8_t* cell = pen.row + 2 * (pen.column - 1);
    int room = pen.width - pen.column + 1;
    std::uint8_t coloured = 0;
    const auto handBack = [&] {
        pen.column = pen.width + 1 - room;
        console.returnPen(pen);
        if (coloured != 0) recordColours();
        coloured = 0;
    };
    const auto takeBack = [&] {
        pen = console.takePen();
        cell = pen.row + 2 * (pen.column - 1);
        room = pen.width - pen.column + 1;
    };
    for (;;) {
        // A run of characters, up to 32 at a time; it may be empty. Its end
        // is the first byte below 32, or the row's end. The bits of the
        // bytes that are not parameter characters come from the same 32
        // bytes, for the sequence that may start where the run ends.
        const int n = std::countr_zero(platform::cell_run::below32Bits(p));
        const std::uint64_t outside = nonParameterBits(p);
        if (n >= room) [[unlikely]] {
            // The row is full: the cursor wraps.
            platform::cell_run::storeCells(cell, p, room, pen.attribute);
            p += room;
            room = 0;
            handBack();
            takeBack();
            continue;
        }
        platform::cell_run::storeCells(cell, p, n, pen.attribute);
        p += n;
        cell += 2 * n;
        room -= n;
        if (n == 32) continue;
        const std::uint8_t b = *p;
        if (b == ascii::kEscape && p[1] == '[') {
            // The sequence's bytes after "[", up to its final, as one
            // word: a sequence seen before has its effect kept by them.
            const auto* const first = p + 2;
            std::uint64_t word;
            std::memcpy(&word, first, 8);
            int parameters = std::countr_zero(outside >> (n + 2));
            if (n + 2 + parameters >= 32) parameters = leadingParameterBytes(word);  // past the 32 bytes
            if (parameters < 8 && first + parameters < end) {
                const std::uint64_t key = leadingBytes(word, parameters + 1);
                const SequenceEffect& effect = sequenceEffects_[effectSlot(key)];
                if (effect.key == key) {
                    pen.attribute = static_cast<std::uint8_t>((pen.attribute & effect.keep) | effect.set);
                    coloured |= effect.colours;  // no branch: colours and moves come mixed
                    // Cursor forward: a column past the window is ignored,
                    // as the console ignores it.
                    const int column = std::min(kColumns, pen.width + 1 - room + effect.forward);
                    if (column <= pen.width) {
                        room = pen.width + 1 - column;
                        cell = pen.row + 2 * (column - 1);
                    }
                    p = first + parameters + 1;
                    continue;
                }
            }
            const auto* const q = skipParameters(first, end);
            if (q == end || q - first > static_cast<std::ptrdiff_t>(Text::capacity)) break;
            handBack();
            runWholeSequence(first, q);
            takeBack();
            p = q + 1;
            continue;
        }
        if (b == '\r') {
            cell = pen.row;
            room = pen.width;
            ++p;
            continue;
        }
        if (b == '\n') {
            handBack();
            console.lineFeed();
            takeBack();
            ++p;
            continue;
        }
        if (p == end || !kGlyph[b]) break;
        // A byte below 32 that is drawn as its glyph.
        cell[0] = b;
        cell[1] = pen.attribute;
        cell += 2;
        --room;
        ++p;
    }
    handBack();
    return p;
}

void LocalEmulator::runWholeSequence(const std::uint8_t* first, const std::uint8_t* final) {
    const std::string_view parameters(reinterpret_cast<const char*>(first), static_cast<std::size_t>(final - first));
    std::uint64_t key = 0;
    const bool keyed = final - first < 8;
    if (keyed) std::memcpy(&key, first, static_cast<std::size_t>(final - first) + 1);
    if (*final == 'm') {
        if (!keyed || !keepRendition(key, parameters)) setRendition(parameters);
    } else {
        runAnsiCommand(*final, parameters);
        if (keyed && *final == 'C') {
            const int n = std::max(1, ParameterReader(parameters).next());
            sequenceEffects_[effectSlot(key)] = SequenceEffect{key, 0xFF, 0, 0, static_cast<std::int16_t>(n)};
        }
    }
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
        case ascii::kEscape:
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
    if (b == ascii::kTab) {
        // To the next multiple of 8 (from columns 1..7 to 8); past column
        // 80 the console ignores the move.
        console_.gotoXY((console_.whereX() / 8 + 1) * 8, console_.whereY());
    } else if (b == ascii::kFormFeed) {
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

bool LocalEmulator::keepRendition(std::uint64_t key, std::string_view parameters) {
    // The parameters' masks, composed: (a & k1 | s1) & k2 | s2 is
    // a & (k1 & k2) | (s1 & k2 | s2). A reverse is not such a pair.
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
    if (reverse) return false;
    SequenceEffect& effect = sequenceEffects_[effectSlot(key)];
    effect = SequenceEffect{key, keep, set, 1, 0};
    console_.setAttribute(static_cast<std::uint8_t>((console_.attribute() & effect.keep) | effect.set));
    recordColours();
    return true;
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
