#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::test {

/// How many times a test connects before it gives up. A reply that a busy machine delays past
/// the program's wait fails a connection now and then, and the user, told so, connects again;
/// an instrument that does not answer this often in a row is one the test cannot get past.
inline constexpr int ConnectionAttempts = 5;

/// What a user leaves between a connection that failed and the next: longer than the program's
/// wait for a reply (300 ms), so that a reply late to the failed attempt has come by then and is
/// purged when the next attempt opens the port, instead of being taken for its answer.
inline constexpr int BetweenConnectionAttemptsMs = 400;

/// The attempts of one connection made as a user makes it.
struct ConnectionOutcome
{
    bool connected = false;
    /// What each attempt that failed saw, in order.
    std::vector<std::string> failed;
};

/// How a test names attempt `attempt` that failed, with what it saw.
inline std::string connectionAttemptFailed(int attempt, const std::string &seen)
{
    return "connection attempt " + std::to_string(attempt) + " of "
            + std::to_string(ConnectionAttempts) + " failed; saw: " + seen;
}

/// Connects as a user does who connects again after a connection that did not come up, for a
/// test whose subject is not the connection itself. `attempt` connects once and returns nothing
/// when it connected, else what it saw; `between` is what the user does before trying again
/// (waits `BetweenConnectionAttemptsMs`, keeping the program going, and clears what the failed
/// attempt left). Each failed attempt is printed when it fails, so a test that passes at a later
/// attempt still shows what the earlier ones saw.
inline ConnectionOutcome connectAgainAsAUserDoes(
        const std::function<std::optional<std::string>()> &attempt,
        const std::function<void()> &between)
{
    ConnectionOutcome outcome;
    for (int k = 1; k <= ConnectionAttempts; ++k) {
        if (k > 1)
            between();
        std::optional<std::string> seen = attempt();
        if (!seen) {
            outcome.connected = true;
            return outcome;
        }
        std::cerr << connectionAttemptFailed(k, *seen) << std::endl;
        outcome.failed.push_back(std::move(*seen));
    }
    return outcome;
}

} // namespace ovalis::test
