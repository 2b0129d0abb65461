#include "app/tagging_message.h"

#include <string>

#include "app/app_state.h"
#include "platform/services.h"
#include "support/timing.h"

namespace marq {

namespace {
constexpr int kReadingPauseTicks = 18;
}  // namespace

void taggingMessage(std::string_view text) {
    // Every message of the tagging job tells why it gave up: the first is
    // the run's outcome in the system log.
    if (appState().runRecord.taggingProblem.empty()) appState().runRecord.taggingProblem = std::string(text);
    std::string line(text);
    line += "\r\n";
    platform::localConsole().writeStdout(line);
    delayTicks(kReadingPauseTicks);
}

}  // namespace marq
