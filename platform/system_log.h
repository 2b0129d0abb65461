// The system log: one line for each run, so that a sysop finds every
// upload and every door session of every node in one place (syslog,
// facility user, ident "marq", with the process id).
//
// The line goes to syslog(3) unless a sink has been installed; tests and
// the test builds of the program install one, so that they read the lines
// without the machine's log.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace marq::platform {

enum class LogLevel { Info, Warning };

using SystemLogSink = std::function<void(LogLevel, std::string_view line)>;

// Replaces the destination of the lines; an empty sink restores syslog.
void setSystemLogSink(SystemLogSink sink);

// Writes one line. The text is expected to be printable already.
void writeSystemLog(LogLevel level, std::string_view line);

// A text from outside (a caller's name, a path) made fit for a line: in
// double quotes, code page 437 as UTF-8, with quotes and control
// characters shown as "?".
std::string quotedForLog(std::string_view cp437);

}  // namespace marq::platform
