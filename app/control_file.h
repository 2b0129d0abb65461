// The control file MARQ!.CTL in the program's directory: the tag editor's
// display file and screen positions, the pass-through command of tagging
// mode, and the node's activity text.
//
//   ; tag editor screen            comments run from ";" to the line end,
//   ANSI=TAGEDIT                   also inside values
//   USERDOES=Editing the upload tag
//   EXECUTE=C:\BBS\SCAN.BAT
//   DISPLAYPOS=5,10                column, row (1-based screen positions)
//
// Keys are trimmed and compared in upper case; values are trimmed and keep
// their case; a line without "=" and an unknown key are ignored; the last
// line of a key wins; texts are cut to their field.
#pragma once

#include <string>
#include <string_view>

#include "app/app_state.h"

namespace marq {

// Reads the control file into appState().controlSettings, once the call is
// open (openCall, call_start.h, finds the program's directory). A missing
// control file ends the program with "! <path> MISSING" (exit code 1), one
// that cannot be opened with its I/O error text (exit code 1).
void readControlFile();

// The control file's place: programDir + "MARQ!.CTL" (openDoor sets
// programDir).
std::string controlFilePath();

// What a line of the control file was to the settings.
enum class ControlLine {
    Ignored,     // empty, a comment, or no "="
    Applied,     // one of the six keys: its value stored
    UnknownKey,  // a key the program does not read: ignored
};

// One line of the control file applied to the settings.
ControlLine applyControlLine(ControlSettings& settings, std::string_view line);

// A position value: "column,row", or a row alone. Each part is read as a
// word (leading blanks allowed); a part that is no number, or above 255,
// gives 0.
ScreenPos parseScreenPos(std::string_view value);

}  // namespace marq
