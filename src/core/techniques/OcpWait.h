#pragma once

#include <chrono>
#include <cstdint>

namespace ovalis::techniques {

/// The editor's wait for the open-circuit potential that "Применить" asks of the device thread.
/// The window polls it from a timer and never waits inside an event loop; time comes from the
/// caller, so a test can drive it with a clock of its own.
class OcpWait
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds TimeLimit{1500};

    enum class Outcome : std::uint8_t {
        Waiting, ///< the request is still posted and time is left
        Answered, ///< the thread measured and wrote the potential
        Failed, ///< the thread took the request but could not measure
        TimedOut, ///< no answer within the time limit: the caller withdraws an untaken request
        NotPosted, ///< the channel could not take a request: nothing to wait for
    };

    /// Starts a wait; `posted` is false when the request could not be posted.
    void start(Clock::time_point now, bool posted);

    /// One look at the request slot: `slotAction` is its action code, `failed` the thread's
    /// report of a failed measurement. Once the wait has ended it keeps its outcome.
    Outcome poll(Clock::time_point now, std::int32_t slotAction, bool failed);

    bool active() const { return m_outcome == Outcome::Waiting && m_started; }

private:
    static constexpr std::int32_t MeasureAction = 9;

    Clock::time_point m_start{};
    bool m_started = false;
    Outcome m_outcome = Outcome::NotPosted;
};

} // namespace ovalis::techniques
