#include "exec/run_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exec/run_program.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace marq {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "not found" said more exactly where the name does stand for something.
std::string notFound(std::string_view program) {
    const std::string_view name = trimmed(program);
    // A blank inside the name is taken as the start of options before any lookup, so even an
    // existing file with a blank in its name gets this text.
    if (name.find_first_of(" \t") != std::string_view::npos)
        return "not found: EXECUTE names one program, without options; put the options into a wrapper script";
    const platform::HostPath host = platform::hostPathOf(name);
    struct stat st {};
    if (host.ok() && stat(host.path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "not a program (a directory)";
        if (!S_ISREG(st.st_mode)) return "not a program (not a regular file)";
        // Resolution accepts a regular file only if it is executable or has a batch extension, so
        // one that exists and was still not found is reported as lacking execute permission.
        return "not a program (not executable: chmod +x " + host.path + ")";
    }
    // With host.ok() true, stat() has run and failed, so errno is its own.
    if (host.ok() && errno == EACCES)
        return "not allowed (permission denied: a directory on its path cannot be searched)";
    return "not found";
}

std::string driveNotMapped(std::string_view program) {
    const std::string_view name = trimmed(program);
    if (platform::hasDriveLetter(name)) {
        const char drive = platform::asciiUpper(name[0]);
        return std::string("drive ") + drive + ": is not mapped (set DOOR_DRIVE_" + drive + ")";
    }
    return "its drive is not mapped";
}

std::string notStarted(int dosError) {
    switch (dosError) {
        // Linux reports a missing "#!" interpreter with the same error as a missing file, so the
        // text names both.
        case platform::kDosFileNotFound: return "not found (or its script interpreter is missing)";
        case platform::kDosPathNotFound: return "its directory was not found";
        case platform::kDosAccessDenied: return "not allowed (permission denied)";
        case platform::kDosNotEnoughMemory: return "not enough memory";
        case platform::kDosBadEnvironment: return "its arguments are too long";
        case platform::kDosBadFormat: return "not a program (no format this system can run)";
        default: return "could not be started (DOS error " + std::to_string(dosError) + ")";
    }
}

}  // namespace

std::string runFailureReason(std::string_view program, std::uint16_t result) {
    const int low = result & 0xFF;
    switch (result >> 8) {
        // Here the low byte is the resolution code without its sign: kBadName, -3, arrives as
        // 0x0203.
        case 0x02:
            switch (low) {
                case 0: return notFound(program);
                case 1: return driveNotMapped(program);
                case 2: return "its directory was not found";
                case 3: return "not a program name";
                case 4: return "no such drive";
                case 5: return "its name is too long";
                case 6: return "an I/O error while it was looked for";
                case 7: return "no command interpreter (COMSPEC, SHELL, /bin/sh)";
                default: break;
            }
            break;
        case 0x03:
            return notStarted(low);
        case 0x06:
            // Zero stands for redirections that could not be parsed; other values are shown as the
            // error number, so 0x0605 reads "DOS error 5".
            if (low == 0) return "its redirections cannot be taken apart";
            return "a redirection file cannot be opened or made (DOS error " + std::to_string(low) + ")";
        default:
            break;
    }
    // Unknown stages and unlisted resolution details both end here.
    return "could not be run";
}

}  // namespace marq
