// A power cut, replayed: the file calls a step of the program makes are
// recorded, and every state of the disk that a cut during them could leave
// is built from the record and the files as they were before.
//
// The recorder stands in for the platform's file calls (ScopedFileSystem):
// each call is made for real, so the step runs as it always does, and the
// ones that change the disk under the recorder's root are noted. From the
// record, crashStates() builds what the disk may hold after a cut behind
// each call (every prefix of the record), as the contract of
// platform/file_system.h allows, and no more:
//
// - a write or a cut (truncate) since the last sync of its file may be
//   lost or kept, each independently of the others, in this file and in
//   every other; a kept write may also be kept only up to one of the 4 KB
//   page boundaries inside it. What is kept lands in the order written;
// - a name made, renamed or removed since the last sync of its directory
//   may be undone: the changes to one directory's names are kept in their
//   order up to some point, and undone from there on.
//
// It replays; it never guesses at what one file system does beyond that.
// Only distinct states are given: each once among those of the unfinished
// step, and once more when the finished step can leave it too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace marq::testing {

// One call that changed the disk. Paths are relative to the recorder's root.
struct DiskCall {
    enum class Kind { Create, Write, Truncate, Sync, Rename, Remove, SyncDirectory };
    DiskCall(Kind k, std::string p, std::string t = {}, std::uint64_t a = 0, std::string b = {})
        : kind(k), path(std::move(p)), to(std::move(t)), at(a), bytes(std::move(b)) {}
    Kind kind = Kind::Write;
    std::string path;     // Rename: the old name; SyncDirectory: the directory ("" the root)
    std::string to;       // Rename: the new name
    std::uint64_t at = 0; // Write: the offset; Truncate: the length
    std::string bytes;    // Write
};

// The files under a directory, by their paths relative to it.
using FileTree = std::map<std::string, std::string>;

// Every regular file under root with its bytes.
FileTree readTree(const std::string& root);
// Makes root hold exactly the files of tree (directories stay).
void putTree(const std::string& root, const FileTree& tree);

class CrashRecorder final : public platform::FileSystem {
public:
    // Records the calls on files under root (a host directory); calls on
    // other files are made and not noted.
    explicit CrashRecorder(std::string root);

    const std::vector<DiskCall>& calls() const { return calls_; }
    // The record in short, one letter a call (C create, W write, T
    // truncate, S sync, R rename, X remove, D directory sync), for messages.
    std::string outline() const;

    int open(const std::string& path, int flags, mode_t mode) override;
    int makeTemporary(std::string& pattern, int flags) override;
    bool write(int fd, std::string_view bytes) override;
    int truncate(int fd, off_t length) override;
    int sync(int fd, bool withAttributes) override;
    int syncDirectory(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    int close(int fd) override;

private:
    // path relative to the root, or "" (with outside true) when it is not
    // under it.
    std::string relative(const std::string& path, bool& outside) const;
    void note(DiskCall call);

    std::string root_;
    platform::FileSystem& real_;
    std::map<int, std::string> openFiles_;  // descriptor -> relative path
    std::vector<DiskCall> calls_;
};

// A state a cut can leave: the files, and how many of the recorded calls
// had been made when the power went (calls().size(): the step was done).
struct CrashState {
    std::size_t callsDone = 0;
    FileTree files;
};

// Every distinct state, from the files before the first call.
std::vector<CrashState> crashStates(const FileTree& before, const std::vector<DiskCall>& calls);

}  // namespace marq::testing
