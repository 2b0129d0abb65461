/*
 * Reads the BBS's language and protocol files into fixed-size lists and answers the user editor's
 * questions about them. The two loaders take their path, settings and connection state from
 * doorState(); the other functions work from their arguments alone. Languages are addressed by
 * their position counted from 1, protocols by their key character, so a stored key keeps its
 * meaning when the set of offered protocols changes. The field functions return texts of a fixed
 * 15 characters, so a short name drawn over a longer one leaves nothing of it behind.
 */
#include "usered/editor_lists.h"

#include <cstring>
#include <string>

#include "door/runtime/door_state.h"
#include "records/bbs_config.h"
#include "records/language_record.h"
#include "records/protocol_record.h"
#include "support/byte_image.h"
#include "support/dos_file.h"
#include "support/file_access.h"
#include "support/text_routines.h"

namespace marq {

namespace {

// Values of a built-in protocol's availability byte; the second offers it only when
// errorFreeConnect is set.
constexpr std::uint8_t kOffered = 1, kOfferedErrorFree = 2;

struct BuiltInProtocol {
    const char* name;
    char key;
};
constexpr BuiltInProtocol kBuiltIn[] = {{"Xmodem", 'X'}, {"Xmodem/1K", '1'}, {"Xmodem/1K-g", 'Q'},
                                        {"Ymodem", 'Y'}, {"Ymodem-g", 'G'},  {"Zmodem", 'Z'}};

// A full list drops the entry without a sign, so kMost must leave room for whatever the loader
// adds.
void add(ProtocolList& list, std::string_view name, char key) {
    if (list.count >= ProtocolList::kMost) return;
    list.entries[list.count++] = ProtocolEntry{CountedString<15>(name), key};
}

template <std::size_t N>
CountedString<N> padded(std::string_view text) {
    CountedString<N> out(text);
    while (out.size() < N) out += ' ';
    return out;
}

}  // namespace

LanguageList loadLanguageList() {
    LanguageList list;
    DosFile file;
    if (!openFile(file, doorState().raPath + "LANGUAGE.RA", LanguageRecord::size, OpenMode::Existing)) {
        list.names[0] = "LANGUAGE.RA NOT FOUND!";
        list.count = 1;
        return list;
    }
    LanguageRecord record;
    // The count is tested before the read, so a full list stops the loop without touching the next
    // record. A part record makes blockRead return something other than 1 and ends it too.
    while (list.count < LanguageList::kMost && file.blockRead(record.data(), 1) == 1) {
        const CountedString<20> name = record.text<20>(LanguageRecord::kName);
        // A record without a name takes up no position: after "English", an empty record and
        // "Dutch", Dutch is number 2.
        if (!name.empty()) list.names[list.count++] = name;
    }
    file.close();
    if (list.count == 0) {
        list.names[0] = "(no name)";
        list.count = 1;
    }
    return list;
}

ProtocolList loadProtocolList() {
    const DoorState& st = doorState();
    ProtocolList list;
    for (std::size_t i = 0; i < std::size(kBuiltIn); ++i) {
        // The availability bytes count from 1 while kBuiltIn counts from 0, so Zmodem at i = 5
        // reads the byte at offset 6. The order of kBuiltIn must therefore match the
        // configuration's.
        const std::uint8_t offered = st.bbsConfig.u8(BbsConfig::kProtocolAvailability + i + 1);
        if (offered == kOffered || (offered == kOfferedErrorFree && st.errorFreeConnect))
            add(list, kBuiltIn[i].name, kBuiltIn[i].key);
    }
    // The external protocols are read as one block of kRecords records, which is why the file is
    // opened with the whole image as its record size.
    ByteImage<ProtocolRecord::size * ProtocolRecord::kRecords> records;
    const std::string path = std::string(st.raPath.view()) + "PROTOCOL.RA";
    if (fileExists(path)) {
        DosFile file;
        if (openFile(file, path, static_cast<std::uint32_t>(records.size), OpenMode::ReadOnly)) {
            // A short file may have left some bytes in the buffer; clearing them keeps a part-read
            // table from adding entries.
            if (file.blockRead(records.data(), 1) != 1) records.clear();
            file.close();
        }
    }
    for (std::size_t r = 0; r < ProtocolRecord::kRecords; ++r) {
        ProtocolRecord record;
        std::memcpy(record.data(), records.data() + r * ProtocolRecord::size, ProtocolRecord::size);
        if (record.u8(ProtocolRecord::kActive) == ProtocolRecord::kOffered)
            add(list, record.text<15>(ProtocolRecord::kName).view(), static_cast<char>(record.u8(ProtocolRecord::kKey)));
    }
    add(list, "none", 0);
    return list;
}

std::uint8_t shownLanguage(std::uint8_t language) { return language == 0 ? 1 : language; }

std::uint8_t nextLanguage(const LanguageList& list, std::uint8_t language) {
    const std::uint8_t n = shownLanguage(language);
    // With three languages the steps are 1, 2, 3, 1; a number beyond the list, such as 7, also
    // goes to 1.
    return n < list.count ? static_cast<std::uint8_t>(n + 1) : 1;
}

CountedString<15> languageField(const LanguageList& list, std::uint8_t language) {
    const std::uint8_t n = shownLanguage(language);
    // With three languages, number 12 shows as "Lang. #12" and six blanks.
    if (n > list.count) return padded<15>("Lang. #" + std::string(wordToText(n).view()));
    CountedString<10> name(list.names[n - 1].view());
    return padded<15>(name.view());
}

int protocolIndex(const ProtocolList& list, char key) {
    // When two entries share a key the first one is found, which puts built-in protocols ahead of
    // external ones.
    for (int i = 0; i < list.count; ++i)
        if (list.entries[static_cast<std::size_t>(i)].key == key) return i;
    return -1;
}

char nextProtocol(const ProtocolList& list, char key) {
    if (list.count == 0) return key;
    const int shown = protocolIndex(list, key);
    // With three entries, index 2 gives 2 + 1 >= 3 and wraps to 0; an unknown key (-1) starts at 0
    // as well.
    const int next = shown < 0 || shown + 1 >= list.count ? 0 : shown + 1;
    return list.entries[static_cast<std::size_t>(next)].key;
}

CountedString<15> protocolField(const ProtocolList& list, char key) {
    const int i = protocolIndex(list, key);
    return padded<15>(i < 0 ? std::string_view() : list.entries[static_cast<std::size_t>(i)].name.view());
}

}  // namespace marq
