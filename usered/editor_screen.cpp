/*
 * Draws the user editor from the field table: a fixed image of labels, the values over it, and a
 * blue background on one label. The image is built once, on first use, and afterwards only read;
 * drawEditorValues also takes cells from it to wipe what a long number may have left in front of
 * its column. fieldValueText turns values into text, mostly padded to a fixed width so that a
 * shorter value covers a longer one. Screen columns and rows count from 1.
 */
#include "usered/editor_screen.h"

#include <string_view>

#include "door/sysop/status_line.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "records/user_record.h"
#include "support/text_routines.h"
#include "usered/field_editors.h"

namespace marq {

namespace {

namespace colour = platform::colour;

constexpr std::uint8_t kBullet = 249, kDot = 250;
constexpr int kBulletFirst = 10, kBulletFirstLow = 5, kBulletSecond = 41, kBulletThird = 70;
constexpr int kDotColumn = 58;
constexpr int kLastHighlightColumn = 79;
constexpr std::uint8_t kForegroundBits = 15;
constexpr std::uint8_t kBlueBackground = colour::on(colour::kBlack, colour::kBlue);

void putImageCell(EditorImage& image, int x, int y, std::uint8_t ch, std::uint8_t attribute) {
    // Two bytes a cell and 160 a row: column 3 of row 2 starts at 160 + 4 = 164.
    const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
    image[at] = ch;
    image[at + 1] = attribute;
}

void putLabel(EditorImage& image, const EditorField& field) {
    int inWord = 0;
    const std::string_view label(field.label);
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        // Counts the characters since the last blank, so each blank starts the colours afresh for
        // the next word.
        inWord = c == ' ' ? 0 : inWord + 1;
        const std::uint8_t attribute = inWord == 1 ? colour::kWhite : inWord == 2 ? colour::kLightCyan : colour::kCyan;
        putImageCell(image, field.labelX + static_cast<int>(i), field.row, static_cast<std::uint8_t>(c), attribute);
    }
}

int bulletColumn(const EditorField& field) {
    switch (field.group) {
        case 0: return field.row <= 18 ? kBulletFirst : kBulletFirstLow;
        case 1: return kBulletSecond;
        case 2: return kBulletThird;
        // Column 0 is off the screen; for a setting buildImage uses kDotColumn and does not ask
        // here.
        default: return 0;
    }
}

EditorImage buildImage() {
    EditorImage image{};
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) putImageCell(image, x, y, ' ', colour::kLightGrey);
    for (const EditorField& field : editorFields()) {
        putLabel(image, field);
        if (field.kind == FieldKind::Setting)
            putImageCell(image, kDotColumn, field.row, kDot, colour::kWhite);
        else
            putImageCell(image, bulletColumn(field), field.row, kBullet, colour::kWhite);
    }
    return image;
}

Text number(std::int32_t value, std::size_t width) {
    // Blanks go behind the digits, so a change from 100 to 7 leaves no old digits; a number wider
    // than `width` is kept whole.
    Text out(longToText(value).view());
    while (out.size() < width) out += ' ';
    return out;
}

Text sexText(std::uint8_t sex) {
    static constexpr const char* kNames[] = {"Unknown", "Male   ", "Female "};
    // A value above 2 shows as blanks of the same width instead of reading past the table.
    return Text(sex <= 2 ? kNames[sex] : "       ");
}

Text dateFormatText(std::uint8_t format) {
    static constexpr const char* kForms[] = {"DD-MM-YY ", "MM-DD-YY ", "YY-MM-DD ", "DD-Mmm-YY"};
    return Text(format >= 1 && format <= 4 ? kForms[format - 1] : "         ");
}

}  // namespace

const EditorImage& editorImage() {
    static const EditorImage image = buildImage();
    return image;
}

Text fieldValueText(const UserRecord& record, const EditorField& field, std::uint16_t timeLeft,
                    const EditorLists& lists) {
    switch (field.kind) {
        case FieldKind::Text: {
            Text t = recordText(record, field);
            while (t.size() < field.size) t += ' ';
            return t;
        }
        case FieldKind::Password: return Text("NOT ViSiBLE  ");
        case FieldKind::Byte: return number(record.u8(field.offset), 3);
        case FieldKind::Word: return number(record.u16(field.offset), 5);
        case FieldKind::Long: return number(record.i32(field.offset), kLongFieldWidth);
        case FieldKind::TimeLeft: return number(timeLeft, 5);
        case FieldKind::FlagSet: return Text(flagSetText(record.u8(field.offset)).view());
        case FieldKind::Sex: return sexText(record.sex());
        case FieldKind::Protocol: return Text(protocolField(lists.protocols, record.protocol()).view());
        case FieldKind::Language: return Text(languageField(lists.languages, record.language()).view());
        case FieldKind::DateFormat: return dateFormatText(record.dateFormat());
        case FieldKind::Date:
        case FieldKind::Time: return recordText(record, field);
        case FieldKind::Setting: {
            // Setting 1 is bit 0: for `size` 3 the byte is shifted by 2 and the bit worth 4
            // decides. Off gives the same character as kDot, 250.
            const bool on = (record.u8(field.offset) >> (field.size - 1)) & 1;
            return Text(std::string_view(on ? "\xfb" : "\xfa", 1));
        }
    }
    return Text();
}

void drawEditorValues(const UserRecord& record, std::uint16_t timeLeft, const EditorLists& lists) {
    platform::LocalConsole& console = platform::localConsole();
    for (const EditorField& field : editorFields()) {
        Text value = fieldValueText(record, field, timeLeft, lists);
        int x = valueColumn(field);
        // Cells from x up to column 80: a value at column 72 has room for 9.
        const int room = 81 - x;
        if (field.kind == FieldKind::Long && room < kLongFieldWidth) {
            // A long number near the row's end: the cells in front of the
            // value are the screen's, unless a value too long for the room
            // behind them covers them, so that its digits show whole.
            for (int left = x - (kLongFieldWidth - room); left < x; ++left) {
                const auto at = static_cast<std::size_t>((field.row - 1) * 160 + (left - 1) * 2);
                // Background and blink come from the screen, so a highlight on the label lasts
                // through the redraw; the character and its foreground come from the image.
                const std::uint8_t background = console.attributeAt(left, field.row) & ~kForegroundBits;
                console.putCell(left, field.row, editorImage()[at],
                                static_cast<std::uint8_t>(editorImage()[at + 1] | background));
            }
            // Only padding is cut here, never a digit.
            while (value.size() > static_cast<std::size_t>(room) && value.view().back() == ' ')
                value.cut(value.size() - 1);
            // With x at 72, ten characters start at 71 instead and end at column 80; nine or fewer
            // stay at 72.
            x = std::min(x, 81 - static_cast<int>(value.size()));
        }
        for (std::size_t i = 0; i < value.size() && x + static_cast<int>(i) <= 80; ++i)
            console.putCell(x + static_cast<int>(i), field.row, value.byte(i), colour::kWhite);
    }
}

void highlightLabel(const EditorField& field, bool on) {
    platform::LocalConsole& console = platform::localConsole();
    for (int x = highlightStart(field); x <= kLastHighlightColumn; ++x) {
        const std::uint8_t ch = console.charAt(x, field.row);
        const std::uint8_t attribute = console.attributeAt(x, field.row);
        // Works on what the screen holds now, so values in the range keep their characters.
        // Switching on twice changes nothing more, and switching off keeps just the low four bits,
        // the foreground.
        console.putCell(x, field.row, ch,
                        on ? static_cast<std::uint8_t>(attribute | kBlueBackground)
                           : static_cast<std::uint8_t>(attribute & kForegroundBits));
        if (ch == kBullet) break;
    }
}

}  // namespace marq
