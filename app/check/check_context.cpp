#include "app/check/check_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "support/io_error_report.h"

namespace marq::check {

std::string dosErrorText(std::string_view path, int dosError) {
    std::string text = shown(ioErrorText(path, dosError));
    if (const std::string hint = ioErrorHint(path, dosError); !hint.empty()) text += " (" + shown(hint) + ")";
    return text;
}

HostDirectory hostDirectory(std::string_view dosDirectory) {
    const platform::HostPath host = platform::hostPathOf(dosDirectory);
    struct stat st {};
    if (host.ok() && ::stat(host.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {host.path, 0};
    return {host.path, platform::kDosPathNotFound};
}

bool writable(const std::string& hostPath) { return ::faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0; }

std::string thisUser() {
    // By number: the program keeps no user database of its own, and the
    // environment's USER may name someone else after su or sudo.
    return "this user (uid " + std::to_string(::geteuid()) + ")";
}

std::string accessFix(std::string_view what, const std::string& hostPath) {
    return "give the BBS's user " + std::string(what) + " access to " + hostPath +
           " (and run the check as that user)";
}

}  // namespace marq::check
