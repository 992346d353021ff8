/*
 * Checks the record bit set against answers worked out another way: a vector of bools,
 * hand-counted values for small and very large sets, and a formula when threads read at once. The
 * expectations fix the conventions: positions and select's argument count from zero, rank counts
 * the set bits strictly before a position, and both neighbour searches include the position they
 * are given. Searches that find nothing give -1.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "logs/RecordBits.h"

using namespace vantrel;

// Rank, select and the neighbour searches against a plain vector of bools, over sizes around the word
// and block boundaries and after random changes.
TEST(RecordBits, AgreesWithAPlainVector)
{
    std::mt19937 rng(7);
    for (int64_t size : {0, 1, 63, 64, 65, 4095, 4096, 4097, 20000}) {
        for (double density : {0.0, 0.01, 0.5, 1.0}) {
            RecordBits bits;
            std::vector<bool> ref;
            std::bernoulli_distribution coin(density);
            for (int64_t i = 0; i < size; ++i) {
                bool b = coin(rng);
                bits.push_back(b);
                ref.push_back(b);
            }
            // The size test also keeps the distribution from being built with the range 0 to -1,
            // which is not allowed.
            for (int k = 0; k < 50 && size > 0; ++k) {
                int64_t i = std::uniform_int_distribution<int64_t>(0, size - 1)(rng);
                bool b = coin(rng);
                bits.set(i, b);
                ref[size_t(i)] = b;
            }
            std::vector<int64_t> ones;
            for (int64_t i = 0; i < size; ++i)
                if (ref[size_t(i)])
                    ones.push_back(i);
            ASSERT_EQ(bits.count(), int64_t(ones.size()));
            // The stride caps the samples at about 200: 20000 set bits give a step of 101 and 199
            // checks.
            for (size_t k = 0; k < ones.size(); k += 1 + ones.size() / 200) {
                ASSERT_EQ(bits.select(int64_t(k)), ones[k]);
                ASSERT_EQ(bits.rank(ones[k]), int64_t(k));
            }
            ASSERT_EQ(bits.select(int64_t(ones.size())), -1);
            for (int64_t i = 0; i < size; i += 1 + size / 300) {
                auto nx = std::lower_bound(ones.begin(), ones.end(), i);
                ASSERT_EQ(bits.nextSet(i), nx == ones.end() ? -1 : *nx);
                // upper_bound finds the first set position after i, so the one before it is the
                // last at or below i.
                auto pv = std::upper_bound(ones.begin(), ones.end(), i);
                ASSERT_EQ(bits.prevSet(i), pv == ones.begin() ? -1 : *(pv - 1));
            }
        }
    }
}

TEST(RecordBits, AndNotAndAssign)
{
    RecordBits a, b, c;
    a.assign(130, true);
    b.assign(130, false);
    b.set(0, true);
    b.set(129, true);
    // Bits 0 and 129 drop out of 130, which leaves 128, the first at 1 and the last at 128.
    c.assignAndNot(a, b);
    EXPECT_EQ(c.count(), 128);
    EXPECT_EQ(c.select(0), 1);
    EXPECT_EQ(c.prevSet(129), 128);
    a.push_back(true);
    EXPECT_EQ(a.count(), 131);
    EXPECT_EQ(a.select(130), 130);
}

// Counts, ranks and positions beyond 2^31 stay whole.
TEST(RecordBits, CountsBeyondTwoToThe31)
{
    const int64_t size = (int64_t(1) << 31) + 10000;
    RecordBits bits;
    bits.assign(size, true);
    bits.set(5, false);
    bits.set(size - 3, false);
    bits.push_back(true);
    EXPECT_EQ(bits.count(), size - 1);
    // size - 2 positions lie below this one and two of them are clear, hence size - 4; select on
    // the next line is the inverse.
    EXPECT_EQ(bits.rank(size - 2), size - 4);   // 5 and size - 3 are clear
    EXPECT_EQ(bits.select(size - 4), size - 2);
    EXPECT_EQ(bits.select(size - 2), size);
    EXPECT_EQ(bits.prevSet(size - 3), size - 4);
}

// Several readers of one set that nobody changes all get the true ranks (read-ahead threads share the
// visible records this way).
TEST(RecordBits, ReadersOfOneCopyAgree)
{
    RecordBits bits;
    for (int64_t i = 0; i < 200000; ++i)
        bits.push_back(i % 3 == 0);
    bits.set(1, true);   // a change after the pushes
    const RecordBits copy = bits;
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            // (i + 2) / 3 counts the multiples of 3 below i, and i > 1 adds the extra bit 1. For i
            // = 4096 that is 1366 + 1 = 1367.
            for (int64_t i = 0; i < 200000; i += 4096)
                if (copy.rank(i) != (i + 2) / 3 + (i > 1))
                    ++wrong;
        });
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(wrong, 0);
}
