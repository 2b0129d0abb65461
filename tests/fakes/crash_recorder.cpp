/*
 * Passes file calls on to the real file system and keeps a record of those that changed something
 * under one root, then replays such a record in memory to list the disks a power cut could leave.
 * While recording, the table of open descriptors ties a write, cut or sync to the path it belongs
 * to. The replay takes the record call by call into a model that holds apart what is settled and
 * what is still pending, and after each call tries the combinations of pending changes. A tree
 * read before the first call is its starting point, and each state it gives can be put back on the
 * host disk.
 */
#include "fakes/crash_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace marq::testing {

namespace fs = std::filesystem;

FileTree readTree(const std::string& root) {
    FileTree tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        tree[fs::relative(e.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return tree;
}

void putTree(const std::string& root, const FileTree& tree) {
    const FileTree now = readTree(root);
    for (const auto& [path, bytes] : now)
        if (tree.count(path) == 0) fs::remove(fs::path(root) / path);
    // Files whose bytes already match are not rewritten, so going from one state to a similar one
    // costs little.
    for (const auto& [path, bytes] : tree) {
        const auto it = now.find(path);
        if (it != now.end() && it->second == bytes) continue;
        const fs::path p = fs::path(root) / path;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// The file system in force now is kept for the real calls, so the recorder has to be built before
// it is installed itself, or it would call itself. The root should be absolute: it is only
// normalised here, while the paths compared with it are made absolute. Trailing slashes go because
// relative() looks for the slash right behind the root.
CrashRecorder::CrashRecorder(std::string root)
    : root_(fs::path(std::move(root)).lexically_normal().string()), real_(platform::fileSystem()) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string CrashRecorder::relative(const std::string& path, bool& outside) const {
    const std::string p = fs::absolute(path).lexically_normal().string();
    // The slash must follow the root, so with root /t/a the path /t/a/b gives "b" while /t/ab is
    // outside. The root itself counts as outside too.
    outside = !(p.size() > root_.size() && p.compare(0, root_.size(), root_) == 0 && p[root_.size()] == '/');
    return outside ? std::string() : p.substr(root_.size() + 1);
}

void CrashRecorder::note(DiskCall call) { calls_.push_back(std::move(call)); }

std::string CrashRecorder::outline() const {
    // Indexed by the value of DiskCall::Kind, so the order must follow that enum.
    static const char letters[] = {'C', 'W', 'T', 'S', 'R', 'X', 'D'};
    std::string s;
    for (const DiskCall& c : calls_) s.push_back(letters[static_cast<int>(c.kind)]);
    return s;
}

int CrashRecorder::open(const std::string& path, int flags, mode_t mode) {
    bool outside;
    const std::string rel = relative(path, outside);
    // Asked before the open, which may itself create or empty the file. Emptying a file that was
    // already empty changes nothing and is not noted.
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    const int fd = real_.open(path, flags, mode);
    if (fd < 0 || outside) return fd;
    openFiles_[fd] = rel;
    if (!existed && (flags & O_CREAT) != 0) note({DiskCall::Kind::Create, rel});
    else if (existed && (flags & O_TRUNC) != 0 && st.st_size != 0) note({DiskCall::Kind::Truncate, rel, {}, 0});
    return fd;
}

int CrashRecorder::makeTemporary(std::string& pattern, int flags) {
    const int fd = real_.makeTemporary(pattern, flags);
    bool outside;
    // The path is worked out after the real call because pattern is handed over to be changed by
    // it.
    const std::string rel = relative(pattern, outside);
    if (fd < 0 || outside) return fd;
    openFiles_[fd] = rel;
    note({DiskCall::Kind::Create, rel});
    return fd;
}

bool CrashRecorder::write(int fd, std::string_view bytes) {
    // The write moves the offset, so the place where the bytes go has to be read first.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const bool ok = real_.write(fd, bytes);
    const auto it = openFiles_.find(fd);
    // A failed write is noted as far as the file grew or changed: the test
    // of a failing disk is another test's.
    if (ok && it != openFiles_.end() && !bytes.empty())
        note({DiskCall::Kind::Write, it->second, {}, static_cast<std::uint64_t>(at), std::string(bytes)});
    return ok;
}

int CrashRecorder::truncate(int fd, off_t length) {
    const int r = real_.truncate(fd, length);
    const auto it = openFiles_.find(fd);
    if (r == 0 && it != openFiles_.end())
        note({DiskCall::Kind::Truncate, it->second, {}, static_cast<std::uint64_t>(length)});
    return r;
}

int CrashRecorder::sync(int fd, bool withAttributes) {
    const int r = real_.sync(fd, withAttributes);
    const auto it = openFiles_.find(fd);
    // The record does not keep withAttributes: in the replay both sorts of sync settle the file's
    // contents alike.
    if (r == 0 && it != openFiles_.end()) note({DiskCall::Kind::Sync, it->second});
    return r;
}

int CrashRecorder::syncDirectory(const std::string& path) {
    const int r = real_.syncDirectory(path);
    std::string p = fs::absolute(path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    bool outside = false;
    // relative() would call the root outside, so it is recognised here and noted as "", the name
    // directoryOf() gives for files directly under it.
    const std::string dir = p == root_ ? std::string() : relative(p, outside);
    if (r == 0 && !outside) note({DiskCall::Kind::SyncDirectory, dir});
    return r;
}

int CrashRecorder::rename(const std::string& from, const std::string& to) {
    const int r = real_.rename(from, to);
    bool outsideFrom, outsideTo;
    const std::string relFrom = relative(from, outsideFrom), relTo = relative(to, outsideTo);
    if (r != 0 || outsideFrom || outsideTo) return r;
    // A descriptor stays with its file through a rename. Without this, a later write through it
    // would be noted under the old name, where the replay finds no file.
    for (auto& [fd, path] : openFiles_)
        if (path == relFrom) path = relTo;
    note({DiskCall::Kind::Rename, relFrom, relTo});
    return r;
}

int CrashRecorder::remove(const std::string& path) {
    const int r = real_.remove(path);
    bool outside;
    const std::string rel = relative(path, outside);
    if (r == 0 && !outside) note({DiskCall::Kind::Remove, rel});
    return r;
}

int CrashRecorder::close(int fd) {
    // Forgotten because the number can be handed out again. An open outside the root does not
    // overwrite the entry, so its writes would be noted under the old path.
    openFiles_.erase(fd);
    return real_.close(fd);
}

namespace {

constexpr std::uint64_t kPage = 4096;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void apply(std::string& file, const DiskCall& c, std::uint64_t keep) {
    if (c.kind == DiskCall::Kind::Truncate) {
        file.resize(c.at, '\0');
        return;
    }
    // An earlier write may have been lost, leaving a gap, which is filled with zeros: 2 bytes at
    // offset 5 of a 3-byte file give 3 old bytes, 2 zeros and the 2 new ones.
    if (file.size() < c.at) file.resize(c.at, '\0');
    const std::string_view kept = std::string_view(c.bytes).substr(0, keep);
    if (file.size() < c.at + kept.size()) file.resize(c.at + kept.size(), '\0');
    file.replace(c.at, kept.size(), kept);
}

// The disk as a cut leaves it is made of files (what each has for sure,
// and its changes since its last sync) and of names (for sure, and their
// changes since their directory's last sync).
struct Model {
    struct File {
        std::string durable;
        // Points into the caller's record, which must stay unchanged while the model is in use.
        std::vector<const DiskCall*> pending;
    };
    struct NameChange {
        const DiskCall* call;
        int file;  // the file a Create or Rename puts under its name
    };
    // Names refer to files by index. Entries stay after a remove or a replacing rename, since a
    // durable name may still lead to them.
    std::vector<File> files;
    std::map<std::string, int> durableNames, liveNames;
    std::map<std::string, std::vector<NameChange>> pendingNames;  // by directory

    // What was there before the first call counts as settled, names and contents alike.
    explicit Model(const FileTree& before) {
        for (const auto& [path, bytes] : before) {
            files.push_back({bytes, {}});
            durableNames[path] = liveNames[path] = static_cast<int>(files.size() - 1);
        }
    }
    static void change(std::map<std::string, int>& names, const NameChange& n) {
        const DiskCall& c = *n.call;
        if (c.kind == DiskCall::Kind::Create) names[c.path] = n.file;
        if (c.kind == DiskCall::Kind::Rename) {
            names.erase(c.path);
            names[c.to] = n.file;
        }
        if (c.kind == DiskCall::Kind::Remove) names.erase(c.path);
    }
    int fileOf(const std::string& path) const {
        const auto it = liveNames.find(path);
        // Reached when the starting tree lacks a file the record works on, for example because it
        // was read from another moment.
        if (it == liveNames.end()) throw std::logic_error("a call on " + path + ", which has no file");
        return it->second;
    }
    void take(const DiskCall& c) {
        switch (c.kind) {
            case DiskCall::Kind::Create:
                files.push_back({});
                nameChange({&c, static_cast<int>(files.size() - 1)}, directoryOf(c.path));
                break;
            case DiskCall::Kind::Rename:
                nameChange({&c, fileOf(c.path)}, directoryOf(c.to));
                break;
            case DiskCall::Kind::Remove:
                nameChange({&c, -1}, directoryOf(c.path));
                break;
            case DiskCall::Kind::Write:
            case DiskCall::Kind::Truncate:
                files[static_cast<std::size_t>(fileOf(c.path))].pending.push_back(&c);
                break;
            // Settles the contents but not the name: a new file that was synced can still be
            // missing after a cut until its directory is synced.
            case DiskCall::Kind::Sync: {
                File& f = files[static_cast<std::size_t>(fileOf(c.path))];
                for (const DiskCall* p : f.pending) apply(f.durable, *p, p->bytes.size());
                f.pending.clear();
                break;
            }
            case DiskCall::Kind::SyncDirectory:
                for (const NameChange& n : pendingNames[c.path]) change(durableNames, n);
                pendingNames.erase(c.path);
                break;
        }
    }
    void nameChange(NameChange n, const std::string& dir) {
        change(liveNames, n);
        pendingNames[dir].push_back(n);
    }
};

// The ways one unsynced call may reach the disk: 0 lost, 1 kept whole,
// 2 and on kept up to the (n-1)th page boundary inside it.
std::size_t waysOf(const DiskCall& c) {
    if (c.kind != DiskCall::Kind::Write) return 2;
    const std::uint64_t first = (c.at / kPage + 1) * kPage;
    const std::uint64_t end = c.at + c.bytes.size();
    // Counts the page boundaries strictly inside the write. For 5000 bytes at 4000, first is 4096
    // and end 9000, so 4096 and 8192 count and there are 4 ways. For 4096 bytes at 0 the only
    // boundary is the end, which is the same as kept whole, so there are 2.
    return 2 + (first < end ? (end - 1 - first) / kPage + 1 : 0);
}

// Way 0 must not come here. For 5000 bytes at 4000, way 2 keeps 96 bytes and way 3 keeps 4192.
std::uint64_t keptBytes(const DiskCall& c, std::size_t way) {
    if (way == 1) return c.bytes.size();
    const std::uint64_t boundary = (c.at / kPage + 1 + (way - 2)) * kPage;
    return boundary - c.at;
}

// A state is given once among those of the unfinished step, and once more
// if the finished step can leave it too: what the finished step promises
// is more.
using Seen = std::set<std::pair<bool, FileTree>>;

void statesOf(const Model& m, std::size_t callsDone, bool finished, Seen& seen, std::vector<CrashState>& out) {
    // One digit per unsynced file call and per directory with unsynced
    // names, counted through like an odometer.
    struct Digit {
        std::size_t ways;
        const DiskCall* call = nullptr;  // a file call
        const std::vector<Model::NameChange>* names = nullptr;  // a directory's changes
    };
    std::vector<Digit> digits;
    for (const Model::File& f : m.files)
        for (const DiskCall* c : f.pending) digits.push_back({waysOf(*c), c, nullptr});
    // With n changes there are n + 1 ways, since a directory keeps some first part of them, from
    // none to all.
    for (const auto& [dir, changes] : m.pendingNames) digits.push_back({changes.size() + 1, nullptr, &changes});
    double combinations = 1;
    for (const Digit& d : digits) combinations *= static_cast<double>(d.ways);
    // Guards each point of the record by itself: 20 pending calls of two ways each give 1048576
    // combinations and pass, 21 give 2097152 and throw. The product is a double so that it cannot
    // wrap round.
    if (combinations > 2e6) throw std::length_error("too many crash states to build");

    std::vector<std::size_t> way(digits.size(), 0);
    for (;;) {
        std::map<std::string, int> names = m.durableNames;
        std::map<const DiskCall*, std::size_t> wayOfCall;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (digits[i].call != nullptr) wayOfCall[digits[i].call] = way[i];
            else
                for (std::size_t k = 0; k < way[i]; ++k) Model::change(names, (*digits[i].names)[k]);
        }
        FileTree tree;
        for (const auto& [path, file] : names) {
            const Model::File& f = m.files[static_cast<std::size_t>(file)];
            std::string bytes = f.durable;
            for (const DiskCall* c : f.pending) {
                // Pending calls are applied in the order made, leaving out the lost ones, so a
                // kept later write still lands over an earlier one.
                const std::size_t w = wayOfCall[c];
                if (w != 0) apply(bytes, *c, keptBytes(*c, w));
            }
            tree[path] = std::move(bytes);
        }
        // Different choices can give the same tree, as when the file they touch has no name left.
        // The set takes a copy, so the tree can be moved out afterwards.
        if (seen.insert({finished, tree}).second) out.push_back({callsDone, std::move(tree)});
        // Digits that reach their limit go back to 0 and carry to the next; when all of them wrap,
        // every combination has been tried. With no digits the loop runs once and gives the
        // settled state.
        std::size_t i = 0;
        while (i < digits.size() && ++way[i] == digits[i].ways) way[i++] = 0;
        if (i == digits.size()) break;
    }
}

}  // namespace

std::vector<CrashState> crashStates(const FileTree& before, const std::vector<DiskCall>& calls) {
    std::vector<CrashState> out;
    Seen seen;
    Model m(before);
    // The disk before the first call is a state as well, and for an empty record also the finished
    // one.
    statesOf(m, 0, calls.empty(), seen, out);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        m.take(calls[i]);
        statesOf(m, i + 1, i + 1 == calls.size(), seen, out);
    }
    return out;
}

}  // namespace marq::testing
