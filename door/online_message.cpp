#include "door/online_message.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "door/door_state.h"
#include "door/key_input.h"
#include "door/output.h"
#include "door/screen_save.h"
#include "platform/services.h"
#include "support/dos_file.h"
#include "support/erase_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq {

namespace {

constexpr char kCtrlA = 1;
constexpr char kCtrlZ = 0x1A;
constexpr int kColumns = 80;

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

std::string messagePath() {
    const DoorState& st = doorState();
    return st.semaphorePath + ("NODE" + std::string(wordToText(st.nodeNumber).view()) + ".RA");
}

// The whole file; false when it cannot be opened or a read fails. Nothing
// is reported: the sysop's screen is the caller's picture at this moment,
// and the BBS still has the file.
bool readWholeFile(const std::string& path, std::string& bytes) {
    DosFile file;
    if (file.open(path, 1, OpenMode::ReadOnly) != 0) return false;
    char buffer[4096];
    for (;;) {
        const long long got = file.host().read(buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    file.host().close();
    return true;
}

// The file's text lines as the BBS's text files are read: a line ends at LF
// (a CR in front of it belongs to the line end), a line is cut to 255
// characters, and a Ctrl-Z ends the file.
std::vector<Text> textLines(std::string_view bytes) {
    const std::size_t end = bytes.find(kCtrlZ);
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    std::vector<Text> out;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line.substr(0, Text::capacity));
    }
    return out;
}

// Held while a box waits for Enter (no second message over it) and while a
// screen the caller must not see holds the local console. doorReady stays as
// it is: the end of the run, which may come in the wait, reads it.
int gHolds = 0;

void waitForEnter() {
    const OnlineMessagesHeld held;
    KeyEvent key;
    do pollKey(key);
    while (key.character() != '\r');
}

}  // namespace

OnlineMessagesHeld::OnlineMessagesHeld() { ++gHolds; }
OnlineMessagesHeld::~OnlineMessagesHeld() { --gHolds; }

void showOnlineMessage() {
    if (doorState().localMode || gHolds > 0) return;
    const std::string path = messagePath();
    if (!fileExists(path)) return;
    std::string bytes;
    if (!readWholeFile(path, bytes)) return;

    auto saved = std::make_unique<ScreenImage>();
    saveScreen(*saved);
    int row = 1;
    gotoXY(1, 1);
    writeText(kTopBorder);
    for (Text line : textLines(bytes)) {
        // Empty lines in front of the message are not shown.
        if (line.empty() && row == 1) continue;
        ++row;
        gotoXY(1, static_cast<std::uint8_t>(row));
        writeText(kLineStart);
        // Ctrl-A would wait for Enter inside the box.
        const std::size_t wait = line.view().find(kCtrlA);
        if (wait != std::string_view::npos) line[wait] = ' ';
        writeText(line.view());
        const int column = platform::localConsole().whereX();
        writeLine(std::string(static_cast<std::size_t>(kColumns - column), ' ') + kLineEnd);
    }
    // Deleted before the wait: a message is shown once, and a new one
    // written meanwhile is taken up by a later pass.
    eraseFile(path);
    ++row;
    gotoXY(1, static_cast<std::uint8_t>(row));
    writeText(kBottomBorder);
    gotoXY(kColumns, static_cast<std::uint8_t>(row));
    writeText("\a");

    waitForEnter();

    auto current = std::make_unique<ScreenImage>();
    std::memcpy(current->data(), platform::localConsole().memory(), ScreenImage::size);
    redrawDifferences(*current, *saved);
    restoreSavedColourAndCursor();
}

}  // namespace marq
