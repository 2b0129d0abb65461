#include "app/tag_editor_screen.h"

#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/default_tag_line.h"
#include "app/user_tag_store.h"
#include "door/bbs/drop_files.h"
#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/screen/display_file.h"
#include "door/screen/output.h"
#include "platform/ascii.h"
#include "platform/pc_colours.h"
#include "platform/pc_keys.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

namespace keys = platform::keys;
namespace ascii = platform::ascii;
namespace colour = platform::colour;

constexpr std::uint8_t kEditorMaximum = kTagLineLongest + 1;
constexpr int kBannerRow = 10;
constexpr char kSmallDot = static_cast<char>(0xFA);

std::uint16_t packed(const ScreenPos& pos) { return static_cast<std::uint16_t>(pos.column | (pos.row << 8)); }

// Shown at the editor's place while the caller's stored line is unknown.
constexpr std::string_view kStoreBusy = "@X0CTag store busy: your tag line could not be read, please try again.";

// The caller's stored line, empty when there is none; nothing when the
// store cannot be opened (another node held its lock through the whole wait,
// or a file cannot be opened: its open has told the sysop why).
std::optional<Text> loadTagLine(UserTagStore& store, std::string_view callerName) {
    if (!store.open()) return std::nullopt;
    store.load(callerName, 0);
    store.close();
    return store.getText(UserTagStore::kTagLineItem);
}

// False when the store could not be opened (another node held its lock
// through the whole wait, or a file cannot be opened), or the caller has no
// name the store can keep: nothing was stored.
bool storeTagLine(UserTagStore& store, std::string_view callerName, std::string_view line) {
    if (!store.open()) return false;
    store.load(callerName, 0);
    store.putText(UserTagStore::kTagLineItem, line);
    const bool stored = store.save();
    store.close();
    return stored;
}

KeyEvent waitForKey(void (*poll)(KeyEvent&)) {
    KeyEvent key;
    do poll(key);
    while (key.code == 0);
    return key;
}

Text bannerText() {
    Text t(std::string(3, kSmallDot));
    t += " THANX 4 USiNG VEXIM! MARQ v1.2 ";
    t += std::string(3, kSmallDot);
    return t;
}

// The screen's state between keys.
struct EditorScreen {
    EditorScreen(const ControlSettings& settings, const UserRecord& caller)
        : settings(settings), caller(caller), store(doorState().msgBasePath.view(), false) {}

    const ControlSettings& settings;
    const UserRecord& caller;
    // One store object for the whole screen: the save finds the caller's
    // record from where the first load found it, not by a new search.
    UserTagStore store;
    // The line shown at DISPLAYPOS, which the editor opens with.
    Text line;
    // While the stored line is unknown, the line shown is only the default
    // one; storing it unchanged would replace the caller's real line.
    bool lineKnown = false;
    // A notice stands at EDITPOS, to be wiped when the editor opens there.
    bool noticeShown = false;
};

// The caller's stored line, or the default line when there is none or the
// store cannot be read.
void loadShownLine(EditorScreen& s) {
    std::optional<Text> stored = loadTagLine(s.store, s.caller.name().view());
    s.lineKnown = stored.has_value();
    s.line = stored.value_or(Text());
    if (s.line.empty()) s.line = defaultTagLine(s.caller);
}

// A notice at the cursor, in its own colour, light grey behind it.
void showNotice(EditorScreen& s, std::string_view notice) {
    writeText(notice);
    setColor(colour::kLightGrey);
    s.noticeShown = true;
}

// The sysop's screen, the line at DISPLAYPOS, and at EDITPOS a notice
// while the stored line is unknown.
void drawScreen(EditorScreen& s) {
    const ControlSettings& cs = s.settings;
    displayFile(cs.ansiScreen.view(), CharSet(), CharSet());
    gotoPacked(packed(cs.displayPos));
    // Through the code reader, so that the line shows in its colours.
    writeText(s.line + " ");
    if (!s.lineKnown) {
        gotoPacked(packed(cs.editPos));
        showNotice(s, kStoreBusy);
    }
}

// The editor at EDITPOS (a notice there wiped first) over the shown line;
// an emptied line becomes the default line itself. The result is the line
// as it was before.
Text editShownLine(EditorScreen& s) {
    const ControlSettings& cs = s.settings;
    if (s.noticeShown) {
        gotoPacked(packed(cs.editPos));
        setColor(colour::kLightGrey);
        clearToEol();
        s.noticeShown = false;
    }
    const Text before = s.line;
    s.line = editLine(s.line.view(), kEditorMaximum, cs.editPos.column, cs.editPos.row);
    if (s.line.empty()) s.line = defaultTagLine(s.caller);
    return before;
}

// The edited line into the store. False when it could not be stored.
bool storeShownLine(EditorScreen& s, const Text& before) {
    if (!s.lineKnown && s.line == before) {
        // Left unchanged (or with Esc) while the stored line is unknown:
        // nothing is stored; the store is read again instead.
        if (std::optional<Text> again = loadTagLine(s.store, s.caller.name().view())) {
            s.lineKnown = true;
            s.line = again->empty() ? defaultTagLine(s.caller) : *again;
        }
        return true;
    }
    // Stored after Esc as well: the unchanged line is written again.
    const bool stored = storeTagLine(s.store, s.caller.name().view(), s.line.view());
    if (stored) s.lineKnown = true;
    return stored;
}

// After the editor: its place wiped, a notice when the line was not stored
// or is still unknown, the line at DISPLAYPOS, the cursor back on the light
// bar's row.
void showStoreOutcome(EditorScreen& s, bool stored) {
    const ControlSettings& cs = s.settings;
    gotoPacked(packed(cs.editPos));
    setColor(colour::kLightGrey);
    clearToEol();
    if (!stored) {
        // The line stays in the editor for another try; the caller must
        // not leave believing it was kept.
        showNotice(s, "@X0CYour tag line could not be stored, please try again.");
    } else if (!s.lineKnown) {
        showNotice(s, kStoreBusy);
    }
    gotoPacked(packed(cs.displayPos));
    writeText(s.line.view());
    setColor(colour::kLightGrey);
    clearToEol();
    gotoXY(1, cs.lightBarPos.row);
}

// The light bar until the caller leaves through its second item; Enter on
// the first edits and stores the line.
void runLightBar(EditorScreen& s) {
    int selection = 1;
    gotoXY(1, s.settings.lightBarPos.row);
    setColor(colour::kBlack);
    writeText(" ");
    drawLightBar(selection);
    for (;;) {
        const KeyEvent key = waitForKey(&pollKeyArrowDigits);
        if (key.code == keys::kRight || key.code == keys::kLeft) {
            // Two items: either way is the other one.
            selection = selection == 1 ? 2 : 1;
            drawLightBar(selection);
        }
        if (key.character() != ascii::kReturn) continue;
        if (selection == 2) return;
        const Text before = editShownLine(s);
        showStoreOutcome(s, storeShownLine(s, before));
    }
}

}  // namespace

void tagEditorScreen(const UserRecord& caller) {
    EditorScreen s(appState().controlSettings, caller);
    loadShownLine(s);
    drawScreen(s);
    runLightBar(s);
    writeExitInfo();
    closingBanner(bannerText().view());
}

Text editLine(std::string_view text, std::uint8_t maximum, std::uint8_t column, std::uint8_t row) {
    CountedString<80> work(text);
    // Esc gives back the text as it came, also a stored line longer than
    // the editor takes.
    const Text saved(text);
    const int longest = maximum > 0 ? maximum - 1 : 0;
    int cursor = static_cast<int>(work.size()) + 1;
    CountedString<80> shown;
    for (;;) {
        gotoXY(column, row);
        if (!(work == shown)) {
            showCodedText(work.view());
            setColor(colour::kLightGrey);
            // Wipes what is left of a longer text shown before.
            if (shown.size() > work.size()) writeRaw(std::string(shown.size() - work.size(), ' '));
            shown = work;
        }
        if (cursor > maximum) cursor = maximum;
        gotoXY(static_cast<std::uint8_t>(column + cursor - 1), row);

        const KeyEvent key = waitForKey(&pollKey);
        const auto length = static_cast<int>(work.size());
        switch (key.code) {
            case keys::kLeft: --cursor; break;
            case keys::kRight: ++cursor; break;
            case keys::kHome: cursor = 1; break;
            case keys::kEnd: cursor = length + 1; break;
            case keys::kDelete:
                if (cursor >= 1 && cursor <= length) work.erase(static_cast<std::size_t>(cursor - 1), 1);
                break;
            default: break;
        }
        const std::uint8_t ch = key.character();
        if (ch == ascii::kBackspace) {
            // At the first position there is nothing in front to remove.
            --cursor;
            if (cursor >= 1 && cursor <= length) work.erase(static_cast<std::size_t>(cursor - 1), 1);
        } else if (ch >= 32) {
            work.insert(static_cast<std::size_t>(cursor - 1), std::string(1, static_cast<char>(ch)));
            ++cursor;
        }
        if (cursor < 1) cursor = 1;
        if (cursor > static_cast<int>(work.size()) + 1) cursor = static_cast<int>(work.size()) + 1;
        // The end falls off, wherever the cursor is.
        if (static_cast<int>(work.size()) > longest) work.cut(static_cast<std::size_t>(longest));

        if (ch == ascii::kReturn) return Text(work.view());
        if (ch == ascii::kEscape) return saved;
    }
}

void showCodedText(std::string_view text) {
    setColor(colour::kLightGrey);
    for (std::size_t at; (at = text.find("@X")) != std::string_view::npos;) {
        writeRaw(text.substr(0, at));
        text.remove_prefix(at);
        if (text.size() >= 4 && hexDigitValue(text[2]) < 16 && hexDigitValue(text[3]) < 16) {
            setColor(colour::kLightGrey);
            writeRaw(text.substr(0, 4));
            setColor(static_cast<std::uint8_t>(hexDigitValue(text[2]) * 16 + hexDigitValue(text[3])));
            text.remove_prefix(4);
        } else {
            writeRaw("@X");
            text.remove_prefix(2);
        }
    }
    writeRaw(text);
}

void drawLightBar(int selection) {
    const ScreenPos& pos = appState().controlSettings.lightBarPos;
    gotoXY(pos.column, pos.row);
    const std::string_view items[2] = {kEditItem, kBackItem};
    for (int i = 0; i < 2; ++i)
        writeText((i + 1 == selection ? "@X4F" : "@X08") + std::string(items[i]) + "@X07 ");
    gotoXY(1, pos.row);
}

void closingBanner(std::string_view text) {
    Text s(" ");
    s += text;
    s += " ";
    clearScreen();
    const auto column = static_cast<int>(40 - s.size() / 2);
    gotoXY(static_cast<std::uint8_t>(column), kBannerRow);
    writeText("@X08" + s + "@X00  ");
    for (std::size_t i = 2; i <= s.size(); ++i) {
        waitRetraces(1);
        gotoXY(static_cast<std::uint8_t>(column + static_cast<int>(i) - 2), kBannerRow);
        std::string step = "@X08";
        step += s[i - 2];
        step += "@X0F";
        step += s[i - 1];
        writeText(step);
    }
}

}  // namespace marq
