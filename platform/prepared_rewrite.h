// A whole-file rewrite made ready in advance, for the one place where
// nothing else may be done: a fatal-signal handler (platform/signals.h).
// There only async-signal-safe calls may be made: nothing that allocates,
// nothing that takes a lock of the C library, none of the directory reads
// that looking a DOS path up does. So the host paths are worked out
// beforehand, at a safe point, and write() only opens, locks, writes,
// syncs, renames and closes.
//
// The file is replaced as every rewrite replaces one (support/
// replace_file.h): the bytes go to a temporary file in the same directory,
// ".NAME." and six letters or digits, locked until it is renamed over the
// old one. A handler cut off half-way (its time limit) so leaves a file
// that the next rewrite of NAME sweeps away as a killed rewrite's.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <string>

namespace marq::platform {

class PreparedRewrite {
public:
    // Ready to replace the file at hostPath (made absolute against the
    // current directory), or to create it. A symbolic link there is
    // followed: the file it names is the one replaced. The new file gets
    // the old one's permission bits, or 0666 less the umask. False, and
    // not ready, when a path does not fit.
    bool prepare(const std::string& hostPath);
    void clear() { ready_ = false; }
    bool ready() const { return ready_; }

    // Async-signal-safe. Puts bytes in place as the file's whole contents;
    // true when the new file is there. On a failure the old file stays and
    // the temporary file is removed.
    bool write(const void* bytes, std::size_t size);

    // The temporary file's name as it stands (for tests).
    const char* temporaryPath() const { return temp_; }

private:
    char target_[PATH_MAX] = {};
    char temp_[PATH_MAX] = {};
    char directory_[PATH_MAX] = {};
    std::size_t lastLetter_ = 0;  // in temp_: the letter changed when the name is taken
    mode_t mode_ = 0;
    bool ready_ = false;
};

}  // namespace marq::platform
