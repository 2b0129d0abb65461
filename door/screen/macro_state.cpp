/*
 * Holds one pending code, shared by outer and nested texts, and resets it between codes.
 */
#include "door/screen/macro_state.h"

namespace marq {

PendingCode& pendingCode() {
    static PendingCode code;
    return code;
}

void forgetPendingCode() {
    PendingCode& c = pendingCode();
    c.introducer = CodeIntroducer::at;
    c.step = CodeStep::idle;
    c.text.clear();
}

}  // namespace marq
