// The code reader with display files: a text written through writeText,
// then a display file shown, for a caller of each emulation, remote or
// local, with the local screen live or muted. The input is a flags byte,
// the text, and after the separator "\xff\xfe\xfd" the display file's
// bytes (written as the variants the flags choose), and after another one
// the caller's language file. A program end (a hang-up, a run-time error)
// is one of the ways such a text may end.
#include <cstdint>
#include <filesystem>
#include <string>

#include "door/runtime/door_state.h"
#include "door/screen/display_file.h"
#include "door/screen/output.h"
#include "fuzz/fuzz_platform.h"
#include "platform/services.h"
#include "records/language_record.h"
#include "support/program_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marq;
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::vector<std::string_view> parts = fuzz::splitInput(fuzz::asView(data + 1, size - 1), "\xff\xfe\xfd");
    const std::string_view text = parts[0];
    const std::string_view file = parts.size() > 1 ? parts[1] : std::string_view();
    const std::string_view language = parts.size() > 2 ? parts[2] : std::string_view();
    // A file that brings itself in, however often, ends within the allowance
    // of one display.

    fuzz::resetDoor();
    fuzz::clearScratchDir();
    std::filesystem::create_directory(fuzz::scratchDir() + "TEXT");
    static const char* const kVariants[] = {"A.ASC", "A.ANS", "A.AVT", "A.PCB", "A.RIP"};
    for (int v = 0; v < 5; ++v)
        if (v == 0 || (flags >> (3 + v)) & 1) fuzz::writeScratchFile(std::string("TEXT/") + kVariants[v], file);

    if (parts.size() > 2) fuzz::writeScratchFile("LANG.LNG", language);

    DoorState& st = doorState();
    st.languageRecord.setText<60>(LanguageRecord::kTextFile, fuzz::scratchDir() + "LANG.LNG");
    st.raPath = fuzz::scratchDir();
    st.textPath = fuzz::scratchDir() + "TEXT/";
    st.remoteActive = (flags & 1) != 0;
    st.ansiOn = (flags & 2) != 0;
    st.avatarOn = (flags & 4) != 0;
    st.plainAscii = !st.ansiOn && !st.avatarOn;
    st.localMuted = (flags & 8) != 0 && (flags & 0x80) != 0;
    st.callerRows = 24;
    st.textColor = 7;
    st.nodeNumber = 1;
    st.timeLeft = 1000;
    st.lastClockMinute = 600;  // the fake clock's 10:00
    st.doorReady = true;
    st.callerRecord.setName("Fuzz Caller");
    platform::localConsole().setWindow(1, 1, 80, 23);

    try {
        writeText(text);
        displayFile(st.textPath + "A", CharSet(), CharSet());
    } catch (const ProgramEnd&) {
    }
    return 0;
}
