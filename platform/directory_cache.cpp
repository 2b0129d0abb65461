#include "platform/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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
    // The lookup step the listing was read in; 0 outside one.
    unsigned listingStep = 0;
    // The device the directory's files lie on, once an open told it.
    std::optional<dev_t> device;
};

std::unordered_map<std::string, Directory> gDirectories;

// The lookup step under way (its number, counted from 1), 0 when none, and
// how deep steps are nested in it.
unsigned gStep = 0;
unsigned gStepsMade = 0;
int gStepDepth = 0;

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
        case DT_REG: return EntryKind::Regular;
        default: return EntryKind::NotDirectory;
    }
}

bool byName(const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; }

// A host path's directory (its key: "" for the working directory) and name.
void splitHostPath(const std::string& hostPath, std::string& dir, std::string& name) {
    const std::size_t slash = hostPath.rfind('/');
    dir = slash == std::string::npos ? std::string() : hostPath.substr(0, slash == 0 ? 1 : slash);
    name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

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
    // The directory's entries straight from getdents64(2), into a buffer of
    // the program's: opendir(3) would ask for the directory's attributes
    // and make a buffer on the heap as well, calls a listing does not need.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        // What was read of it before is not the directory now.
        if (auto d = gDirectories.find(keyOf(dir)); d != gDirectories.end()) d->second.listing.reset();
        if (why == EMFILE || why == ENFILE) dosError = dosErrorFromErrno(why);
        return nullptr;
    }
    std::vector<ListedEntry> entries;
    // One buffer for every listing (the program lists in one thread, and
    // never in a signal handler); its pages are touched as far as a
    // directory fills it.
    alignas(8) static char buffer[32 * 1024];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end, or an error, which ends a readdir(3) as well
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            std::string_view name = e->d_name;
            if (name != "." && name != "..") entries.push_back({std::string(name), kindOfType(e->d_type)});
            at += e->d_reclen;
        }
    }
    ::close(fd);
    // readdir's order depends on the file system; name order makes "the
    // first case-blind match" the same on every machine.
    std::sort(entries.begin(), entries.end(), byName);
    Directory& d = gDirectories[keyOf(dir)];
    d.listing = std::move(entries);
    d.listingStep = gStep;
    return &*d.listing;
}

namespace {
// The directory's record and the name, when the name was found there as a
// regular file.
const Directory* regularFileIn(const std::string& hostPath) {
    std::string dir, name;
    splitHostPath(hostPath, dir, name);
    auto d = gDirectories.find(keyOf(dir));
    if (d == gDirectories.end() || name.empty()) return nullptr;
    const Directory& known = d->second;
    if (known.listing) {
        auto at = std::lower_bound(known.listing->begin(), known.listing->end(), ListedEntry{name, EntryKind::Unknown},
                                   byName);
        if (at != known.listing->end() && at->name == name) return at->kind == EntryKind::Regular ? &known : nullptr;
    }
    for (const auto& [asked, entry] : known.matches)
        if (entry.name == name && entry.kind == EntryKind::Regular) return &known;
    return nullptr;
}
}  // namespace

bool foundAsRegularFile(const std::string& hostPath) { return regularFileIn(hostPath) != nullptr; }

std::optional<KnownFile> knownRegularFile(const std::string& hostPath) {
    const Directory* d = regularFileIn(hostPath);
    if (d == nullptr || !d->device) return std::nullopt;
    return KnownFile{*d->device};
}

void noteDeviceOf(const std::string& hostPath, dev_t device) {
    std::string dir, name;
    splitHostPath(hostPath, dir, name);
    gDirectories[keyOf(dir)].device = device;
}

void noteEntryCreated(const std::string& hostPath) {
    std::string dir, name;
    splitHostPath(hostPath, dir, name);
    if (name.empty()) return;
    Directory& d = gDirectories[keyOf(dir)];
    ListedEntry entry{name, EntryKind::NotDirectory};
    d.matches.insert_or_assign(name, entry);
    if (!d.listing) return;
    auto at = std::lower_bound(d.listing->begin(), d.listing->end(), entry, byName);
    if (at == d.listing->end() || at->name != name) d.listing->insert(at, std::move(entry));
}

void noteEntryRemoved(const std::string& hostPath) {
    std::string dir, name;
    splitHostPath(hostPath, dir, name);
    // The directory may be known under another spelling of its path as
    // well ("C:\SEM\" and a native path to it): every other directory is
    // forgotten, the sure way, and removals are few. What is known of this
    // one stays, without the name.
    auto d = gDirectories.find(keyOf(dir));
    if (d == gDirectories.end()) {
        forgetDirectories();
        return;
    }
    Directory kept = std::move(d->second);
    forgetDirectories();
    for (auto m = kept.matches.begin(); m != kept.matches.end();)
        m = m->second.name == name ? kept.matches.erase(m) : std::next(m);
    if (kept.listing)
        kept.listing->erase(std::remove_if(kept.listing->begin(), kept.listing->end(),
                                           [&name](const ListedEntry& e) { return e.name == name; }),
                            kept.listing->end());
    gDirectories.emplace(keyOf(dir), std::move(kept));
}

void forgetDirectories() { gDirectories.clear(); }

LookupStep::LookupStep() {
    if (gStepDepth++ == 0) gStep = ++gStepsMade;
}

LookupStep::~LookupStep() {
    if (--gStepDepth == 0) gStep = 0;
}

bool inLookupStep() { return gStep != 0; }

const std::vector<ListedEntry>* listingOfThisStep(const std::string& dir) {
    if (gStep == 0) return nullptr;
    auto d = gDirectories.find(keyOf(dir));
    return d != gDirectories.end() && d->second.listing && d->second.listingStep == gStep ? &*d->second.listing
                                                                                          : nullptr;
}

}  // namespace marq::platform
