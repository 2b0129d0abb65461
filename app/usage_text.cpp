#include "app/usage_text.h"

#include "platform/services.h"

namespace marq {

void showUsageText() {
    platform::LocalConsole& console = platform::localConsole();
    console.clearWindow();
    // The first line carries its own line end and is written as a line, so
    // an empty line follows it.
    console.writeStdout("VeXIM! MARQ v1.2\r\n\r\n");
    console.writeStdout("MARQ! /U = User interface\r\n");
    console.writeStdout("MARQ! <filename> = Add MARQ string to file description\r\n");
}

}  // namespace marq
