/*
 * Stores bits in 64-bit words and keeps two summaries of them: the total count and a binary
 * indexed tree of set bits per block. Single-bit changes update the summaries in step, while bulk
 * changes rewrite the words and then rebuild the tree. rank and select use the tree to reach the
 * right block and then look at single words. The bits of the last word beyond size_ must stay 0,
 * since the popcounts and searches read whole words.
 */
#include "logs/RecordBits.h"

#include <algorithm>
#include <bit>

namespace vantrel {

void RecordBits::assign(int64_t size, bool value)
{
    size_ = size;
    words_.assign(size_t((size + 63) >> 6), value ? ~uint64_t(0) : 0);
    // Clears the unused top of the last word: with size 70 there are two words and the second
    // becomes (1 << 6) - 1 = 63, six set bits.
    if (value && (size & 63))
        words_.back() = (uint64_t(1) << (size & 63)) - 1;
    count_ = value ? size : 0;
    rebuildBlocks();
}

void RecordBits::push_back(bool value)
{
    if ((size_ & 63) == 0) {
        words_.push_back(0);
        if ((words_.size() - 1) % kWordsPerBlock == 0) {
            // A new, empty block: its tree entry covers the blocks (i - lowbit(i), i].
            const size_t i = blocks() + 1;
            tree_.push_back(0);
            // For the fourth block i is 4 with lowest bit 4, so the entry starts as the bits of
            // blocks 1 to 3; the new block adds nothing yet.
            tree_[i] = bitsBeforeBlock(i - 1) - bitsBeforeBlock(i - (i & (~i + 1)));
        }
    }
    if (value) {
        words_.back() |= uint64_t(1) << (size_ & 63);
        ++count_;
        addToBlock(size_t(size_ >> 6) / kWordsPerBlock, 1);
    }
    ++size_;
}

void RecordBits::truncate(int64_t n)
{
    if (n >= size_)
        return;
    if (n < 0)
        n = 0;
    words_.resize(size_t((n + 63) >> 6));
    // push_back only ORs bits in, so a bit left beyond n would show up again in a later record.
    if (n & 63)
        words_.back() &= (uint64_t(1) << (n & 63)) - 1;
    size_ = n;
    count_ = 0;
    for (uint64_t w : words_)
        count_ += std::popcount(w);
    rebuildBlocks();
}

void RecordBits::set(int64_t i, bool value)
{
    uint64_t &w = words_[size_t(i >> 6)];
    const uint64_t mask = uint64_t(1) << (i & 63);
    // An unchanged bit must not reach the counters below, or count_ and the tree would drift from
    // the words.
    if (bool(w & mask) == value)
        return;
    if (value) {
        w |= mask;
        ++count_;
    } else {
        w &= ~mask;
        --count_;
    }
    addToBlock(size_t(i >> 6) / kWordsPerBlock, value ? 1 : -1);
}

void RecordBits::rebuildBlocks()
{
    const size_t n = (words_.size() + kWordsPerBlock - 1) / kWordsPerBlock;
    tree_.assign(n + 1, 0);
    for (size_t b = 0; b < n; ++b) {
        const size_t end = std::min(words_.size(), (b + 1) * kWordsPerBlock);
        int64_t bits = 0;
        for (size_t w = b * kWordsPerBlock; w < end; ++w)
            bits += std::popcount(words_[w]);
        tree_[b + 1] += bits;
        const size_t parent = (b + 1) + ((b + 1) & (~(b + 1) + 1));
        // Entries are finished in ascending order, so each hands a complete sum to its parent, as
        // 6 does to 8, and one pass is enough.
        if (parent <= n)
            tree_[parent] += tree_[b + 1];
    }
}

void RecordBits::addToBlock(size_t block, int64_t delta)
{
    for (size_t i = block + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
}

int64_t RecordBits::bitsBeforeBlock(size_t block) const
{
    int64_t total = 0;
    for (size_t i = block; i > 0; i -= i & (~i + 1))
        total += tree_[i];
    return total;
}

int64_t RecordBits::rank(int64_t i) const
{
    if (i <= 0)
        return 0;
    if (i >= size_)
        return count_;
    const size_t word = size_t(i >> 6);
    const size_t block = word / kWordsPerBlock;
    int64_t r = bitsBeforeBlock(block);
    // For i = 5000 the tree gives block 0, this loop words 64 to 77, and the mask below the low 8
    // bits of word 78.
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
    // The block holding the k-th bit: descend the tree to the last block with fewer than k + 1 bits
    // before it.
    size_t block = 0;
    int64_t left = k;
    for (size_t step = std::bit_floor(blocks()); step > 0; step >>= 1) {
        if (block + step <= blocks() && tree_[block + step] <= left) {
            block += step;
            left -= tree_[block];
        }
    }
    for (size_t w = block * kWordsPerBlock; w < words_.size(); ++w) {
        uint64_t bits = words_[w];
        const int n = std::popcount(bits);
        if (left < n) {
            // Drops the lowest set bit left times, so the wanted one becomes the lowest.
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
    // Shifting out and back drops the bits above i: for i = 70 the shift is 57 and bits 0 to 6 of
    // word 1 remain.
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
    rebuildBlocks();
}

} // namespace vantrel
