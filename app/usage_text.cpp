/*
 * Builds the program's fixed texts: the short usage screen, the version string and the long help.
 * The usage screen and the help open with the same three lines, taken from shared constants, so an
 * edit to one of those changes both. Only the usage screen is written out here; the other two
 * functions return their text and leave the output to the caller.
 */
#include "app/usage_text.h"

#include "platform/services.h"

namespace marq {

namespace {
// None of these three constants holds a line end, because the usage screen joins them with CR LF
// and the help with a bare LF.
constexpr char kVersion[] = "VeXIM! MARQ v1.2";
constexpr char kDoorLine[] = "MARQ! /U = User interface";
constexpr char kTagLine[] = "MARQ! <filename> = Add MARQ string to file description";
}  // namespace

void showUsageText() {
    platform::LocalConsole& console = platform::localConsole();
    // Clearing comes before the write, since the other way round it could wipe the text just
    // shown.
    console.clearWindow();
    // The first line carries its own line end and is written as a line, so
    // an empty line follows it. One text: one write to standard output.
    console.writeStdout(std::string(kVersion) + "\r\n\r\n" + kDoorLine + "\r\n" + kTagLine + "\r\n");
}

// The view points into a constant array that lives as long as the program, so a caller may keep
// it.
std::string_view versionText() { return kVersion; }

std::string helpText() {
    // The first operand must be a std::string, as two char arrays cannot be joined with +. The
    // literals after kTagLine merge into one at compile time. What they say of the EXECUTE
    // command, two or more words and exit code 127, restates the contract of runTaggingMode and
    // has to change with it.
    return std::string(kVersion) + "\n\n" + kDoorLine + "\n" + kTagLine +
           "\n"
           "\n"
           "  marq <file> [w2 [w3 [w4]]]  with two or more words, the control file's\n"
           "                              EXECUTE command runs first with the words\n"
           "  -L                          the call counts as local: no line is opened\n"
           "  -D                          no status line\n"
           "  --check [-L]                check this node's setup: reads what a run reads\n"
           "                              and tries its locks, changes nothing; one line\n"
           "                              for each thing, exit code 1 for a fault\n"
           "  -h, --help                  this text\n"
           "  -V, --version               the program's name and version\n"
           "\n"
           "Switches go in front of the first word (marq -L <file>, marq -D /U) or\n"
           "behind it; behind it they are also words for the EXECUTE command.\n"
           "\n"
           "Run it in the node's directory: the drop files are read there, and the\n"
           "node number comes from line 4 of DOOR.SYS (node 1 without it).\n"
           "MARQ!.CTL lives beside the program.\n"
           "\n"
           "Settings (environment):\n"
           "  RA                  the BBS system directory (CONFIG.RA), e.g. C:\\RA\n"
           "  DOOR_DRIVE_<X>      the host directory of DOS drive X:, e.g. /srv/bbs for C:\n"
           "  DOOR_COM<n>         how COMn reaches the caller: a device (/dev/ttyS0, the\n"
           "                      default for COM1), fd:N, telnet:N or stdio\n"
           "  DOOR_CHARSET_<n>    the caller's terminal on COMn: cp437 (default) or utf-8\n"
           "  DOOR_ERASE_<n>      the caller's 7Fh on COMn: delete (default, DOS terminals)\n"
           "                      or backspace (Linux telnet, PuTTY, xterm)\n"
           "  COMSPEC             the command interpreter (else SHELL, else /bin/sh)\n"
           "  PATH, TMP, TEMP     the search path for commands; temporary files\n"
           "\n"
           "Exit codes: 0 done, 1 start-up failure, 2 unknown option (--...), 5 locked out,\n"
           "6 carrier lost, 127 the EXECUTE command could not be run; after an upload\n"
           "otherwise the EXECUTE command's own code. man marq has the rest.\n";
}

}  // namespace marq
