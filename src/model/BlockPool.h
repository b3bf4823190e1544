// Fixed-size objects allocated in blocks: a million journal lines are a
// million objects of one size, and one heap block each costs a header per
// object and a trip through the general allocator.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// A pool of slots of one size, carved from blocks of `slotsPerBlock` slots.
// A freed slot is reused by the next allocation; the blocks are released
// once no slot is in use. Safe to use from several threads.
class TBlockPool {
public:
    // Slots are aligned for `alignment` (a power of two, at most that of
    // any fundamental type): a pool of objects that need less than the
    // largest alignment wastes no padding after each.
    TBlockPool(std::size_t slotSize, std::size_t slotsPerBlock,
               std::size_t alignment = alignof(std::max_align_t));
    ~TBlockPool();
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;

    std::size_t SlotSize() const { return FSlotSize; }
    // A slot of SlotSize() bytes, aligned as the pool was made for.
    void* Allocate();
    // Gives back a slot from Allocate.
    void Free(void* slot) noexcept;
    // Slots in use; blocks held.
    std::size_t Live() const;
    std::size_t Blocks() const;

private:
    struct TFreeSlot {
        TFreeSlot* Next;
    };
    void ReleaseBlocks() noexcept;

    const std::size_t FSlotSize;
    const std::size_t FSlotsPerBlock;
    mutable std::mutex FLock;
    std::vector<std::unique_ptr<std::byte[]>> FBlocks;
    TFreeSlot* FFree = nullptr;      // freed slots, newest first
    std::size_t FUnusedInLast = 0;   // never used slots at the end of the newest block
    std::size_t FLive = 0;
};
