// fdb-show FDB_DIR AREA FILE: prints the description of FILE in file area
// AREA of the file database under FDB_DIR (its IDX, HDR and TXT
// sub-directories), with ANSI colour sequences spelt out readably as
// <ESC>[...m, and the description's offsets in the IDX and HDR records.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bbs_builder.h"

namespace fs = std::filesystem;
using marq::tools::kHdrOffset;
using marq::tools::kHdrRecord;
using marq::tools::kIdxNameCapacity;
using marq::tools::kIdxOffset;
using marq::tools::kIdxRecord;

namespace {

// Reads four bytes, lowest first: 10 02 00 00 in hex gives 0x210, or 528. There is no bounds
// check, so the caller must know that off + 3 lies inside the buffer.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t off) {
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

// The entry of a sub-directory, whatever the case of its name.
fs::path findCaseBlind(const fs::path& dir, const std::string& name) {
    // An exact match wins, so the directory is scanned only when the name as given does not exist.
    if (fs::exists(dir / name)) return dir / name;
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    // The test comes first because directory_iterator throws on a path that is no directory.
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (upper(e.path().filename().string()) == upper(name)) return e.path();
    // With no match the plain path is returned, so the caller gets a path that may not exist.
    return dir / name;
}

}  // namespace

constexpr char kUsage[] =
    "usage: fdb-show FDB_DIR AREA FILE\n"
    "Prints the description of FILE in file area AREA of the file database\n"
    "under FDB_DIR, colour sequences spelt out as <ESC>[...m, and where the\n"
    "IDX and HDR records point.\n"
    "  -h, --help   this text\n";

int main(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "fdb-show: unknown option %s\n%s", word.c_str(), kUsage);
            return 2;
        }
        words.push_back(word);
    }
    if (words.size() != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fs::path base = words[0];
    std::string area = words[1];
    std::string file = words[2];
    // The inner call finds the sub-directory and the outer one the file in it; AREA goes in as
    // typed, so 1 looks for FDB1.IDX.
    auto idx = marq::tools::readFile(findCaseBlind(findCaseBlind(base, "IDX"), "FDB" + area + ".IDX"));
    auto hdr = marq::tools::readFile(findCaseBlind(findCaseBlind(base, "HDR"), "FDB" + area + ".HDR"));
    auto txt = marq::tools::readFile(findCaseBlind(findCaseBlind(base, "TXT"), "FDB" + area + ".TXT"));
    // Only whole records count: a cut-off one at the end is skipped, and an empty IDX falls
    // through to the message below.
    for (std::size_t k = 0; (k + 1) * kIdxRecord <= idx.size(); ++k) {
        std::size_t r = k * kIdxRecord;
        // The first byte is the name's length, capped so that a wrong value cannot read past the
        // name field.
        std::size_t n = idx[r] < kIdxNameCapacity ? idx[r] : kIdxNameCapacity;
        std::string name(reinterpret_cast<const char*>(&idx[r + 1]), n);
        // Unlike the directory and file names, FILE must match in case too.
        if (name != file) continue;
        std::uint32_t off = u32At(idx, r + kIdxOffset);
        // Records pair up by number: entry k of IDX belongs to record k of HDR. If HDR is too
        // short for it, 0 is printed.
        std::uint32_t hoff = (k + 1) * kHdrRecord <= hdr.size() ? u32At(hdr, k * kHdrRecord + kHdrOffset) : 0;
        std::printf("%s: entry %zu, description at %u (IDX) and %u (HDR) of %zu bytes of TXT\n", name.c_str(), k,
                    off, hoff, txt.size());
        std::string shown;
        // The text is read from the IDX offset up to a zero byte or the end of TXT; an offset past
        // the end shows an empty description.
        for (std::size_t i = off; i < txt.size() && txt[i] != 0; ++i) {
            unsigned char c = txt[i];
            if (c == 27) shown += "<ESC>";
            else if (c == '\r') continue;
            else if (c == '\n') shown += "\n    ";
            else shown.push_back(static_cast<char>(c));
        }
        std::printf("    %s\n", shown.c_str());
        return 0;
    }
    std::fprintf(stderr, "fdb-show: %s is not in area %s\n", file.c_str(), area.c_str());
    return 1;
}
