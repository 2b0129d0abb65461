/*
 * Reads and changes single records through the store class, and makes up names for keys that have
 * none. The functions that open the store go the same way: open, which takes the lock, then load
 * or read, change and save where needed, and close; a failed open hands back the lock result
 * instead. putLine works on a record its caller has already loaded and leaves the saving to that
 * caller.
 */
#include "tagtool/store_access.h"

#include <array>

#include "records/tag_store_records.h"
#include "support/file_access.h"
#include "support/name_crc.h"
#include "support/text_routines.h"
#include "tagtool/user_names.h"

namespace marq::tags {

namespace {

constexpr std::uint32_t kLine = UserTagStore::kTagLineItem;
// More copies of one item than a record can hold.
constexpr int kMostCopies = 0x10000;

std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = crc32Step(static_cast<std::uint8_t>(i), 0);
    return t;
}

// The four bytes that take the checksum register from `from` to `to`. The
// table's top bytes are all different, so the entries that must be used
// are read off `to` from its top byte down; the bytes follow going forward.
std::string steeringBytes(std::uint32_t from, std::uint32_t to) {
    static const std::array<std::uint32_t, 256> table = crcTable();
    static const std::array<std::uint8_t, 256> byTopByte = [] {
        std::array<std::uint8_t, 256> inv{};
        for (int i = 0; i < 256; ++i) inv[table[static_cast<std::size_t>(i)] >> 24] = static_cast<std::uint8_t>(i);
        return inv;
    }();
    std::uint8_t entry[4];
    std::uint32_t v = to;
    // Undoing a step leaves the register's low byte unknown, and the shift puts zero there. After
    // three steps back 24 bits are unknown, but the top byte, the only one looked up, is still
    // right.
    for (int j = 3; j >= 0; --j) {
        entry[j] = byTopByte[v >> 24];
        v = (v ^ table[entry[j]]) << 8;
    }
    std::string bytes;
    std::uint32_t r = from;
    for (int j = 0; j < 4; ++j) {
        // A step picks its entry by the register's low byte xor the input byte, so the same xor
        // gives the byte back: low byte 41h and entry 63h need the byte 22h.
        bytes.push_back(static_cast<char>((r ^ entry[j]) & 0xFF));
        r = (r >> 8) ^ table[entry[j]];
    }
    return bytes;
}

}  // namespace

std::string nameOfKey(std::uint32_t key) {
    for (int first = 'A'; first <= 'Z'; ++first) {
        for (int second = 'A'; second <= 'Z'; ++second) {
            const std::string prefix{'#', static_cast<char>(first), static_cast<char>(second)};
            std::uint32_t r = 0xFFFFFFFFu;
            for (char c : prefix) r = crc32Step(static_cast<std::uint8_t>(c), r);
            const std::string name = prefix + steeringBytes(r, key);
            // The steered bytes can come out as lower-case letters, such as 61h; such a name is
            // passed over and the next of the 676 prefixes tried.
            if (upperText(name).view() == name && storeKey(name) == key) return name;
        }
    }
    // Not reached: about half of all prefixes give bytes that upper-casing
    // leaves alone.
    return {};
}

std::optional<std::string> readLine(std::string_view directory, std::string_view loadName, int* lockResult) {
    UserTagStore store(directory, false);
    if (!store.open()) {
        if (lockResult != nullptr) *lockResult = store.lockResult();
        return std::nullopt;
    }
    store.load(loadName, 0);
    // The text is taken from the loaded record, so the lock need not be held for it.
    store.close();
    return std::string(store.getText(kLine).view());
}

bool putLine(UserTagStore& store, std::string_view line) {
    std::uint8_t probe;
    // Each pass takes out one copy, and the one-byte probe only asks whether another is left: with
    // three copies the fourth getItem gives 0. The bound ends the loop even if a copy will not go.
    for (int i = 0; i < kMostCopies && store.getItem(kLine, &probe, 1) != 0; ++i) store.putItem(kLine, nullptr, 0);
    if (!line.empty()) store.putText(kLine, line);
    // Reading the item back shows whether it fitted. An empty line puts no item and matches the
    // empty text of a missing one.
    return store.getText(kLine) == Text(line);
}

WriteResult writeLine(std::string_view directory, std::string_view loadName, std::string_view line, int* lockResult,
                      std::string* before) {
    UserTagStore store(directory, false);
    if (!store.open()) {
        if (lockResult != nullptr) *lockResult = store.lockResult();
        return WriteResult::NotOpened;
    }
    store.load(loadName, 0);
    // Must come before putLine, which takes the old copies out.
    if (before != nullptr) *before = std::string(store.getText(kLine).view());
    const bool kept = putLine(store, line);
    if (kept) store.save();
    store.close();
    return kept ? WriteResult::Stored : WriteResult::NotKept;
}

std::optional<UserTagStore::FileBytes> readStoreFiles(std::string_view directory, int* lockResult) {
    UserTagStore store(directory, false);
    if (!store.open()) {
        if (lockResult != nullptr) *lockResult = store.lockResult();
        return std::nullopt;
    }
    UserTagStore::FileBytes bytes = store.readFileBytes();
    store.close();
    return bytes;
}

StorePresence storePresence(std::string_view directory) {
    const std::string dir(directory);
    const bool index = fileExists(dir + tagStoreFile(kTagIndexName)), data = fileExists(dir + tagStoreFile(kTagDataName));
    if (index && data) return StorePresence::Whole;
    if (index || data) return index ? StorePresence::DataMissing : StorePresence::IndexMissing;
    // The directory itself (its path without the closing separator).
    std::string_view self = directory;
    // A path of one character, such as "/", keeps its separator, or nothing would be left to look
    // for.
    if (self.size() > 1 && (self.back() == '\\' || self.back() == '/')) self.remove_suffix(1);
    return fileExists(self) ? StorePresence::None : StorePresence::NoDirectory;
}

}  // namespace marq::tags
