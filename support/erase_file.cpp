#include "support/erase_file.h"

#include <cerrno>

#include "platform/directory_cache.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "support/dos_file.h"

namespace marq {

int eraseFile(std::string_view dosPath) {
    DosPathText path(dosPath);
    platform::HostPath p = platform::currentHostPathOf(path.view());
    if (!p.ok()) return p.dosError;
    // DOS deletes files only, and so does unlink(2): a directory is EISDIR
    // on Linux, "access denied" to DOS.
    if (platform::fileSystem().remove(p.path) != 0) return platform::dosErrorFromErrno(errno);
    platform::noteEntryRemoved(p.path);
    return 0;
}

}  // namespace marq
