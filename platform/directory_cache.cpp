#include "platform/directory_cache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/dos_error.h"

namespace marq::platform {

namespace {

struct Directory {
    // Name asked for -> the entry found for it.
    std::map<std::string, ListedEntry, std::less<>> matches;
    std::optional<std::vector<ListedEntry>> listing;
};

std::unordered_map<std::string, Directory> gDirectories;

// "/srv/bbs/" and "/srv/bbs" are one directory: the key has no trailing
// "/" but for the root.
std::string keyOf(std::string_view dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    return std::string(dir);
}

EntryKind kindOfType(unsigned char type) {
    switch (type) {
        case DT_DIR: return EntryKind::Directory;
        case DT_LNK:
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::NotDirectory;
    }
}

bool byName(const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; }

}  // namespace

std::optional<ListedEntry> rememberedMatch(const std::string& dir, std::string_view asked) {
    auto d = gDirectories.find(keyOf(dir));
    if (d == gDirectories.end()) return std::nullopt;
    auto m = d->second.matches.find(asked);
    if (m == d->second.matches.end()) return std::nullopt;
    return m->second;
}

void rememberMatch(const std::string& dir, std::string_view asked, const ListedEntry& entry) {
    gDirectories[keyOf(dir)].matches.insert_or_assign(std::string(asked), entry);
}

const std::vector<ListedEntry>* rememberedListing(const std::string& dir) {
    auto d = gDirectories.find(keyOf(dir));
    return d != gDirectories.end() && d->second.listing ? &*d->second.listing : nullptr;
}

const std::vector<ListedEntry>* readListing(const std::string& dir, int& dosError) {
    DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
    if (handle == nullptr) {
        if (errno == EMFILE || errno == ENFILE) dosError = dosErrorFromErrno(errno);
        return nullptr;
    }
    std::vector<ListedEntry> entries;
    while (dirent* e = readdir(handle)) {
        std::string_view n = e->d_name;
        if (n != "." && n != "..") entries.push_back({std::string(n), kindOfType(e->d_type)});
    }
    closedir(handle);
    // readdir's order depends on the file system; name order makes "the
    // first case-blind match" the same on every machine.
    std::sort(entries.begin(), entries.end(), byName);
    Directory& d = gDirectories[keyOf(dir)];
    d.listing = std::move(entries);
    return &*d.listing;
}

void noteEntryCreated(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : hostPath.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (name.empty()) return;
    Directory& d = gDirectories[keyOf(dir)];
    ListedEntry entry{name, EntryKind::NotDirectory};
    d.matches.insert_or_assign(name, entry);
    if (!d.listing) return;
    auto at = std::lower_bound(d.listing->begin(), d.listing->end(), entry, byName);
    if (at == d.listing->end() || at->name != name) d.listing->insert(at, std::move(entry));
}

void noteEntryRemoved(const std::string&) {
    // The directory may be known under more than one spelling of its path
    // ("C:\SEM\" and a native path to it): forgetting all of it is the
    // sure way, and removals are few.
    forgetDirectories();
}

void forgetDirectories() { gDirectories.clear(); }

}  // namespace marq::platform
