#include "app/file_area.h"

#include <array>
#include <cstring>

#include "app/tagging_message.h"
#include "door/runtime/door_state.h"
#include "platform/dos_path.h"
#include "records/file_area_record.h"
#include "support/counted_string.h"
#include "support/directory_path.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq {

namespace {

constexpr std::uint32_t kAreaRecordSize = FileAreaRecord::size;
// Records read per system call; the whole file is scanned in a few reads.
constexpr std::uint32_t kRecordsPerRead = 64;
// An area directory as compared: 79 characters and a separator added.
constexpr std::size_t kLongestAreaDirectory = 80;

}  // namespace

CountedString<79> fileAreaDirectory(const FileAreaRecord& area) { return area.text<79>(FileAreaRecord::kDirectory); }

void visitFileAreas(DosFile& file, const std::function<bool(std::uint16_t, const FileAreaRecord&)>& visit) {
    std::array<std::uint8_t, kAreaRecordSize * kRecordsPerRead> block{};
    std::uint32_t number = 0;
    FileAreaRecord area;
    for (;;) {
        const std::uint32_t got = file.blockRead(block.data(), kRecordsPerRead);
        if (got == 0) return;
        for (std::uint32_t i = 0; i < got; ++i) {
            std::memcpy(area.data(), block.data() + i * kAreaRecordSize, kAreaRecordSize);
            // Area numbers are words: what lies behind area 65535 is no area.
            if (++number > 0xFFFF || !visit(static_cast<std::uint16_t>(number), area)) return;
        }
    }
}

std::uint16_t findFileArea(std::string_view directory) {
    std::string path = doorState().raPath + "FILES.RA";
    DosFile file;
    // Only read: opened read-only, so that a FILES.RA the door may not write
    // (owned by the BBS, read-only for the door's user) still works.
    if (!openFile(file, path, kAreaRecordSize, OpenMode::ReadOnly)) {
        taggingMessage("FILES.RA not found");
        return 0;
    }
    // The whole directory counts: an upload's host path may be longer than
    // a DOS path, and a cut one could match an area it does not lie in. An
    // area's directory has at most 79 characters and its separator, so a
    // longer one matches none.
    const bool fits = directory.size() <= kLongestAreaDirectory;
    const CountedString<80> wanted = upperText(directory);
    std::uint16_t found = 0;
    visitFileAreas(file, [&](std::uint16_t number, const FileAreaRecord& area) {
        if (fits && upperText(normalizePath(fileAreaDirectory(area).view()).view()) == wanted) found = number;
        return found == 0;
    });
    file.close();
    if (found == 0) taggingMessage("AREA not found!");
    return found;
}

}  // namespace marq
