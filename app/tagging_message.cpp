#include "app/tagging_message.h"

#include <string>

#include "platform/services.h"
#include "support/timing.h"

namespace marq {

namespace {
constexpr int kReadingPauseTicks = 18;
}  // namespace

void taggingMessage(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    platform::localConsole().writeStdout(line);
    delayTicks(kReadingPauseTicks);
}

}  // namespace marq
