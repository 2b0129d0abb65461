/*
 * Turns the control file's text into the settings kept in appState(). readControlFile opens the
 * path built from the door's program directory, so that directory must be set first, then hands
 * each line to applyControlLine, which stores one value and leaves positions to parseScreenPos.
 * Lines take effect in file order, so a later line overwrites an earlier one with the same key.
 */
#include "app/control_file.h"

#include <string>

#include "door/lifecycle/door_start.h"
#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "support/file_access.h"
#include "support/text_file.h"
#include "support/text_routines.h"

namespace marq {

namespace {

constexpr int kControlFileFailure = 1;

std::uint8_t positionPart(std::string_view text) {
    const std::uint16_t v = textToWord(text);
    // Tested as a word before narrowing: 300 becomes 0, where the cast alone would give 44.
    return static_cast<std::uint8_t>(v <= 255 ? v : 0);
}

}  // namespace

ScreenPos parseScreenPos(std::string_view value) {
    ScreenPos pos;
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
        // A lone "10" sets row 10; the column keeps its initial value.
        pos.row = positionPart(value);
    } else {
        pos.column = positionPart(value.substr(0, comma));
        pos.row = positionPart(value.substr(comma + 1));
    }
    return pos;
}

ControlLine applyControlLine(ControlSettings& s, std::string_view line) {
    // Cut before the search for "=", so that "; ANSI=X" leaves an empty text and is ignored.
    line = line.substr(0, line.find(';'));
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return ControlLine::Ignored;
    const CountedString<80> key = upperText(trimmedSpaces(line.substr(0, eq)));
    const std::string_view value = trimmedSpaces(line.substr(eq + 1));
    if (key == "ANSI") s.ansiScreen = value;
    else if (key == "USERDOES") s.userDoesText = value;
    else if (key == "EXECUTE") s.executeCommand = value;
    else if (key == "DISPLAYPOS") s.displayPos = parseScreenPos(value);
    else if (key == "EDITPOS") s.editPos = parseScreenPos(value);
    else if (key == "LIGHTBARPOS") s.lightBarPos = parseScreenPos(value);
    else return ControlLine::UnknownKey;
    return ControlLine::Applied;
}

std::string controlFilePath() { return doorState().programDir + "MARQ!.CTL"; }

void readControlFile() {
    const std::string path = controlFilePath();
    // Not there (nor its directory) is "missing"; there but not to be
    // opened, its error.
    TextReader in;
    const int error = in.tryOpen(path);
    if (error == platform::kDosFileNotFound || error == platform::kDosPathNotFound)
        exitWithError("! " + path + " MISSING", kControlFileFailure);
    if (error != 0) reportIoError(DosPathText(path).view(), error, kControlFileFailure);
    ControlSettings& s = appState().controlSettings;
    while (!in.atEnd()) applyControlLine(s, in.readLine().view());
    in.close();
}

}  // namespace marq
