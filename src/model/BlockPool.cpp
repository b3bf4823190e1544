// Fixed-size objects allocated in blocks (see BlockPool.h).
#include "model/BlockPool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TALVO_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVO_POOL_ASAN 1
#endif
#endif

#ifdef TALVO_POOL_ASAN
#include <sanitizer/asan_interface.h>
// A slot not in use is poisoned, except the link of the free list at its
// start: a use after free is still caught.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// The free list's link lives in a free slot: a slot holds and aligns one.
std::size_t RoundedSlot(std::size_t size, std::size_t alignment)
{
    if (alignment < alignof(void*)) alignment = alignof(void*);
    if (alignment > alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    if (size < sizeof(void*)) size = sizeof(void*);
    return (size + alignment - 1) / alignment * alignment;
}

}  // namespace

TBlockPool::TBlockPool(std::size_t slotSize, std::size_t slotsPerBlock, std::size_t alignment)
    : FSlotSize(RoundedSlot(slotSize, alignment)), FSlotsPerBlock(slotsPerBlock ? slotsPerBlock : 1)
{
}

TBlockPool::~TBlockPool()
{
    ReleaseBlocks();
}

void* TBlockPool::Allocate()
{
    std::lock_guard<std::mutex> lock(FLock);
    std::byte* slot = nullptr;
    if (FFree) {
        slot = reinterpret_cast<std::byte*>(FFree);
        FFree = FFree->Next;
    } else {
        if (FUnusedInLast == 0) {
            // operator new[] aligns for any fundamental type.
            FBlocks.emplace_back(new std::byte[FSlotSize * FSlotsPerBlock]);
            FUnusedInLast = FSlotsPerBlock;
            POOL_POISON(FBlocks.back().get(), FSlotSize * FSlotsPerBlock);
        }
        slot = FBlocks.back().get() + FSlotSize * (FSlotsPerBlock - FUnusedInLast);
        --FUnusedInLast;
    }
    POOL_UNPOISON(slot, FSlotSize);
    ++FLive;
    return slot;
}

void TBlockPool::Free(void* p) noexcept
{
    if (!p) return;
    std::lock_guard<std::mutex> lock(FLock);
    auto* slot = static_cast<TFreeSlot*>(p);
    slot->Next = FFree;
    FFree = slot;
    POOL_POISON(static_cast<std::byte*>(p) + sizeof(TFreeSlot), FSlotSize - sizeof(TFreeSlot));
    if (--FLive == 0) ReleaseBlocks();
}

void TBlockPool::ReleaseBlocks() noexcept
{
    for (auto& block : FBlocks) POOL_UNPOISON(block.get(), FSlotSize * FSlotsPerBlock);
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FFree = nullptr;
    FUnusedInLast = 0;
}

std::size_t TBlockPool::Live() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FLive;
}

std::size_t TBlockPool::Blocks() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FBlocks.size();
}
