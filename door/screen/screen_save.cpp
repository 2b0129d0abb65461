/*
 * Copies the local text screen into memory and later draws it again, for the caller as a byte
 * stream and for the local console cell by cell. Saving also stores cursor and colour in the
 * shared door state, which the restoring functions read, so a save has to come first. The full
 * redraw starts from a cleared screen and hands the image to an AVATAR or ANSI encoder, which can
 * therefore leave out blanks on black at row ends. The other ways send only changed cells, or copy
 * the window's rows back into local memory alone.
 */
#include "door/screen/screen_save.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "platform/avatar.h"
#include "platform/services.h"

namespace marq {

namespace {

constexpr int kColumns = 80;
// Has no background bits, so cells painted in it come out on black; the foreground does not show
// on a space.
constexpr std::uint8_t kBlankColour = 3;
namespace avatar = platform::avatar;

platform::LocalConsole& local() { return platform::localConsole(); }
bool muted() { return doorState().localMuted; }

// Draws one cell at the local cursor and moves the cursor on. Cells are put
// as glyphs, so a saved control character (a note, a bullet) shows as it
// did instead of acting; and the last cell of the window does not scroll
// the window, which would push the redrawn screen up by a row.
void putLocal(std::uint8_t ch, int count = 1) {
    platform::LocalConsole& c = local();
    const platform::LocalConsole::Window w = c.window();
    const int width = w.right - w.left + 1;
    const int height = w.bottom - w.top + 1;
    for (int i = 0; i < count; ++i) {
        const int x = c.whereX();
        const int y = c.whereY();
        // The cursor counts from the window's corner and putCell from the screen's: with the
        // window's top at 3, cursor row 2 is screen row 4.
        c.putCell(w.left + x - 1, w.top + y - 1, ch, c.attribute());
        if (x < width)
            c.gotoXY(x + 1, y);
        else if (y < height)
            c.gotoXY(1, y + 1);
    }
}

void drawLocal(std::uint8_t attribute, std::uint8_t ch, int count) {
    if (muted()) return;
    local().setAttribute(attribute);
    putLocal(ch, count);
}

// Bits 4 to 6 are the background: a space in 0x0F counts as blank, one in 0x1F does not, as its
// background would be lost.
bool blankForAnsi(std::uint8_t ch, std::uint8_t attribute) { return ch == ' ' && (attribute & 0x70) == 0; }

void restoreAnsi(const ScreenImage& image, int rows) {
    int pendingBlankRows = 0;
    for (int r = 1; r <= rows; ++r) {
        int run = 0;
        for (int x = 1; x <= kColumns; ++x) {
            const std::uint8_t ch = image.charAt(x, r);
            const std::uint8_t a = image.attributeAt(x, r);
            if (blankForAnsi(ch, a)) {
                ++run;
                continue;
            }
            if (pendingBlankRows > 0) {
                gotoXY(1, static_cast<std::uint8_t>(r));
                pendingBlankRows = 0;
            }
            if (run > 0) {
                // Up to four spaces cost no more than the cursor move, which is four bytes for 5
                // to 9 columns; a run of 12 takes five bytes instead of 12.
                if (run < 5) {
                    setColor(kBlankColour);
                    sendRaw(std::string(static_cast<std::size_t>(run), ' '));
                } else {
                    sendRaw("\x1b[" + std::to_string(run) + "C");
                }
                drawLocal(kBlankColour, ' ', run);
                run = 0;
            }
            setColor(a);
            // The bottom-right cell would scroll the caller's screen.
            if (!(x == kColumns && r == rows)) sendRaw(std::string(1, static_cast<char>(ch)));
            drawLocal(a, ch, 1);
        }
        // After a row ending in a space, positioning is left to the next row that draws something.
        // After any other row the move is explicit, as terminals differ in how they wrap after
        // column 80.
        if (image.charAt(kColumns, r) == ' ')
            ++pendingBlankRows;
        else
            sendRaw("\x1b[" + std::to_string(r + 1) + ";1H");
    }
}

void flushAvatarRun(std::uint8_t ch, std::uint8_t attribute, int run) {
    setColor(attribute);
    // The repeat code takes three bytes, so runs up to three go out as they are. A run stays
    // within one row, so its count is at most 80 and fits a byte.
    if (run < 4)
        sendRaw(std::string(static_cast<std::size_t>(run), static_cast<char>(ch)));
    else
        sendRaw(std::string{avatar::kRepeat, static_cast<char>(ch), static_cast<char>(run)});
    drawLocal(attribute, ch, run);
}

void restoreAvatar(const ScreenImage& image, int rows) {
    int pendingBlankRows = 0;
    std::uint8_t previousAttribute = kBlankColour;
    for (int r = 1; r <= rows; ++r) {
        int run = 0;
        std::uint8_t previousChar = 0;
        for (int x = 1; x <= kColumns; ++x) {
            const std::uint8_t ch = image.charAt(x, r);
            // For example, a space of 0x07 after a cell of 0x1E becomes 0x0E, its own black
            // background kept.
            std::uint8_t a = image.attributeAt(x, r);
            // A space keeps its background and takes the foreground and
            // blink of the cell before, so that runs of spaces merge.
            if (ch == ' ') a = static_cast<std::uint8_t>((a & 0x70) | (previousAttribute & 0x8F));
            if (ch == previousChar && a == previousAttribute) {
                ++run;
            } else {
                if (pendingBlankRows > 0) {
                    gotoXY(1, static_cast<std::uint8_t>(r));
                    pendingBlankRows = 0;
                }
                if (run > 0) flushAvatarRun(previousChar, previousAttribute, run);
                run = 1;
            }
            previousChar = ch;
            previousAttribute = a;
        }
        // The run still held ends in this cell, so when the cell is blank on black the whole run
        // is, and it can be dropped.
        if (blankForAnsi(image.charAt(kColumns, r), image.attributeAt(kColumns, r))) {
            ++pendingBlankRows;
        } else {
            flushAvatarRun(previousChar, previousAttribute, run);
            // To column 1 of the next row.
            sendRaw(std::string{avatar::kCommand, avatar::kPosition, static_cast<char>(r + 1), 1});
        }
    }
}

}  // namespace

void saveScreen(ScreenImage& image) {
    DoorState& st = doorState();
    SavedCursor& saved = st.savedCursor;
    // Relative to the window, so the restore has to run with the same window set.
    saved.column = local().whereX();
    saved.row = local().whereY();
    saved.textColor = st.textColor;
    saved.textBackground = st.textBackground;
    std::memcpy(image.data(), local().memory(), ScreenImage::size);
}

void redrawDifferences(const ScreenImage& current, const ScreenImage& saved) {
    const DoorState& st = doorState();
    if (st.plainAscii) return;
    gotoXY(1, 1);
    const platform::LocalConsole::Window w = local().window();
    const int rows = std::min<int>(st.callerRows, w.bottom - w.top + 1);
    // No row is 0, so the first changed cell is always positioned.
    int lastColumn = 0, lastRow = 0;
    for (int r = 1; r <= rows; ++r) {
        for (int x = 1; x <= kColumns; ++x) {
            const std::uint8_t ch = saved.charAt(x, r);
            const std::uint8_t a = saved.attributeAt(x, r);
            if (ch == current.charAt(x, r) && a == current.attributeAt(x, r)) continue;
            // Both cursors already stand here after the cell before it.
            if (!(r == lastRow && x == lastColumn + 1)) gotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(r));
            setColor(a);
            sendRaw(std::string(1, static_cast<char>(ch)));
            drawLocal(a, ch, 1);
            lastColumn = x;
            lastRow = r;
        }
    }
}

void restoreLocalScreen(const ScreenImage& image) {
    const platform::LocalConsole::Window w = local().window();
    const std::size_t from = ScreenImage::cellOffset(1, w.top);
    // One past the window's last row: rows 1 to 23 give bytes 0 up to 3680. The min below keeps a
    // window reaching beyond row 50 inside the image.
    const std::size_t to = ScreenImage::cellOffset(1, w.bottom + 1);
    std::memcpy(local().memory() + from, image.data() + from, std::min(to, ScreenImage::size) - from);
    const SavedCursor& saved = doorState().savedCursor;
    local().setAttribute(static_cast<std::uint8_t>(saved.textColor + 16 * saved.textBackground));
    local().gotoXY(saved.column, saved.row);
}

void restoreSavedColourAndCursor() {
    const SavedCursor& saved = doorState().savedCursor;
    setColor(static_cast<std::uint8_t>(saved.textColor + 16 * saved.textBackground));
    gotoXY(static_cast<std::uint8_t>(saved.column), static_cast<std::uint8_t>(saved.row));
}

void restoreScreen(const ScreenImage& image) {
    DoorState& st = doorState();
    if (st.plainAscii) return;
    const platform::LocalConsole::Window w = local().window();
    const int rows = std::min<int>(st.callerRows, w.bottom - w.top + 1);
    // The colour goes before the clearing, since both encoders skip blanks on the assumption that
    // the screen is black.
    forceColor(kBlankColour);
    clearScreen();
    if (!st.localMuted) local().clearWindow();
    if (st.avatarOn)
        restoreAvatar(image, rows);
    else if (st.ansiOn)
        restoreAnsi(image, rows);
    const SavedCursor& saved = st.savedCursor;
    // Flipping the four low bits makes the recorded colour differ from the saved one, 7 becoming
    // 8, so setColor takes it as a change and sends it.
    st.textColor = saved.textColor ^ 15;
    st.textBackground = saved.textBackground ^ 15;
    setColor(static_cast<std::uint8_t>(saved.textColor + 16 * saved.textBackground));
    gotoXY(static_cast<std::uint8_t>(saved.column), static_cast<std::uint8_t>(saved.row));
}

}  // namespace marq
