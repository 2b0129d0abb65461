#include "app/marq_program.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/call_start.h"
#include "app/check/setup_check.h"
#include "app/control_file.h"
#include "app/platform_startup.h"
#include "app/run_log.h"
#include "app/tag_editor_screen.h"
#include "app/tagging_mode.h"
#include "app/usage_text.h"
#include "console/emulate_local.h"
#include "exec/command_interpreter.h"
#include "door/door_wiring.h"
#include "door/runtime/door_hooks.h"
#include "door/lifecycle/door_start.h"
#include "door/runtime/door_state.h"
#include "door/lifecycle/error_report.h"
#include "platform/ascii.h"
#include "platform/directory_cache.h"
#include "platform/fd_output.h"
#include "platform/program_path.h"
#include "platform/services.h"
#include "platform/standard_descriptors.h"
#include "support/program_end.h"
#include "support/text_routines.h"
#include "support/timing.h"
#include "usered/user_editor.h"

namespace marq {

namespace {

// Only the first four words count, in every mode.
constexpr std::size_t kWordsUsed = 4;

void startUp(RunningPlatform& running) {
    startPlatform(running);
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
    // Every hook, before the first key is read: the door's own, then the
    // sysop's editors above the door, which its hot keys reach.
    wireDoorHooks();
    doorHooks().userEditor = &editCallerRecord;
    doorHooks().changeSecurity = &changeSecurity;
}

// A word that is a switch the way -L and -D are written: "-" or "/", the
// letter in either case, perhaps a value ("-D+", "/l", "-Lxyz"), and no
// separator after its first character (that is a path: /local/x.zip).
bool isLeadingSwitch(const std::string& word) {
    if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) return false;
    const char letter = platform::asciiUpper(word[1]);
    if (letter != 'L' && letter != 'D') return false;
    return word.find_first_of("/\\", 1) == std::string::npos;
}

}  // namespace

std::size_t leadingSwitchCount(const std::vector<std::string>& words) {
    std::size_t n = 0;
    while (n < words.size() && isLeadingSwitch(words[n])) ++n;
    return n;
}

namespace {

RunRecord::Mode modeOf(const std::vector<std::string>& words) {
    if (words.empty()) return RunRecord::Mode::Usage;
    return upperText(words[0]) == "/U" ? RunRecord::Mode::Door : RunRecord::Mode::Tagging;
}

// starting: the start's lookup step, ended once the call is open.
void dispatch(const std::vector<std::string>& words, std::optional<platform::LookupStep>& starting) {
    if (words.empty()) {
        // A normal end with exit code 0, without the unwinding of an
        // endProgram: the usage text is a start-up's whole run, and the
        // first exception of a run costs more than the rest of it.
        showUsageText();
        return;
    }
    // Both modes: the call opened, its settings read, the node announced.
    openCall();
    readControlFile();
    announceNodeActivity(appState().controlSettings.userDoesText.view());
    starting.reset();
    if (upperText(words[0]) == "/U") {
        startDoorScreen();
        tagEditorScreen(doorState().callerRecord);
        endProgram(0, "light bar");
    }
    endProgram(runTaggingMode(appState().controlSettings.executeCommand.view(), words));
}

// What the command line asks for before anything starts.
enum class Question { None, Version, Help, Check, Unknown };

// A sysop at the shell asking what the program is: answered on standard
// output and nothing else, before anything starts (no RA needed, no file,
// no line, no terminal mode touched). No BBS passes an upload path that
// starts with "-", so the first word is free for these; any other first
// word starting "--" is a mistyped option, never an upload to tag.
Question questionOf(const std::vector<std::string>& words) {
    if (words.empty()) return Question::None;
    const std::string& w = words[0];
    if (w == "--version" || w == "-V") return Question::Version;
    if (w == "--help" || w == "-h") return Question::Help;
    if (w == "--check") return Question::Check;
    if (w.rfind("--", 0) == 0) return Question::Unknown;
    return Question::None;
}

constexpr int kUsageError = 2;

// The setup check takes the switches (-L: the call as a local one) and no
// other word.
int checkSetup(const std::vector<std::string>& all) {
    for (const std::string& w : all) {
        if (w == "--check" || isLeadingSwitch(w)) continue;
        platform::writeAll(STDERR_FILENO, "marq: --check takes no word but -L, not " + w + "\n");
        return kUsageError;
    }
    return runSetupCheck(all);
}

// The exit code when the command line was a question (or a mistake), else
// -1: the run goes on. all: every word, the switches in front included.
int answerOf(const std::vector<std::string>& words, const std::vector<std::string>& all) {
    switch (questionOf(words)) {
        case Question::Version:
            platform::writeAll(STDOUT_FILENO, std::string(versionText()) + "\n");
            return 0;
        case Question::Help:
            platform::writeAll(STDOUT_FILENO, helpText());
            return 0;
        case Question::Check:
            return checkSetup(all);
        case Question::Unknown:
            platform::writeAll(STDERR_FILENO, "marq: unknown option " + words[0] +
                                                  "\nmarq --help lists what marq takes.\n");
            return kUsageError;
        case Question::None:
            break;
    }
    return -1;
}

}  // namespace

int runMarq(int argc, char** argv) {
    // Before any file is opened, so that none of them becomes standard
    // input, output or error.
    platform::openClosedStandardDescriptors();
    platform::noteProgramStart(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> all;
    for (int i = 1; i < argc; ++i) all.emplace_back(argv[i]);
    // Switches in front of the first word are switches only: the word
    // after them is the upload (or /U), and they are no words of the mode.
    const std::size_t leading = leadingSwitchCount(all);
    std::vector<std::string> words(all.begin() + static_cast<std::ptrdiff_t>(leading), all.end());
    if (const int answer = answerOf(words, all); answer >= 0) return answer;
    resetAppState();
    RunRecord& record = appState().runRecord;
    record.mode = modeOf(words);
    if (!words.empty()) record.file = words[0];
    RunningPlatform running;
    ProgramEnd end;
    try {
        // The start, from the BBS's system files to the node's presence
        // files, is one step of work without a wait: one reading of each
        // of its directories answers every name it looks up there
        // (platform/directory_cache.h).
        std::optional<platform::LookupStep> starting(std::in_place);
        startUp(running);
        // Kept whole for the switches, the leading ones behind the mode's
        // words, so that the first word is the upload wherever it is read;
        // the modes look at the first four.
        std::vector<std::string> kept = words;
        kept.insert(kept.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(leading));
        doorState().commandWords = std::move(kept);
        if (words.size() > kWordsUsed) words.resize(kWordsUsed);
        dispatch(words, starting);
    } catch (const ProgramEnd& e) {
        end = e;
    }
    int code = runExitProcedures(end);
    finishPlatform();
    return code;
}

}  // namespace marq
