#include "support/io_error_report.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/pc_colours.h"
#include "platform/services.h"
#include "support/counted_string.h"
#include "support/program_end.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {
namespace colour = platform::colour;

// "DOOR_DRIVE_C=/srv/bbs" when a DOS path's drive is mapped to something
// that is no directory (a mistyped setting), else empty.
std::string driveSettingWithoutDirectory(std::string_view path) {
    if (!platform::hasDriveLetter(path) || platform::unmappedDrive(path) != 0) return {};
    const std::string var = std::string("DOOR_DRIVE_") + asciiUpper(path[0]);
    const char* mapped = std::getenv(var.c_str());
    struct stat st {};
    if (mapped == nullptr || (stat(mapped, &st) == 0 && S_ISDIR(st.st_mode))) return {};
    return var + "=" + mapped;
}
}  // namespace

std::string ioErrorText(std::string_view path, int errorCode) {
    if (errorCode == 0) return {};
    // The BBS's DOS texts are shown in upper case, as DOS shows them; a
    // native path as written, since its case is part of the name.
    CountedString<79> upper(path);
    if (platform::isDosPathText(path))
        for (std::size_t i = 0; i < upper.size(); ++i) upper[i] = asciiUpper(upper[i]);

    CountedString<80> message("ERROR ");
    message.append(formatNumber(errorCode, 13).view()).append(" : ");
    switch (errorCode) {
        case platform::kDosFileNotFound:
            message.append(upper.view()).append(" NOT FOUND");
            break;
        case platform::kDosPathNotFound:
            message.append("PATH ").append(platform::directoryPart(upper.view())).append(" NOT FOUND");
            break;
        case platform::kDosTooManyOpenFiles:
            message.append("TOO MANY OPEN FILES");
            break;
        case platform::kDosAccessDenied:
            message.append("ACCESS TO ").append(upper.view()).append(" DENIED");
            break;
        case platform::kDosReadError:
            message.append("READING ").append(upper.view());
            break;
        case platform::kDosWriteError:
            message.append("WRITING ").append(upper.view());
            break;
        default:
            message.append("I/O ERROR ON ").append(upper.view());
            break;
    }
    return message.str();
}

std::string ioErrorHint(std::string_view path, int errorCode) {
    // What a sysop on Linux must set for such a path to be found at all.
    if (errorCode != platform::kDosFileNotFound && errorCode != platform::kDosPathNotFound) return {};
    if (const char drive = platform::unmappedDrive(path); drive != 0)
        return std::string("Drive ") + drive + ": is not mapped: set DOOR_DRIVE_" + drive + " to its host directory";
    if (const std::string setting = driveSettingWithoutDirectory(path); !setting.empty())
        return std::string("Drive ") + asciiUpper(path[0]) + ": is " + setting + ", which is no directory";
    return {};
}

std::string ioErrorWords(int errorCode) {
    switch (errorCode) {
        case platform::kDosFileNotFound: return "not found";
        case platform::kDosPathNotFound: return "directory not found";
        case platform::kDosTooManyOpenFiles: return "too many open files";
        case platform::kDosAccessDenied: return "access denied";
        default: return "DOS error " + std::to_string(errorCode);
    }
}

void reportIoError(std::string_view path, int errorCode, int stopCode) {
    if (errorCode == 0) return;
    platform::LocalConsole& console = platform::localConsole();
    console.setAttribute(colour::kLightRed);
    console.writeStdout("! " + ioErrorText(path, errorCode) + "\r\n");
    if (const std::string hint = ioErrorHint(path, errorCode); !hint.empty()) console.writeStdout("! " + hint + "\r\n");

    beepFrames(1000, 10);

    if (stopCode != 0) endProgram(stopCode);
}

}  // namespace marq
