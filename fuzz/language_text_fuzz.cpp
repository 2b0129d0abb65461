// The language file: the input (after two bytes naming a text number) is
// the caller's language file; texts are looked up by number, shown through
// the code reader, and split into lines as the prompts do.
#include <cstdint>
#include <string>

#include "door/runtime/door_state.h"
#include "door/screen/language_text.h"
#include "door/screen/output.h"
#include "door/screen/prompts.h"
#include "fuzz/fuzz_platform.h"
#include "records/language_record.h"
#include "support/program_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marq;
    if (size < 2) return 0;
    const auto n = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::string_view file = fuzz::asView(data + 2, size - 2);

    fuzz::resetDoor();
    fuzz::clearScratchDir();
    fuzz::writeScratchFile("LANG.LNG", file);
    DoorState& st = doorState();
    st.raPath = fuzz::scratchDir();
    st.textPath = fuzz::scratchDir();
    st.languageRecord.setText<60>(LanguageRecord::kTextFile, fuzz::scratchDir() + "LANG.LNG");
    st.remoteActive = true;
    st.ansiOn = true;
    st.callerRows = 24;
    st.textColor = 7;
    st.timeLeft = 1000;
    st.lastClockMinute = 600;

    try {
        for (std::uint16_t number : {n, static_cast<std::uint16_t>(n % 665), std::uint16_t{1}, std::uint16_t{258}})
            (void)languageText(number);
        (void)lineOfBuffer(static_cast<std::uint16_t>(n % 64), file);
        // Texts that bring in other texts, themselves among them, end at
        // the nesting limit.
        writeText(languageText(static_cast<std::uint16_t>(n % 665)));
        pressEnterPrompt();
    } catch (const ProgramEnd&) {
    }
    return 0;
}
