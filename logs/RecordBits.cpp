#include "logs/RecordBits.h"

#include <algorithm>
#include <bit>

namespace vantrel {

void RecordBits::assign(int64_t size, bool value)
{
    size_ = size;
    words_.assign(size_t((size + 63) >> 6), value ? ~uint64_t(0) : 0);
    if (value && (size & 63))
        words_.back() = (uint64_t(1) << (size & 63)) - 1;
    count_ = value ? size : 0;
    blocksDirty_ = true;
}

void RecordBits::push_back(bool value)
{
    if ((size_ & 63) == 0)
        words_.push_back(0);
    if (value) {
        words_.back() |= uint64_t(1) << (size_ & 63);
        ++count_;
    }
    ++size_;
    // A push at the end changes no block start before it: only a new block needs its start.
    if (!blocksDirty_ && size_t((size_ - 1) >> 6) / kWordsPerBlock >= blockStart_.size())
        blocksDirty_ = true;
}

void RecordBits::truncate(int64_t n)
{
    if (n >= size_)
        return;
    if (n < 0)
        n = 0;
    words_.resize(size_t((n + 63) >> 6));
    if (n & 63)
        words_.back() &= (uint64_t(1) << (n & 63)) - 1;
    size_ = n;
    count_ = 0;
    for (uint64_t w : words_)
        count_ += std::popcount(w);
    blocksDirty_ = true;
}

void RecordBits::set(int64_t i, bool value)
{
    uint64_t &w = words_[size_t(i >> 6)];
    const uint64_t mask = uint64_t(1) << (i & 63);
    if (bool(w & mask) == value)
        return;
    if (value) {
        w |= mask;
        ++count_;
    } else {
        w &= ~mask;
        --count_;
    }
    blocksDirty_ = true;
}

void RecordBits::rebuildBlocks() const
{
    const size_t blocks = (words_.size() + kWordsPerBlock - 1) / kWordsPerBlock;
    blockStart_.resize(blocks);
    int64_t total = 0;
    for (size_t b = 0; b < blocks; ++b) {
        blockStart_[b] = total;
        const size_t end = std::min(words_.size(), (b + 1) * kWordsPerBlock);
        for (size_t w = b * kWordsPerBlock; w < end; ++w)
            total += std::popcount(words_[w]);
    }
    blocksDirty_ = false;
}

int64_t RecordBits::rank(int64_t i) const
{
    if (i <= 0)
        return 0;
    if (i >= size_)
        return count_;
    if (blocksDirty_)
        rebuildBlocks();
    const size_t word = size_t(i >> 6);
    const size_t block = word / kWordsPerBlock;
    int64_t r = blockStart_[block];
    for (size_t w = block * kWordsPerBlock; w < word; ++w)
        r += std::popcount(words_[w]);
    if (i & 63)
        r += std::popcount(words_[word] & ((uint64_t(1) << (i & 63)) - 1));
    return r;
}

int64_t RecordBits::select(int64_t k) const
{
    if (k < 0 || k >= count_)
        return -1;
    if (blocksDirty_)
        rebuildBlocks();
    // Last block whose start is <= k.
    auto it = std::upper_bound(blockStart_.begin(), blockStart_.end(), k);
    size_t block = size_t(it - blockStart_.begin()) - 1;
    int64_t left = k - blockStart_[block];
    for (size_t w = block * kWordsPerBlock; w < words_.size(); ++w) {
        uint64_t bits = words_[w];
        const int n = std::popcount(bits);
        if (left < n) {
            for (; left > 0; --left)
                bits &= bits - 1;
            return int64_t(w) * 64 + std::countr_zero(bits);
        }
        left -= n;
    }
    return -1;
}

int64_t RecordBits::nextSet(int64_t i) const
{
    if (i < 0)
        i = 0;
    if (i >= size_)
        return -1;
    size_t w = size_t(i >> 6);
    uint64_t bits = words_[w] & (~uint64_t(0) << (i & 63));
    while (true) {
        if (bits)
            return int64_t(w) * 64 + std::countr_zero(bits);
        if (++w >= words_.size())
            return -1;
        bits = words_[w];
    }
}

int64_t RecordBits::prevSet(int64_t i) const
{
    if (i >= size_)
        i = size_ - 1;
    if (i < 0)
        return -1;
    size_t w = size_t(i >> 6);
    const int shift = 63 - int(i & 63);
    uint64_t bits = (words_[w] << shift) >> shift;
    while (true) {
        if (bits)
            return int64_t(w) * 64 + 63 - std::countl_zero(bits);
        if (w == 0)
            return -1;
        bits = words_[--w];
    }
}

void RecordBits::assignAndNot(const RecordBits &a, const RecordBits &b)
{
    size_ = a.size_;
    words_.resize(a.words_.size());
    count_ = 0;
    for (size_t w = 0; w < words_.size(); ++w) {
        words_[w] = a.words_[w] & ~(w < b.words_.size() ? b.words_[w] : 0);
        count_ += std::popcount(words_[w]);
    }
    blocksDirty_ = true;
}

} // namespace vantrel
