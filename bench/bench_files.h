// Files for the benchmarks: a temporary directory removed at the end, and
// writing and reading whole files with plain POSIX calls.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace marq::bench {

class BenchDir {
public:
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marq-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    // The directory with a trailing "/".
    std::string path() const { return path_ + "/"; }

private:
    std::string path_;
};

inline void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Reads the whole file in 64 KB pieces and gives the byte count: the
// baseline of one pass over a file.
inline std::size_t readWholeFileOnce(const std::string& path) {
    static char buffer[65536];
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return total;
}

inline void putU16(std::string& s, std::size_t off, std::uint16_t v) {
    s[off] = static_cast<char>(v);
    s[off + 1] = static_cast<char>(v >> 8);
}
inline void putU32(std::string& s, std::size_t off, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) s[off + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace marq::bench
