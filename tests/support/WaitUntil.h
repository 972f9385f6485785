#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ovalis::test {

/// How long a test waits for a state before it gives up: far longer than any state the tests
/// wait for takes on a machine whose every core is busy, and well inside a test's time-out in
/// the suite, so that a test that gives up still says what it saw.
inline constexpr int WaitBoundMs = 120'000;

/// Looks at `done` every few milliseconds until it holds or `ms` have passed, calling
/// `meanwhile` (if given) after each look, so that it also sees what came before the state held;
/// false when it gave up. A test waits for the state
/// it needs this way, never for an amount of time, and says what it saw when this gives up.
inline bool waitUntil(const std::function<bool()> &done, int ms = WaitBoundMs,
        const std::function<void()> &meanwhile = {})
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const bool held = done();
        if (meanwhile)
            meanwhile();
        if (held)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace ovalis::test
