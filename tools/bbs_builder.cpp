/*
 * Builds BBS data files in memory and writes them out as a sample directory tree. An image
 * function sizes a zero-filled Bytes buffer, lays the marker pattern where one is wanted, and then
 * writes the named fields at fixed offsets; where a pattern covers named fields it has to come
 * first, or it would wipe them. userRecord supplies the caller's record to both usersBbs and
 * exitInfoBbs, so the two files agree on its layout. buildSampleInstallation ties this together:
 * it makes the directories, derives every stored path from one root, and hands the images to
 * writeFile. The functions share no state beyond what is passed in and returned.
 */
#include "tools/bbs_builder.h"

#include <fstream>
#include <stdexcept>

namespace marq::tools {

namespace fs = std::filesystem;

// Low byte first. The at() calls throw std::out_of_range for an offset beyond the buffer, so a
// wrong offset or record size stops the build instead of corrupting memory.
void Bytes::u16(std::size_t off, std::uint16_t v) {
    b_.at(off) = static_cast<std::uint8_t>(v);
    b_.at(off + 1) = static_cast<std::uint8_t>(v >> 8);
}

void Bytes::u32(std::size_t off, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b_.at(off + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The capacity does not count the length byte, so a field takes capacity + 1 bytes: capacity 35 at
// offset 0 ends at byte 35. A longer text throws instead of being cut, and nothing has been
// written by then.
void Bytes::text(std::size_t off, std::size_t capacity, const std::string& s) {
    if (s.size() > capacity) throw std::length_error("text longer than its field: " + s);
    b_.at(off) = static_cast<std::uint8_t>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) b_.at(off + 1 + i) = static_cast<std::uint8_t>(s[i]);
}

// Neighbouring bytes differ by 7, modulo 256: seed 0x40 gives 0x41, 0x48, 0x4F. As 7 and 256 have
// no common factor, the pattern repeats only after 256 bytes, so data shifted by a few bytes does
// not match it.
void Bytes::mark(std::size_t off, std::size_t n, std::uint8_t seed) {
    for (std::size_t i = 0; i < n; ++i) b_.at(off + i) = static_cast<std::uint8_t>(seed + i * 7 + 1);
}

void writeFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    // Binary mode keeps the bytes as given; text mode on Windows would turn each LF into CR LF and
    // move every offset behind it.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state and makes the write do nothing, so
    // this one check covers both.
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

void writeFile(const fs::path& p, const std::string& bytes) {
    writeFile(p, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does; a caller that
// must tell them apart has to check for the file itself.
std::vector<std::uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes configRa(const ConfigFields& f) {
    Bytes b(6331);
    // Has to precede the fields. A text shorter than its field leaves the pattern in the unused
    // tail; without the flag those bytes are zero.
    if (f.markUnnamedBytes) b.mark(0, 6331, 0x40);
    for (int d = 0; d < 7; ++d) {
        // Each time is a length byte and five characters, hence the step of 6. Seven start times
        // fill 595 to 636, and the end times follow directly at 595 + 42 = 637.
        b.text(595 + 6 * static_cast<std::size_t>(d), 5, f.pagingStart[static_cast<std::size_t>(d)]);
        b.text(637 + 6 * static_cast<std::size_t>(d), 5, f.pagingEnd[static_cast<std::size_t>(d)]);
    }
    b.text(812, 60, f.textPath);
    b.text(995, 60, f.msgBasePath);
    b.text(1258, 115, f.bbsName);  // room up to the sysop's name
    b.text(1374, 35, f.sysopName);
    b.u16(1479, f.inactivitySeconds);
    b.u8(1498, f.stopClockInChat);
    b.u8(1522, f.defaultColour);
    b.u8(1524, f.statusForeground);
    b.u8(1525, f.statusBackground);
    b.u8(1528, f.highlightForeground);
    b.u8(1529, f.highlightBackground);
    // Ten fields of 61 bytes, a length byte and 60 characters each: command 0 is at 1552, command
    // 9 at 2101.
    for (std::size_t k = 0; k < 10; ++k) b.text(1552 + 61 * k, 60, f.sysopCommands[k]);
    for (std::size_t i = 0; i < 6; ++i) b.u8(2281 + i, f.protocolAvailability[i]);
    b.text(2822, 60, f.externalChat);
    b.text(3027, 60, f.semaphorePath);
    b.text(3089, 60, f.fileBasePath);
    return b;
}

Bytes sysInfoBbs(std::int32_t totalCalls, const std::string& lastCaller) {
    Bytes b(168);
    // The call count (4 bytes) and the counted name (1 + 35) fill bytes 0 to 39, so the pattern
    // starts at 40 and touches neither. The unused tail of the name stays zero.
    b.mark(40, 128, 0x11);
    b.u32(0, static_cast<std::uint32_t>(totalCalls));
    b.text(4, 35, lastCaller);
    return b;
}

Bytes filesRa(const std::vector<FileArea>& areas) {
    Bytes b(168 * areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        std::size_t r = 168 * i;
        // The seed changes with the record number, so a record written into the wrong slot shows
        // up in its marker bytes too.
        b.mark(r, 168, static_cast<std::uint8_t>(0x20 + i));
        b.text(r + 4, 40, areas[i].name);
        b.text(r + 46, 79, areas[i].directory);
    }
    return b;
}

// No pattern is laid here: whatever the two texts do not cover stays zero.
Bytes languageRa(const std::vector<LanguageFields>& languages) {
    Bytes b(466 * languages.size());
    for (std::size_t i = 0; i < languages.size(); ++i) {
        std::size_t r = 466 * i;
        b.text(r, 20, languages[i].name);
        b.text(r + 22, 60, languages[i].textFile);
    }
    return b;
}

Bytes protocolRa(const std::vector<ProtocolFields>& protocols) {
    Bytes b(550 * protocols.size());
    for (std::size_t i = 0; i < protocols.size(); ++i) {
        std::size_t r = 550 * i;
        // Covers the whole record first; the name then takes bytes 0 to 15 at most, which ends
        // just before the key at 16.
        b.mark(r, 550, static_cast<std::uint8_t>(0x30 + i));
        b.text(r, 15, protocols[i].name);
        b.u8(r + 16, static_cast<std::uint8_t>(protocols[i].key));
        b.u8(r + 19, protocols[i].active);
    }
    return b;
}

namespace {
// The position code of a text: the code less its own high byte is the
// position, so the code is the position plus that high byte.
std::uint16_t positionCode(std::size_t position) {
    // Tries codes upward from the position and takes the first that fits. For position 1330 it is
    // 1335: the high byte of 1335 is 5, and 1335 - 5 = 1330. The largest code, 0xFFFF, stands for
    // position 65280; anything beyond that leaves the loop and throws.
    for (std::size_t k = 0; k < 256; ++k) {
        std::size_t e = position + k;
        if (e > 0xFFFF) break;
        if (e - e / 256 == position) return static_cast<std::uint16_t>(e);
    }
    throw std::length_error("language text file too large");
}
}  // namespace

// Works in two passes, because the position table stands in front of the texts: the first gathers
// the texts and notes where each starts, the second writes the table and copies them behind it.
// Map entries numbered outside 1 to count are ignored.
Bytes languageTextFile(const std::map<int, LanguageText>& texts, int count) {
    std::string body;
    // One element more than count, so that text numbers, which start at 1, index it directly.
    std::vector<std::size_t> starts(static_cast<std::size_t>(count) + 1, 0);
    for (int i = 1; i <= count; ++i) {
        // The texts start behind the count and the 664 codes: 2 + 664 * 2 = 1330. The start is
        // noted before anything is appended, so a number without a text gets the same start as the
        // next one. If text 1 is "Yes", its colour byte and three characters put text 2 at 1334.
        starts[static_cast<std::size_t>(i)] = 1330 + body.size();
        auto it = texts.find(i);
        if (it != texts.end()) {
            body.push_back(static_cast<char>(it->second.colour));
            body += it->second.text;
        }
    }
    Bytes b(1330 + body.size());
    b.u16(0, static_cast<std::uint16_t>(count));
    for (int i = 1; i <= 664; ++i) {
        // Numbers above count point at the end of the file, so the table has all 664 entries
        // whatever the count.
        std::size_t p = i <= count ? starts[static_cast<std::size_t>(i)] : 1330 + body.size();
        // Code i sits at 2 * i because the count occupies bytes 0 and 1; the last code, at 1328,
        // ends right before the texts.
        b.u16(2 * static_cast<std::size_t>(i), positionCode(p));
    }
    for (std::size_t i = 0; i < body.size(); ++i) b.u8(1330 + i, static_cast<std::uint8_t>(body[i]));
    return b;
}

namespace {
// Gives a speed's offset inside one limits record, behind the level at 0 and the minutes at 2. The
// fields are not in one run: after the local one at 26 they go on at 38, and the bytes between
// stay zero. A speed without a field throws, so a mistyped test value cannot land in another
// field.
std::size_t limitOffset(std::uint32_t speed) {
    switch (speed) {
        case 300: return 4;
        case 1200: return 6;
        case 2400: return 8;
        case 4800: return 10;
        case 7200: return 12;
        case 9600: return 14;
        case 12000: return 16;
        case 14400: return 18;
        case 16800: return 20;
        case 19200: return 22;
        case 38400: return 24;
        case 0: return 26;
        case 21600: return 38;
        case 24000: return 40;
        case 26400: return 42;
        case 28800: return 44;
        case 57600: return 46;
        case 64000: return 48;
        default: throw std::invalid_argument("no limits field for that speed");
    }
}
}  // namespace

Bytes limitsRa(const std::vector<Limits>& records) {
    Bytes b(80 * records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::size_t r = 80 * i;
        b.u16(r, records[i].level);
        b.u16(r + 2, records[i].dailyMinutes);
        // Only the speeds in the map are written; the others keep a limit of 0. For the second
        // record, 14400 goes to 80 + 18 = 98.
        for (const auto& [speed, k] : records[i].downloadK) b.u16(r + limitOffset(speed), k);
    }
    return b;
}

Bytes eventsRa(const std::vector<Event>& events) {
    Bytes b(380);
    // The file has room for 20 events whatever the number given: unused records stay all zero,
    // status included, and events past the twentieth are left out.
    for (std::size_t i = 0; i < events.size() && i < 20; ++i) {
        std::size_t r = 19 * i;
        b.u8(r, events[i].status);
        b.text(r + 1, 5, events[i].start);
        b.u8(r + 7, events[i].errorlevel);
        b.u8(r + 8, events[i].days);
    }
    return b;
}

Bytes userRecord(const UserFields& u) {
    Bytes b(1016);
    // These ranges lie between the named fields: the first ends at 487 + 400 = 887, where
    // firstDate starts, and 914 is the single byte between subDate and the language. Unnamed bytes
    // outside them, such as 484 to 486, stay zero.
    if (u.markReserved) {
        b.mark(487, 400, 0x31);
        b.mark(914, 1, 0x32);
        b.mark(962, 4, 0x33);
        b.mark(968, 48, 0x34);
    }
    b.text(offsets::kUserName, 35, u.name);
    b.text(offsets::kUserLocation, 25, u.location);
    b.text(62, 50, u.organisation);
    b.text(266, 35, u.handle);
    b.text(302, 80, u.comment);
    b.text(387, 15, u.dataPhone);
    b.text(403, 15, u.homePhone);
    b.text(419, 5, u.lastTime);
    b.text(425, 8, u.lastDate);
    b.u8(offsets::kUserAttributes1, u.attributes1);
    b.u8(435, u.attributes2);
    for (std::size_t i = 0; i < 4; ++i) b.u8(offsets::kUserFlags + i, u.flags[i]);
    b.u16(448, u.messagesPosted);
    b.u16(offsets::kUserLevel, u.level);
    // The casts to unsigned keep the bit pattern, so a negative count is stored in two's
    // complement: -1 becomes four bytes of 0xFF.
    b.u32(456, static_cast<std::uint32_t>(u.callCount));
    b.u32(460, static_cast<std::uint32_t>(u.uploads));
    b.u32(464, static_cast<std::uint32_t>(u.downloads));
    b.u32(468, static_cast<std::uint32_t>(u.uploadsK));
    b.u32(472, static_cast<std::uint32_t>(u.downloadsK));
    b.u32(476, static_cast<std::uint32_t>(u.todayK));
    b.u16(offsets::kUserMinutesUsedToday, static_cast<std::uint16_t>(u.minutesUsedToday));
    b.u16(482, u.screenLength);
    b.text(887, 8, u.firstDate);
    b.text(offsets::kUserBirthDate, 8, u.birthDate);
    b.text(905, 8, u.subDate);
    b.u8(915, u.language);
    b.u8(957, static_cast<std::uint8_t>(u.protocol));
    return b;
}

// A user's place in the vector is its zero-based record number in the file: record i starts at
// 1016 * i.
Bytes usersBbs(const std::vector<UserFields>& users) {
    Bytes b(1016 * users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        Bytes one = userRecord(users[i]);
        for (std::size_t k = 0; k < 1016; ++k) b.u8(1016 * i + k, one.data()[k]);
    }
    return b;
}

Bytes exitInfoBbs(const ExitInfoFields& f) {
    Bytes b(2363);
    if (f.markUnnamedBytes) b.mark(0, 2363, 0x50);
    b.u16(0, f.connectSpeed);
    Bytes user = userRecord(f.user);
    // Copies the whole record, zero bytes included, over the pattern laid above. Inside bytes 241
    // to 1256 the unnamed bytes therefore follow the user's markReserved, not markUnnamedBytes.
    for (std::size_t k = 0; k < 1016; ++k) b.u8(offsets::kExitInfoUser + k, user.data()[k]);
    b.text(1278, 5, f.loginTime);
    b.u16(offsets::kExitInfoTimeLimit, f.timeLimit);
    b.u16(1299, static_cast<std::uint16_t>(f.userRecordNumber));
    b.u16(1305, f.downloadLimit);
    b.u8(1317, f.wantsChat);
    b.u8(1971, f.errorFree);
    b.u8(offsets::kExitInfoSysopNext, f.sysopNext);
    b.u8(1973, f.iemsiCall);
    b.text(2097, 40, f.iemsiTerminal);
    b.text(2138, 40, f.iemsiSoftware);
    b.text(2182, 80, f.pageReason);
    b.u8(2263, f.statusPage);
    b.u8(2276, f.ripOn);
    return b;
}

Bytes modemRa(std::uint8_t port, std::uint32_t lockedSpeed) {
    Bytes b(1159);
    // Starts behind the speed, which takes bytes 6 to 9, and runs to the end: 10 + 1149 = 1159.
    // Bytes 1 to 5 stay zero.
    b.mark(10, 1149, 0x60);
    b.u8(0, port);
    b.u32(6, lockedSpeed);
    return b;
}

Bytes useronRecord(const UseronFields& f) {
    Bytes b(214);
    b.text(0, 35, f.name);
    b.text(36, 35, f.handle);
    b.u8(72, f.node);
    b.u16(73, f.speed);
    b.text(75, 25, f.location);
    b.u8(101, 255);
    b.u8(102, f.attributes);
    b.text(103, 10, f.activity);
    b.u16(212, f.callCount);
    return b;
}

// Entry i of the index and entry i of the header belong to the same file and carry the same offset
// into the text. In both, the bytes without a named field keep the pattern. A name longer than 12
// characters throws.
FileDatabase fileDatabase(const std::vector<FileEntry>& files) {
    FileDatabase db;
    db.idx = Bytes(kIdxRecord * files.size());
    db.hdr = Bytes(kHdrRecord * files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::size_t ir = kIdxRecord * i, hr = kHdrRecord * i;
        db.idx.mark(ir, kIdxRecord, static_cast<std::uint8_t>(0x70 + i));
        db.hdr.mark(hr, kHdrRecord, static_cast<std::uint8_t>(0x90 + i));
        db.idx.text(ir, kIdxNameCapacity, files[i].name);
        // Taken before the description is appended, so it is where this one starts. With "Fine
        // tool" first, its nine characters and the closing zero byte put the second description at
        // 10.
        auto offset = static_cast<std::uint32_t>(db.txt.size());
        db.idx.u32(ir + kIdxOffset, offset);
        db.hdr.u32(hr + kHdrOffset, offset);
        db.txt += files[i].description;
        db.txt.push_back('\0');
    }
    return db;
}

std::uint32_t tagStoreKey(const std::string& name) {
    std::uint32_t reg = 0xFFFFFFFFu;
    // Only the first 80 characters count. An empty name skips the loop and gives FFFFFFFFh.
    for (char c : name.substr(0, 80)) {
        // Maps a to z only, for example 97 to 65, and leaves accented letters as they are. The
        // cast keeps a negative char from being sign-extended into the upper bits of the register.
        auto b = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        reg ^= b;
        // One step per bit, lowest first: shift right, and fold in the polynomial if the bit
        // shifted out was 1.
        for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0);
    }
    return reg;
}

TagStoreFiles tagStore(const std::vector<std::pair<std::string, std::string>>& lines) {
    TagStoreFiles f;
    f.index = Bytes(10 * lines.size());
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The name is cut to 35 characters, the capacity of the name field in a user record, so a
        // longer name gets the key of its stored form.
        const std::uint32_t key = tagStoreKey(lines[i].first.substr(0, 35));
        const std::string& line = lines[i].second;
        // The item's id takes 4 bytes and its length 2, before the characters. A line of 20
        // characters uses 26 bytes, and its slot takes 16 + 26 + 64 = 106.
        const std::size_t used = 6 + line.size();
        f.index.u32(10 * i, key);
        // The data gathered so far ends where this slot will begin, so this must run before the
        // insert below.
        f.index.u32(10 * i + 4, static_cast<std::uint32_t>(data.size()));
        f.index.u16(10 * i + 8, static_cast<std::uint16_t>(used));
        Bytes slot(16 + used + 64);
        // Copies four characters without the terminating zero, as the next field starts at byte 4.
        for (std::size_t k = 0; k < 4; ++k) slot.u8(k, static_cast<std::uint8_t>("VXM!"[k]));
        slot.u16(4, static_cast<std::uint16_t>(used));
        slot.u16(6, 64);
        slot.u32(8, key);
        slot.u32(12, 0);
        slot.u32(16, 10);
        slot.u16(20, static_cast<std::uint16_t>(line.size()));
        for (std::size_t k = 0; k < line.size(); ++k) slot.u8(22 + k, static_cast<std::uint8_t>(line[k]));
        data.insert(data.end(), slot.data().begin(), slot.data().end());
    }
    f.data = Bytes(data.size());
    f.data.data() = data;
    return f;
}

namespace {

std::string sampleTagEditorScreen() {
    // Every row is placed with a cursor move and none ends in CR LF: the
    // local screen wraps as soon as a character lands in column 80 (as the
    // PC's does), so a full-width row followed by CR LF would move every
    // row below it one further down.
    const std::string esc = "\x1b[";
    // Rows and columns count from 1: at(3, 26) gives ESC [3;26H.
    auto at = [&esc](int row, int column) { return esc + std::to_string(row) + ";" + std::to_string(column) + "H"; };
    std::string s = esc + "0m" + esc + "2J";
    // The boxes leave open the rows the door draws on (the tag line on row
    // 8, the editor on row 14, the light bar on row 19), which it clears
    // to the end and starts with a blank: a border there would be wiped.
    auto box = [&](int top, int bottom, const char* colour, const char* c) {
        // The six characters in c are, in order: top left corner, horizontal line, top right
        // corner, vertical line, bottom left corner, bottom right corner. Two corners and 78 line
        // characters fill the 80 columns.
        s += at(top, 1) + esc + colour + "m" + c[0] + std::string(78, c[1]) + c[2];
        for (int row = top + 1; row < bottom; ++row) s += at(row, 1) + c[3] + at(row, 80) + c[3];
        s += at(bottom, 1) + c[4] + std::string(78, c[1]) + c[5];
    };
    box(1, 4, "1;34", "\xc9\xcd\xbb\xba\xc8\xbc");
    // Each box is three rows high with one row inside, so the texts below go to rows 6, 12 and 17.
    // The boxes end on rows 7, 13 and 18, just above the rows the door draws on.
    for (int top : {5, 11, 16}) box(top, top + 2, "0;34", "\xda\xc4\xbf\xb3\xc0\xd9");
    s += at(3, 26) + esc + "1;33m" + "VeXIM! MARQ - your upload tag";
    s += at(6, 5) + esc + "0;36m" + "Your tag line, as it will appear under your uploads:";
    // The code reader takes "@X" and two hex digits as a colour; "@X" and
    // another character shows "@X" and drops that character, hence the
    // second blank.
    s += at(12, 5) + esc + "0;36m" + "Edit it here; colour codes are @X  and two hex digits, e.g. 0E = yellow";
    s += at(17, 5) + esc + "0;37m" + "Arrows or 4/6 pick an item, Enter takes it.";
    s += esc + "0m";
    return s;
}

}  // namespace

std::string doorSysFile(int node, std::uint16_t connectSpeed, const UserFields& caller) {
    const std::string speed = std::to_string(connectSpeed);
    const std::vector<std::string> lines = {
        connectSpeed > 0 ? "COM1:" : "COM0:", speed, "8", std::to_string(node), connectSpeed > 0 ? "38400" : "0",
        "Y", "N", "N", "N", caller.name, caller.location, caller.homePhone, caller.dataPhone, "",
        std::to_string(caller.level), std::to_string(caller.callCount), caller.lastDate, "1800", "30",
        (caller.attributes1 & 0x08) != 0 ? "GR" : "NG", std::to_string(caller.screenLength)};
    std::string text;
    // The list above fills 21 lines; the other 31 are written empty, so the file has its 52 lines.
    for (std::size_t i = 0; i < 52; ++i) text += (i < lines.size() ? lines[i] : std::string()) + "\r\n";
    return text;
}

SampleInstallation buildSampleInstallation(const fs::path& root, const SampleOptions& o) {
    SampleInstallation inst;
    // Made absolute so that native paths stored in the files still hold when the program runs in
    // another directory.
    inst.root = fs::absolute(root);
    const fs::path r = inst.root;
    for (const char* d : {"RA", "MSGBASE", "TEXT", "SEM", "FDB/IDX", "FDB/HDR", "FDB/TXT", "FILES/NEW",
                          "FILES/UTILS", "NODE1", "DOOR", "RA/PROMPTS"})
        fs::create_directories(r / d);

    // Stored paths: DOS texts on drive C:, or host paths.
    auto stored = [&](const std::string& dosSub) {
        if (!o.nativePaths) return "C:\\" + dosSub;
        std::string p = (r / "").string();
        for (char c : dosSub) p.push_back(c == '\\' ? '/' : c);
        return p;
    };
    inst.raPath = stored("RA\\");
    inst.nodeDir = r / "NODE1";
    inst.doorDir = r / "DOOR";
    inst.uploadDosDir = stored("FILES\\NEW\\");

    ConfigFields cfg;
    cfg.textPath = stored("TEXT\\");
    cfg.msgBasePath = stored("MSGBASE\\");
    cfg.semaphorePath = stored("SEM\\");
    cfg.fileBasePath = stored("FDB\\");
    writeFile(r / "RA/CONFIG.RA", configRa(cfg).data());
    writeFile(r / "RA/SYSINFO.BBS", sysInfoBbs(1234, "Jane Roe").data());
    // The second area's directory is stored without its trailing separator,
    // as some BBS set-ups do.
    std::string utils = stored("FILES\\UTILS");
    writeFile(r / "RA/FILES.RA", filesRa({{"New uploads", inst.uploadDosDir}, {"Utilities", utils}}).data());
    writeFile(r / "RA/LANGUAGE.RA", languageRa({{"English", stored("RA\\ENGLISH.LNG")}}).data());
    std::map<int, LanguageText> texts{
        {72, {0x0E, "The sysop is editing your record, please wait..."}},
        {74, {0x0C, "You have been locked out of this system."}},
        {75, {0x0C, "Please contact the sysop."}},
        {117, {0, "Yes"}},
        {118, {0, "No"}},
        {251, {0, "Sunday"}},    {252, {0, "Monday"}},   {253, {0, "Tuesday"}}, {254, {0, "Wednesday"}},
        {255, {0, "Thursday"}},  {256, {0, "Friday"}},   {257, {0, "Saturday"}},
        {258, {0x0F, "Press [Enter] to continue"}},
        {651, {0, "Unknown"}},   {652, {0, "Male"}},     {653, {0, "Female"}},
    };
    writeFile(r / "RA/ENGLISH.LNG", languageTextFile(texts, 664).data());
    Limits limits;
    limits.level = 50;
    limits.dailyMinutes = 90;
    limits.downloadK = {{0, 9999}, {2400, 500}, {9600, 1000}, {14400, 1500}, {28800, 2500}};
    writeFile(r / "RA/LIMITS.RA", limitsRa({Limits{10, 30, {}}, limits}).data());
    writeFile(r / "NODE1/EVENTS.RA", eventsRa({Event{1, "04:00", 99, 0x7F}}).data());

    UserFields sysopUser;
    sysopUser.name = "John Doe";
    sysopUser.level = 32000;
    // Record 0 is the sysop and record 1 the caller on node 1; the loop below relies on exactly
    // these two being there.
    std::vector<UserFields> users{sysopUser, o.exitInfo.user};

    if (o.withExitInfo) writeFile(r / "NODE1/EXITINFO.BBS", exitInfoBbs(o.exitInfo).data());
    inst.nodeDirs.push_back(inst.nodeDir);
    if (o.doorSys) writeFile(r / "NODE1/DOOR.SYS", doorSysFile(1, o.exitInfo.connectSpeed, o.exitInfo.user));
    // NODE1 is always made, so a count of 1 or less adds nothing here.
    for (int node = 2; node <= o.nodes; ++node) {
        // Each node starts from a copy of node 1's call, so speed, times and flags are the same on
        // all nodes; only the caller and the record number change.
        ExitInfoFields call = o.exitInfo;
        const std::size_t extra = static_cast<std::size_t>(node - 2);
        if (extra < o.extraCallers.size()) {
            call.user = o.extraCallers[extra];
        } else {
            call.user.name = "Caller " + std::to_string(node);
            call.user.handle = "Node" + std::to_string(node);
        }
        // Two users come before node 2's caller, whose record is therefore number 2, and each
        // round adds one more. The push_back at the end of the loop has to run for every node, or
        // the numbers no longer match USERS.BBS.
        call.userRecordNumber = static_cast<std::int16_t>(node);
        const fs::path dir = r / ("NODE" + std::to_string(node));
        fs::create_directories(dir);
        inst.nodeDirs.push_back(dir);
        if (o.withExitInfo) writeFile(dir / "EXITINFO.BBS", exitInfoBbs(call).data());
        if (o.doorSys) writeFile(dir / "DOOR.SYS", doorSysFile(node, call.connectSpeed, call.user));
        users.push_back(call.user);
    }
    // Written after the loop, when the callers of all nodes have been added.
    writeFile(r / "MSGBASE/USERS.BBS", usersBbs(users).data());
    if (!o.storedTagLines.empty()) {
        TagStoreFiles store = tagStore(o.storedTagLines);
        writeFile(r / "MSGBASE/vxm_idx.bbs", store.index.data());
        writeFile(r / "MSGBASE/vxm_usr.bbs", store.data.data());
    }

    FileDatabase db = fileDatabase(o.newFiles);
    writeFile(r / "FDB/IDX/FDB1.IDX", db.idx.data());
    writeFile(r / "FDB/HDR/FDB1.HDR", db.hdr.data());
    writeFile(r / "FDB/TXT/FDB1.TXT", db.txt);
    // Area 2 has no files, so its three database files exist but are empty.
    FileDatabase empty = fileDatabase({});
    writeFile(r / "FDB/IDX/FDB2.IDX", empty.idx.data());
    writeFile(r / "FDB/HDR/FDB2.HDR", empty.hdr.data());
    writeFile(r / "FDB/TXT/FDB2.TXT", empty.txt);
    for (const FileEntry& f : o.newFiles) writeFile(r / "FILES/NEW" / f.name, std::string("sample upload\n"));

    // The position values are column, then row: rows 8, 14 and 19 are the ones
    // sampleTagEditorScreen leaves free of boxes, so the two must change together. The ANSI value
    // names the screen file written below without its .ANS extension.
    writeFile(r / "DOOR/MARQ!.CTL",
              "; MARQ! control file\r\n"
              "ANSI=" + stored("DOOR\\TAGEDIT") + "\r\n"
              "USERDOES=Editing the upload tag\r\n"
              "EXECUTE=\r\n"
              "DISPLAYPOS=5,8\r\n"
              "EDITPOS=5,14\r\n"
              "LIGHTBARPOS=28,19\r\n");
    writeFile(r / "DOOR/TAGEDIT.ANS", sampleTagEditorScreen());
    return inst;
}

}  // namespace marq::tools
