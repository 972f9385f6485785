#include "core/common/HugePages.h"

#include <cstdint>
#include <limits>
#include <new>
#include <sys/mman.h>

namespace ovalis::common {

namespace {

    constexpr std::size_t Page = 4096;

    /// Advises the whole huge pages inside the memory; with `onlyFresh`, not when the first of
    /// them is resident, as memory the heap reuses is.
    void adviseWholeHugePages(const void *memory, std::size_t bytes, bool onlyFresh) noexcept
    {
        const auto begin = reinterpret_cast<std::uintptr_t>(memory);
        const std::uintptr_t first = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
        const std::uintptr_t last = (begin + bytes) & ~(HugePageBytes - 1);
        if (last <= first)
            return;
        unsigned char resident = 0;
        if (onlyFresh && ::mincore(reinterpret_cast<void *>(first), Page, &resident) == 0
                && (resident & 1) != 0)
            return;
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }

} // namespace

std::size_t hugePagesMapped(std::size_t bytes)
{
    const std::size_t pages = (bytes + Page - 1) & ~(Page - 1);
    const std::size_t tail = pages & (HugePageBytes - 1);
    return tail >= HugePageBytes / 2 ? pages - tail + HugePageBytes : pages;
}

void *allocateHugePages(std::size_t bytes)
{
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw std::bad_alloc();
    const std::size_t length = hugePagesMapped(bytes);
    // One huge page more than the length, so that an aligned stretch lies inside; what lies
    // before and after it goes back at once.
    void *mapped = ::mmap(nullptr, length + HugePageBytes, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<char *>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = ((address + HugePageBytes - 1) & ~(HugePageBytes - 1)) - address;
    char *aligned = start + head;
    if (head > 0)
        ::munmap(start, head);
    ::munmap(aligned + length, HugePageBytes - head);
    ::madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

void releaseHugePages(void *memory, std::size_t bytes) noexcept
{
    if (memory != nullptr)
        ::munmap(memory, hugePagesMapped(bytes));
}

void adviseHugePages(const void *memory, std::size_t bytes) noexcept
{
    adviseWholeHugePages(memory, bytes, false);
}

void adviseFreshHugePages(const void *memory, std::size_t bytes) noexcept
{
    adviseWholeHugePages(memory, bytes, true);
}

} // namespace ovalis::common
