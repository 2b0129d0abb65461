/*
 * Starts other programs for the door, either plainly or with the BBS's files prepared around the
 * run. Both ways cut the command and the parameters to 79 characters and end in runProgram. The
 * fuller way settles the command line first, because "*A" decides what writeDorinfo is told; only
 * then come the drop files, the run and the steps that take the door's state back.
 */
#include "door/sysop/external_command.h"

#include "door/bbs/drop_files.h"
#include "door/bbs/node_presence.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "exec/environment.h"
#include "exec/run_program.h"
#include "records/modem_config.h"
#include "support/text_routines.h"

namespace marq {

namespace {
// The longest command and parameter text a run takes.
constexpr std::size_t kTextLimit = 79;
// What "*A" keeps of the text after it.
constexpr std::size_t kAfterHandleMarker = 32;

// Replaces the first occurrence of macro in text, if there is one.
void replaceFirst(Text& text, std::string_view macro, std::string_view value) {
    const std::size_t at = text.view().find(macro);
    if (at == std::string_view::npos) return;
    std::string s(text.view());
    s.replace(at, macro.size(), value);
    text = s;
}

}  // namespace

std::uint16_t runCommand(std::string_view command, std::string_view parameters,
                         const std::vector<std::string>& literalWords, bool* childRan) {
    const Text program{CountedString<kTextLimit>(command)};
    const Text commandLine{CountedString<kTextLimit>(parameters)};
    // literalWords are outside input (an uploaded file's path): cutting one
    // would hand the command a different name than the one it must check.
    return runProgram(program, commandLine, literalWords, childRan);
}

// Trimming first keeps a leading blank from giving an empty command: "  CHAT /N *N " becomes
// "CHAT" and "/N *N". A blank entry gives two empty parts, which sysopChat takes as no external
// program.
CommandEntry splitCommandEntry(std::string_view entry) {
    const std::string_view text = trimmedSpaces(entry);
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return CommandEntry{Text(text), Text()};
    return CommandEntry{Text(trimmedSpaces(text.substr(0, blank))), Text(trimmedSpaces(text.substr(blank + 1)))};
}

// Macros match in capitals only, so "*n" stays as it is. The port is counted from 0 inside the
// door: comPort 0 is written as "1".
void expandCommandMacros(Text& text) {
    const DoorState& st = doorState();
    replaceFirst(text, "*B", wordToText(st.connectSpeed).view());
    replaceFirst(text, "*N", wordToText(st.nodeNumber).view());
    replaceFirst(text, "*P", st.connectSpeed == 0 ? "0" : wordToText(st.comPort + 1u).view());
    replaceFirst(text, "*M", "");
}

std::uint16_t runCommandMacros(std::string_view command, std::string_view parameters) {
    DoorState& st = doorState();
    Text program{CountedString<kTextLimit>(command)};
    Text commandLine{CountedString<kTextLimit>(parameters)};

    // The rest of the command joins the parameters before program is overwritten, so its macros
    // are expanded too; otherwise macros in the command stay unexpanded. "*c" works as well.
    if (program.size() >= 2 && upperText(program.view().substr(0, 2)) == "*C") {
        const std::string joined = std::string(program.view().substr(2)) + commandLine.str();
        commandLine = CountedString<kTextLimit>(trimmedSpaces(joined));
        program = getEnvironment("comspec");
    }
    expandCommandMacros(commandLine);
    trimSpaces(commandLine);

    const std::size_t marker = commandLine.view().find("*A");
    const bool useHandle = marker != std::string_view::npos;
    // Text before the marker stays whole, and at most 32 characters after it are kept.
    if (useHandle) {
        const std::string_view text = commandLine.view();
        commandLine = std::string(text.substr(0, marker)) + std::string(text.substr(marker + 2, kAfterHandleMarker));
    }

    writeDorinfo(useHandle);
    writeDoorSys();
    writeExitInfo();
    removeUserDoes();

    // The result is held rather than tested, so the steps below run even when it is a failure
    // code.
    const std::uint16_t result = runProgram(program, commandLine);

    if (st.remoteActive) {
        fossilInit(st.comPort);
        fossilSetLine(st.comPort, st.modemConfig.u32(ModemConfig::kLockedSpeed), 8, 'N', 1);
    }
    readExitInfoBack();
    writeUseron("");
    writeUserDoes("");
    return result;
}

}  // namespace marq
