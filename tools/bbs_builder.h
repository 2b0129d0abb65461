// Builds a small BBS installation for the tests and the demo.
//
// Every binary file is assembled byte by byte at the offsets the BBS uses,
// with offsets written out here independently of the program's own record
// accessors: a wrong offset in the program then shows as a failing test
// instead of agreeing with itself. Bytes the program must carry through
// untouched can be filled with a marker pattern, so that a test sees any
// byte that changed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace marq::tools {

// The fields the tests read back from what the program wrote, at the
// offsets this builder writes them at (its own numbers, for the reason
// above, never the program's names).
namespace offsets {
// A user record (USERS.BBS, and inside EXITINFO.BBS).
inline constexpr std::size_t kUserName = 0;  // the length byte, the characters behind it
inline constexpr std::size_t kUserLocation = 36;
inline constexpr std::size_t kUserAttributes1 = 434;
inline constexpr std::size_t kUserFlags = 436;  // flag set A, then B, C and D
inline constexpr std::size_t kUserLevel = 450;
inline constexpr std::size_t kUserMinutesUsedToday = 480;
inline constexpr std::size_t kUserBirthDate = 896;
// EXITINFO.BBS.
inline constexpr std::size_t kExitInfoUser = 241;  // the caller's user record
inline constexpr std::size_t kExitInfoTimeLimit = 1293;
inline constexpr std::size_t kExitInfoSysopNext = 1972;
}  // namespace offsets

// A byte buffer with little-endian and counted-string writers.
class Bytes {
public:
    explicit Bytes(std::size_t size, std::uint8_t fill = 0) : b_(size, fill) {}
    void u8(std::size_t off, std::uint8_t v) { b_.at(off) = v; }
    void u16(std::size_t off, std::uint16_t v);
    void u32(std::size_t off, std::uint32_t v);
    // Length byte, then the characters; the bytes behind them are left alone.
    void text(std::size_t off, std::size_t capacity, const std::string& s);
    // Fills [off, off + n) with a repeating marker pattern.
    void mark(std::size_t off, std::size_t n, std::uint8_t seed);
    std::vector<std::uint8_t>& data() { return b_; }
    const std::vector<std::uint8_t>& data() const { return b_; }
    std::size_t size() const { return b_.size(); }

private:
    std::vector<std::uint8_t> b_;
};

void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes);
void writeFile(const std::filesystem::path& p, const std::string& bytes);
std::vector<std::uint8_t> readFile(const std::filesystem::path& p);

struct ConfigFields {
    std::string textPath;        // as stored (a DOS text or a native path)
    std::string msgBasePath;
    std::string semaphorePath;   // empty: the BBS uses the system directory
    std::string fileBasePath;
    std::string bbsName = "Sample BBS";
    std::string sysopName = "John Doe";
    std::uint16_t inactivitySeconds = 0;
    std::uint8_t stopClockInChat = 0;
    std::uint8_t defaultColour = 7;
    std::uint8_t statusForeground = 0, statusBackground = 7;
    std::uint8_t highlightForeground = 15, highlightBackground = 4;
    std::array<std::string, 7> pagingStart{"08:00", "08:00", "08:00", "08:00", "08:00", "08:00", "08:00"};
    std::array<std::string, 7> pagingEnd{"22:00", "22:00", "22:00", "22:00", "22:00", "22:00", "22:00"};
    std::array<std::string, 10> sysopCommands{};
    std::string externalChat;
    // Built-in transfer protocols 1..6: 1 offered, 2 offered on an
    // error-free connection, anything else not.
    std::array<std::uint8_t, 6> protocolAvailability{};
    bool markUnnamedBytes = true;
};
// CONFIG.RA image: 6331 bytes.
Bytes configRa(const ConfigFields& f);

// SYSINFO.BBS image: 168 bytes.
Bytes sysInfoBbs(std::int32_t totalCalls, const std::string& lastCaller);

struct FileArea {
    std::string name;
    std::string directory;  // as stored
};
// FILES.RA: 168-byte records.
Bytes filesRa(const std::vector<FileArea>& areas);

struct LanguageFields {
    std::string name = "English";
    std::string textFile;  // path of the language's text file, as stored
};
// LANGUAGE.RA: 466-byte records.
Bytes languageRa(const std::vector<LanguageFields>& languages);

// A language text file: count, 664 position codes, then the texts, each a
// colour byte followed by its characters.
struct LanguageText {
    std::uint8_t colour = 0;
    std::string text;
};
Bytes languageTextFile(const std::map<int, LanguageText>& texts, int count);

struct ProtocolFields {
    std::string name;
    char key = 0;
    std::uint8_t active = 1;
};
// PROTOCOL.RA: 550-byte records (name, key at 16, active at 19), the rest
// marked.
Bytes protocolRa(const std::vector<ProtocolFields>& protocols);

struct Limits {
    std::uint16_t level = 0;
    std::uint16_t dailyMinutes = 60;
    // Download limits by speed; 0 is the local field.
    std::map<std::uint32_t, std::uint16_t> downloadK;
};
// LIMITS.RA: 80-byte records.
Bytes limitsRa(const std::vector<Limits>& records);

struct Event {
    std::uint8_t status = 1;  // 1 enabled
    std::string start;        // HH:MM
    std::uint8_t errorlevel = 0;
    std::uint8_t days = 0x7F;  // bit 0 Sunday .. bit 6 Saturday
};
// EVENTS.RA: 20 records of 19 bytes.
Bytes eventsRa(const std::vector<Event>& events);

struct UserFields {
    std::string name = "John Smith";
    std::string handle;
    std::string location = "Springfield";
    std::string organisation;
    std::string homePhone = "555-0100";
    std::string dataPhone = "555-0101";
    std::string lastTime = "12:30";
    std::string lastDate = "12-20-26";
    std::string firstDate = "01-05-95";
    std::string birthDate = "03-15-70";
    std::string subDate = "12-31-27";
    std::string comment;
    std::uint8_t attributes1 = 0x08;  // ANSI graphics
    std::uint8_t attributes2 = 0;
    std::array<std::uint8_t, 4> flags{};
    std::uint16_t level = 50;
    std::uint16_t messagesPosted = 12;
    std::int32_t callCount = 42;
    std::int32_t uploads = 3, downloads = 7, uploadsK = 300, downloadsK = 700, todayK = 0;
    std::int16_t minutesUsedToday = 10;
    std::uint16_t screenLength = 24;
    std::uint8_t language = 1;
    char protocol = 'Z';
    bool markReserved = true;
};
// One 1016-byte user record.
Bytes userRecord(const UserFields& u);
// USERS.BBS: the records one after the other.
Bytes usersBbs(const std::vector<UserFields>& users);

struct ExitInfoFields {
    std::uint16_t connectSpeed = 2400;  // 0: local
    UserFields user;
    std::string loginTime = "12:00";
    std::uint16_t timeLimit = 30;
    std::int16_t userRecordNumber = 0;
    std::uint16_t downloadLimit = 500;
    std::uint8_t wantsChat = 0;
    std::uint8_t errorFree = 0;
    std::uint8_t sysopNext = 0;
    std::uint8_t iemsiCall = 0;
    std::string iemsiTerminal;
    std::string iemsiSoftware;
    std::string pageReason;
    std::uint8_t statusPage = 1;
    std::uint8_t ripOn = 0;
    bool markUnnamedBytes = true;
};
// EXITINFO.BBS: 2363 bytes.
Bytes exitInfoBbs(const ExitInfoFields& f);

// DOOR.SYS as a BBS writes it for a call: 52 lines, the port on line 1, the
// node number on line 4.
std::string doorSysFile(int node, std::uint16_t connectSpeed, const UserFields& caller);

// MODEM.RA: 1159 bytes.
Bytes modemRa(std::uint8_t port, std::uint32_t lockedSpeed);

struct UseronFields {
    std::string name = "John Smith";
    std::string handle;
    std::uint8_t node = 1;
    std::uint16_t speed = 2400;
    std::string location = "Springfield";
    std::uint8_t attributes = 0;  // bit 0 hidden, bit 1 wants to chat
    std::string activity;         // at most ten characters
    std::uint16_t callCount = 0;
};
// One 214-byte USERON.BBS record with its status 255 (the activity is the
// text), as a door writes its node's.
Bytes useronRecord(const UseronFields& f);

struct FileEntry {
    std::string name;          // with extension, as in the index
    std::string description;   // lines separated by CR LF
};
// The three files of an area's file database.
struct FileDatabase {
    Bytes idx{0};
    Bytes hdr{0};
    std::string txt;
};
FileDatabase fileDatabase(const std::vector<FileEntry>& files);

// The tag store's two files (index and data) holding one tag line per
// user, as a store written afresh lays them out: entry i points at slot i,
// each slot a 16-byte header, the payload (one item: id 10, length, the
// line's characters) and 64 spare bytes. Names are keyed by their CRC with
// ASCII upper-casing only.
struct TagStoreFiles {
    Bytes index{0};
    Bytes data{0};
};
TagStoreFiles tagStore(const std::vector<std::pair<std::string, std::string>>& lines);
// The store's key of a name: the CRC-32 register (polynomial EDB88320h,
// start FFFFFFFFh, no final inversion) over the upper-cased name.
std::uint32_t tagStoreKey(const std::string& name);

// Field offsets of the file database records, for tests that read them back.
constexpr std::size_t kIdxRecord = 41, kIdxNameCapacity = 12, kIdxOffset = 37;
constexpr std::size_t kHdrRecord = 194, kHdrOffset = 170;

// A whole sample installation under one root, laid out as a DOS tree:
//   RA\        the system directory (CONFIG.RA, FILES.RA, ...)
//   MSGBASE\   USERS.BBS and the tag store
//   TEXT\      display texts
//   SEM\       semaphores and presence files
//   FDB\       the file database (IDX, HDR, TXT sub-directories)
//   FILES\NEW\ and FILES\UTILS\  upload directories (areas 1 and 2)
//   NODE1\     the node's current directory (drop files)
//   DOOR\      the program's directory (MARQ!.CTL, TAGEDIT.ANS)
// Stored paths are DOS texts on drive C:, which DOOR_DRIVE_C maps to the
// root; with `nativePaths` they are the host paths themselves.
struct SampleOptions {
    bool nativePaths = false;
    bool withExitInfo = true;
    ExitInfoFields exitInfo;
    std::vector<FileEntry> newFiles{{"TOOL.ZIP", "Fine tool"}, {"GAME.ARJ", "A game\r\nfor two players"}};
    // Tag lines already in the store (name, line); none: no store files.
    std::vector<std::pair<std::string, std::string>> storedTagLines;
    // Node directories NODE1..NODEn; node k > 1 has a caller of its own
    // (extraCallers[k - 2], else a made-up one), also in USERS.BBS.
    int nodes = 1;
    std::vector<UserFields> extraCallers;
    // A DOOR.SYS in every node directory, naming the node (line 4) and COM1,
    // as a multi-node BBS writes it; without one every node is node 1.
    bool doorSys = false;
};
struct SampleInstallation {
    std::filesystem::path root;
    std::string raPath;  // the value for RA
    std::filesystem::path nodeDir;  // NODE1
    std::vector<std::filesystem::path> nodeDirs;  // NODE1..NODEn
    std::filesystem::path doorDir;
    std::string uploadDosDir;  // as stored in FILES.RA for area 1
};
SampleInstallation buildSampleInstallation(const std::filesystem::path& root, const SampleOptions& options = {});

}  // namespace marq::tools
