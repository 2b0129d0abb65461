// The masked editor of a date (MM-DD-YY, 8 characters) or a time (HH:MM,
// 5 characters), as a pure state machine like the line editor: digits and
// blanks replace the character under the cursor, the cursor steps over the
// separators, and Enter is only taken for a valid text. The draw-and-poll
// loop is editDateTime in field_editors.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/counted_string.h"
#include "usered/line_editor.h"

namespace marq {

enum class DateTimeKind { Date, Time };

// The part of a date or time text that makes it invalid, as the edit
// position the cursor is put on (4: day or minute, 1: month or hour, 7:
// year, tested in that order), or 0 for a valid text. Each two-character
// part of `text` is normalised first (a digit and a blank either way round
// become "0" and the digit; two blanks stay and count as 0), also when the
// text is found invalid.
int dateTimeFault(CountedString<8>& text, DateTimeKind kind);

class DateTimeEditor {
public:
    // A text shorter than the form (an empty date, say) is filled up with
    // blanks and the form's separators; zero bytes count as blanks.
    DateTimeEditor(std::string_view text, DateTimeKind kind);

    EditResult apply(std::uint16_t key);

    const CountedString<8>& text() const { return text_; }
    // Edit position, from 1 (1 .. length + 1).
    int position() const { return position_; }
    // The text with each blank drawn as the fill character.
    CountedString<8> shown() const;

private:
    bool separatorAt(int position) const;
    void stepRight();

    CountedString<8> text_;
    CountedString<8> original_;
    DateTimeKind kind_;
    int position_ = 1;
};

}  // namespace marq
