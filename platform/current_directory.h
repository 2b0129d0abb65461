// Keeping the current directory across a child program: the child may
// change its own, and a shell run by the sysop often does; the door reads
// and writes its drop files in the directory it was started in.
#pragma once

#include <string>

namespace marq::platform {

// Remembers the current directory and changes back to it when destroyed.
// A directory that cannot be read or returned to leaves things as they are.
class CurrentDirectoryKept {
public:
    CurrentDirectoryKept();
    ~CurrentDirectoryKept();
    CurrentDirectoryKept(const CurrentDirectoryKept&) = delete;
    CurrentDirectoryKept& operator=(const CurrentDirectoryKept&) = delete;

private:
    std::string path_;
};

}  // namespace marq::platform
