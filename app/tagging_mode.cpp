#include "app/tagging_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/description_tagging.h"
#include "app/app_state.h"
#include "door/runtime/door_state.h"
#include "door/sysop/external_command.h"
#include "exec/run_failure.h"
#include "platform/dos_path.h"
#include "platform/pc_colours.h"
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
    if (!platform::hasDriveLetter(path)) return path;
    // An unmapped drive comes back as written.
    return platform::hostPathOf(path).path;
}

// The exit code of a pass-through command that did not run at all (not
// found, not a program, no interpreter, a redirection file that cannot be
// made): the code Unix shells give for a command they could not run. The
// failure's own result word would reach the BBS as a verdict: its low byte
// is 0 (a clean scan) for "not found", the DOS error (2, 3, 11, ...) for the
// others, all of them codes a scanner may give.
constexpr std::uint8_t kCommandNotRun = 127;

// A result of a command that did not run is shown to the sysop and becomes
// kCommandNotRun; the result of a command that ran is kept as it is.
std::uint16_t exitLevelOf(std::string_view command, std::uint16_t result, bool childRan) {
    if (childRan) return result;
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(platform::colour::kLightRed);
    console.writeStdout("! Unable to run " + std::string(command.substr(0, 79)) + " (" +
                        std::string(wordToHex(result).view()) + "h): " + runFailureReason(command.substr(0, 79), result) +
                        "\r\n");
    return kCommandNotRun;
}
}  // namespace

std::uint8_t runTaggingMode(std::string_view executeCommand, const std::vector<std::string>& words) {
    std::uint16_t exitLevel = 0;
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
        bool childRan = false;
        exitLevel = runCommand(executeCommand, "", arguments, &childRan);
        appState().runRecord.commandRan = true;
        appState().runRecord.commandResult = exitLevel;
        exitLevel = exitLevelOf(executeCommand, exitLevel, childRan);
    }
    tagUpload(words.empty() ? std::string_view() : std::string_view(words[0]));
    appState().runRecord.tagged = appState().runRecord.taggingProblem.empty();
    return static_cast<std::uint8_t>(exitLevel & 0xFF);
}

}  // namespace marq
