#pragma once

#include <cstddef>
#include <sched.h>
#include <sys/types.h>

namespace ovalis::bench {

/// The calling thread held to the processor it is on, and with it the process `also` when one
/// is given, until the end of the scope, when the thread gets its own processors back (the
/// other process keeps the one). Threads the caller starts meanwhile inherit the one processor.
/// Nothing is held when the other process cannot be.
class HeldToProcessor
{
public:
    explicit HeldToProcessor(pid_t also = 0)
    {
        const int cpu = ::sched_getcpu();
        if (cpu < 0 || ::sched_getaffinity(0, sizeof m_own, &m_own) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(static_cast<std::size_t>(cpu), &one);
        if (also > 0 && ::sched_setaffinity(also, sizeof one, &one) != 0)
            return;
        m_held = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }

    HeldToProcessor(const HeldToProcessor &) = delete;
    HeldToProcessor &operator=(const HeldToProcessor &) = delete;

    ~HeldToProcessor()
    {
        if (m_held)
            ::sched_setaffinity(0, sizeof m_own, &m_own);
    }

    bool held() const { return m_held; }

private:
    cpu_set_t m_own{};
    bool m_held = false;
};

} // namespace ovalis::bench
