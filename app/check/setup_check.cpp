#include "app/check/setup_check.h"

#include <unistd.h>

#include "app/check/check_parts.h"
#include "door/runtime/door_state.h"
#include "platform/fd_output.h"
#include "platform/system_log.h"

namespace marq {

namespace {

// The check's own line in the system log: that it ran, where, and what
// it found; a warning when a run would not do all it should.
void logTheCheck(const check::Report& report, int exitCode) {
    const DoorState& st = doorState();
    std::string line = "mode=check node=" + std::to_string(st.nodeNumber);
    if (st.localMode) line += " local";
    line += " faults=" + std::to_string(report.faults()) + " notes=" + std::to_string(report.notes()) +
            " exit=" + std::to_string(exitCode);
    platform::writeSystemLog(report.faults() > 0 ? platform::LogLevel::Warning : platform::LogLevel::Info, line);
}

}  // namespace

int runSetupCheck(const std::vector<std::string>& words) {
    resetDoorState();
    doorState().commandWords = words;
    check::Report report([](std::string_view line) { platform::writeAll(STDOUT_FILENO, line); });
    check::Context c(report);
    // In the order a run reads them: start-up, the call, the control file,
    // then what the modes use.
    check::checkSettings(c);
    check::checkSystemFiles(c);
    check::checkNode(c);
    check::checkControlFile(c);
    if (c.config) {
        check::checkPresence(c);
        check::checkAreas(c);
        check::checkStore(c);
    }
    check::checkFileSystems(c);
    check::checkLogs(c);
    report.summary();
    const int exitCode = report.faults() > 0 ? 1 : 0;
    logTheCheck(report, exitCode);
    return exitCode;
}

}  // namespace marq
