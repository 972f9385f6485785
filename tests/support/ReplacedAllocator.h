#pragma once

// Included by one source of a test program of its own, which replaces the allocator of its
// whole process: every new and delete goes through the allocate() that source defines, and
// std::free.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace ovalis::test {

/// The test program's allocation: memory of `size` bytes from std::malloc, or std::bad_alloc.
void *allocate(std::size_t size);

} // namespace ovalis::test

void *operator new(std::size_t size)
{
    return ovalis::test::allocate(size);
}

void *operator new[](std::size_t size)
{
    return ovalis::test::allocate(size);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
