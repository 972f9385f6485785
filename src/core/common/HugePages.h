#pragma once

#include <cstddef>
#include <memory>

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

} // namespace ovalis::common
