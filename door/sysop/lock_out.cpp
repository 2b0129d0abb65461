/*
 * Bars the caller and ends the program, in an order that matters: the zeroed level is written to
 * the drop file first, then the notice goes out while the line is still up, and only then is the
 * line dropped.
 */
#include "door/sysop/lock_out.h"

#include "door/bbs/drop_files.h"
#include "door/runtime/door_state.h"
#include "door/runtime/fossil.h"
#include "door/screen/display_file.h"
#include "door/screen/language_text.h"
#include "door/screen/output.h"
#include "platform/pc_colours.h"
#include "records/bbs_config.h"
#include "support/file_access.h"
#include "support/program_end.h"
#include "support/timing.h"

namespace marq {

namespace {
namespace colour = platform::colour;
constexpr int kLockedOut = 5;
constexpr int kPauseTicks = 25;
constexpr std::uint16_t kLockedOutText = 74;
constexpr std::uint16_t kContactSysopText = 75;
}  // namespace

void lockOut() {
    DoorState& st = doorState();
    if (st.localMode) return;
    st.callerRecord.setLevel(0);
    writeExitInfo();

    // The text directory as CONFIG.RA stores it, not normalised: the file
    // names are put right after it.
    const CountedString<60> textDir = st.bbsConfig.text<60>(BbsConfig::kTextPath);
    // The check uses a pattern, while displayFile gets the bare name without an extension.
    if (fileExists(textDir + "LOCKOUT.A??")) {
        displayFile(textDir + "lockout", CharSet{}, CharSet{});
    } else {
        clearScreen();
        setColor(colour::kLightRed);
        writeLine(languageText(kLockedOutText).view());
        writeLine(languageText(kContactSysopText).view());
    }
    writeText("\a");
    // Gives the notice time to reach the caller before the hang-up.
    delayTicks(kPauseTicks);
    if (st.remoteActive) hangUp();
    endProgram(kLockedOut, "lock-out (Alt-L)");
}

}  // namespace marq
