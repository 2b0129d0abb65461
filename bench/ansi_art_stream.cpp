// Writes the benchmarks' ANSI art stream to a file, for timing another
// terminal emulator on the same bytes (bench/xterm_reference.js).
//   ansi_art_stream FILE [BYTES]     (5 MB by default)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ansi_art.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ansi_art_stream FILE [BYTES]\n");
        return 2;
    }
    const std::size_t size = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : std::size_t{5} << 20;
    const std::string art = marq::bench::makeAnsiArt(size);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(art.data(), 1, art.size(), f) != art.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
