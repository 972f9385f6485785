#include "core/common/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <system_error>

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

PagePopulator::~PagePopulator()
{
    m_threads.clear();
}

void PagePopulator::add(const void *memory, std::size_t bytes)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t first = (begin + Page - 1) & ~(Page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(Page - 1);
    while (first < last) {
        const std::uintptr_t stop = std::min(last, (first + HugePageBytes) & ~(HugePageBytes - 1));
        m_stretches.emplace_back(first, stop);
        first = stop;
    }
}

void PagePopulator::start(unsigned threads)
{
    // Below a few huge pages a thread costs more than the faults it saves.
    constexpr std::size_t LeastStretches = 4;
    if (m_stretches.size() < LeastStretches || !m_threads.empty())
        return;
    const auto work = [this] {
        for (std::size_t k = m_next.fetch_add(1, std::memory_order_relaxed); k < m_stretches.size();
                k = m_next.fetch_add(1, std::memory_order_relaxed)) {
            const auto [first, stop] = m_stretches[k];
            ::madvise(reinterpret_cast<void *>(first), stop - first, MADV_POPULATE_WRITE);
        }
    };
    try {
        for (unsigned k = 0; k < threads; ++k)
            m_threads.emplace_back(work);
    } catch (const std::system_error &) {
        // no thread to spare: the filling thread takes the pages as it reaches them
    }
}

} // namespace ovalis::common
