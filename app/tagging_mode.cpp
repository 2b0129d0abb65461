#include "app/tagging_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/description_tagging.h"
#include "app/run_log.h"
#include "door/door_state.h"
#include "door/external_command.h"
#include "platform/dos_path.h"
#include "platform/services.h"
#include "support/text_routines.h"

namespace marq {

namespace {
// The command gets the upload's path and the BBS's three words after it.
constexpr std::size_t kCommandWords = 4;

// The BBS names the upload as a DOS path (C:\FILES\NEW\TOOL.ZIP), which no
// Linux program can open: on a mapped drive the command gets the file's
// host path instead, still one whole argument. Any other path is handed on
// as the BBS wrote it.
std::string uploadForCommand(const std::string& path) {
    const bool onDrive = path.size() >= 2 && path[1] == ':' &&
                         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!onDrive) return path;
    // An unmapped drive comes back as written.
    return platform::hostPathOf(path).path;
}

// A command that could not be run at all (not found: 0200h; a redirection
// that cannot be taken apart: 0600h) has a result whose low byte is 0, the
// same as a clean run: the BBS would take an upload the scanner never saw
// for a clean one. Such a result is shown to the sysop and ends the program
// with its high byte (2 or 6) instead. Every other result keeps its low
// byte, as the BBS expects.
std::uint16_t failureAsExitLevel(std::string_view command, std::uint16_t result) {
    if ((result & 0xFF) != 0 || (result >> 8) == 0) return result;
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(12);
    console.writeStdout("! Unable to run " + std::string(command.substr(0, 79)) + " (" +
                        std::string(wordToHex(result).view()) + "h)\r\n");
    return static_cast<std::uint16_t>(result >> 8);
}
}  // namespace

std::uint8_t runTaggingMode(std::string_view executeCommand) {
    std::uint16_t exitLevel = 0;
    const std::vector<std::string>& words = doorState().commandWords;
    // An empty program name would start the command interpreter and leave
    // the node waiting on a shell: with no command configured nothing runs.
    if (words.size() >= 2 && !trimmedSpaces(executeCommand).empty()) {
        // The words go as whole arguments, not as a text to be split: the
        // path is chosen by the caller who uploaded the file, and no blank,
        // quote, ";", "$", "`", "|", "&", "<" or ">" in it may change what
        // runs or where its output goes.
        std::vector<std::string> arguments(words.begin(),
                                           words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), kCommandWords)));
        arguments[0] = uploadForCommand(arguments[0]);
        exitLevel = runCommand(executeCommand, "", arguments);
        runRecord().commandRan = true;
        runRecord().commandResult = exitLevel;
        exitLevel = failureAsExitLevel(executeCommand, exitLevel);
    }
    tagUpload();
    runRecord().tagged = runRecord().taggingProblem.empty();
    return static_cast<std::uint8_t>(exitLevel & 0xFF);
}

}  // namespace marq
