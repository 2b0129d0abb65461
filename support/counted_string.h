// A text of fixed capacity, as every text of the BBS is held: a length byte
// followed by up to Capacity code page 437 characters.
//
// Whatever is put into a CountedString is cut to its capacity; the cut is
// part of the behaviour (a 79-character path field, a 35-character name), so
// the capacity is in the type and every construction and append cuts.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace marq {

template <std::size_t Capacity>
class CountedString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a counted string holds at most 255 characters");

public:
    static constexpr std::size_t capacity = Capacity;

    constexpr CountedString() = default;
    // Implicit on purpose: assigning a longer text cuts it, as the stored
    // form does.
    constexpr CountedString(std::string_view s) { assign(s); }
    constexpr CountedString(const char* s) { assign(std::string_view(s)); }
    CountedString(const std::string& s) { assign(std::string_view(s)); }
    template <std::size_t Other>
    constexpr CountedString(const CountedString<Other>& other) { assign(other.view()); }

    constexpr void assign(std::string_view s) {
        len_ = static_cast<std::uint8_t>(std::min(s.size(), Capacity));
        std::copy_n(s.data(), len_, data_.data());
    }
    constexpr void clear() { len_ = 0; }

    // Appends what fits; the rest is cut.
    constexpr CountedString& append(std::string_view s) {
        // len_ never exceeds the capacity; saying so here lets the compiler
        // see that the copy stays inside the array.
        const std::size_t used = std::min<std::size_t>(len_, Capacity);
        const std::size_t n = std::min(Capacity - used, s.size());
        std::copy_n(s.data(), n, data_.data() + used);
        len_ = static_cast<std::uint8_t>(used + n);
        return *this;
    }
    constexpr CountedString& append(char c) { return append(std::string_view(&c, 1)); }
    constexpr CountedString& operator+=(std::string_view s) { return append(s); }
    constexpr CountedString& operator+=(char c) { return append(c); }
    template <std::size_t Other>
    constexpr CountedString& operator+=(const CountedString<Other>& s) { return append(s.view()); }

    // Inserts at a 0-based position; characters pushed past the capacity fall
    // off the end.
    CountedString& insert(std::size_t pos, std::string_view s) {
        const std::string old(view());
        const std::size_t at = std::min(pos, old.size());
        len_ = 0;
        append(std::string_view(old).substr(0, at));
        append(s);
        append(std::string_view(old).substr(at));
        return *this;
    }
    // Erases up to n characters from a 0-based position.
    CountedString& erase(std::size_t pos, std::size_t n = std::string_view::npos) {
        if (pos >= len_) return *this;
        const std::string old(view());
        len_ = 0;
        append(std::string_view(old).substr(0, pos));
        if (n < old.size() - pos) append(std::string_view(old).substr(pos + n));
        return *this;
    }
    // Keeps only the first n characters.
    constexpr void cut(std::size_t n) {
        if (n < len_) len_ = static_cast<std::uint8_t>(n);
    }

    // The length as at most the capacity, which it always is: said so, the
    // compiler sees every copy of the text stay inside the array.
    constexpr std::size_t size() const { return std::min<std::size_t>(len_, Capacity); }
    constexpr std::size_t length() const { return size(); }
    constexpr bool empty() const { return len_ == 0; }
    constexpr char operator[](std::size_t i) const { return data_[i]; }
    constexpr char& operator[](std::size_t i) { return data_[i]; }
    constexpr std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(data_[i]); }
    constexpr const char* data() const { return data_.data(); }
    constexpr std::string_view view() const { return std::string_view(data_.data(), size()); }
    std::string str() const { return std::string(view()); }
    constexpr operator std::string_view() const { return view(); }

    constexpr char back() const { return data_[len_ - 1]; }
    constexpr void popBack() {
        if (len_ > 0) --len_;
    }

    friend constexpr bool operator==(const CountedString& a, const CountedString& b) { return a.view() == b.view(); }
    friend constexpr bool operator==(const CountedString& a, std::string_view b) { return a.view() == b; }
    friend constexpr bool operator==(const CountedString& a, const char* b) { return a.view() == std::string_view(b); }

private:
    std::uint8_t len_ = 0;
    std::array<char, Capacity> data_{};
};

// The general text: the largest a counted string can be.
using Text = CountedString<255>;

template <std::size_t A>
inline std::string operator+(const CountedString<A>& a, std::string_view b) {
    std::string s(a.view());
    s.append(b);
    return s;
}
template <std::size_t B>
inline std::string operator+(std::string_view a, const CountedString<B>& b) {
    std::string s(a);
    s.append(b.view());
    return s;
}
template <std::size_t A, std::size_t B>
inline std::string operator+(const CountedString<A>& a, const CountedString<B>& b) {
    std::string s(a.view());
    s.append(b.view());
    return s;
}

}  // namespace marq
