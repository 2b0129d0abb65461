#include "platform/system_log.h"

#include <syslog.h>

#include <string>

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

}  // namespace marq::platform
