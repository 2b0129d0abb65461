#include "exec/name_qualification.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_path.h"

namespace marq {

using platform::asciiUpper;

namespace {

// realpath() resolves ".", ".." and links the way changing into the
// directory and reading the current directory back would, without changing
// the process's current directory. Empty on failure, with errno set.
std::string canonicalDirectory(const std::string& hostPath) {
    char buf[PATH_MAX];
    if (realpath(hostPath.c_str(), buf) == nullptr) return {};
    std::string dir(buf);
    if (dir.back() != '/') dir.push_back('/');
    return dir;
}

// EIO (a failing disk) is the Linux face of a DOS critical error; anything
// else means the entry is not there.
int missingOr(int error) { return errno == EIO ? nameerror::kCriticalError : error; }

// The DOS attribute byte of an entry: directory, and read-only when no one
// may write it (no write bit at all) or this process may not.
std::uint8_t attributesOf(const std::string& hostPath, const struct stat& st) {
    std::uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kAttributeDirectory;
    if ((st.st_mode & 0222) == 0 || access(hostPath.c_str(), W_OK) != 0) a |= kAttributeReadOnly;
    return a;
}

NameInfo failed(int error) {
    NameInfo info;
    info.error = error;
    return info;
}

void setAttributes(NameInfo& info, std::uint8_t attributes) {
    info.flags = static_cast<std::uint16_t>((info.flags & 0x00FF) | (attributes << nameflag::kAttributeShift));
}

// A final name splits at its last dot into name and extension; a dot at the
// start is part of the name (Linux hidden files).
void splitFinalName(std::string_view finalName, std::string& name, std::string& extension) {
    std::size_t dot = finalName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        name.assign(finalName);
        extension.clear();
    } else {
        name.assign(finalName.substr(0, dot));
        extension.assign(finalName.substr(dot));
    }
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlankChar(s.front())) s.remove_prefix(1);
    // DOS names cannot end in blanks; a trailing blank left in a configured
    // command must not make the program unfindable.
    while (!s.empty() && isBlankChar(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool isSeparatorChar(char c) {
    switch (c) {
        case ';': case ',': case '=': case '+': case '/': case '"':
        case '[': case ']': case '|': case '<': case '>': case ' ': case '\t':
            return true;
        default:
            return false;
    }
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

NameInfo qualifyName(Text& name, bool treatDirectoryAsMissing) {
    NameInfo info;
    std::string_view s = trimBlanks(name.view());

    // Drive: "X:" selects the host directory of DOOR_DRIVE_X. DOS reads any
    // character before the ":" as a drive, the six after "Z" included, so
    // this is wider than hasDriveLetter(): a character outside "A" to "`"
    // is a bad drive, not part of a name.
    std::string driveText;
    if (s.size() >= 2 && s[1] == ':') {
        char drive = asciiUpper(s[0]);
        if (drive < 'A' || drive > '`') return failed(nameerror::kBadDrive);
        driveText = {drive, ':'};
        platform::HostPath root = platform::hostPathOf(driveText);
        if (!root.ok()) return failed(nameerror::kNoDrive);
        if (canonicalDirectory(root.path).empty()) return failed(missingOr(nameerror::kNoDrive));
        info.flags |= nameflag::kDrive;
        s.remove_prefix(2);
    }

    // Directory: everything up to the last separator.
    std::string dirPart;
    std::string_view finalName = s;
    std::size_t lastSep = s.find_last_of("\\/");
    if (lastSep != std::string_view::npos) {
        dirPart.assign(s.substr(0, lastSep + 1));
        finalName = s.substr(lastSep + 1);
        info.flags |= nameflag::kDirectory;
    }
    // A final name of dots only names a directory: "." itself, ".." its
    // parent, and each further dot one more level up.
    if (!finalName.empty() && finalName.find_first_not_of('.') == std::string_view::npos) {
        if (finalName.size() == 1) dirPart += "./";
        for (std::size_t i = 1; i < finalName.size(); ++i) dirPart += "../";
        finalName = {};
        info.flags |= nameflag::kDirectory;
    } else if (finalName.substr(0, 2) == "..") {
        return failed(nameerror::kBadName);
    }

    std::string dosDir = driveText + dirPart;
    platform::HostPath dirHost = platform::hostPathOf(dosDir.empty() ? std::string_view(".") : dosDir);
    if (!dirHost.ok()) return failed(nameerror::kNoDirectory);
    info.directory = canonicalDirectory(dirHost.path);
    if (info.directory.empty()) return failed(missingOr(nameerror::kNoDirectory));
    struct stat st {};
    if (stat(info.directory.c_str(), &st) != 0) return failed(missingOr(nameerror::kNoDirectory));
    if (!S_ISDIR(st.st_mode)) return failed(nameerror::kNoDirectory);

    splitFinalName(finalName, info.fileName, info.extension);
    if (finalName.find_first_of("*?") != std::string_view::npos) info.flags |= nameflag::kWildcards;
    if (!info.fileName.empty()) info.flags |= nameflag::kFileName;
    if (!info.extension.empty()) info.flags |= nameflag::kExtension;

    if (!info.has(nameflag::kWildcards)) {
        if (finalName.empty()) {
            setAttributes(info, attributesOf(info.directory, st));
        } else {
            // The entry itself, found without regard to case.
            platform::HostPath entry = platform::hostPathOf(dosDir + std::string(finalName));
            struct stat est {};
            if (entry.ok()) {
                if (stat(entry.path.c_str(), &est) != 0) {
                    // A dangling link is no entry; a failing disk is an error.
                    if (errno == EIO) return failed(nameerror::kCriticalError);
                } else if (S_ISDIR(est.st_mode)) {
                    if (!treatDirectoryAsMissing) {
                        info.directory = canonicalDirectory(entry.path);
                        if (info.directory.empty()) return failed(missingOr(nameerror::kNoDirectory));
                        info.fileName.clear();
                        info.extension.clear();
                        info.flags &= static_cast<std::uint16_t>(~(nameflag::kFileName | nameflag::kExtension));
                        info.flags |= nameflag::kDirectory | nameflag::kExists;
                        setAttributes(info, attributesOf(entry.path, est));
                    }
                } else {
                    std::size_t slash = entry.path.rfind('/');
                    splitFinalName(std::string_view(entry.path).substr(slash == std::string::npos ? 0 : slash + 1),
                                   info.fileName, info.extension);
                    info.flags |= nameflag::kExists;
                    setAttributes(info, attributesOf(entry.path, est));
                }
            }
        }
    }

    std::string full = info.fullName();
    // A full name that would be cut to the text's capacity would name some
    // other file.
    if (full.size() > Text::capacity) return failed(nameerror::kTooLong);
    name = Text(full);
    return info;
}

bool isPlainFile(std::string_view fullName) {
    struct stat st {};
    return stat(std::string(fullName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isProgramFile(std::string_view fullName) {
    std::string path(fullName);
    return isPlainFile(path) && access(path.c_str(), X_OK) == 0;
}

}  // namespace marq
