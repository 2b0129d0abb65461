#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace marq::platform {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

// The entries of dir in name order. A directory that cannot be listed for
// want of descriptors sets dosError 4: taking it as empty would report a
// file that is there as missing. Other listing failures leave it empty.
std::vector<std::string> directoryNames(const std::string& dir, int& dosError) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        if (errno == EMFILE || errno == ENFILE) dosError = dosErrorFromErrno(errno);
        return names;
    }
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
    }
    closedir(d);
    // readdir's order depends on the file system; name order makes "the
    // first case-blind match" the same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

// The name DOS reads a component as: a trailing dot is an empty extension,
// so "NOEXT." is NOEXT. ".", ".." and a name with another dot stay as they
// are.
std::string_view dosName(std::string_view part) {
    if (part.size() < 2 || part.back() != '.' || part == "..") return part;
    std::string_view stem = part.substr(0, part.size() - 1);
    return stem.find('.') == std::string_view::npos ? stem : part;
}

// The entry of dir matching name: exact first (a host name may end in a
// dot), then its DOS name exactly, then case-blind; empty when none does, or
// when dir cannot be listed (dosError set).
std::string matchEntry(const std::string& dir, std::string_view name, int& dosError) {
    std::string exact = join(dir, name);
    if (exists(exact)) return exact;
    const std::string_view wanted = dosName(name);
    if (wanted.size() != name.size()) {
        exact = join(dir, wanted);
        if (exists(exact)) return exact;
    }
    // Of all spellings of a name the upper-case one comes first in name
    // order, so when it is there it is the case-blind match, and the
    // directory (a tree copied from DOS is upper case) need not be listed.
    std::string upper(wanted);
    std::transform(upper.begin(), upper.end(), upper.begin(), asciiUpper);
    if (upper != wanted && exists(join(dir, upper))) return join(dir, upper);
    for (const std::string& n : directoryNames(dir, dosError))
        if (equalsIgnoringCase(n, wanted)) return join(dir, n);
    return {};
}

// The directory of dir matching name as matchEntry finds it, empty when
// there is none or it is no directory. A name there in its exact case costs
// one stat. dosError is set when dir cannot be listed.
std::string matchDirectory(const std::string& dir, std::string_view name, int& dosError) {
    std::string exact = join(dir, name);
    struct stat st {};
    if (stat(exact.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? exact : std::string();
    std::string found = matchEntry(dir, name, dosError);
    return !found.empty() && isDirectory(found) ? found : std::string();
}

struct Split {
    std::string root;                 // host directory the path starts from ("" = current)
    std::vector<std::string> parts;   // components
    int dosError = 0;
};

// The components of a path on a drive, with "." dropped and ".." taking
// off the one before it, as DOS reads them: nothing lies above a drive's
// root, so a ".." there is "path not found" (false).
bool withinDrive(std::vector<std::string>& parts) {
    std::vector<std::string> kept;
    for (std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (kept.empty()) return false;
            kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }
    parts = std::move(kept);
    return true;
}

Split splitDosPath(std::string_view p) {
    Split s;
    const bool onDrive = hasDriveLetter(p);
    if (onDrive) {
        std::string var = "DOOR_DRIVE_";
        var.push_back(asciiUpper(p[0]));
        const char* mapped = std::getenv(var.c_str());
        if (mapped == nullptr || *mapped == '\0') {
            s.dosError = kDosPathNotFound;
            return s;
        }
        s.root = mapped;
        if (s.root.empty()) s.root.assign(1, '/');
        p.remove_prefix(2);
        // "C:NAME" and "C:\NAME" both start at the drive's directory: the
        // host has no per-drive current directory.
    } else if (!p.empty() && isPathSeparator(p[0])) {
        s.root.assign(1, '/');
    }
    std::string cur;
    for (char c : p) {
        if (isPathSeparator(c)) {
            if (!cur.empty()) s.parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) s.parts.push_back(cur);
    if (onDrive && !withinDrive(s.parts)) s.dosError = kDosPathNotFound;
    return s;
}

// Walks the directories of a split path (all parts but the last); returns
// the host directory, or sets dosError 3.
std::string walkDirectories(const Split& s, int& dosError) {
    std::string dir = s.root;
    for (std::size_t i = 0; i + 1 < s.parts.size(); ++i) {
        const std::string& part = s.parts[i];
        if (part == "." || part == "..") {
            dir = join(dir, part);
            continue;
        }
        int listError = 0;
        std::string next = matchDirectory(dir, part, listError);
        if (next.empty()) {
            dosError = listError != 0 ? listError : kDosPathNotFound;
            return join(dir, part);
        }
        dir = next;
    }
    return dir;
}

HostPath resolve(std::string_view dosPath, bool forCreate) {
    Split s = splitDosPath(dosPath);
    if (s.dosError != 0) return HostPath{std::string(dosPath), s.dosError};
    if (s.parts.empty()) return HostPath{s.root.empty() ? "." : s.root, 0};
    int err = 0;
    std::string dir = walkDirectories(s, err);
    const std::string& last = s.parts.back();
    if (err != 0) return HostPath{join(dir, last), err};
    if (last == "." || last == "..") return HostPath{join(dir, last), 0};
    std::string found = matchEntry(dir, last, err);
    if (!found.empty()) return HostPath{found, 0};
    if (err != 0) return HostPath{join(dir, last), err};
    return HostPath{join(dir, dosName(last)), forCreate ? 0 : 2};
}

void splitNameExt(std::string_view s, std::string_view& name, std::string_view& ext) {
    std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        name = s;
        ext = {};
    } else {
        name = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

bool matchPart(std::string_view pat, std::string_view s) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < pat.size(); ++k) {
        char pc = pat[k];
        if (pc == '*') return true;
        if (pc == '?') {
            if (i < s.size()) ++i;
            continue;
        }
        if (i >= s.size() || asciiUpper(pc) != asciiUpper(s[i])) return false;
        ++i;
    }
    return i == s.size();
}

}  // namespace

HostPath hostPathOf(std::string_view dosPath) { return resolve(dosPath, false); }

HostPath hostPathForCreate(std::string_view dosPath) { return resolve(dosPath, true); }

std::vector<std::string> findEntries(std::string_view dosPattern) {
    std::vector<std::string> out;
    Split s = splitDosPath(dosPattern);
    if (s.dosError != 0 || s.parts.empty()) return out;
    int err = 0;
    std::string dir = walkDirectories(s, err);
    if (err != 0) return out;
    for (const std::string& n : directoryNames(dir, err))
        if (matchesWildcard(s.parts.back(), n)) out.push_back(join(dir, n));
    return out;
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    std::string_view pn, pe, nn, ne;
    splitNameExt(pattern, pn, pe);
    splitNameExt(name, nn, ne);
    // A pattern without a dot has an empty extension, as on DOS: "AB*"
    // matches AB and ABC but not ABC.TXT.
    return matchPart(pn, nn) && matchPart(pe, ne);
}

char unmappedDrive(std::string_view dosPath) {
    if (!hasDriveLetter(dosPath)) return 0;
    std::string var = "DOOR_DRIVE_";
    var.push_back(asciiUpper(dosPath[0]));
    const char* mapped = std::getenv(var.c_str());
    return mapped == nullptr || *mapped == '\0' ? asciiUpper(dosPath[0]) : 0;
}

bool isDosPathText(std::string_view path) {
    if (hasDriveLetter(path)) return true;
    return separatorToAppend(path) == '\\';
}

}  // namespace marq::platform
