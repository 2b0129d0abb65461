/*
 * Parses the kernel's mount table and finds the mount that holds a path. The text goes from
 * mountInfoText to parseMountInfo, where entryOf makes an entry of each usable line, and then to
 * mountHolding, which picks one; mountOf runs this chain for a path on this machine. Splitting
 * works on views of the text, while the entries get strings of their own. hasOption and
 * optionValue later search the comma list that entryOf put together.
 */
#include "platform/mount_table.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace marq::platform {

namespace {

// mountinfo writes a blank, a tab, a line end and a backslash in a field
// as three octal digits behind a backslash.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            bool octal = true;
            for (char c : digits) octal = octal && c >= '0' && c <= '7';
            if (octal) {
                // For \040 this is 0, 4 << 3 and 0, so 32, a blank. The digits are skipped and the
                // result is not looked at again: \134040 becomes the four characters \040, not a
                // blank.
                out.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// One line: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] -
// TYPE SOURCE SUPER-OPTIONS.
std::optional<MountEntry> entryOf(std::string_view line) {
    const std::vector<std::string_view> f = fieldsOf(line);
    // Fields 0 to 5 are always there and the optional ones follow, so the dash is at 6 at the
    // earliest. The check below also catches a line without a dash and one too short for f[2] to
    // f[5].
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 2 >= f.size()) return std::nullopt;
    MountEntry e;
    e.device = std::string(f[2]);
    // Unescaped only after the split, so that a blank in a mount point does not break the field in
    // two.
    e.mountPoint = unescaped(f[4]);
    e.fsType = std::string(f[dash + 1]);
    e.source = unescaped(f[dash + 2]);
    e.options = std::string(f[5]);
    // The mount's own options come first, so for a name in both lists optionValue gives the
    // mount's value.
    if (dash + 3 < f.size()) e.options.append(",").append(f[dash + 3]);
    return e;
}

// Whether the mount point contains the path: equal, or a directory above
// it.
bool contains(std::string_view mountPoint, std::string_view path) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    // substr stops at the path's end, so a path shorter than the mount point compares unequal and
    // the index behind the prefix stays in range.
    return path.substr(0, mountPoint.size()) == mountPoint &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

bool MountEntry::hasOption(std::string_view name) const {
    std::string_view rest = options;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view option = rest.substr(0, comma);
        // The name must be the whole option or end at an equals sign: vers matches vers=4.2, but
        // lock does not match nolock.
        if (option == name || (option.size() > name.size() && option.substr(0, name.size()) == name &&
                               option[name.size()] == '='))
            return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

std::string MountEntry::optionValue(std::string_view name) const {
    std::string_view rest = options;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view option = rest.substr(0, comma);
        // For vers=4.2 the value starts at 5, behind the sign. An option without a value gives the
        // same empty string as a missing one.
        if (option.size() > name.size() && option.substr(0, name.size()) == name && option[name.size()] == '=')
            return std::string(option.substr(name.size() + 1));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return {};
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (auto e = entryOf(text.substr(0, end))) mounts.push_back(std::move(*e));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return mounts;
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts, std::string_view path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts)
        if (contains(m.mountPoint, path) && (best == nullptr || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    if (best == nullptr) return std::nullopt;
    return *best;
}

std::string mountInfoText() {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<MountEntry> mountOf(const std::string& hostPath) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so such a path has no mount here.
    if (::realpath(hostPath.c_str(), resolved) == nullptr) return std::nullopt;
    const std::string text = mountInfoText();
    if (text.empty()) return std::nullopt;
    return mountHolding(parseMountInfo(text), resolved);
}

}  // namespace marq::platform
