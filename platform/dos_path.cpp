#include "platform/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/directory_cache.h"

namespace marq::platform {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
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

// The entry a listing gives for a name: the name exactly (a host name may
// end in a dot), then its DOS name exactly, then the first case-blind match
// in name order.
std::optional<ListedEntry> matchInListing(const std::vector<ListedEntry>& listing, std::string_view name,
                                          std::string_view wanted) {
    auto exact = [&listing](std::string_view n) -> const ListedEntry* {
        auto at = std::lower_bound(listing.begin(), listing.end(), n,
                                   [](const ListedEntry& e, std::string_view v) { return e.name < v; });
        return at != listing.end() && at->name == n ? &*at : nullptr;
    };
    if (const ListedEntry* e = exact(name)) return *e;
    if (wanted.size() != name.size())
        if (const ListedEntry* e = exact(wanted)) return *e;
    for (const ListedEntry& e : listing)
        if (equalsIgnoringCase(e.name, wanted)) return e;
    return std::nullopt;
}

EntryKind kindOfLstat(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return EntryKind::Unknown;
    if (S_ISREG(st.st_mode)) return EntryKind::Regular;
    return S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::NotDirectory;
}

// The likely spellings tested one by one before a directory is read: the
// name as asked, its DOS name, and the DOS name in upper case. Of all
// spellings of a name the upper-case one comes first in name order, so when
// it is there and the others are not it is the case-blind match, and the
// directory (a tree copied from DOS is upper case) need not be read.
std::optional<ListedEntry> testSpellings(const std::string& dir, std::string_view name, std::string_view wanted,
                                         bool askedTested) {
    std::string upper(wanted);
    std::transform(upper.begin(), upper.end(), upper.begin(), asciiUpper);
    const std::string_view spellings[] = {name, wanted, upper};
    for (std::size_t i = askedTested ? 1 : 0; i < 3; ++i) {
        if (i > 0 && spellings[i] == spellings[i - 1]) continue;  // the same spelling, tested already
        struct stat st {};
        if (::lstat(join(dir, spellings[i]).c_str(), &st) == 0)
            return ListedEntry{std::string(spellings[i]), kindOfLstat(st)};
    }
    return std::nullopt;
}

// How a lookup of a path's last name may use what this stretch of work
// found (directory_cache.h). The directories on the way always may.
enum class Asked {
    // An open: a remembered name is taken, and the open confirms it (an
    // open that finds it gone looks it up again: DosFile::open).
    FromMemory,
    // A test of existence, a create, a removal: they act on what the answer
    // says, so the name is asked of the file system now (a test of the name,
    // or a reading of its directory), and what is found is remembered.
    Now,
};

// What a lookup of a name is: the last name of a path, or a directory on
// its way. A lookup step (directory_cache.h) reads the directory of a last
// name; the directories on the way, such as "/" or "/tmp" of a native path,
// are tested name by name as ever.
enum class Looked { LastName, OnTheWay };

// The entry of dir matching name (see matchInListing), or none; dosError is
// set when dir cannot be read for want of descriptors: taking it as empty
// would report a file that is there as missing. "None" is only said after a
// reading of the directory made for this lookup, or in the lookup step
// under way. askedTested: the name as asked was just tested and is not
// there.
std::optional<ListedEntry> findEntry(const std::string& dir, std::string_view name, int& dosError,
                                     Asked asked = Asked::FromMemory, bool askedTested = false,
                                     Looked looked = Looked::OnTheWay) {
    const std::string_view wanted = dosName(name);
    std::optional<ListedEntry> found;
    const bool stepReads = looked == Looked::LastName && inLookupStep();
    if (stepReads) {
        if (const std::vector<ListedEntry>* read = listingOfThisStep(dir)) {
            found = matchInListing(*read, name, wanted);
            if (found) rememberMatch(dir, name, *found);
            return found;
        }
    }
    const std::vector<ListedEntry>* listing = nullptr;
    if (asked == Asked::FromMemory) {
        if ((found = rememberedMatch(dir, name))) return found;
        if ((listing = rememberedListing(dir))) found = matchInListing(*listing, name, wanted);
    }
    // A remembered listing without the name is read again at once: testing
    // spellings would not find one in mixed case. A lookup step reads the
    // directory once for all its names.
    if (!found && listing == nullptr && !stepReads) found = testSpellings(dir, name, wanted, askedTested);
    if (!found)
        if ((listing = readListing(dir, dosError))) found = matchInListing(*listing, name, wanted);
    if (found) rememberMatch(dir, name, *found);
    return found;
}

// Whether the entry found for name is a directory (links followed), asked
// of the file system once.
bool isDirectoryEntry(const std::string& dir, std::string_view name, ListedEntry& entry) {
    if (entry.kind == EntryKind::Unknown) {
        struct stat st {};
        const bool directory = ::stat(join(dir, entry.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entry.kind = directory ? EntryKind::Directory : EntryKind::NotDirectory;
        rememberMatch(dir, name, entry);
    }
    return entry.kind == EntryKind::Directory;
}

// The host path of the entry of dir matching name, empty when there is none
// (or dir cannot be read: dosError set).
// The directory of dir matching name, empty when there is none or it is no
// directory (a dangling link included). dosError is set when dir cannot be
// read.
std::string matchDirectory(const std::string& dir, std::string_view name, int& dosError) {
    std::optional<ListedEntry> found = findEntry(dir, name, dosError);
    return found && isDirectoryEntry(dir, name, *found) ? join(dir, found->name) : std::string();
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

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

// Follows parts [0, end) through what this stretch of work found, from
// dir, as far as each is a remembered directory; gives the first part not
// followed.
std::size_t followRemembered(std::string& dir, const std::vector<std::string>& parts, std::size_t end) {
    std::size_t i = 0;
    for (; i < end; ++i) {
        const std::string& part = parts[i];
        if (part == "." || part == "..") {
            dir = join(dir, part);
            continue;
        }
        std::optional<ListedEntry> m = rememberedMatch(dir, part);
        if (!m || m->kind != EntryKind::Directory) break;
        dir = join(dir, m->name);
    }
    return i;
}

std::string asWritten(std::string dir, const std::vector<std::string>& parts, std::size_t from, std::size_t end) {
    for (std::size_t i = from; i < end; ++i) dir = join(dir, parts[i]);
    return dir;
}

// Remembers parts [from, end) from dir as found in their exact case, all
// directories; gives the last directory.
std::string rememberExactDirectories(std::string dir, const std::vector<std::string>& parts, std::size_t from,
                                     std::size_t end) {
    for (std::size_t i = from; i < end; ++i) {
        if (parts[i] != "." && parts[i] != "..") rememberMatch(dir, parts[i], {parts[i], EntryKind::Directory});
        dir = join(dir, parts[i]);
    }
    return dir;
}

// Walks the directories of a split path (all parts but the last) without
// regard to case; returns the host directory, or sets dosError 3.
// testWritten: where two or more directories are still to be matched, they
// are first tested as written, in one call (when that path is there, each
// component is there in its exact case, which is its match).
std::string walkDirectories(const Split& s, int& dosError, bool testWritten) {
    const std::size_t dirs = s.parts.size() - 1;
    std::string dir = s.root;
    std::size_t i = followRemembered(dir, s.parts, dirs);
    if (testWritten && dirs - i >= 2) {
        const std::string rest = asWritten(dir, s.parts, i, dirs);
        struct stat st {};
        if (::stat(rest.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return rememberExactDirectories(dir, s.parts, i, dirs);
    }
    for (; i < dirs; ++i) {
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

// Where a path's last name lies: its directory as this stretch of work
// found it, or as written, and whether the directories written there are
// still to be confirmed (they were not all found before).
struct LastDirectory {
    std::string dir;      // host directory, the known part followed
    std::string written;  // that with the rest of the directories as written
    std::size_t known = 0;  // the parts followed through what was found
    bool allKnown() const { return dir == written; }
};
LastDirectory lastDirectoryOf(const Split& s) {
    LastDirectory d;
    d.dir = s.root;
    const std::size_t dirs = s.parts.size() - 1;
    d.known = followRemembered(d.dir, s.parts, dirs);
    d.written = asWritten(d.dir, s.parts, d.known, dirs);
    return d;
}

// A path's last name is looked for first in its directory as written:
// when it is found there, or that directory can be read, each directory on
// the way is there as written, which is its match (an exact match wins),
// and no directory on the way needs a call of its own. Only when the
// directory is not there as written are the directories matched one by one
// without regard to case. A tree whose names are written as they are
// stored so costs a call or two a path.

// The entry a path's last name matches: its host path, "" when none; dosError
// as findEntry sets it, or 3 for a directory missing on the way.
struct LastEntry {
    std::string dir;  // the host directory it was looked for in
    std::optional<ListedEntry> entry;
};
LastEntry findLastEntry(const Split& s, int& dosError, Asked asked, bool writtenTested) {
    const std::string& last = s.parts.back();
    const LastDirectory d = lastDirectoryOf(s);
    if (d.allKnown()) return {d.dir, findEntry(d.dir, last, dosError, asked, writtenTested, Looked::LastName)};
    int unreadable = 0;
    std::optional<ListedEntry> found = findEntry(d.written, last, unreadable, asked, writtenTested, Looked::LastName);
    if (found || rememberedListing(d.written) != nullptr) {
        rememberExactDirectories(d.dir, s.parts, d.known, s.parts.size() - 1);
        return {d.written, found};
    }
    // Not there as written, or not readable (descriptors ran out): the
    // directories are then found by tests that need no descriptor.
    std::string dir = walkDirectories(s, dosError, false);
    if (dosError != 0) return {dir, std::nullopt};
    if (dir == d.written) {
        // The same directory, which could not be read for the name above.
        dosError = unreadable;
        return {dir, std::nullopt};
    }
    return {dir, findEntry(dir, last, dosError, asked, false, Looked::LastName)};
}

// The whole path as written, tested when it is not all known already and
// no lookup step reads its directory instead: found is that path when it
// is there.
struct WholePathTest {
    bool tested = false;
    bool found = false;
    std::string path;
};
WholePathTest testWholePath(const Split& s) {
    const std::size_t last = s.parts.size() - 1;
    if (inLookupStep()) return {};
    std::string dir = s.root;
    const std::size_t i = followRemembered(dir, s.parts, last);
    if (last - i < 1) return {};
    WholePathTest test{true, false, asWritten(dir, s.parts, i, last + 1)};
    struct stat st {};
    test.found = ::lstat(test.path.c_str(), &st) == 0;
    if (test.found)
        rememberMatch(rememberExactDirectories(dir, s.parts, i, last), s.parts[last], {s.parts[last], kindOfLstat(st)});
    return test;
}

bool isDotName(std::string_view name) { return name == "." || name == ".."; }

HostPath resolve(std::string_view dosPath, bool forCreate, Asked asked, bool writtenTested = false) {
    Split s = splitDosPath(dosPath);
    if (s.dosError != 0) return HostPath{std::string(dosPath), s.dosError};
    if (s.parts.empty()) return HostPath{s.root.empty() ? "." : s.root, 0};
    const std::string& last = s.parts.back();
    int err = 0;
    if (isDotName(last)) {
        std::string dir = walkDirectories(s, err, true);
        return HostPath{join(dir, last), err};
    }
    if (!writtenTested) {
        const WholePathTest whole = testWholePath(s);
        if (whole.found) return HostPath{whole.path, 0};
        writtenTested = whole.tested;
    }
    const LastEntry found = findLastEntry(s, err, asked, writtenTested);
    if (found.entry) return HostPath{join(found.dir, found.entry->name), 0};
    if (err != 0) return HostPath{join(found.dir, last), err};
    return HostPath{join(found.dir, dosName(last)), forCreate ? 0 : 2};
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

HostPath hostPathOf(std::string_view dosPath, WrittenPath written) {
    return resolve(dosPath, false, Asked::FromMemory, written == WrittenPath::Missing);
}

HostPath currentHostPathOf(std::string_view dosPath) { return resolve(dosPath, false, Asked::Now); }

HostPath hostPathForCreate(std::string_view dosPath) { return resolve(dosPath, true, Asked::Now); }

std::string hostPathAsWritten(std::string_view dosPath) {
    Split s = splitDosPath(dosPath);
    if (s.dosError != 0 || s.parts.empty() || isDotName(s.parts.back())) return {};
    const LastDirectory d = lastDirectoryOf(s);
    if (d.allKnown()) {
        // What was found answers without a call: the name's match, a
        // listing that holds it, or the lookup step's reading.
        const std::string& last = s.parts.back();
        if (rememberedMatch(d.dir, last) || listingOfThisStep(d.dir) != nullptr) return {};
        const std::vector<ListedEntry>* listing = rememberedListing(d.dir);
        if (listing != nullptr && matchInListing(*listing, last, dosName(last))) return {};
    }
    return join(d.written, s.parts.back());
}

void noteOpenedAsWritten(std::string_view dosPath) {
    Split s = splitDosPath(dosPath);
    if (s.dosError != 0 || s.parts.empty()) return;
    const LastDirectory d = lastDirectoryOf(s);
    const std::string& last = s.parts.back();
    rememberMatch(rememberExactDirectories(d.dir, s.parts, d.known, s.parts.size() - 1), last,
                  {last, EntryKind::NotDirectory});
}

std::vector<std::string> findEntries(std::string_view dosPattern) {
    std::vector<std::string> out;
    Split s = splitDosPath(dosPattern);
    if (s.dosError != 0 || s.parts.empty()) return out;
    const std::string& pattern = s.parts.back();
    if (!hasWildcard(pattern)) {
        // A plain name is found as an open finds it, in the directory as it
        // is now.
        if (isDotName(pattern)) return out;
        HostPath found = currentHostPathOf(dosPattern);
        if (found.ok()) out.push_back(std::move(found.path));
        return out;
    }
    auto collect = [&](const std::string& dir, const std::vector<ListedEntry>& listing) {
        for (const ListedEntry& e : listing)
            if (matchesWildcard(pattern, e.name)) out.push_back(join(dir, e.name));
    };
    int err = 0;
    // As for a plain name, the directory as it is now (or as the lookup
    // step under way read it), first as written.
    auto readNow = [&err](const std::string& dir) {
        const std::vector<ListedEntry>* read = listingOfThisStep(dir);
        return read != nullptr ? read : readListing(dir, err);
    };
    const LastDirectory d = lastDirectoryOf(s);
    if (const std::vector<ListedEntry>* listing = readNow(d.written)) {
        if (!d.allKnown()) rememberExactDirectories(d.dir, s.parts, d.known, s.parts.size() - 1);
        collect(d.written, *listing);
        return out;
    }
    if (d.allKnown()) return out;
    err = 0;
    const std::string dir = walkDirectories(s, err, false);
    if (err != 0 || dir == d.written) return out;
    if (const std::vector<ListedEntry>* listing = readNow(dir)) collect(dir, *listing);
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
