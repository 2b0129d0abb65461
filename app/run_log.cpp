#include "app/run_log.h"

#include <string_view>

#include "door/runtime/door_state.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/shared_file.h"
#include "platform/system_log.h"

namespace marq {

namespace {

// The exit procedure this one replaced, to hand on to: a link of the
// program's exit procedure chain (support/program_end.h), process-wide as
// the chain is.
ExitProcedure gPrevious = nullptr;

std::string quoted(std::string_view bytes) {
    std::string printable;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        printable.push_back(b < 0x20 || b == 0x7F || b == '"' ? '?' : c);
    }
    return std::string(1, '"').append(platform::cp437ToUtf8(printable)).append(1, '"');
}

// The tagging's own words for why it gave up, in the log's words where
// they name one of the usual outcomes.
std::string taggingOutcome(const RunRecord& record, const ProgramEnd& end) {
    if (end.runtimeError) return "run-time error " + std::to_string(end.exitCode);
    if (record.tagged) return "tagged";
    const std::string& problem = record.taggingProblem;
    if (problem.empty()) return "not tagged";
    if (problem == "AREA not found!") return "area not found";
    if (problem.find(" not found in IDX-File") != std::string::npos) return "not in the index";
    const std::size_t last = problem.find_last_not_of(" !");
    return problem.substr(0, last == std::string::npos ? 0 : last + 1);
}

std::string doorEnd(const ProgramEnd& end) {
    if (end.runtimeError) return "run-time error " + std::to_string(end.exitCode);
    if (end.reason != nullptr) return end.reason;
    return "exit code " + std::to_string(end.exitCode);
}

std::string command(const RunRecord& record) {
    if ((record.commandResult >> 8) == 0) return std::to_string(record.commandResult & 0xFF);
    static const char kHex[] = "0123456789ABCDEF";
    std::string word;
    for (int shift = 12; shift >= 0; shift -= 4) word.push_back(kHex[(record.commandResult >> shift) & 0xF]);
    return "\"not run (" + word + "h)\"";
}

// The pass-through command's result as a scanner's verdict, as the example
// scanner and clamscan give it: 0 clean, 1 refused (a virus found), 2 not
// scanned. The BBS refuses an upload on any code but 0, so every other one
// is a refusal too. Empty for a clean scan and for a command that did not
// run (its line says why).
std::string verdict(const RunRecord& record) {
    if (!record.commandRan || (record.commandResult >> 8) != 0 || record.commandResult == 0) return {};
    return record.commandResult == 2 ? "not scanned" : "refused";
}

// What makes a run's line a warning: the sysop should look at it.
bool worthAWarning(const RunRecord& record, const ProgramEnd& end) {
    if (end.runtimeError || end.exitCode == 1 || platform::locksUnsupportedSeen()) return true;
    if (!doorState().unshownScreen.empty()) return true;
    if (record.mode != RunRecord::Mode::Tagging) return false;
    return !record.tagged || (record.commandRan && record.commandResult != 0);
}

// A screen the caller did not get, and why.
std::string unshownScreen(const DoorState& st) {
    const int error = st.unshownScreenError;
    const bool missing = error == platform::kDosFileNotFound || error == platform::kDosPathNotFound;
    return st.unshownScreen + (missing ? " not found" : " not opened (DOS error " + std::to_string(error) + ")");
}

void writeTheLine(const ProgramEnd& end) {
    installExitProcedure(gPrevious);
    const RunRecord& record = appState().runRecord;
    platform::writeSystemLog(worthAWarning(record, end) ? platform::LogLevel::Warning : platform::LogLevel::Info,
                             runLogLine(record, end));
}

}  // namespace

void installRunLog() {
    if (currentExitProcedure() == &writeTheLine) return;
    gPrevious = installExitProcedure(&writeTheLine);
}

std::string runLogLine(const RunRecord& record, const ProgramEnd& end) {
    const DoorState& st = doorState();
    std::string line;
    switch (record.mode) {
        case RunRecord::Mode::Usage: line = "mode=usage"; break;
        case RunRecord::Mode::Door: line = "mode=door"; break;
        case RunRecord::Mode::Tagging: line = "mode=tagging"; break;
    }
    if (st.doorReady) {
        line += " node=" + std::to_string(st.nodeNumber);
        // A remote call on a node that the BBS did not name: every node
        // without DOOR.SYS is node 1 and shares node 1's presence files.
        if (st.nodeAssumed && !st.localMode) line += " (assumed: DOOR.SYS names no node)";
        if (st.localMode) line += " local";
        line += " caller=" + quoted(st.callerRecord.name().view());
    }
    if (record.mode == RunRecord::Mode::Tagging) {
        line += " file=" + quoted(record.file);
        if (record.commandRan) line += " command=" + command(record);
        if (const std::string v = verdict(record); !v.empty()) line += " verdict=" + quoted(v);
        line += " outcome=" + quoted(taggingOutcome(record, end));
    }
    if (!st.unshownScreen.empty()) line += " screen=" + quoted(unshownScreen(st));
    if (record.mode == RunRecord::Mode::Door || (record.mode == RunRecord::Mode::Usage && end.exitCode != 0)) {
        line += " ended=" + quoted(doorEnd(end));
    }
    // A lock the file system could not take counts as taken, so the run
    // went on; the sysop must still learn that the nodes were not kept
    // apart.
    if (platform::locksUnsupportedSeen())
        line += " locks=\"none: " + std::string(platform::kLocksUnsupportedWarning) + "\"";
    line += " exit=" + std::to_string(end.exitCode & 0xFF);
    return line;
}

}  // namespace marq
