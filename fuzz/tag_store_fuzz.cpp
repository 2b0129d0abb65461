// The tag store's load and save over damaged files: the input is the index
// file, the data file, the caller's name and a new tag line, separated by
// "\xff\xfe\xfd". The record is loaded, read, changed, saved, and loaded
// once more from what the save left, which must hold the line the record
// held when it was saved: a save keeps what can be read and drops a damaged
// tail, so what was stored is always found again (and a save that stores
// nothing, of a record with no name, leaves what was there). (What was stored need
// not be the new line: an item that does not fit the record's buffer is
// dropped by putItem, as the store promises.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/user_tag_store.h"
#include "fuzz/fuzz_platform.h"
#include "support/program_end.h"

namespace {

// What one use of the store saw.
struct Use {
    std::string line;   // the stored line as the load read it
    std::string saved;  // the line the record held when it was saved
    bool fits = false;  // the new line fits the record as loaded
    bool stored = false;  // the save stored it (a record with no name is not stored)
};

// False when the store was busy.
bool loadReadAndChange(std::string_view name, std::uint8_t kind, std::string_view newLine, Use& use) {
    using marq::UserTagStore;
    UserTagStore store(marq::fuzz::scratchDir(), false);
    if (!store.open()) return false;
    store.load(name, kind);
    use.line = std::string(store.getText(UserTagStore::kTagLineItem).view());
    // A text of at most 255 characters always fits the 1024 bytes of room a
    // loaded record gets, unless the payload's 16-bit length would overflow.
    use.fits = newLine.size() <= 255 && store.header().payloadLength() + 6 + newLine.size() <= 0xFFFF;
    std::uint8_t other[64];
    (void)store.getItem(kind, other, sizeof other);
    use.saved = use.line;
    if (!newLine.empty()) {
        store.putText(UserTagStore::kTagLineItem, newLine);
        store.putItem(static_cast<std::uint32_t>(newLine[0]), reinterpret_cast<const std::uint8_t*>(newLine.data()),
                      static_cast<std::uint16_t>(newLine.size()));
        use.saved = std::string(store.getText(UserTagStore::kTagLineItem).view());
        use.stored = store.save();
    }
    store.close();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marq;
    if (size < 1) return 0;
    const std::uint8_t kind = data[0] & 1;
    const std::vector<std::string_view> parts = fuzz::splitInput(fuzz::asView(data + 1, size - 1), "\xff\xfe\xfd");
    fuzz::resetDoor();
    fuzz::clearScratchDir();
    fuzz::writeScratchFile("vxm_idx.bbs", parts[0]);
    fuzz::writeScratchFile("vxm_usr.bbs", parts.size() > 1 ? parts[1] : std::string_view());
    const std::string_view name = parts.size() > 2 ? parts[2] : std::string_view("John Smith");
    const std::string_view newLine = parts.size() > 3 ? parts[3] : std::string_view();
    try {
        Use changed, again;
        if (!loadReadAndChange(name, kind, newLine, changed)) return 0;
        if (!loadReadAndChange(name, kind, {}, again)) return 0;
        if (!newLine.empty() && again.line != (changed.stored ? changed.saved : changed.line)) {
            std::fprintf(stderr, "the saved tag line is not found again\n");
            std::abort();
        }
        // A line that fits is what the record holds: as a text of at most
        // 255 characters (its item id may be the tag line's too, with the
        // same bytes).
        if (!newLine.empty() && changed.stored && changed.fits && changed.saved != newLine) {
            std::fprintf(stderr, "a tag line that fits the record was not put in\n");
            std::abort();
        }
    } catch (const ProgramEnd&) {
    }
    return 0;
}
