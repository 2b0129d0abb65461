#include "platform/key_decoder.h"

#include "platform/ascii.h"
#include "platform/pc_keys.h"

namespace marq::platform {

namespace {

enum class Modifier { none, shift, alt, ctrl };

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4). The PC has
// one code per key and shift state; Ctrl wins over Alt over Shift.
Modifier modifierOf(int parameter) {
    // Parameter 5 gives m = 4, which is Ctrl; 6 (Ctrl+Shift) gives 5 and is still Ctrl, because
    // bit 4 is tested first. An absent parameter arrives as 1 and gives none.
    const int m = parameter - 1;
    if (m <= 0) return Modifier::none;
    if (m & 4) return Modifier::ctrl;
    if (m & 2) return Modifier::alt;
    return Modifier::shift;
}

// The order is that of the rows of kNavScan, which navKey() indexes by the enumerator's value;
// change both together.
enum class Nav { up, down, right, left, home, end, insert, del, pageUp, pageDown };

// Scan codes of the grey keys: alone (and with Shift), with Ctrl, with Alt.
constexpr std::uint8_t kNavScan[10][3] = {
    {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4D, 0x74, 0x9D}, {0x4B, 0x73, 0x9B}, {0x47, 0x77, 0x97},
    {0x4F, 0x75, 0x9F}, {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1}};

// The scan code goes in the high byte with a zero character byte: Ctrl with up gives 8D00h. Shift
// falls through to the plain column.
std::uint16_t navKey(Nav k, Modifier m) {
    const auto& row = kNavScan[static_cast<int>(k)];
    const std::uint8_t scan = m == Modifier::ctrl ? row[1] : m == Modifier::alt ? row[2] : row[0];
    return static_cast<std::uint16_t>(scan << 8);
}

// F1..F12 alone, with Shift, with Ctrl, with Alt.
std::uint16_t functionKey(int n, Modifier m) {
    // A number outside 1..12 leaves scan at 0, and push() ignores the resulting key 0.
    int scan = 0;
    const int column = m == Modifier::shift ? 1 : m == Modifier::ctrl ? 2 : m == Modifier::alt ? 3 : 0;
    if (n >= 1 && n <= 10) {
        // The bases are one below F1's code, since n counts from 1: plain F1 is 3Ah + 1 = 3Bh. The
        // F11 and F12 bases below are F11's own codes.
        constexpr int kBase[4] = {0x3A, 0x53, 0x5D, 0x67};
        scan = kBase[column] + n;
    } else if (n == 11 || n == 12) {
        constexpr int kBase[4] = {0x85, 0x87, 0x89, 0x8B};
        scan = kBase[column] + (n - 11);
    }
    return static_cast<std::uint16_t>(scan << 8);
}

// The cursor keys' final letters, shared by the CSI and SS3 forms.
bool navOfFinal(std::uint8_t final, Nav& k) {
    switch (final) {
        case 'A': k = Nav::up; return true;
        case 'B': k = Nav::down; return true;
        case 'C': k = Nav::right; return true;
        case 'D': k = Nav::left; return true;
        case 'H': k = Nav::home; return true;
        case 'F': k = Nav::end; return true;
        default: return false;
    }
}

}  // namespace

std::uint16_t KeyDecoder::takeKey() {
    if (keys_.empty()) return 0;
    const std::uint16_t k = keys_.front();
    keys_.pop_front();
    return k;
}

// Gives the numeric field at index, counted from 0 between semicolons, or fallback when that field
// is empty or absent. With "1;5", index 1 gives 5; with no parameters at all, index 0 gives the
// fallback.
int KeyDecoder::parameter(int index, int fallback) const {
    int field = 0;
    int value = 0;
    bool any = false;
    // The loop runs one step past the last byte so that the end of the text closes the final field
    // as a semicolon would.
    for (int i = 0; i <= paramLength_; ++i) {
        if (i == paramLength_ || params_[i] == ';') {
            if (field == index) return any ? value : fallback;
            ++field;
            value = 0;
            any = false;
        } else if (value < 1000) {
            value = value * 10 + (params_[i] - '0');
            any = true;
        }
    }
    return fallback;
}

void KeyDecoder::settle(std::int64_t nowMs) {
    // The time runs from startedMs_, set at the ESC or the UTF-8 lead byte and not renewed by the
    // bytes that follow, so the whole sequence has to finish within the time-out. A wait of
    // exactly kEscapeTimeoutMs already settles.
    if (state_ == State::ground || nowMs - startedMs_ < kEscapeTimeoutMs) return;
    if (state_ == State::escape) push(keys::kEscape);
    if (state_ == State::ss3 && paramLength_ == 0) push(keys::altKey('O'));
    // Anything else half-read (CSI, UTF-8) is dropped.
    state_ = State::ground;
    character_.reset();
}

void KeyDecoder::feed(std::uint8_t b, std::int64_t nowMs) {
    // A byte that comes after the time-out does not continue the sequence.
    settle(nowMs);
    switch (state_) {
        case State::ground:
            ground(b, nowMs);
            return;
        case State::escape:
            if (b == '[' || b == 'O') {
                state_ = b == '[' ? State::csi : State::ss3;
                paramLength_ = 0;
                unusable_ = false;
            } else if (b == ascii::kEscape) {
                push(keys::kEscape);  // Esc, and a new sequence may start
                startedMs_ = nowMs;
            } else if (keys::altKey(static_cast<char>(b)) != 0) {
                push(keys::altKey(static_cast<char>(b)));
                state_ = State::ground;
            } else {
                push(keys::kEscape);
                state_ = State::ground;
                ground(b, nowMs);
            }
            return;
        case State::csi:
            if (b == '[' && paramLength_ == 0 && !unusable_) {
                state_ = State::linuxFunction;
            } else if ((b >= '0' && b <= '9') || b == ';') {
                if (paramLength_ < static_cast<int>(sizeof params_))
                    params_[paramLength_++] = static_cast<char>(b);
                else
                    unusable_ = true;
            } else if (b >= 0x20 && b <= 0x3F) {
                unusable_ = true;  // private markers (mouse, focus), sub-parameters, intermediates
            } else if (b >= 0x40 && b <= 0x7E) {
                state_ = State::ground;
                if (!unusable_) finishCsi(b);
            } else {
                state_ = State::ground;  // broken off: the byte stands on its own
                ground(b, nowMs);
            }
            return;
        case State::ss3:
            if ((b >= '0' && b <= '9') || b == ';') {
                if (paramLength_ < static_cast<int>(sizeof params_)) params_[paramLength_++] = static_cast<char>(b);
            } else if (b >= 0x40 && b <= 0x7E) {
                state_ = State::ground;
                finishSs3(b);
            } else {
                if (paramLength_ == 0) push(keys::altKey('O'));
                state_ = State::ground;
                ground(b, nowMs);
            }
            return;
        case State::linuxFunction:
            state_ = State::ground;
            if (b >= 'A' && b <= 'E')
                push(functionKey(b - 'A' + 1, Modifier::none));
            else if (b < 0x20)
                ground(b, nowMs);
            return;
        case State::utf8: {
            std::uint8_t byte = 0;
            const Utf8Reader::Step step = character_.next(b, byte);
            if (step == Utf8Reader::Step::more) return;
            state_ = State::ground;
            if (step == Utf8Reader::Step::character) push(byte);
            if (step == Utf8Reader::Step::notContinuation) ground(b, nowMs);
            return;
        }
    }
}

void KeyDecoder::ground(std::uint8_t b, std::int64_t nowMs) {
    if (b == ascii::kEscape) {
        state_ = State::escape;
        startedMs_ = nowMs;
    } else if (b < 0x80) {
        push(keys::asciiKey(b));
    } else if (character_.begin(b)) {
        state_ = State::utf8;
        startedMs_ = nowMs;
    }
    // Other bytes of 80h and above cannot start a UTF-8 character: dropped.
}

void KeyDecoder::finishCsi(std::uint8_t final) {
    // The modifier is the second field: ESC [ 1 ; 5 A has parameter 5, so it becomes Ctrl with up.
    // Without a second field the fallback 1 means no modifier.
    const Modifier m = modifierOf(parameter(1, 1));
    Nav k;
    if (navOfFinal(final, k)) {
        push(navKey(k, m));
    } else if (final >= 'P' && final <= 'S') {
        push(functionKey(final - 'P' + 1, m));
    } else if (final == 'Z') {
        push(keys::kShiftTab);
    } else if (final == '~') {
        const int n = parameter(0, 0);
        switch (n) {
            case 1: case 7: push(navKey(Nav::home, m)); break;
            case 2: push(navKey(Nav::insert, m)); break;
            case 3: push(navKey(Nav::del, m)); break;
            case 4: case 8: push(navKey(Nav::end, m)); break;
            case 5: push(navKey(Nav::pageUp, m)); break;
            case 6: push(navKey(Nav::pageDown, m)); break;
            // The numbering skips 16 and 22, hence the three different offsets: 15 - 10 is F5, 17
            // - 11 is F6 and 23 - 12 is F11.
            case 11: case 12: case 13: case 14: case 15: push(functionKey(n - 10, m)); break;
            case 17: case 18: case 19: case 20: case 21: push(functionKey(n - 11, m)); break;
            case 23: case 24: push(functionKey(n - 12, m)); break;
            default: break;
        }
    }
}

void KeyDecoder::finishSs3(std::uint8_t final) {
    // Here a lone parameter is the modifier (ESC O 5 A).
    int fields = 1;
    for (int i = 0; i < paramLength_; ++i)
        if (params_[i] == ';') ++fields;
    // Taking the last field serves both spellings: "5" has one field and "1;5" has two, and both
    // give 5, which is Ctrl.
    const Modifier m = modifierOf(parameter(fields - 1, 1));
    Nav k;
    if (navOfFinal(final, k)) {
        push(navKey(k, m));
    } else if (final >= 'P' && final <= 'S') {
        push(functionKey(final - 'P' + 1, m));
    } else if (final == 'M') {
        push(keys::kEnter);  // keypad Enter in application mode
    } else if (final >= 'a' && final <= 'd') {
        // rxvt's Ctrl with the arrows
        constexpr Nav kArrows[4] = {Nav::up, Nav::down, Nav::right, Nav::left};
        push(navKey(kArrows[final - 'a'], Modifier::ctrl));
    }
}

}  // namespace marq::platform
