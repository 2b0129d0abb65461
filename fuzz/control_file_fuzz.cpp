// The control file: the input is MARQ!.CTL, read line by line as the
// program reads it, each line applied to the settings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/control_file.h"
#include "fuzz/fuzz_platform.h"
#include "support/program_end.h"
#include "support/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marq;
    fuzz::resetDoor();
    fuzz::writeScratchFile("MARQ!.CTL", fuzz::asView(data, size));
    ControlSettings settings;
    try {
        TextReader in;
        if (!in.open(fuzz::scratchDir() + "MARQ!.CTL")) std::abort();
        while (!in.atEnd()) applyControlLine(settings, in.readLine().view());
        in.close();
    } catch (const ProgramEnd&) {
    }
    // A position value on its own, as the keys take it.
    (void)parseScreenPos(fuzz::asView(data, size));
    return 0;
}
