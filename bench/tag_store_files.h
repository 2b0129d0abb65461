// The files of a BBS with many users, for the benchmarks of the tag store
// and of marq-tags: USERS.BBS and the tag store's two files, written from
// their byte offsets (as the sample builder writes them, never from the
// program's record classes). Both are written in pieces: a million users
// make a USERS.BBS of about 1 GB and a data file of about 120 MB.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench_files.h"
#include "support/name_crc.h"

namespace marq::bench {

inline std::string benchUserName(std::size_t i) { return "User " + std::to_string(i); }
inline std::string benchTagLine(std::size_t i) { return "@X0ETag line of user number " + std::to_string(i); }

// Writes the file in pieces of about a megabyte, each made by piece(i) for
// i from 0 to n - 1.
template <typename Piece>
void writeInPieces(const std::string& path, std::size_t n, Piece piece) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    std::string pending;
    for (std::size_t i = 0; i < n; ++i) {
        pending += piece(i);
        if (pending.size() >= (1u << 20) || i + 1 == n) {
            if (::write(fd, pending.data(), pending.size()) != static_cast<ssize_t>(pending.size()))
                throw std::runtime_error("cannot write " + path);
            pending.clear();
        }
    }
    ::close(fd);
}

// USERS.BBS of n users named benchUserName(i): 1016-byte records, the
// name a counted text at offset 0, every other byte zero.
inline void writeUsersBbs(const std::string& path, std::size_t n) {
    writeInPieces(path, n, [](std::size_t i) {
        std::string record(1016, '\0');
        const std::string name = benchUserName(i);
        record[0] = static_cast<char>(name.size());
        record.replace(1, name.size(), name);
        return record;
    });
}

// The tag store of n users, each with benchTagLine(i) in a slot of its own
// (64 spare bytes), as saves leave it, in directory dir (ending in "/").
inline void writeTagStore(const std::string& dir, std::size_t n) {
    std::string idx(n * 10, '\0');
    std::uint32_t offset = 0;
    writeInPieces(dir + "vxm_usr.bbs", n, [&](std::size_t i) {
        const std::uint32_t key = nameCrc(benchUserName(i));
        const std::string line = benchTagLine(i);
        std::string slot(16 + 6 + line.size() + 64, '\0');
        slot.replace(0, 4, "VXM!");
        putU16(slot, 4, static_cast<std::uint16_t>(6 + line.size()));
        putU16(slot, 6, 64);
        putU32(slot, 8, key);
        putU32(slot, 16, 10);  // the tag line item
        putU16(slot, 20, static_cast<std::uint16_t>(line.size()));
        slot.replace(22, line.size(), line);
        putU32(idx, i * 10, key);
        putU32(idx, i * 10 + 4, offset);
        putU16(idx, i * 10 + 8, static_cast<std::uint16_t>(6 + line.size()));
        offset += static_cast<std::uint32_t>(slot.size());
        return slot;
    });
    writeWholeFile(dir + "vxm_idx.bbs", idx);
}

}  // namespace marq::bench
