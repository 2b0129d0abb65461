/* The references of the durable writes' benchmarks: plain C doing the same
   reads and writes as a tagging and as a save of the tag store, with the
   fewest flushes their order needs, and nothing else (no error texts, no
   retries, no checks beyond what finds the record).

   Tagging: read the IDX to find the file, lock the TXT, read the entry
   again and the old description, append the copy, fdatasync, write the IDX
   entry, fdatasync, write the HDR record, fdatasync.
   Save that moves: lock the data file, find the user's entry and slot, read
   the payload, look at the rest of the index, append the slot, fdatasync,
   point the entry at it, fdatasync, mark the old slot abandoned.
   Save in place: the same up to the payload, then the slot in place,
   fdatasync. */
#define _GNU_SOURCE
#include "durable_writes_reference.h"

#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kIdx = 41, kHdr = 194, kRead = 4000, kEntry = 10, kHead = 16, kBlock = 8192 };

static uint32_t u32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static void put32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}
static int lockWhole(int fd, short type) {
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_len = 0xFFFFFFFFu;
    return fcntl(fd, F_OFD_SETLK, &fl);
}

static long findFile(int fd, const char* name) {
    static unsigned char block[kIdx * 3196];
    const size_t n = strlen(name);
    long number = 0;
    ssize_t got;
    lseek(fd, 0, SEEK_SET);
    while ((got = read(fd, block, sizeof block)) >= kIdx) {
        for (ssize_t i = 0; i + kIdx <= got; i += kIdx, ++number)
            if (block[i] == n && memcmp(block + i + 1, name, n) == 0) return number;
    }
    return -1;
}

int referenceTagging(const char* idxPath, const char* txtPath, const char* hdrPath, const char* name,
                     const char* addition, size_t length) {
    int idx = open(idxPath, O_RDWR | O_CLOEXEC);
    if (idx < 0) return -1;
    long k = findFile(idx, name);
    close(idx);
    if (k < 0) return -1;
    int txt = open(txtPath, O_RDWR | O_CLOEXEC);
    if (txt < 0 || lockWhole(txt, F_WRLCK) != 0) return -1;
    idx = open(idxPath, O_RDWR | O_CLOEXEC);
    unsigned char entry[kIdx], record[kHdr];
    static unsigned char buffer[kRead];
    if (pread(idx, entry, kIdx, k * kIdx) != kIdx) return -1;
    ssize_t got = pread(txt, buffer, kRead, u32(entry + 37));
    if (got < 0) return -1;
    size_t end = 0, limit = (size_t)got < kRead - length ? (size_t)got : kRead - length;
    while (end < limit && buffer[end] != 0) ++end;
    memcpy(buffer + end, addition, length);
    struct stat st;
    fstat(txt, &st);
    if (pwrite(txt, buffer, end + length, st.st_size) != (ssize_t)(end + length) || fdatasync(txt) != 0) return -1;
    put32(entry + 37, (uint32_t)st.st_size);
    if (pwrite(idx, entry, kIdx, k * kIdx) != kIdx || fdatasync(idx) != 0) return -1;
    close(idx);
    int hdr = open(hdrPath, O_RDWR | O_CLOEXEC);
    if (hdr < 0 || pread(hdr, record, kHdr, k * kHdr) != kHdr) return -1;
    put32(record + 170, (uint32_t)st.st_size);
    if (pwrite(hdr, record, kHdr, k * kHdr) != kHdr || fdatasync(hdr) != 0) return -1;
    close(hdr);
    lockWhole(txt, F_UNLCK);
    close(txt);
    return 0;
}

/* The first entry of key from entry `from` on whose slot is the key's; its
   number, -1 when there is none. scanOnly: every entry of the key is only
   looked at (the rest of the index behind the user's entry). */
static long findKey(int idx, int data, uint32_t key, long from, unsigned char* head, int scanOnly) {
    static unsigned char block[kEntry * kBlock];
    long number = from;
    ssize_t got;
    lseek(idx, from * kEntry, SEEK_SET);
    while ((got = read(idx, block, sizeof block)) >= kEntry) {
        for (ssize_t i = 0; i + kEntry <= got; i += kEntry, ++number) {
            if (u32(block + i) != key) continue;
            if (pread(data, head, kHead, u32(block + i + 4)) != kHead) continue;
            if (!scanOnly && memcmp(head, "VXM!", 4) == 0 && u32(head + 8) == key && (head[12] & 1) == 0) return number;
        }
    }
    return -1;
}

int referenceSave(const char* idxPath, const char* dataPath, uint32_t key, const unsigned char* payload,
                  size_t length, int move) {
    int idx = open(idxPath, O_RDWR | O_CLOEXEC);
    int data = open(dataPath, O_RDWR | O_CLOEXEC);
    if (idx < 0 || data < 0 || lockWhole(data, F_WRLCK) != 0) return -1;
    unsigned char head[kHead], other[kHead], entry[kEntry];
    static unsigned char slot[kHead + 65536 + 64];
    long k = findKey(idx, data, key, 0, head, 0);
    if (k < 0 || pread(idx, entry, kEntry, k * kEntry) != kEntry) return -1;
    const uint32_t at = u32(entry + 4);
    const size_t oldLength = (size_t)head[4] | (size_t)head[5] << 8;
    if (pread(data, slot + kHead, oldLength, at + kHead) != (ssize_t)oldLength) return -1;
    findKey(idx, data, key, k + 1, other, 1);
    memcpy(slot, head, kHead);
    memcpy(slot + kHead, payload, length);
    slot[4] = (unsigned char)length;
    slot[5] = (unsigned char)(length >> 8);
    if (move) {
        slot[6] = 64;
        slot[7] = 0;
        memset(slot + kHead + length, 0, 64);
        struct stat st;
        fstat(data, &st);
        const size_t n = kHead + length + 64;
        if (pwrite(data, slot, n, st.st_size) != (ssize_t)n || fdatasync(data) != 0) return -1;
        put32(entry + 4, (uint32_t)st.st_size);
        entry[8] = (unsigned char)length;
        entry[9] = (unsigned char)(length >> 8);
        if (pwrite(idx, entry + 4, 6, k * kEntry + 4) != 6 || fdatasync(idx) != 0) return -1;
        unsigned char flags = (unsigned char)(head[12] | 1);
        if (pwrite(data, &flags, 1, at + 12) != 1) return -1;
    } else {
        const size_t room = oldLength + ((size_t)head[6] | (size_t)head[7] << 8);
        const size_t spare = room - length;
        slot[6] = (unsigned char)spare;
        slot[7] = (unsigned char)(spare >> 8);
        memset(slot + kHead + length, 0, spare);
        if (pwrite(data, slot, kHead + room, at) != (ssize_t)(kHead + room) || fdatasync(data) != 0) return -1;
    }
    lockWhole(data, F_UNLCK);
    close(idx);
    close(data);
    return 0;
}
