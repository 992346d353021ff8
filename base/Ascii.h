#pragma once
// ASCII case: only the letters a to z and A to Z change case; every other byte (0x80-0xFF included)
// stays as it is. Case-blind comparison folds a to z to A to Z.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// a to z become A to Z.
inline unsigned char foldByte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
inline char upperAscii(char c) { return char(foldByte(static_cast<unsigned char>(c))); }
// A to Z become a to z.
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// The text with a to z made A to Z.
std::string upperAscii(std::string_view text);

// Eight bytes (read as one little-endian word) with a to z folded, all at once.
inline uint64_t foldWord(uint64_t x)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t low7 = x & ~highs;
    const uint64_t atLeastA = low7 + (0x80 - 'a') * ones;    // high bit: byte >= 'a' (of its low 7 bits)
    const uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * ones;  // high bit: byte > 'z'
    const uint64_t lower = atLeastA & ~aboveZ & ~x & highs;  // bytes below 0x80 in 'a'..'z'
    return x ^ (lower >> 2);                                 // clear 0x20 of those bytes
}

// The bytes of a text as words for folded hashing and comparison: every 8-byte step, then the last 8
// bytes (overlapping); shorter texts give one word from overlapping 4-byte or single-byte reads. Two
// texts of the same length have equal folded words exactly when they are equal after folding.
template <typename F>
inline void forEachWord(std::string_view t, F &&f)
{
    const char *p = t.data();
    const size_t n = t.size();
    auto load64 = [](const char *q) { uint64_t w; __builtin_memcpy(&w, q, 8); return w; };
    auto load32 = [](const char *q) { uint32_t w; __builtin_memcpy(&w, q, 4); return uint64_t(w); };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            f(load64(p + i));
        f(load64(p + n - 8));
    } else if (n >= 4) {
        f(load32(p) | (load32(p + n - 4) << 32));
    } else if (n > 0) {
        f(uint64_t(uint8_t(p[0])) | (uint64_t(uint8_t(p[n / 2])) << 8) | (uint64_t(uint8_t(p[n - 1])) << 16));
    }
}

// Byte-wise comparison after folding: the difference of the first differing folded bytes (as unsigned
// values), else the difference of the lengths.
int compareFolded(std::string_view a, std::string_view b);
// Equal after folding.
bool equalsFolded(std::string_view a, std::string_view b);

} // namespace vantrel
