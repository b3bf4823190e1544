#include "model/rtl_memory.h"
#include "model/WorkSteps.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define TALVO_LARGE_HEAP_PAGES 1
#endif

namespace rtl {

namespace {

std::atomic<std::uintptr_t> gAdvisedTop{0};  // 0: not in use

// A large page covers an aligned 2 MiB; a block under a few of them is not
// worth the advice.
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kLargeBlock = 4 * kLargePage;

}  // namespace

void UseLargeHeapSteps()
{
#ifdef TALVO_LARGE_HEAP_PAGES
    if (gAdvisedTop.load() != 0)
        return;
    // Setting the step turns off the allocator's own choice of the size
    // above which a block gets pages of its own, so it is named too: at
    // 1 MiB the transaction blocks and the texts stay in the heap, where
    // the freed source lines are reused, and a large list gets pages of
    // its own that go back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    gAdvisedTop.store(reinterpret_cast<std::uintptr_t>(sbrk(0)));
#endif
}

void AdviseHeapGrowth()
{
#ifdef TALVO_LARGE_HEAP_PAGES
    std::uintptr_t advised = gAdvisedTop.load(std::memory_order_relaxed);
    if (advised == 0)
        return;
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = advised;
    if (top <= advised || !gAdvisedTop.compare_exchange_strong(advised, top))
        return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = from / page * page;
    // Only advice: where the system has no large pages the heap works the
    // same.
    madvise(reinterpret_cast<void*>(start), top - start, MADV_HUGEPAGE);
#endif
}

void AdviseLargeBlock(void* data, std::size_t bytes)
{
#ifdef TALVO_LARGE_HEAP_PAGES
    if (bytes < kLargeBlock)
        return;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t start = (from + kLargePage - 1) / kLargePage * kLargePage;
    const std::uintptr_t end = (from + bytes) / kLargePage * kLargePage;
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

QString NewText(qsizetype n)
{
    QString text(n, Qt::Uninitialized);
    AdviseLargeBlock(text.data(), std::size_t(n) * sizeof(QChar));
    return text;
}

QString CopyText(QStringView text)
{
    if (std::size_t(text.size()) * sizeof(QChar) < kLargeBlock)
        return text.toString();
    QString copy = NewText(text.size());
    InWorkPieces(text.size(), [&](qsizetype from, qsizetype to) {
        std::copy(text.begin() + from, text.begin() + to, copy.begin() + from);
    });
    return copy;
}

void ReleaseFreeHeap()
{
#ifdef TALVO_LARGE_HEAP_PAGES
    malloc_trim(0);
#endif
}

}  // namespace rtl
