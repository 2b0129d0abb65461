#include "platform/system_log.h"

#include <syslog.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace marq::platform {

namespace {
SystemLogSink gSink;
}  // namespace

void setSystemLogSink(SystemLogSink sink) { gSink = std::move(sink); }

void writeSystemLog(LogLevel level, std::string_view line) {
    if (gSink) {
        gSink(level, line);
        return;
    }
    const std::string text(line);
    // Opened and closed around the one line: the program writes a single
    // line per run, and keeps no descriptor that a child could inherit.
    openlog("marq", LOG_PID, LOG_USER);
    syslog(level == LogLevel::Warning ? LOG_WARNING : LOG_INFO, "%s", text.c_str());
    closelog();
}

std::string quotedForLog(std::string_view cp437) {
    std::string printable;
    for (char c : cp437) {
        const auto b = static_cast<std::uint8_t>(c);
        printable.push_back(b < 0x20 || b == 0x7F || b == '"' ? '?' : c);
    }
    return std::string(1, '"').append(cp437ToUtf8(printable)).append(1, '"');
}

}  // namespace marq::platform
