#include "usered/line_editor.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/pc_keys.h"

namespace marq {

namespace {

namespace keys = platform::keys;
namespace ascii = platform::ascii;

}  // namespace

CharSet CharSet::range(std::uint8_t first, std::uint8_t last) {
    CharSet set;
    // The counter is an int because a byte would wrap from 255 to 0 and the loop up to 255 would
    // never end.
    for (int c = first; c <= last; ++c) set.add(static_cast<std::uint8_t>(c));
    return set;
}

CharSet textCharacters() { return CharSet::range(32, 255); }
CharSet digitCharacters() { return CharSet::range('0', '9'); }
CharSet signedDigitCharacters() { return CharSet::range('0', '9').add('-'); }

void wipeBytes(void* bytes, std::size_t n) {
    // Writes through a volatile pointer are kept even when the buffer is about to go out of use.
    volatile auto* p = static_cast<volatile unsigned char*>(bytes);
    while (n-- > 0) *p++ = 0;
}

LineEditor::LineEditor(std::string_view text, std::size_t maximum, const CharSet& allowed, bool masked,
                       bool& overwrite)
    : maximum_(std::clamp<std::size_t>(maximum, 1, 255)), allowed_(allowed), masked_(masked), overwrite_(overwrite) {
    // A text longer than the maximum is cut here, before the copy for Esc is taken, so Esc gives
    // back the cut text.
    length_ = std::min(text.size(), maximum_);
    std::copy_n(text.data(), length_, text_.data());
    original_ = text_;
    originalLength_ = length_;
    // Starts behind the last character; in a full field of 5 that is position 6, where no
    // character can be typed.
    position_ = length_ + 1;
}

LineEditor::~LineEditor() {
    wipeBytes(text_.data(), text_.size());
    wipeBytes(original_.data(), original_.size());
}

void LineEditor::removeAt(std::size_t index) {
    // index counts from 0 and must be below length_: removing index 1 from "ABCD" leaves "ACD",
    // and the freed last place is zeroed.
    std::copy(text_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
              text_.begin() + static_cast<std::ptrdiff_t>(length_), text_.begin() + static_cast<std::ptrdiff_t>(index));
    --length_;
    text_[length_] = 0;
}

EditResult LineEditor::apply(std::uint16_t key) {
    const auto ch = static_cast<std::uint8_t>(key & 0xFF);
    switch (ch) {
        case ascii::kReturn:
            ended_ = true;
            return EditResult::Accepted;
        case ascii::kEscape:
            text_ = original_;
            length_ = originalLength_;
            ended_ = true;
            return EditResult::Cancelled;
        case ascii::kBackspace:
            if (position_ > 1) {
                removeAt(position_ - 2);
                --position_;
            }
            return EditResult::Editing;
        case ascii::kTab:
            return EditResult::Editing;
        case 0:
            break;
        default:
            if (!allowed_.contains(ch) || position_ > maximum_) return EditResult::Editing;
            if (position_ == length_ + 1) {
                text_[length_++] = static_cast<char>(ch);
            } else if (!overwrite_) {
                if (length_ == maximum_) return EditResult::Editing;
                std::copy_backward(text_.begin() + static_cast<std::ptrdiff_t>(position_ - 1),
                                   text_.begin() + static_cast<std::ptrdiff_t>(length_),
                                   text_.begin() + static_cast<std::ptrdiff_t>(length_ + 1));
                text_[position_ - 1] = static_cast<char>(ch);
                ++length_;
            } else {
                text_[position_ - 1] = static_cast<char>(ch);
            }
            ++position_;
            return EditResult::Editing;
    }
    switch (key) {
        case keys::kHome: position_ = 1; break;
        case keys::kEnd: position_ = length_ + 1; break;
        case keys::kLeft:
            if (position_ > 1) --position_;
            break;
        case keys::kRight:
            if (position_ <= length_ && position_ <= maximum_) ++position_;
            break;
        case keys::kInsert: overwrite_ = !overwrite_; break;
        case keys::kDelete:
            if (position_ <= maximum_ && position_ <= length_) removeAt(position_ - 1);
            break;
        default: break;
    }
    return EditResult::Editing;
}

CountedString<255> LineEditor::shown() const {
    CountedString<255> out;
    for (std::size_t i = 0; i < length_; ++i) out += masked_ ? kMaskCharacter : text_[i];
    while (out.size() < maximum_) out += ended_ ? ' ' : kFillCharacter;
    return out;
}

}  // namespace marq
