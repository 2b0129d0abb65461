// The sysop's user editor on the local screen: the image of labels that is
// copied over the whole screen, the values written over it, and the
// highlight of the current field's label.
#pragma once

#include <array>
#include <cstdint>

#include "usered/editor_fields.h"
#include "usered/editor_lists.h"
#include "records/user_record.h"

namespace marq {

// 80 x 25 cells, character and attribute, as the screen memory holds them:
// every label (first character of each word white, the second light cyan,
// the rest cyan), the bullets behind the labels of the first three columns
// and the dots in front of the settings, on black. Rows 24 and 25 empty.
using EditorImage = std::array<std::uint8_t, 4000>;
const EditorImage& editorImage();

// The lists the Protocol and Language fields show names from.
struct EditorLists {
    LanguageList languages;
    ProtocolList protocols;
};

// Every value at its value column in white on black: texts, numbers and
// the other fields padded to their width, the settings as their glyph.
// timeLeft is the caller's time left.
void drawEditorValues(const UserRecord& record, std::uint16_t timeLeft, const EditorLists& lists);

// What one field shows (a setting: its glyph alone).
Text fieldValueText(const UserRecord& record, const EditorField& field, std::uint16_t timeLeft,
                    const EditorLists& lists);

// Puts a blue background on the field's label, from its highlight start up
// to and including the first bullet (up to column 79 when none comes), or
// takes background and blink off the same cells.
void highlightLabel(const EditorField& field, bool on);

}  // namespace marq
