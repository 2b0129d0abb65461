#include "app/marq_program.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "app/control_file.h"
#include "app/platform_startup.h"
#include "app/run_log.h"
#include "app/tag_editor_screen.h"
#include "app/tagging_mode.h"
#include "app/usage_text.h"
#include "console/emulate_local.h"
#include "exec/command_interpreter.h"
#include "door/door_hooks.h"
#include "door/door_start.h"
#include "door/door_state.h"
#include "door/error_report.h"
#include "platform/fd_output.h"
#include "platform/program_path.h"
#include "platform/services.h"
#include "support/program_end.h"
#include "support/text_routines.h"
#include "support/timing.h"
#include "usered/user_editor.h"

namespace marq {

namespace {

// Only the first four words count, in every mode.
constexpr std::size_t kWordsUsed = 4;

void startUp() {
    startPlatform();
    // From here on a crash ends through the exit procedures as well.
    installFatalSignalReport();
    // Before the door's exit procedure, so that it runs after it.
    installRunLog();
    detectMultitasker();
    // The execution subsystem's command-interpreter cache starts empty.
    clearInterpreterCache();
    resetEmulation();
    // Last: the BBS system directory and its files; ends the program with
    // exit code 1 when the installation is incomplete, even before the
    // usage text.
    initDoorUnit();
    // The sysop's editors, which the door's hot keys reach through hooks.
    doorHooks().userEditor = &editCallerRecord;
    doorHooks().changeSecurity = &changeSecurity;
}

RunRecord::Mode modeOf(const std::vector<std::string>& words) {
    if (words.empty()) return RunRecord::Mode::Usage;
    return upperText(words[0]) == "/U" ? RunRecord::Mode::Door : RunRecord::Mode::Tagging;
}

void dispatch(const std::vector<std::string>& words) {
    if (words.empty()) {
        showUsageText();
        endProgram(0);
    }
    // Opens the call and announces the node in both modes.
    readControlFile();
    if (upperText(words[0]) == "/U") {
        startDoorScreen();
        tagEditorScreen();
        endProgram(0, "light bar");
    }
    endProgram(runTaggingMode(controlSettings().executeCommand.view()));
}

// A sysop at the shell asking what the program is: answered on standard
// output and nothing else, before anything starts (no RA needed, no file,
// no line, no terminal mode touched). No BBS passes an upload path that
// starts with "-", so the first word is free for these.
bool answeredAQuestion(const std::vector<std::string>& words) {
    if (words.empty()) return false;
    const std::string& w = words[0];
    if (w == "--version" || w == "-V") {
        platform::writeAll(STDOUT_FILENO, std::string(versionText()) + "\n");
        return true;
    }
    if (w == "--help" || w == "-h") {
        platform::writeAll(STDOUT_FILENO, helpText());
        return true;
    }
    return false;
}

}  // namespace

int runMarq(int argc, char** argv) {
    platform::noteProgramStart(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    if (answeredAQuestion(words)) return 0;
    runRecord() = RunRecord{};
    runRecord().mode = modeOf(words);
    if (!words.empty()) runRecord().file = words[0];
    ProgramEnd end;
    try {
        startUp();
        // Kept whole for the switches; the modes look at the first four.
        doorState().commandWords = words;
        if (words.size() > kWordsUsed) words.resize(kWordsUsed);
        dispatch(words);
    } catch (const ProgramEnd& e) {
        end = e;
    }
    int code = runExitProcedures(end);
    finishPlatform();
    return code;
}

}  // namespace marq
