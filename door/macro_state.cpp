/*
 * Keeps one shared reader state, built on first use, and clears its pending code.
 */
#include "door/macro_state.h"

namespace marq {

MacroState& macroState() {
    static MacroState state;
    return state;
}

void resetMacroState() {
    MacroState& s = macroState();
    s.codeKind = 0;
    s.codeState = 0;
    s.codeText.clear();
}

}  // namespace marq
