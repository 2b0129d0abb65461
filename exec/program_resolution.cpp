#include "exec/program_resolution.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "exec/environment.h"
#include "exec/name_qualification.h"
#include "platform/dos_path.h"

namespace marq {

namespace {

std::string upperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = platform::asciiUpper(c);
    return u;
}

bool isBatchExtension(std::string_view extension) {
    std::string u = upperAscii(extension);
    return u == ".BAT" || u == ".SH";
}

// The file of one candidate name, or the reason there is none.
struct Candidate {
    ProgramKind kind = kProgramNotFound;
    NameInfo info;
    Text fullName;
};

// A qualified name that exists as the kind its extension asks for.
ProgramKind kindIfPresent(const NameInfo& info) {
    std::string full = info.fullName();
    if (isBatchExtension(info.extension)) return isPlainFile(full) ? kBatchFile : kProgramNotFound;
    return isProgramFile(full) ? kProgramFile : kProgramNotFound;
}

// Tries one name (DOS text or host path): with an extension only as it
// stands; without one, as it stands and then with each DOS extension.
Candidate tryName(std::string_view dosName) {
    Candidate c;
    // Cut to the text's capacity, the name would stand for another file.
    if (dosName.size() > Text::capacity) {
        c.kind = static_cast<ProgramKind>(nameerror::kTooLong);
        return c;
    }
    c.fullName = Text(dosName);
    c.info = qualifyName(c.fullName, true);
    if (!c.info.ok()) {
        c.kind = static_cast<ProgramKind>(c.info.error);
        return c;
    }
    if (c.info.has(nameflag::kWildcards) || !c.info.has(nameflag::kFileName)) {
        c.kind = static_cast<ProgramKind>(nameerror::kBadName);
        return c;
    }
    c.kind = kindIfPresent(c.info);
    if (c.kind != kProgramNotFound || c.info.has(nameflag::kExtension)) return c;

    static constexpr std::array<std::string_view, 4> kExtensions = {".COM", ".EXE", ".BAT", ".SH"};
    for (std::string_view ext : kExtensions) {
        Text withExt(std::string(dosName) + std::string(ext));
        NameInfo info = qualifyName(withExt, true);
        if (!info.ok() || !info.has(nameflag::kExists)) continue;
        ProgramKind kind = kindIfPresent(info);
        if (kind != kProgramNotFound) {
            c.kind = kind;
            c.info = info;
            c.fullName = withExt;
            return c;
        }
    }
    return c;
}

// PATH in DOS form ("C:\BIN;D:\UTIL") is split at ";"; in Linux form
// ("/usr/local/bin:/usr/bin") at ":". It is DOS form when it holds a ";"
// or a "\", or starts with a drive letter (".:/usr/bin" starts with the
// current directory, not a drive).
std::vector<std::string> pathDirectories(std::string_view path) {
    bool dosForm = path.find_first_of(";\\") != std::string_view::npos || platform::hasDriveLetter(path);
    char sep = dosForm ? ';' : ':';
    std::vector<std::string> dirs;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(sep, start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) dirs.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

// Joins a PATH directory and a name with the separator the directory uses:
// "/" when it has "/" and no "\", else "\".
std::string joinDirectory(const std::string& dir, std::string_view name) {
    std::string joined = dir;
    if (!platform::isPathSeparator(joined.back())) joined.push_back(platform::separatorToAppend(joined));
    joined.append(name);
    return joined;
}

}  // namespace

ProgramKind resolveProgram(Text& name) {
    if (name.empty()) return kInterpreterOnly;

    // Blanks around the name are no part of it (DOS names hold none).
    std::string_view plain = name.view();
    while (!plain.empty() && isBlankChar(plain.front())) plain.remove_prefix(1);
    while (!plain.empty() && isBlankChar(plain.back())) plain.remove_suffix(1);

    Candidate c = tryName(plain);
    if (c.kind < 0) return c.kind;
    if (c.kind == kProgramNotFound && !c.info.has(nameflag::kDrive) && !c.info.has(nameflag::kDirectory)) {
        for (const std::string& dir : pathDirectories(getEnvironment("PATH").view())) {
            Candidate onPath = tryName(joinDirectory(dir, plain));
            // A PATH entry that names no directory is passed over; it must
            // not stop the search.
            if (onPath.kind > 0) {
                c = onPath;
                break;
            }
        }
    }
    if (c.kind > 0) name = Text(c.fullName);
    return c.kind;
}

}  // namespace marq
