#include "platform/current_directory.h"

#include <unistd.h>

#include <cstdlib>

namespace marq::platform {

CurrentDirectoryKept::CurrentDirectoryKept() {
    if (char* cwd = getcwd(nullptr, 0)) {
        path_ = cwd;
        std::free(cwd);
    }
}

CurrentDirectoryKept::~CurrentDirectoryKept() {
    if (!path_.empty() && chdir(path_.c_str()) != 0) {
        // The directory went away while the child ran; the door goes on
        // where it is, and its next file access reports what is missing.
    }
}

}  // namespace marq::platform
