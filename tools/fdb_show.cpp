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

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t off) {
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

// The entry of a sub-directory, whatever the case of its name.
fs::path findCaseBlind(const fs::path& dir, const std::string& name) {
    if (fs::exists(dir / name)) return dir / name;
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (upper(e.path().filename().string()) == upper(name)) return e.path();
    return dir / name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fdb-show FDB_DIR AREA FILE\n");
        return 2;
    }
    fs::path base = argv[1];
    std::string area = argv[2];
    std::string file = argv[3];
    auto idx = marq::tools::readFile(findCaseBlind(findCaseBlind(base, "IDX"), "FDB" + area + ".IDX"));
    auto hdr = marq::tools::readFile(findCaseBlind(findCaseBlind(base, "HDR"), "FDB" + area + ".HDR"));
    auto txt = marq::tools::readFile(findCaseBlind(findCaseBlind(base, "TXT"), "FDB" + area + ".TXT"));
    for (std::size_t k = 0; (k + 1) * kIdxRecord <= idx.size(); ++k) {
        std::size_t r = k * kIdxRecord;
        std::size_t n = idx[r] < kIdxNameCapacity ? idx[r] : kIdxNameCapacity;
        std::string name(reinterpret_cast<const char*>(&idx[r + 1]), n);
        if (name != file) continue;
        std::uint32_t off = u32At(idx, r + kIdxOffset);
        std::uint32_t hoff = (k + 1) * kHdrRecord <= hdr.size() ? u32At(hdr, k * kHdrRecord + kHdrOffset) : 0;
        std::printf("%s: entry %zu, description at %u (IDX) and %u (HDR) of %zu bytes of TXT\n", name.c_str(), k,
                    off, hoff, txt.size());
        std::string shown;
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
