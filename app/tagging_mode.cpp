#include "app/tagging_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/description_tagging.h"
#include "door/door_state.h"
#include "door/external_command.h"
#include "support/text_routines.h"

namespace marq {

namespace {
// The command gets the upload's path and the BBS's three words after it.
constexpr std::size_t kCommandWords = 4;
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
        exitLevel = runCommand(executeCommand, "", arguments);
    }
    tagUpload();
    return static_cast<std::uint8_t>(exitLevel & 0xFF);
}

}  // namespace marq
