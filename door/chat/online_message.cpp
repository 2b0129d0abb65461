#include "door/chat/online_message.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/input/key_input.h"
#include "door/runtime/door_state.h"
#include "door/screen/output.h"
#include "door/screen/screen_save.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/services.h"
#include "platform/system_log.h"
#include "support/dos_file.h"
#include "support/erase_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr int kColumns = 80;
// Between the bars of the box.
constexpr std::size_t kTextColumns = 78;
constexpr std::uint8_t kTextColour = 0x0F;
// The top and the bottom border; and the bottom border is never on the
// window's last row, where writing its last cell would scroll the screen.
constexpr int kFrameRows = 3;

// Code page 437 frame characters.
const std::string kLine = "\xC4";
const std::string kBar = "\xB3";

std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kLine;
    return s;
}

const std::string kTopBorder = "@X08\xDA" + lines(31) + "@X07[@X0FONLINE MESSAGE@X07]@X08" + lines(31) + "\xBF";
const std::string kBottomBorder = "@X08\xC0" + lines(34) + "@X07[@X0FHiT ENTER@X07]@X08" + lines(33) + "\xD9";
const std::string kLineStart = "@X08" + kBar + "@X0F";
const std::string kLineEnd = "@X08" + kBar;

// The most of a message that is read: a few screens (about ten pages of
// full lines). A file may hold anything another node or a fault put there;
// the rest is dropped, and the log says so.
constexpr std::size_t kMessageBytes = 16 * 1024;
// The most rows shown: as many as those bytes fill at the box's width, so
// that a file of short lines is no more pages.
constexpr std::size_t kMessageRows = kMessageBytes / kTextColumns;

// The file's first kMessageBytes and its size; false when it cannot be
// opened or a read fails. Nothing is reported: the sysop's screen is the
// caller's picture at this moment, and the BBS still has the file.
bool readMessage(const std::string& path, std::string& bytes, long long& fileSize) {
    DosFile file;
    if (file.open(path, 1, OpenMode::ReadOnly) != 0) return false;
    bytes.resize(kMessageBytes);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const long long n = file.host().read(bytes.data() + got, bytes.size() - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    fileSize = std::max<long long>(file.host().size(), static_cast<long long>(got));
    file.host().close();
    return true;
}

// The file's text lines, to take(line) one by one until it says no more,
// as the BBS's text files are read: a line ends at LF (a CR in front of it
// belongs to the line end), a line is cut to 255 characters, and a Ctrl-Z
// ends the file.
template <typename Take>
void forEachTextLine(std::string_view bytes, Take take) {
    const std::size_t end = bytes.find(kCtrlZ);
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!take(line.substr(0, Text::capacity))) return;
    }
}

// One cell of the message inside the box.
struct Cell {
    char ch;
    std::uint8_t colour;
};
using Row = std::vector<Cell>;

bool colourCodeAt(std::string_view line, std::size_t i) {
    return i + 3 < line.size() && line[i] == '@' && line[i + 1] == 'X' && hexDigitValue(line[i + 2]) != 255 &&
           hexDigitValue(line[i + 3]) != 255;
}

// The message as the rows of the box, at most kMessageRows of them (cut
// tells whether there were more). The text was written by a caller on
// another node, so it is shown as text and never read as display-file codes
// (which hang up, change the caller's record, pause, wait for keys or show
// files): "@X" with two hex digits colours what follows on its line (the
// BBS's senders use them), every other byte is a character, a control byte
// a blank, so nothing reaches the caller's terminal as a command. A line
// wider than the box goes on in the next row. Empty lines in front of the
// message are not shown.
std::vector<Row> messageRows(std::string_view bytes, bool& cut) {
    std::vector<Row> rows;
    // One row past the bound tells that there was more.
    forEachTextLine(bytes, [&](std::string_view line) {
        if (line.empty() && rows.empty()) return true;
        Row row;
        std::uint8_t colour = kTextColour;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (colourCodeAt(line, i)) {
                colour = static_cast<std::uint8_t>(16 * hexDigitValue(line[i + 2]) + hexDigitValue(line[i + 3]));
                i += 3;
                continue;
            }
            const auto b = static_cast<std::uint8_t>(line[i]);
            if (row.size() == kTextColumns) {
                rows.push_back(std::move(row));
                row.clear();
            }
            row.push_back(Cell{b < 0x20 || b == 0x7F ? ' ' : line[i], colour});
        }
        rows.push_back(std::move(row));
        return rows.size() <= kMessageRows;
    });
    cut = rows.size() > kMessageRows;
    if (cut) rows.resize(kMessageRows);
    return rows;
}

// The cells go out as they are, in their colours, without the code reader;
// runs of one colour in one piece.
void writeRow(const Row& row) {
    writeText(kLineStart);
    for (std::size_t i = 0; i < row.size();) {
        std::size_t j = i;
        std::string run;
        while (j < row.size() && row[j].colour == row[i].colour) run += row[j++].ch;
        setColor(row[i].colour);
        writeRaw(run);
        i = j;
    }
    setColor(kTextColour);
    writeRaw(std::string(kTextColumns - row.size(), ' '));
    writeLine(kLineEnd);
}

// Held (DoorState::onlineMessageHolds) while a box waits for Enter (no
// second message over it) and while a screen the caller must not see holds
// the local console. doorState().doorReady stays as it is: the end of the
// run, which may come in the wait, reads it.

ScreenImage& copyOfScreen(ScreenImage& image) {
    std::memcpy(image.data(), platform::localConsole().memory(), ScreenImage::size);
    return image;
}

// The rows of the door's window: the box never goes below them.
int windowRows() {
    const platform::LocalConsole::Window w = platform::localConsole().window();
    return std::min<int>(doorState().callerRows, w.bottom - w.top + 1);
}

// One page of the box from the top row; the rows an earlier, taller page
// covered below it are put back from the saved screen. Returns the row of
// its bottom border.
int drawPage(const std::vector<Row>& rows, std::size_t first, std::size_t last, const ScreenImage& saved) {
    int row = 1;
    gotoXY(1, 1);
    writeText(kTopBorder);
    for (std::size_t i = first; i < last; ++i) {
        ++row;
        gotoXY(1, static_cast<std::uint8_t>(row));
        writeRow(rows[i]);
    }
    ++row;
    gotoXY(1, static_cast<std::uint8_t>(row));
    writeText(kBottomBorder);
    if (first > 0) {
        const auto current = std::make_unique<ScreenImage>();
        const auto wanted = std::make_unique<ScreenImage>(copyOfScreen(*current));
        const std::size_t below = ScreenImage::cellOffset(1, row + 1);
        std::memcpy(wanted->data() + below, saved.data() + below, ScreenImage::size - below);
        redrawDifferences(*current, *wanted);
    }
    return row;
}

// A warning about this node's message file in the system log.
void logMessageFile(const std::string& path, const std::string& what) {
    std::string printable;
    for (char c : path) printable += static_cast<std::uint8_t>(c) < 0x20 || c == '"' ? '?' : c;
    platform::writeSystemLog(platform::LogLevel::Warning, "node=" + std::to_string(doorState().nodeNumber) +
                                                              " online message \"" +
                                                              platform::cp437ToUtf8(printable) + "\" " + what);
}

void logUndeletable(const std::string& path, int error) {
    if (doorState().undeletableMessageLogged) return;
    doorState().undeletableMessageLogged = true;
    logMessageFile(path, "could not be deleted (DOS error " + std::to_string(error) +
                             "): shown again only when it changes");
}

void logCut(const std::string& path, long long fileSize) {
    logMessageFile(path, "of " + std::to_string(fileSize) + " bytes: only its first " +
                             std::to_string(kMessageBytes) + " bytes and " + std::to_string(kMessageRows) +
                             " rows shown, the rest dropped");
}

}  // namespace

std::string onlineMessagePath() {
    const DoorState& st = doorState();
    return st.semaphorePath + ("NODE" + std::string(wordToText(st.nodeNumber).view()) + ".RA");
}

OnlineMessagesHeld::OnlineMessagesHeld() { ++doorState().onlineMessageHolds; }
OnlineMessagesHeld::~OnlineMessagesHeld() { --doorState().onlineMessageHolds; }

void showOnlineMessage() {
    if (doorState().localMode || doorState().onlineMessageHolds > 0) return;
    const std::string path = onlineMessagePath();
    std::optional<std::string>& undeletable = doorState().undeletableMessage;
    if (!fileExists(path)) {
        undeletable.reset();
        return;
    }
    std::string bytes;
    long long fileSize = 0;
    if (!readMessage(path, bytes, fileSize)) return;
    if (undeletable == bytes) return;
    // Deleted before the box waits: a message is shown once, and a new one
    // written meanwhile is taken up by a later pass. One that stays is
    // remembered instead.
    const int error = eraseFile(path);
    if (error != platform::kDosOk && error != platform::kDosFileNotFound) {
        undeletable = bytes;
        logUndeletable(path, error);
    } else {
        undeletable.reset();
    }

    const OnlineMessagesHeld held;
    // The box may come up between two texts of the door, one of which left
    // a code open; the box's own codes must neither complete it nor lose it.
    const CodeReader openCode = outputState().reader;
    outputState().reader.forget();
    auto saved = std::make_unique<ScreenImage>();
    saveScreen(*saved);
    // A plain-text caller's box cannot be placed: it starts on a new line.
    if (doorState().plainAscii && platform::localConsole().whereX() != 1) writeText("\r\n");

    bool rowsCut = false;
    const std::vector<Row> rows = messageRows(bytes, rowsCut);
    // Bytes past a Ctrl-Z are no text: only a cut before one drops any.
    const bool bytesCut = fileSize > static_cast<long long>(bytes.size()) && bytes.find(kCtrlZ) == std::string::npos;
    if (rowsCut || bytesCut) logCut(path, fileSize);
    const std::size_t perPage = static_cast<std::size_t>(std::max(1, windowRows() - kFrameRows));
    std::size_t first = 0;
    do {
        const std::size_t last = std::min(rows.size(), first + perPage);
        const int bottom = drawPage(rows, first, last, *saved);
        gotoXY(kColumns, static_cast<std::uint8_t>(bottom));
        writeText("\a");
        waitForEnter();
        first = last;
    } while (first < rows.size());

    auto current = std::make_unique<ScreenImage>();
    redrawDifferences(copyOfScreen(*current), *saved);
    restoreSavedColourAndCursor();
    outputState().reader = openCode;
}

}  // namespace marq
