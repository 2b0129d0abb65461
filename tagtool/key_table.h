// A table from the store's 32-bit keys to 32-bit numbers, for the walks of
// a whole store and of USERS.BBS: open addressing in one array, so that a
// million users cost a million probes into a few megabytes instead of a
// million separately allocated nodes. The keys are name checksums, so
// their low bits spread well without another hash.
#pragma once

#include <cstdint>
#include <vector>

namespace marq::tags {

class KeyTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Room for n keys without growing.
    explicit KeyTable(std::size_t n = 0) { rebuild(n); }

    // The number of key, or kNone when key is not in the table.
    std::uint32_t find(std::uint32_t key) const {
        for (std::size_t at = key & mask_;; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (s.value == kNone) return kNone;
            if (s.key == key) return s.value;
        }
    }
    // Puts key with value (not kNone) unless key is in the table already;
    // a reference to the number the table holds for key either way.
    std::uint32_t& insert(std::uint32_t key, std::uint32_t value) {
        if ((count_ + 1) * 2 > slots_.size()) rebuild(slots_.size());
        for (std::size_t at = key & mask_;; at = (at + 1) & mask_) {
            Slot& s = slots_[at];
            if (s.value == kNone) {
                s = Slot{key, value};
                ++count_;
                return s.value;
            }
            if (s.key == key) return s.value;
        }
    }

private:
    struct Slot {
        std::uint32_t key = 0;
        std::uint32_t value = kNone;
    };
    // At least twice n slots, a power of two; what was in the table stays.
    void rebuild(std::size_t n) {
        std::size_t size = 16;
        while (size < n * 2) size *= 2;
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        count_ = 0;
        for (const Slot& s : old)
            if (s.value != kNone) insert(s.key, s.value);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// Sorts pairs (key in the high 32 bits, a number in the low 32) by their
// key, keeping the order of pairs with the same key: a radix sort, four
// passes of a byte each, whose reads and writes go through memory in order.
// For the walks that look up a million keys at once, where a table's
// probes would each miss the processor's cache.
inline void sortByKey(std::vector<std::uint64_t>& pairs) {
    std::vector<std::uint64_t> other(pairs.size());
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t start[257] = {};
        for (std::uint64_t p : pairs) ++start[((p >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (std::uint64_t p : pairs) other[start[(p >> shift) & 0xFF]++] = p;
        pairs.swap(other);
    }
}

inline std::uint64_t keyPair(std::uint32_t key, std::uint32_t number) {
    return std::uint64_t{key} << 32 | number;
}
inline std::uint32_t keyOf(std::uint64_t pair) { return static_cast<std::uint32_t>(pair >> 32); }
inline std::uint32_t numberOf(std::uint64_t pair) { return static_cast<std::uint32_t>(pair); }

}  // namespace marq::tags
