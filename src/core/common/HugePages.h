#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ovalis::common {

/// The size of a huge page where the kernel gives them.
inline constexpr std::size_t HugePageBytes = std::size_t{1} << 21;

/// Memory of `bytes` (above 0) mapped on its own, aligned to a huge page and advised to be
/// backed by huge pages as it is first touched: where the kernel gives them, each is one fault
/// where 4 KiB pages would be 512 (where it gives none, the advice changes nothing but the
/// speed). Throws std::bad_alloc when no memory is left.
void *allocateHugePages(std::size_t bytes);

/// The length allocateHugePages maps for `bytes`: whole 4 KiB pages, and a whole last huge page
/// when at least half of it is used.
std::size_t hugePagesMapped(std::size_t bytes);

/// Gives back memory of allocateHugePages with the same size.
void releaseHugePages(void *memory, std::size_t bytes) noexcept;

/// Asks the kernel to back the whole huge pages inside `bytes` from `memory` (of the heap, not
/// yet touched) with huge pages as they are first touched; nothing outside them is advised.
/// The advice may be refused, which changes nothing but the speed.
void adviseHugePages(const void *memory, std::size_t bytes) noexcept;

/// adviseHugePages for memory not touched yet: memory the heap hands out again already has its
/// pages, and advising it made the heap's memory fault in afresh at every reuse (measured on a
/// copy of a long step taken at every editing run); it is left as it is.
void adviseFreshHugePages(const void *memory, std::size_t bytes) noexcept;

/// Has the kernel give the pages of memory about to be filled (zeroed, huge where advised) on
/// threads of their own, ahead of the thread that fills it: for megabytes touched for the first
/// time that costs about as much as the copy that fills them, and the kernel gives pages to
/// several threads at once. The stretches go out a huge page at a time in the order they were
/// added, so a copy in that order meets pages made ready. The pages' contents do not change,
/// so what the filling thread wrote meanwhile stays; a refusal (no thread to spare, a kernel
/// without the request) changes only the speed. Destroying it waits for its threads.
class PagePopulator
{
public:
    PagePopulator() = default;
    ~PagePopulator();
    PagePopulator(const PagePopulator &) = delete;
    PagePopulator &operator=(const PagePopulator &) = delete;

    /// Adds the whole pages inside `bytes` from `memory`.
    void add(const void *memory, std::size_t bytes);
    /// Starts up to `threads` threads over what was added; nothing when too little was added
    /// to be worth a thread.
    void start(unsigned threads);

private:
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> m_stretches;
    std::atomic<std::size_t> m_next{0};
    std::vector<std::jthread> m_threads;
};

/// Allocator of large buffers that are filled whole soon after they are taken (a copy of
/// megabytes of points): from a huge page on they come from allocateHugePages, smaller ones
/// from the heap.
template <typename T> struct HugePageAllocator
{
    using value_type = T;

    HugePageAllocator() = default;

    template <typename U> HugePageAllocator(const HugePageAllocator<U> &) noexcept { }

    T *allocate(std::size_t n)
    {
        if (n * sizeof(T) < HugePageBytes)
            return std::allocator<T>().allocate(n);
        return static_cast<T *>(allocateHugePages(n * sizeof(T)));
    }

    void deallocate(T *p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < HugePageBytes)
            std::allocator<T>().deallocate(p, n);
        else
            releaseHugePages(p, n * sizeof(T));
    }

    template <typename U> bool operator==(const HugePageAllocator<U> &) const noexcept
    {
        return true;
    }
};

/// Takes the memory of `size` elements for `series` (empty) and touches it a stretch of
/// `HugePageBytes` at a time, asking `proceed` after each stretch with the bytes touched in it:
/// false from it ends the touching there. Returns the series empty, with its capacity taken
/// whole whatever was touched, and whether every stretch was touched. Each stretch is written
/// through the series itself, so no element is written outside its size.
template <typename Vector, typename Proceed>
bool touchInStretches(Vector &series, std::size_t size, Proceed &&proceed)
{
    using Element = typename Vector::value_type;
    series.reserve(size);
    const std::size_t stretch = HugePageBytes / sizeof(Element);
    bool whole = true;
    while (series.size() < size) {
        const std::size_t from = series.size();
        series.resize(from + std::min(stretch, size - from));
        if (!proceed((series.size() - from) * sizeof(Element))) {
            whole = series.size() == size;
            break;
        }
    }
    series.clear();
    return whole;
}

} // namespace ovalis::common
