/*
 * Folds and compares texts without regard to the locale. Ordering goes byte by byte and equality
 * eight bytes at a time, but both fold the same letters, so equalsFolded is true exactly when
 * compareFolded gives 0.
 */
#include "base/Ascii.h"

#include <cstring>

namespace vantrel {

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = upperAscii(c);
    return out;
}

int compareFolded(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = foldByte(static_cast<unsigned char>(a[i]));
        const int y = foldByte(static_cast<unsigned char>(b[i]));
        // Folding goes to capitals, so "a" counts as 65 and sorts before "_" (95).
        if (x != y)
            return x - y;
    }
    // Texts are field values and names, far below the int range; clamp anyway.
    const int64_t d = int64_t(a.size()) - int64_t(b.size());
    return d < -0x7fffffff ? -0x7fffffff : d > 0x7fffffff ? 0x7fffffff : int(d);
}

bool equalsFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The same reads of both texts, word by word.
    const char *pa = a.data(), *pb = b.data();
    const size_t n = a.size();
    auto load64 = [](const char *q) { uint64_t w; std::memcpy(&w, q, 8); return w; };
    auto same = [](uint64_t x, uint64_t y) { return x == y || foldWord(x) == foldWord(y); };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!same(load64(pa + i), load64(pb + i)))
                return false;
        // The last word ends at the text's end and may overlap the one before: 11 bytes are read
        // at 0 and 3, 16 bytes at 0 and 8.
        return same(load64(pa + n - 8), load64(pb + n - 8));
    }
    for (size_t i = 0; i < n; ++i)
        if (foldByte(static_cast<unsigned char>(pa[i])) != foldByte(static_cast<unsigned char>(pb[i])))
            return false;
    return true;
}

} // namespace vantrel
