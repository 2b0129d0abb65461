#include "app/usage_text.h"

#include "platform/services.h"

namespace marq {

namespace {
constexpr char kVersion[] = "VeXIM! MARQ v1.2";
constexpr char kDoorLine[] = "MARQ! /U = User interface";
constexpr char kTagLine[] = "MARQ! <filename> = Add MARQ string to file description";
}  // namespace

void showUsageText() {
    platform::LocalConsole& console = platform::localConsole();
    console.clearWindow();
    // The first line carries its own line end and is written as a line, so
    // an empty line follows it.
    console.writeStdout(std::string(kVersion) + "\r\n\r\n");
    console.writeStdout(std::string(kDoorLine) + "\r\n");
    console.writeStdout(std::string(kTagLine) + "\r\n");
}

std::string_view versionText() { return kVersion; }

std::string helpText() {
    return std::string(kVersion) + "\n\n" + kDoorLine + "\n" + kTagLine +
           "\n"
           "\n"
           "  marq <file> [w2 [w3 [w4]]]  with two or more words, the control file's\n"
           "                              EXECUTE command runs first with the words\n"
           "  -L                          the call counts as local: no line is opened\n"
           "  -D                          no status line\n"
           "  -h, --help                  this text\n"
           "  -V, --version               the program's name and version\n"
           "\n"
           "Run it in the node's directory; RA names the BBS system directory, and\n"
           "MARQ!.CTL lives beside the program.\n";
}

}  // namespace marq
