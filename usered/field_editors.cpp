#include "usered/field_editors.h"

#include <algorithm>

#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/sysop/hot_keys.h"
#include "door/sysop/status_line.h"
#include "platform/pc_colours.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "support/text_routines.h"
#include "support/timing.h"
#include "usered/date_time_editor.h"
#include "usered/flag_set_editor.h"
#include "usered/number_text.h"

namespace marq {

namespace {

namespace colour = platform::colour;
constexpr int kBeepHertz = 1000;
constexpr int kBeepFrames = 10;

platform::LocalConsole& local() { return platform::localConsole(); }

// Where a field starts: the local cursor when the editor is called, held
// in screen coordinates. Cells are put as glyphs, so that a stored control
// byte shows instead of moving the cursor.
struct FieldStart {
    int x = local().window().left + local().whereX() - 1;
    int y = local().window().top + local().whereY() - 1;

    // A field that would run past the row's end starts further left, so
    // that every position of it can be seen.
    FieldStart() = default;
    explicit FieldStart(std::uint8_t width) {
        x = std::max(1, std::min(x, platform::LocalConsole::kColumns + 1 - width));
    }

    // The field's cells from the start, then the cursor on its position
    // (from 1).
    void draw(std::string_view shown, std::size_t cursor) const {
        platform::LocalConsole& c = local();
        for (std::size_t i = 0; i < shown.size() && x + static_cast<int>(i) <= platform::LocalConsole::kColumns; ++i)
            c.putCell(x + static_cast<int>(i), y, static_cast<std::uint8_t>(shown[i]), c.attribute());
        const platform::LocalConsole::Window w = c.window();
        c.gotoXY(x - w.left + static_cast<int>(cursor), y - w.top + 1);
    }
};

// One line edit of text from the field start; the result stays in text.
EditResult runLineEditor(Text& text, std::uint8_t maximum, const CharSet& allowed, bool masked,
                         const FieldStart& at) {
    setCursorShape(overwriteMode());
    LineEditor editor(text.view(), maximum, allowed, masked, overwriteMode());
    EditResult result = EditResult::Editing;
    while (result == EditResult::Editing) {
        at.draw(editor.shown().view(), editor.position());
        const bool wasOverwrite = overwriteMode();
        result = editor.apply(nextSysopKey());
        if (overwriteMode() != wasOverwrite) setCursorShape(overwriteMode());
    }
    text.assign(editor.text());
    at.draw(editor.shown().view(), text.size() + 1);
    return result;
}

// A number's digits from the field start, blanked up to the width.
void showNumber(const NumberText& digits, std::uint8_t width, const FieldStart& at) {
    Text shown(digits.view());
    while (shown.size() < width) shown += ' ';
    at.draw(shown.view(), digits.size() + 1);
}

template <typename T, typename Read>
void editNumber(T& value, std::uint8_t width, const CharSet& allowed, Read read) {
    const FieldStart at(width);
    Text text(longToText(static_cast<std::int32_t>(value)).view());
    runLineEditor(text, width, allowed, false, at);
    value = read(text.view());
    showNumber(longToText(static_cast<std::int32_t>(value)), width, at);
}

}  // namespace

bool& overwriteMode() { return doorState().editorOverwrite; }

void setCursorShape(bool overwrite) {
    local().setCursorShape(overwrite ? platform::LocalConsole::CursorShape::Block
                                     : platform::LocalConsole::CursorShape::Underline);
}

std::uint16_t nextSysopKey() {
    KeyEvent event;
    for (;;) {
        // The key poll without its second layer: those keys (chat, shell,
        // the editor itself) save the screen and draw it again for the
        // caller afterwards, which here would show the caller the editor.
        checkTime();
        readKeyRaw(event);
        // The sysop's commands too: they clear the caller's screen and
        // draw this one back on it, the caller's record and all.
        if (event.fromLocal && event.code >= platform::keys::altFunction(1) &&
            event.code <= platform::keys::altFunction(10))
            continue;
        if (event.code != 0 && event.fromLocal) actOnHotKeysFirst(event);
        if (event.code != 0 && event.fromLocal) return event.code;
        if (event.code == 0 && sysopKeyboardGone()) return platform::keys::kEscape;  // no key can come again
        if (event.code == 0 && !doorState().yieldWhenIdle) giveUpTimeSlice();
    }
}

void editText(Text& text, std::uint8_t maximum, const CharSet& allowed, bool masked) {
    runLineEditor(text, maximum, allowed, masked, FieldStart{});
}

void editByte(std::uint8_t& value) { editNumber(value, 3, digitCharacters(), byteFromText); }
void editWord(std::uint16_t& value) { editNumber(value, 5, digitCharacters(), wordFromText); }
void editLong(std::int32_t& value) {
    editNumber(value, kLongFieldWidth, signedDigitCharacters(), longFromText);
}

void editSigned(std::int16_t& value) {
    constexpr std::uint8_t kWidth = 5;
    const FieldStart at;
    const std::int16_t before = value;
    Text text(longToText(value).view());
    bool refused = false;
    for (;;) {
        const EditResult result = runLineEditor(text, kWidth, signedDigitCharacters(), false, at);
        // Esc after a refused text gives the refused text back; the sysop
        // meant the value as it was.
        if (result == EditResult::Cancelled && refused) {
            value = before;
            break;
        }
        if (const auto number = signedFromText(text.view())) {
            value = *number;
            break;
        }
        refused = true;
        value = 0;
        beepFrames(kBeepHertz, kBeepFrames);
    }
    showNumber(longToText(value), kWidth, at);
}

void editDateTime(CountedString<8>& text, bool isTime) {
    const FieldStart at;
    local().setAttribute(colour::kWhite);
    setUnderlineCursor();
    DateTimeEditor editor(text.view(), isTime ? DateTimeKind::Time : DateTimeKind::Date);
    EditResult result = EditResult::Editing;
    while (result == EditResult::Editing) {
        at.draw(editor.shown().view(), static_cast<std::size_t>(editor.position()));
        result = editor.apply(nextSysopKey());
    }
    // Esc gives back the text as it came, not the form's blanks and
    // separators that an empty text is edited in.
    if (result == EditResult::Accepted) text = editor.text();
    at.draw(editor.shown().view(), editor.text().size() + 1);
}

void editFlagSet(std::uint8_t& flags) {
    const FieldStart at;
    local().setAttribute(colour::on(colour::kWhite, colour::kBlue));
    FlagSetEditor editor(flags);
    EditResult result = EditResult::Editing;
    while (result == EditResult::Editing) {
        at.draw(flagSetText(editor.flags()).view(), static_cast<std::size_t>(editor.cursor()));
        result = editor.apply(nextSysopKey());
    }
    if (result == EditResult::Accepted) flags = editor.flags();
    at.draw(flagSetText(flags).view(), 1);
}

}  // namespace marq
