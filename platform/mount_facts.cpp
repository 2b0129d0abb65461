/*
 * Gathers what the system tells of the mount under a path and turns it into warnings. mountFactsOf
 * takes the file system's type from statfs, then the device number from stat, looks that number up
 * in the parsed mount table, and for a GlusterFS client goes on to read its graph below the mount
 * point found there. A step that fails ends the gathering and leaves the later fields at their
 * defaults. mountWarnings works on the filled MountFacts alone and reads no file, so it can be
 * given facts made by hand.
 */
#include "platform/mount_facts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace marq::platform {

namespace {

constexpr long kFuseMagic = 0x65735546;

// The words of each line of a text.
std::vector<std::vector<std::string_view>> lineWords(std::string_view text) {
    // The words are views into text, which must therefore outlive the result. A blank line gives
    // an empty list, and a line end that closes the text adds no further one.
    std::vector<std::vector<std::string_view>> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::vector<std::string_view> words;
        while (!line.empty()) {
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            // The last word of a line has no blank behind it: min turns npos into the line's
            // length, which remove_prefix can take.
            const std::size_t stop = std::min(line.find_first_of(" \t"), line.size());
            words.push_back(line.substr(0, stop));
            line.remove_prefix(stop);
        }
        out.push_back(std::move(words));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

bool under(const std::string& path, const std::string& mountPoint) {
    // The root goes first because the general test wants a slash behind the prefix, and in /srv
    // the root's own slash is followed by an s. That slash is what keeps /srv2 from counting as
    // under /srv.
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    return path == mountPoint || (path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
                                  path[mountPoint.size()] == '/');
}

std::string fileText(const std::string& path, bool& read) {
    std::ifstream in(path, std::ios::binary);
    read = static_cast<bool>(in);
    return read ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

}  // namespace

// "server:/volume" (or "server:volume") gives "volume".
std::string glusterVolumeName(const std::string& source) {
    const std::size_t colon = source.find(':');
    // A source without a colon is taken whole.
    std::string volume = colon == std::string::npos ? source : source.substr(colon + 1);
    while (!volume.empty() && volume[0] == '/') volume.erase(0, 1);
    return volume.empty() ? "VOLUME" : volume;
}

std::optional<MountEntry> mountOfDevice(const std::vector<MountEntry>& mounts, unsigned major, unsigned minor,
                                        const std::string& path) {
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    const MountEntry* best = nullptr;
    bool bestUnder = false;
    for (const MountEntry& e : mounts) {
        if (e.device != device) continue;
        // Of the mounts of one device (bind mounts), the one the path lies
        // under, the deepest; else the last listed.
        const bool isUnder = under(path, e.mountPoint);
        // With / and /srv on one device and the path /srv/bbs, / is taken first and /srv replaces
        // it (length 4 against 1); /mnt listed after them is not above the path and changes
        // nothing. Of two at the same mount point the later listed wins.
        if (best == nullptr || (isUnder && (!bestUnder || e.mountPoint.size() >= best->mountPoint.size())) ||
            (!isUnder && !bestUnder)) {
            best = &e;
            bestUnder = isUnder;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::vector<std::string> volfileTranslators(std::string_view volfile) {
    std::vector<std::string> out;
    // The type is copied into a string, so the result does not depend on the volfile's text
    // staying alive.
    for (const std::vector<std::string_view>& f : lineWords(volfile))
        if (f.size() >= 2 && f[0] == "type") out.emplace_back(f[1]);
    return out;
}

MountFacts mountFactsOf(const std::string& hostPath) {
    MountFacts facts;
    const std::string path = hostPath.empty() ? "." : hostPath;
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return facts;
    // From here on a failure leaves known true but typeName empty, and for that mountWarnings
    // gives nothing.
    facts.known = true;
    facts.fileSystem = static_cast<long>(fs.f_type);
    facts.fuse = facts.fileSystem == kFuseMagic;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return facts;
    char resolved[PATH_MAX];
    // Mount points are compared with the path by prefix, so links and relative parts have to be
    // resolved first. When realpath fails, the path is used as it was given.
    const std::string canonical = ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    const std::optional<MountEntry> entry =
        mountOfDevice(parseMountInfo(mountInfoText()), ::major(st.st_dev), ::minor(st.st_dev), canonical);
    if (!entry) return facts;
    facts.typeName = entry->fsType;
    facts.source = entry->source;
    facts.mountPoint = entry->mountPoint;
    facts.options = entry->options;
    bool read = false;

    if (facts.typeName == "fuse.glusterfs") {
        const std::string volfile =
            fileText(facts.mountPoint + (facts.mountPoint == "/" ? "" : "/") + ".meta/graphs/active/volfile", read);
        // An empty volfile counts as not read. Otherwise its empty translator list would look like
        // a client with all its caches off, and mountWarnings would stay silent.
        facts.clientGraphRead = read && !volfile.empty();
        if (facts.clientGraphRead) facts.translators = volfileTranslators(volfile);
    }
    return facts;
}

std::vector<MountWarning> mountWarnings(const MountFacts& facts) {
    std::vector<MountWarning> out;
    const std::string& t = facts.typeName;
    if (t == "fuse.glusterfs") {
        const std::string volume = glusterVolumeName(facts.source);
        // Without the graph the caches may be on or off, so there is one warning for all three,
        // with losesData false.
        if (!facts.clientGraphRead) {
            const std::string graph = facts.mountPoint + (facts.mountPoint == "/" ? "" : "/") + ".meta/graphs/active/";
            const std::string set = "gluster volume set " + volume + " ";
            out.push_back({"the GlusterFS client's caches cannot be read here: quick-read, io-cache and md-cache "
                           "answer from this machine what a run must read from the servers unless the volume turns "
                           "them off (ls " + graph + " shows none ending in -quick-read, -io-cache or -md-cache "
                           "when they are off)",
                           set + "performance.quick-read off, " + set + "performance.io-cache off and " + set +
                               "performance.stat-prefetch off",
                           false});
            return out;
        }
        struct Cache {
            const char* translator;
            const char* what;
            const char* option;
        };
        static const Cache caches[] = {
            {"performance/quick-read",
             "the GlusterFS client's quick-read cache is on: it keeps small files as they were when read, past "
             "another machine's writes",
             "performance.quick-read"},
            {"performance/io-cache",
             "the GlusterFS client's io-cache is on: it keeps file pages as they were when read, past another "
             "machine's writes",
             "performance.io-cache"},
            {"performance/md-cache",
             "the GlusterFS client's metadata cache is on: it answers even a size asked of the server",
             "performance.stat-prefetch"},
        };
        for (const Cache& c : caches)
            for (const std::string& tr : facts.translators)
                if (tr == c.translator) {
                    // losesData keeps its default of true, as the cache was seen in the graph. The
                    // break gives one warning for a cache even when the graph names its translator
                    // more than once.
                    out.push_back({c.what, "gluster volume set " + volume + " " + c.option + " off"});
                    break;
                }
    } else if (t == "nfs" || t == "nfs4") {
        // An entry with nothing but its options filled, made only to use hasOption, which compares
        // whole option names.
        MountEntry options;
        options.options = facts.options;
        if (options.hasOption("nocto"))
            out.push_back({"the NFS mount does not make a file current when it is opened (nocto): a file another "
                           "machine changed may be read as it was",
                           "mount it without nocto", false});
    }
    return out;
}

}  // namespace marq::platform
