#pragma once
// One bit per record (index = record number - 1) with its count kept, and rank and select in
// logarithmic time, so that the visible records of a table of millions can be counted, numbered and
// found without a scan.
//
// Every change keeps the counts of the bits' blocks up to date, so the const operations only read:
// any number of threads may query one RecordBits that nobody changes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

class RecordBits {
public:
    void assign(int64_t size, bool value);
    void push_back(bool value);
    // Keeps the first n bits.
    void truncate(int64_t n);
    bool test(int64_t i) const { return (words_[size_t(i >> 6)] >> (i & 63)) & 1u; }
    void set(int64_t i, bool value);
    int64_t size() const { return size_; }
    int64_t count() const { return count_; }

    // Set bits in [0, i).
    int64_t rank(int64_t i) const;
    // Index of the k-th set bit (0-based); -1 when there are not that many.
    int64_t select(int64_t k) const;
    // First set index >= i, or -1.
    int64_t nextSet(int64_t i) const;
    // Last set index <= i, or -1.
    int64_t prevSet(int64_t i) const;

    // this := a AND NOT b (sizes equal).
    void assignAndNot(const RecordBits &a, const RecordBits &b);

private:
    static constexpr size_t kWordsPerBlock = 64;   // 4096 records a block
    size_t blocks() const { return tree_.size() - 1; }
    // Recounts every block after a change of many bits.
    void rebuildBlocks();
    void addToBlock(size_t block, int64_t delta);
    // Set bits in the blocks before block.
    int64_t bitsBeforeBlock(size_t block) const;

    std::vector<uint64_t> words_;
    int64_t size_ = 0;
    int64_t count_ = 0;
    // Set bits per block as a binary indexed tree (1-based; entry 0 is unused).
    std::vector<int64_t> tree_ = std::vector<int64_t>(1, 0);
};

} // namespace vantrel
