/*
 * Tests TBlockPool, an allocator that hands out fixed-size slots from blocks, and checks that
 * TParsedTransaction objects created with new are distinct and keep their defaults. The pool tests
 * take slots and write over each whole slot. They free them again and check slot size, alignment,
 * reuse of a freed slot, and the counts of live slots and blocks. Freeing every slot is expected
 * to give back every block.
 */
#include "model/BlockPool.h"
#include "model/ParsedTransaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(BlockPool, SlotsAreDistinctAlignedReusedAndTheBlocksGoWithTheLastSlot)
{
    // With a second argument of 4, ten allocations are expected to take three blocks, as 4 + 4 + 2
    // slots would.
    TBlockPool pool(40, 4);
    EXPECT_EQ(pool.SlotSize() % alignof(std::max_align_t), 0u);
    std::vector<void*> taken;
    for (int i = 0; i < 10; ++i) taken.push_back(pool.Allocate());
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), 10u);
    for (void* p : taken) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        std::memset(p, 0xAB, pool.SlotSize());  // the whole slot is ours
    }
    EXPECT_EQ(pool.Live(), 10u);
    EXPECT_EQ(pool.Blocks(), 3u);

    // A freed slot is the next one handed out.
    void* freed = taken[5];
    pool.Free(freed);
    // Taking the freed slot back keeps ten slots live, so the loop below frees each of the ten
    // exactly once.
    EXPECT_EQ(pool.Allocate(), freed);

    for (void* p : taken) pool.Free(p);
    EXPECT_EQ(pool.Live(), 0u);
    // Once the last live slot is freed no block is left, so the next Allocate has to open a fresh
    // one, and the count goes back to 1.
    EXPECT_EQ(pool.Blocks(), 0u);
    void* again = pool.Allocate();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pool.Blocks(), 1u);
    pool.Free(again);
}

TEST(BlockPool, SlotsAreRoundedToTheAlignmentAskedFor)
{
    struct TCase {
        std::size_t size, alignment, slot;
    } const cases[] = {
        {20, 8, 24},
        {24, 8, 24},
        {20, alignof(std::max_align_t), 32},
        {3, 1, sizeof(void*)},   // a slot holds the free list's link
        {9, 2, 2 * sizeof(void*)},
        {20, 256, 32},           // never beyond what the blocks give
    };
    for (const TCase& c : cases) {
        TBlockPool pool(c.size, 3, c.alignment);
        // The alignment checked is the one asked for, clamped between a pointer's and
        // max_align_t's. For example, 256 clamps to 16 where max_align_t aligns to 16, which
        // rounds 20 bytes up to a 32-byte slot.
        const std::size_t align = std::clamp(c.alignment, alignof(void*), alignof(std::max_align_t));
        EXPECT_EQ(pool.SlotSize(), c.slot) << c.size << " " << c.alignment;
        std::vector<void*> taken;
        for (int i = 0; i < 7; ++i) {
            taken.push_back(pool.Allocate());
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken.back()) % align, 0u);
            std::memset(taken.back(), 0xCD, pool.SlotSize());
        }
        for (void* p : taken) pool.Free(p);
        EXPECT_EQ(pool.Blocks(), 0u);
    }
}

TEST(BlockPool, TransactionsComeFromThePoolAndKeepTheirDefaults)
{
    std::vector<TParsedTransaction*> list;
    for (int i = 0; i < 3000; ++i) list.push_back(new TParsedTransaction());
    EXPECT_EQ(std::set<TParsedTransaction*>(list.begin(), list.end()).size(), list.size());
    TParsedTransaction* T = list.back();
    EXPECT_EQ(T->Rate(), 1.0);
    EXPECT_EQ(T->Balance(), 0.0);
    T->SetRate(0);
    T->SetBalance(-0.0);
    EXPECT_EQ(T->Rate(), 0.0);
    // Storing -0.0 reads back without a sign bit, so a zero balance never shows as negative.
    EXPECT_FALSE(std::signbit(T->Balance()));
    T->SetBalance(12.5);
    EXPECT_EQ(T->Balance(), 12.5);
    for (TParsedTransaction* t : list) delete t;
}
