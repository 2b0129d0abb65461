#include "app/description_tagging.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/default_tag_line.h"
#include "app/file_area.h"
#include "app/tag_colour.h"
#include "app/tagging_message.h"
#include "app/user_tag_store.h"
#include "door/runtime/door_state.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/system_log.h"
#include "records/bbs_config.h"
#include "records/user_record.h"
#include "support/directory_path.h"
#include "support/file_access.h"
#include "support/region_lock.h"
#include "support/shared_locks.h"
#include "support/text_routines.h"
#include "support/timing.h"

namespace marq {

namespace {

constexpr std::uint32_t kIndexRecordSize = FileIndexEntry::size;
constexpr std::uint32_t kHeaderRecordSize = FileHeaderRecord::size;
// The part of an old description that is read, and the most it can keep.
constexpr std::size_t kDescriptionRead = 4000;
// CR LF, the line, CR LF and the zero byte must fit one counted string.
constexpr std::size_t kLongestLine = 250;
// Index entries read per system call (128 KB, as a plain copy of the file
// reads it).
constexpr std::uint32_t kEntriesPerRead = 3196;
constexpr std::uint32_t kWholeFile = 0xFFFFFFFFu;
constexpr int kNoAreaToneHz = 1000;
constexpr int kNoAreaToneTicks = 15;

// The DOS path splitting: directory (drive and directories with the
// trailing separator, whole), name (up to 8 characters) and extension (from
// the last dot, up to 4 characters with the dot), the index's 8.3 name.
struct SplitPath {
    std::string directory;
    CountedString<8> name;
    CountedString<4> extension;
};

SplitPath splitIndexName(std::string_view path) {
    const std::string_view directory = platform::directoryPart(path);
    std::string_view file = path.substr(directory.size());
    std::size_t dot = file.rfind('.');
    SplitPath s;
    s.directory = directory;
    s.name = file.substr(0, dot);
    if (dot != std::string_view::npos) s.extension = file.substr(dot);
    return s;
}

struct FoundEntry {
    std::uint32_t number = 0;
    FileIndexEntry entry;
};

// An index name up to its first "."; a name without "." counts as empty.
std::string_view stemOf(std::string_view name) {
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

// A quick test every entry goes through before the names are compared:
// both an exact match and a match by stem need the entry's name to start
// with the upload's name, so its first (up to 8) characters are compared
// as one 8-byte word. Only the few entries that pass it are looked at
// character by character. An empty name passes every entry.
class NamePrefixFilter {
public:
    explicit NamePrefixFilter(std::string_view name) {
        const std::size_t n = std::min<std::size_t>(name.size(), 8);
        std::array<std::uint8_t, 8> key{}, mask{};
        std::memcpy(key.data(), name.data(), n);
        std::memset(mask.data(), 0xFF, n);
        std::memcpy(&key_, key.data(), 8);
        std::memcpy(&mask_, mask.data(), 8);
    }
    // record: a whole 41-byte entry.
    bool mayMatch(const std::uint8_t* record) const {
        std::uint64_t characters;
        std::memcpy(&characters, record + FileIndexEntry::kNameCharacters, 8);
        return (characters & mask_) == key_;
    }

private:
    std::uint64_t key_ = 0, mask_ = 0;
};

// The entry of the file in an open index: the first whose name is
// exactName, else the first whose name up to its first "." is stem (an
// upload converted to another archive type). One pass over the file finds
// both. exactName starts with stem.
std::optional<FoundEntry> findIndexEntry(DosFile& index, std::string_view exactName, std::string_view stem) {
    index.seek(0);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kIndexRecordSize) * kEntriesPerRead);
    const NamePrefixFilter filter(stem);
    std::optional<FoundEntry> byStem;
    std::uint32_t number = 0;
    for (;;) {
        std::uint32_t got = index.blockRead(block.data(), kEntriesPerRead);
        if (got == 0) break;
        const std::uint8_t* record = block.data();
        for (std::uint32_t i = 0; i < got; ++i, ++number, record += kIndexRecordSize) {
            if (!filter.mayMatch(record)) continue;
            const std::string_view name = FileIndexEntry::nameAt(record);
            const bool exact = name == exactName;
            if (exact || (!byStem && stemOf(name) == stem)) {
                FoundEntry f;
                f.number = number;
                std::memcpy(f.entry.data(), record, kIndexRecordSize);
                if (exact) return f;
                byStem = f;
            }
        }
    }
    return byStem;
}

// The part of a tagging done under the TXT file's lock: the entry read
// again, the description copied to the end of the TXT file with the line
// added, and the IDX and HDR pointed at the copy. The message to show when
// a step fails, none when all of it was done.
std::optional<std::string> appendUnderLock(DosFile& text, const DatabasePaths& paths, FoundEntry found,
                                           const std::string& exactName, std::string_view name,
                                           const Text& addition) {
    const std::size_t added = addition.size();
    DosFile index;
    if (!openFile(index, paths.index, kIndexRecordSize, OpenMode::Existing)) return "Unable to open IDX-File !!!";
    // Another node may have moved this file's description (or the BBS may
    // have rewritten the index) since the search: the offset counts only as
    // read under the lock.
    FileIndexEntry current;
    index.seek(found.number);
    if (index.blockRead(current.data(), 1) != 1 || current.name() != found.entry.name()) {
        std::optional<FoundEntry> again = findIndexEntry(index, exactName, name);
        if (!again) {
            index.close();
            return std::string(name) + " not found in IDX-File !!!";
        }
        found = *again;
        current = found.entry;
    }

    std::array<std::uint8_t, kDescriptionRead> buffer{};
    text.seek(current.descriptionOffset());
    std::size_t got = text.blockRead(buffer.data(), kDescriptionRead);
    // The old description ends at its zero byte, but only bytes that were
    // read count: a description cut short by the end of the file keeps what
    // is there.
    std::size_t searchEnd = std::min(got, kDescriptionRead - added);
    std::size_t end = std::find(buffer.begin(), buffer.begin() + searchEnd, 0) - buffer.begin();
    std::memcpy(buffer.data() + end, addition.data(), added);

    // The order, each step durable before the next one counts on it:
    //   1  the copy at the end of the TXT file      TXT
    //   2  sync                                     TXT   before anything points at it
    //   3  the IDX entry pointed at the copy         IDX
    //   4  sync                                     IDX
    //   5  the HDR record pointed at it              HDR
    //   6  sync                                     HDR
    // A power cut before 2 leaves the description as it was (the next copy
    // goes behind whatever part of this one reached the disk); from 3 on
    // each pointer reads the old description or the new one, whole. The
    // last two syncs make the tagging itself last; 3 and 5 need no order
    // between them.
    std::uint32_t newOffset = text.size();
    text.seek(newOffset);
    text.blockWrite(buffer.data(), static_cast<std::uint32_t>(end + added));
    text.makeDurable();

    current.setDescriptionOffset(newOffset);
    index.seek(found.number);
    index.write(current.data());
    index.makeDurable();
    index.close();

    DosFile header;
    if (!openFile(header, paths.header, kHeaderRecordSize, OpenMode::Existing)) return "Unable to open HDR-File !!!";
    FileHeaderRecord record;
    header.seek(found.number);
    header.read(record.data());
    record.setDescriptionOffset(newOffset);
    header.seek(found.number);
    header.write(record.data());
    header.makeDurable();
    header.close();
    return std::nullopt;
}

// The uploader's own line could not be read: another node held the store
// through the whole wait. The upload gets the default line, and the
// sysop's log says whose upload it was and why.
void logStoreBusy(std::string_view path) {
    const DoorState& st = doorState();
    const std::string wait = std::to_string(kTagStoreWaitMs / 1000) + "." + std::to_string(kTagStoreWaitMs % 1000 / 100);
    platform::writeSystemLog(platform::LogLevel::Warning,
                             "mode=tagging node=" + std::to_string(st.nodeNumber) +
                                 " caller=" + platform::quotedForLog(st.callerRecord.name().view()) +
                                 " file=" + platform::quotedForLog(path) +
                                 " store=\"busy: another node held its lock through the wait of " + wait +
                                 " s; tagged with the default line\"");
}

}  // namespace

DatabasePaths databasePaths(std::uint16_t area) {
    Text base = normalizePath(doorState().bbsConfig.text<60>(BbsConfig::kFileBasePath).view());
    char sep = platform::separatorToAppend(base.view());
    std::string n(wordToText(area).view());
    std::string b(base.view());
    return {b + "IDX" + sep + "FDB" + n + ".IDX", b + "TXT" + sep + "FDB" + n + ".TXT",
            b + "HDR" + sep + "FDB" + n + ".HDR"};
}

void appendDescriptionLine(std::uint16_t area, std::string_view name, std::string_view extension,
                           std::string_view line) {
    Text addition("\r\n");
    addition.append(line.substr(0, std::min(line.size(), kLongestLine))).append("\r\n").append('\0');
    const DatabasePaths paths = databasePaths(area);
    const std::string exactName = std::string(name) + std::string(extension);

    DosFile index;
    if (!openFile(index, paths.index, kIndexRecordSize, OpenMode::Existing)) {
        taggingMessage("Unable to open IDX-File !!!");
        return;
    }
    std::optional<FoundEntry> found = findIndexEntry(index, exactName, name);
    index.close();
    if (!found) {
        taggingMessage(std::string(name) + " not found in IDX-File !!!");
        return;
    }

    // From here until both offsets point at the new copy, the TXT file is
    // locked: two nodes that took the file's size at the same moment would
    // write their copies over each other, and one description would be lost.
    // An early end (a run-time error) unlocks through the guard and closes
    // the file unchecked.
    DosFile text;
    if (!openFile(text, paths.text, 1, OpenMode::Existing)) {
        taggingMessage("Unable to open TXT-File !!!");
        return;
    }
    RegionLock textLock(text, 0, kWholeFile, kTextFileWaitMs);
    if (!textLock) {
        text.host().close();
        taggingMessage("Unable to lock TXT-File !!!");
        return;
    }
    const std::optional<std::string> failure = appendUnderLock(text, paths, *found, exactName, name, addition);
    // Unlocked and closed before any message is shown, so that the other
    // nodes do not wait on the caller.
    textLock.release();
    text.close();
    if (failure) taggingMessage(*failure);
}

void tagUpload(std::string_view path) {
    // The whole path: a host path is often longer than a DOS one, and a cut
    // one loses the end of the file's name (TOOL.ZIP becoming TOOL.Z, which
    // then finds another TOOL.* entry).
    const SplitPath split = splitIndexName(path);

    std::uint16_t area = findFileArea(split.directory);
    if (area == 0) {
        beepTicks(kNoAreaToneHz, kNoAreaToneTicks);
        return;
    }

    Text line;
    {
        UserTagStore store(doorState().msgBasePath.view(), false);
        // A store that cannot be opened (another node holding its lock
        // through the whole wait) loads as empty, and the default line is
        // used.
        if (!store.open() && store.lockResult() == platform::kDosLockViolation) logStoreBusy(path);
        store.load(doorState().callerRecord.name().view(), 0);
        store.close();
        line = store.getText(UserTagStore::kTagLineItem);
    }
    if (line.empty()) line = defaultTagLine(doorState().callerRecord);
    convertColourCodes(line);
    appendDescriptionLine(area, split.name.view(), split.extension.view(), line.view());
}

}  // namespace marq
