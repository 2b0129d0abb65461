#include "usered/user_editor.h"

#include <algorithm>
#include <memory>

#include "door/chat/online_message.h"
#include "door/runtime/door_state.h"
#include "door/screen/language_text.h"
#include "door/screen/output.h"
#include "door/sysop/status_line.h"
#include "platform/ascii.h"
#include "platform/pc_colours.h"
#include "platform/pc_keys.h"
#include "platform/services.h"
#include "records/user_record.h"
#include "support/name_crc.h"
#include "support/text_routines.h"
#include "usered/editor_fields.h"
#include "usered/editor_screen.h"
#include "usered/field_editors.h"
#include "usered/flag_set_editor.h"
#include "usered/line_editor.h"
#include "usered/sysop_editing.h"

namespace marq {

namespace {

namespace keys = platform::keys;
namespace ascii = platform::ascii;
namespace colour = platform::colour;

constexpr std::uint16_t kEditorNoticeText = 72;
constexpr std::uint8_t kPasswordLength = 15;
constexpr int kImageBytes = 4000;

platform::LocalConsole& local() { return platform::localConsole(); }

// The local cursor on a screen position, whatever the window is.
void localAt(int x, int y) {
    // gotoXY counts from the window's corner, so the window's origin is taken off: with the
    // window's top at row 3, screen row 5 is its row 3.
    const platform::LocalConsole::Window w = local().window();
    local().gotoXY(x - w.left + 1, y - w.top + 1);
}

void toValue(const EditorField& field) {
    local().setAttribute(colour::kWhite);
    localAt(valueColumn(field), field.row);
}

// The one line the caller gets, on their last row.
void tellCaller() {
    DoorState& st = doorState();
    gotoXY(1, static_cast<std::uint8_t>(std::min<std::uint16_t>(st.callerRows, 255)));
    const platform::LocalConsole::Window w = local().window();
    if (w.bottom - w.top + 1 < st.callerRows) local().gotoXY(1, w.bottom - w.top + 1);
    st.textColor = 0;
    setColor(colour::kWhite);
    writeText(languageText(kEditorNoticeText).view());
    clearToEol();
}

void showEditorScreen() {
    local().setAttribute(colour::kLightGrey);
    local().clearWindow();
    std::copy_n(editorImage().data(), kImageBytes, local().memory());
    drawStatusLine();
}

// The emulation the door sends in follows the two graphics settings.
void followEmulationSettings() {
    DoorState& st = doorState();
    st.ansiOn = st.callerRecord.attribute1(UserRecord::kAttr1Ansi);
    st.avatarOn = st.callerRecord.attribute2(UserRecord::kAttr2Avatar);
    st.plainAscii = !st.ansiOn && !st.avatarOn;
}

void newPassword(const EditorField& field) {
    toValue(field);
    local().write("New pw (y/n)?");
    for (;;) {
        const char answer = asciiUpper(static_cast<char>(nextSysopKey() & 0xFF));
        if (answer == 'N' || answer == ascii::kEscape) return;
        if (answer == 'Y') break;
    }
    toValue(field);
    Text typed;
    editText(typed, kPasswordLength, textCharacters(), true);
    if (!typed.empty()) doorState().callerRecord.setPasswordCrc(passwordCrc(typed.view()));
    wipeBytes(&typed, sizeof typed);
}

// The field is signed, so 40000 minutes show as 32767. Comparing with the shown value lets an
// untouched field keep the real 40000.
void editTimeLeft(const EditorField& field) {
    DoorState& st = doorState();
    const auto shown = static_cast<std::int16_t>(std::min<std::uint16_t>(st.timeLeft, 32767));
    std::int16_t minutes = shown;
    toValue(field);
    editSigned(minutes);
    if (minutes == shown) return;
    // Minutes left cannot be fewer than none: a negative entry takes all.
    // The credit is the change from the real time left, which can be
    // above what the field shows.
    const std::int32_t now = std::max<std::int32_t>(minutes, 0);
    // Must run before timeLeft is overwritten. With 60 minutes left, entering 90 raises the credit
    // by 30 and entering 45 lowers it by 15.
    st.creditedMinutes -= static_cast<std::int32_t>(st.timeLeft) - now;
    st.timeLeft = static_cast<std::uint16_t>(now);
}

// Most kinds edit a local copy and then write it back, with the cursor placed on the value before
// the field's editor starts. The kinds with few choices step to the next one without an editor.
void runField(const EditorField& field, const EditorLists& lists) {
    UserRecord& record = doorState().callerRecord;
    switch (field.kind) {
        case FieldKind::Text: {
            Text text = recordText(record, field);
            toValue(field);
            editText(text, field.size, textCharacters());
            setRecordText(record, field, text.view());
            break;
        }
        case FieldKind::Password: newPassword(field); break;
        case FieldKind::Byte: {
            std::uint8_t v = record.u8(field.offset);
            toValue(field);
            editByte(v);
            record.setU8(field.offset, v);
            break;
        }
        case FieldKind::Word: {
            std::uint16_t v = record.u16(field.offset);
            toValue(field);
            editWord(v);
            record.setU16(field.offset, v);
            break;
        }
        case FieldKind::Long: {
            std::int32_t v = record.i32(field.offset);
            toValue(field);
            editLong(v);
            record.setI32(field.offset, v);
            break;
        }
        case FieldKind::TimeLeft: editTimeLeft(field); break;
        case FieldKind::FlagSet: {
            std::uint8_t flags = record.u8(field.offset);
            // The label gives up its highlight while the flag editor runs and gets it back
            // afterwards, as this is still the current field.
            highlightLabel(field, false);
            toValue(field);
            editFlagSet(flags);
            record.setU8(field.offset, flags);
            highlightLabel(field, true);
            break;
        }
        // Steps 0, 1, 2 and back to 0; a stored value above 2 also returns to 0.
        case FieldKind::Sex: record.setSex(record.sex() < 2 ? static_cast<std::uint8_t>(record.sex() + 1) : 0); break;
        case FieldKind::Protocol: record.setProtocol(nextProtocol(lists.protocols, record.protocol())); break;
        case FieldKind::Language: record.setLanguage(nextLanguage(lists.languages, record.language())); break;
        case FieldKind::DateFormat:
            // Steps through 1 to 4: 4 or more goes back to 1, and an unset 0 becomes 1.
            record.setDateFormat(record.dateFormat() <= 3 ? static_cast<std::uint8_t>(record.dateFormat() + 1) : 1);
            break;
        case FieldKind::Date:
        case FieldKind::Time: {
            CountedString<8> text(recordText(record, field).view());
            toValue(field);
            editDateTime(text, field.kind == FieldKind::Time);
            setRecordText(record, field, text.view());
            break;
        }
        case FieldKind::Setting: {
            std::uint8_t bits = record.u8(field.offset);
            // Here size selects the setting within the byte, whereas for a text field it is the
            // length limit.
            const char glyph = toggleSetting(bits, field.size);
            record.setU8(field.offset, bits);
            toValue(field);
            local().write(std::string_view(&glyph, 1));
            break;
        }
    }
}

bool isArrow(std::uint16_t key) {
    return key == keys::kUp || key == keys::kDown || key == keys::kLeft || key == keys::kRight;
}

void fieldLoop(const EditorLists& lists) {
    DoorState& st = doorState();
    const auto fields = editorFields();
    int current = 0;
    drawEditorValues(st.callerRecord, st.timeLeft, lists);
    highlightLabel(fields[0], true);
    for (;;) {
        local().gotoXY(1, local().lastRow() - 1);
        const std::uint16_t key = nextSysopKey();
        const auto ch = static_cast<std::uint8_t>(key & 0xFF);
        const EditorField& field = fields[static_cast<std::size_t>(current)];
        if (ch == ascii::kEscape) return;
        if (ch == ascii::kReturn || (ch == ' ' && field.kind == FieldKind::Setting)) {
            runField(field, lists);
            followEmulationSettings();
            drawEditorValues(st.callerRecord, st.timeLeft, lists);
            drawStatusLine();
        } else if (ch == 0 && isArrow(key)) {
            highlightLabel(field, false);
            current = moveField(current, key);
            highlightLabel(fields[static_cast<std::size_t>(current)], true);
        }
    }
}

}  // namespace

// Case makes no difference, and characters after the eightieth are ignored. The result is the
// running value without a final inversion, so an empty password would give 0xFFFFFFFF; newPassword
// never stores that.
std::uint32_t passwordCrc(std::string_view password) {
    // nameCrc's checksum, one upper-cased character at a time, so that no
    // copy of the whole password is made.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < password.size() && i < 80; ++i) {
        CountedString<80> one = upperText(password.substr(i, 1));
        crc = crc32Step(one.byte(0), crc);
        wipeBytes(&one, sizeof one);
    }
    return crc;
}

void editCallerRecord() {
    if (SysopEditing::active()) return;
    const SysopEditing editing;
    // A message box would be put back on the caller's screen from this one.
    const OnlineMessagesHeld messagesWait;
    DoorState& st = doorState();
    if (st.remoteActive) tellCaller();
    // Large enough not to live on the stack of the key poll.
    const auto lists = std::make_unique<EditorLists>();
    lists->languages = loadLanguageList();
    lists->protocols = loadProtocolList();
    showEditorScreen();
    fieldLoop(*lists);
    // A screen length of none is the sysop's to keep in the record.
    takeScreenLength(st);
}

}  // namespace marq
