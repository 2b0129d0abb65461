// The line editor of the sysop's field editors, as a pure state machine:
// apply() takes one key code and changes the text and the edit position;
// the loop that polls the keys and draws the field lives in
// field_editors.h. Keeping the two apart lets every key rule be tested as
// a table of keys and the text and position they leave.
//
// The text is held in fixed buffers that are wiped when the editor ends,
// since the same editor takes a new password.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "support/counted_string.h"

namespace marq {

// The characters a field admits.
class CharSet {
public:
    static CharSet range(std::uint8_t first, std::uint8_t last);
    CharSet& add(std::uint8_t c) {
        bits_.set(c);
        return *this;
    }
    bool contains(std::uint8_t c) const { return bits_.test(c); }

private:
    std::bitset<256> bits_;
};

// Text fields of the user editor: 32 to 255.
CharSet textCharacters();
// Number fields: "0" to "9"; the signed field also "-".
CharSet digitCharacters();
CharSet signedDigitCharacters();

// Marks the empty part of a field while it is edited.
inline constexpr char kFillCharacter = static_cast<char>(177);
// Shown for each character of a masked (password) text.
inline constexpr char kMaskCharacter = '*';

enum class EditResult { Editing, Accepted, Cancelled };

class LineEditor {
public:
    // overwrite is the editors' shared insert/overwrite mode: Insert flips
    // it, and it stays flipped for the next editor.
    LineEditor(std::string_view text, std::size_t maximum, const CharSet& allowed, bool masked, bool& overwrite);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    EditResult apply(std::uint16_t key);

    std::string_view text() const { return {text_.data(), length_}; }
    // Edit position, from 1 (1 .. maximum + 1).
    std::size_t position() const { return position_; }
    std::size_t maximum() const { return maximum_; }
    // What the field shows: while editing the text (or a mask character
    // for each of its characters) and fill characters up to the maximum;
    // once ended, the text and blanks.
    CountedString<255> shown() const;

private:
    void removeAt(std::size_t index);

    std::array<char, 255> text_{};
    std::array<char, 255> original_{};
    std::size_t length_ = 0;
    std::size_t originalLength_ = 0;
    std::size_t maximum_;
    std::size_t position_ = 1;
    CharSet allowed_;
    bool masked_;
    bool& overwrite_;
    bool ended_ = false;
};

// Overwrites n bytes in a way the compiler keeps (for texts that held a
// password).
void wipeBytes(void* bytes, std::size_t n);

}  // namespace marq
