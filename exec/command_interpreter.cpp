#include "exec/command_interpreter.h"

#include <string_view>

#include "exec/environment.h"
#include "exec/name_qualification.h"
#include "exec/program_resolution.h"

namespace marq {

namespace {

struct InterpreterCache {
    bool resolved = false;
    Text path;
    Text args;
};

// The execution layer's one state object: the interpreter chosen for the
// run, forgotten in one call (clearInterpreterCache).
InterpreterCache& cache() {
    static InterpreterCache c;
    return c;
}

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && isBlankChar(s.front())) s.remove_prefix(1);
    return s;
}

// Options start at the first separator character. "/" is left out: on
// Linux it separates the directories of the interpreter's own path
// (/bin/sh), so options there are written after a blank.
std::size_t optionStart(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (isSeparatorChar(s[i]) && s[i] != '/') return i;
    return std::string_view::npos;
}

// True, with the full name in path, when the text names a program file.
bool takeProgram(std::string_view candidate, Text& path) {
    if (candidate.empty()) return false;
    Text name(candidate);
    if (resolveProgram(name) != kProgramFile) return false;
    path = name;
    return true;
}

}  // namespace

void resolveInterpreter() {
    InterpreterCache& c = cache();
    if (c.resolved) return;
    c.resolved = true;

    Text comspec = getEnvironment("COMSPEC");
    std::string_view value = skipBlanks(comspec.view());
    Text args;
    std::size_t opt = optionStart(value);
    if (opt != std::string_view::npos) {
        args = Text(skipBlanks(value.substr(opt, 128)));
        if (!args.empty()) args += ' ';
        value = value.substr(0, opt);
    }
    if (takeProgram(value, c.path)) {
        c.args = args;
        return;
    }
    c.args.clear();
    Text shell = getEnvironment("SHELL");
    std::string_view shellName = skipBlanks(shell.view());
    while (!shellName.empty() && isBlankChar(shellName.back())) shellName.remove_suffix(1);
    if (takeProgram(shellName, c.path)) return;
    if (takeProgram("/bin/sh", c.path)) return;
    c.path.clear();
}

const Text& interpreterPath() { return cache().path; }
const Text& interpreterArgs() { return cache().args; }

void clearInterpreterCache() { cache() = InterpreterCache{}; }

}  // namespace marq
