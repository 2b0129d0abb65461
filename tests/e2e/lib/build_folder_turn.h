// The build folder under test is one for every test program that runs in
// it: `cmake --install`, cpack and the uninstall target all read its
// install scripts and write its install_manifest.txt, and a build of a
// target there may regenerate those scripts while another test's cpack
// reads them. The tests that use the folder so take turns: each holds an
// exclusive lock on a file in it for as long as it uses the folder (ctest
// runs every case in a process of its own, so the lock is between
// processes; it goes with the process, a crashed case's included).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace marq::e2e {

class BuildFolderTurn {
public:
    explicit BuildFolderTurn(const std::string& buildDir) {
        const std::string path = buildDir + "/e2e-build-folder.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
        // A wait interrupted by a signal is taken up again.
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) throw std::runtime_error("cannot lock " + path);
    }
    ~BuildFolderTurn() { ::close(fd_); }
    BuildFolderTurn(const BuildFolderTurn&) = delete;
    BuildFolderTurn& operator=(const BuildFolderTurn&) = delete;

private:
    int fd_ = -1;
};

}  // namespace marq::e2e
