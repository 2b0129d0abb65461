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

// The directory field of an area record: its length byte, then up to 79
// characters of the 121 bytes that follow.
CountedString<79> areaDirectory(const std::uint8_t* record) {
    FileAreaRecord area;
    std::memcpy(area.data(), record, FileAreaRecord::size);
    return area.text<79>(FileAreaRecord::kDirectory);
}

}  // namespace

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
    std::array<std::uint8_t, kAreaRecordSize * kRecordsPerRead> block{};
    std::uint32_t number = 0;
    std::uint16_t found = 0;
    while (found == 0) {
        std::uint32_t got = file.blockRead(block.data(), kRecordsPerRead);
        if (got == 0) break;
        for (std::uint32_t i = 0; i < got && found == 0; ++i) {
            ++number;
            if (fits && upperText(normalizePath(areaDirectory(block.data() + i * kAreaRecordSize).view()).view()) == wanted)
                found = static_cast<std::uint16_t>(number);
        }
    }
    file.close();
    if (found == 0) taggingMessage("AREA not found!");
    return found;
}

}  // namespace marq
