// marq with its system log in a file: each line is appended to the file
// that MARQ_TEST_LOG names, behind "info " or "warning ", so that the end-
// to-end tests read the lines without the machine's syslog. With
// MARQ_TEST_NO_LOCKS set, every region lock fails as on a file system
// without locks (ENOSYS).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/marq_program.h"
#include "platform/shared_file.h"
#include "platform/system_log.h"

int main(int argc, char** argv) {
    const char* file = std::getenv("MARQ_TEST_LOG");
    if (file != nullptr) {
        const std::string path = file;
        marq::platform::setSystemLogSink([path](marq::platform::LogLevel level, std::string_view line) {
            std::string text = level == marq::platform::LogLevel::Warning ? "warning " : "info ";
            text.append(line).append("\n");
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) return;
            if (::write(fd, text.data(), text.size()) < 0) {
            }
            ::close(fd);
        });
    }
    std::optional<marq::platform::ScopedSharedFileCalls> noLocks;
    if (std::getenv("MARQ_TEST_NO_LOCKS") != nullptr) {
        marq::platform::SharedFileCalls calls = marq::platform::sharedFileCalls();
        calls.setLock = [](int, struct flock*) {
            errno = ENOSYS;
            return -1;
        };
        noLocks.emplace(calls);
    }
    return marq::runMarq(argc, argv);
}
