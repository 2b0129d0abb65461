#include "app/marq_program.h"

#include <cstdio>

#include "support/program_end.h"

namespace marq {

int runMarq(int argc, char** argv) {
    (void)argv;
    ProgramEnd end;
    try {
        if (argc <= 1) {
            std::fputs("VeXIM! MARQ v1.2\r\n\n", stdout);
        }
        end = ProgramEnd{0, false, 0};
    } catch (const ProgramEnd& e) {
        end = e;
    }
    return runExitProcedures(end);
}

}  // namespace marq
