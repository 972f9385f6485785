#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace ovalis::instrument {
struct DeviceConfig;
struct DeviceConstants;
} // namespace ovalis::instrument

namespace ovalis::techniques {
class JobSelection;
}

namespace ovalis::device {

class Analyser;
class Link;
class LiveDataStore;
class SchedulerBlocks;
class SharedState;

/// The program's objects that the device thread works with. They are owned by the composition
/// root and outlive the thread.
struct DeviceThreadParts
{
    Link &link;
    SharedState &state;
    instrument::DeviceConfig &config;
    instrument::DeviceConstants &constants;
    Analyser &analyser;
    LiveDataStore &store;
    SchedulerBlocks &blocks;
    techniques::JobSelection &jobs;
};

/// The device thread's own pauses and its stop request: every pause ends as soon as the thread
/// is asked to stop, so that disconnection and shut-down never wait out a pause.
class ThreadPauses
{
public:
    /// The token of the thread that pauses; without one nothing ever asks to stop.
    void setToken(std::stop_token token) { m_token = std::move(token); }

    bool stopRequested() const { return m_token.stop_requested(); }

    /// Waits `ms` milliseconds; false when the stop request came first.
    bool pause(int ms)
    {
        if (ms <= 0)
            return !stopRequested();
        std::unique_lock lock(m_mutex);
        // Nothing notifies: the wait ends when the time is up or the stop request wakes it.
        (void)m_wake.wait_for(lock, m_token, std::chrono::milliseconds(ms), [] { return false; });
        return !stopRequested();
    }

private:
    std::stop_token m_token;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
};

} // namespace ovalis::device
