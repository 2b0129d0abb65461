// The fields of the sysop's user editor as data: where each label and value
// stands, which part of the record it shows, and how it is edited. The
// screen, the movement between fields and the field actions all read this
// one table.
#pragma once

#include <cstdint>
#include <span>

#include "support/counted_string.h"
#include "records/user_record.h"

namespace marq {

enum class FieldKind : std::uint8_t {
    Text,        // a text of the record, capacity `size`
    Password,    // passwordCrc: shown "NOT ViSiBLE  ", a new password typed
    Byte,        // numbers of the record, by their editors
    Word,
    Long,
    TimeLeft,    // doorState().timeLeft, edited as a signed number
    FlagSet,     // one of the four flag sets
    Sex,         // 0 Unknown, 1 Male, 2 Female, stepped
    Protocol,    // stepped through the protocol list
    Language,    // stepped through the language list
    DateFormat,  // 1..4, stepped
    Date,        // MM-DD-YY
    Time,        // HH:MM
    Setting,     // bit `size` - 1 of the attribute byte at `offset`
};

struct EditorField {
    const char* label;
    std::uint8_t group;   // screen column: 0 first, 1 second, 2 third, 3 settings
    std::uint8_t row;     // 1..23
    std::uint8_t labelX;  // column of the label's first character
    FieldKind kind;
    std::uint16_t offset;  // in the user record; unused for TimeLeft
    std::uint8_t size;     // text capacity, or setting number 1..8
};

// Every field, column by column from the top: Down and Up step through
// them in this order.
std::span<const EditorField> editorFields();

// Index of the field with this label; -1 when there is none.
int fieldIndex(const char* label);

// The column where a field's value stands (a setting: its glyph).
int valueColumn(const EditorField& field);
// The column where a field's label highlight starts: 1, 25, 54 or 60.
int highlightStart(const EditorField& field);

// The field that Up, Down, Left or Right goes to from field `from` (keys
// are PC key codes); `from` for any other key. Down and Up follow the
// columns and run on to the next column's top (the last field back to the
// first); Right and Left follow the rows and run on to the next row's
// first field (the last field back to the first).
int moveField(int from, std::uint16_t key);

// The text of a record's text field (capacity `size`), and writing it.
Text recordText(const UserRecord& record, const EditorField& field);
void setRecordText(UserRecord& record, const EditorField& field, std::string_view text);

}  // namespace marq
