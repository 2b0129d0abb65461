#include "platform/mount_facts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace marq::platform {

namespace {

constexpr long kFuseMagic = 0x65735546;

// mountinfo writes a blank, a tab, a line end and a backslash in a field as
// an octal escape ("\040").
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The words of each line of a text.
std::vector<std::vector<std::string_view>> lineWords(std::string_view text) {
    std::vector<std::vector<std::string_view>> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(words(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

bool under(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    return path == mountPoint || (path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
                                  path[mountPoint.size()] == '/');
}

bool hasOption(const std::string& options, std::string_view option) {
    std::size_t start = 0;
    while (start <= options.size()) {
        std::size_t end = options.find(',', start);
        if (end == std::string::npos) end = options.size();
        if (std::string_view(options).substr(start, end - start) == option) return true;
        start = end + 1;
    }
    return false;
}

bool hasOptionStarting(const std::string& options, std::string_view prefix) {
    return options.compare(0, prefix.size(), prefix) == 0 || options.find("," + std::string(prefix)) != std::string::npos;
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
    std::string volume = colon == std::string::npos ? source : source.substr(colon + 1);
    while (!volume.empty() && volume[0] == '/') volume.erase(0, 1);
    return volume.empty() ? "VOLUME" : volume;
}

bool findMountInfo(std::string_view mountinfo, unsigned major, unsigned minor, const std::string& path,
                   MountInfoEntry& entry) {
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    bool found = false;
    std::size_t bestLength = 0;
    bool bestUnder = false;
    for (const std::vector<std::string_view>& f : lineWords(mountinfo)) {
        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash + 2 >= f.size() || f[2] != device) continue;
        MountInfoEntry e;
        e.mountPoint = unescaped(f[4]);
        e.typeName = std::string(f[dash + 1]);
        e.source = unescaped(f[dash + 2]);
        e.options = std::string(f[5]);
        if (dash + 3 < f.size()) e.options += "," + std::string(f[dash + 3]);
        // Of the mounts of one device (bind mounts), the one the path lies
        // under, the deepest; else the last listed.
        const bool isUnder = under(path, e.mountPoint);
        if (!found || (isUnder && (!bestUnder || e.mountPoint.size() >= bestLength)) || (!isUnder && !bestUnder)) {
            entry = std::move(e);
            bestLength = entry.mountPoint.size();
            bestUnder = isUnder;
            found = true;
        }
    }
    return found;
}

std::vector<std::string> volfileTranslators(std::string_view volfile) {
    std::vector<std::string> out;
    for (const std::vector<std::string_view>& f : lineWords(volfile))
        if (f.size() >= 2 && f[0] == "type") out.emplace_back(f[1]);
    return out;
}

MountFacts mountFactsOf(const std::string& hostPath) {
    MountFacts facts;
    const std::string path = hostPath.empty() ? "." : hostPath;
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return facts;
    facts.known = true;
    facts.fileSystem = static_cast<long>(fs.f_type);
    facts.fuse = facts.fileSystem == kFuseMagic;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return facts;
    char resolved[PATH_MAX];
    const std::string canonical = ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    bool read = false;
    const std::string mountinfo = fileText("/proc/self/mountinfo", read);
    MountInfoEntry entry;
    if (!read || !findMountInfo(mountinfo, ::major(st.st_dev), ::minor(st.st_dev), canonical, entry)) return facts;
    facts.typeName = entry.typeName;
    facts.source = entry.source;
    facts.mountPoint = entry.mountPoint;
    facts.options = entry.options;

    if (facts.typeName == "fuse.glusterfs") {
        const std::string volfile =
            fileText(facts.mountPoint + (facts.mountPoint == "/" ? "" : "/") + ".meta/graphs/active/volfile", read);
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
        if (!facts.clientGraphRead) {
            out.push_back({"the GlusterFS client's caches cannot be read here (" + facts.mountPoint + "/.meta)",
                           "check that gluster volume get " + volume +
                               " all shows performance.quick-read, performance.io-cache and"
                               " performance.stat-prefetch off"});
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
                    out.push_back({c.what, "gluster volume set " + volume + " " + c.option + " off"});
                    break;
                }
    } else if (t == "nfs" || t == "nfs4") {
        if (hasOption(facts.options, "nolock") ||
            (hasOptionStarting(facts.options, "local_lock=") && !hasOption(facts.options, "local_lock=none")))
            out.push_back({"the NFS mount keeps its locks on this machine (nolock or local_lock)",
                           "mount without nolock and local_lock"});
        if (hasOption(facts.options, "nocto"))
            out.push_back({"the NFS mount does not make a file current when it is opened (nocto)",
                           "mount without nocto"});
    } else if (t == "cifs" || t == "smb3") {
        if (hasOption(facts.options, "nobrl"))
            out.push_back({"the SMB mount sends no byte-range locks to the server (nobrl)", "mount without nobrl"});
    }
    return out;
}

}  // namespace marq::platform
