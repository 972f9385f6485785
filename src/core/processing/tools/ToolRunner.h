#pragma once

#include "core/processing/tools/ToolControl.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace ovalis::processing::tools {

/// Runs a long tool computation on a worker thread so the window stays alive. The computation
/// returns its result and never writes what the caller owns; the caller applies the result on
/// its own thread in one step once the run has finished. Progress texts and the stop request
/// pass through the `ToolControl` the computation receives. The result is the same as that of
/// calling the computation on the caller's thread with the same control.
///
/// The computation either gets what it reads by value or reads the caller's data (the open
/// data) in place. Reading in place is safe on one condition, which the caller keeps: from the
/// start until `take` has returned, its thread only reads those data (the window holds every
/// input back and its redraw reads only). The runner orders the rest: whatever the caller wrote
/// before the start is what the computation reads, and whatever the caller writes after `take`
/// (or after `finished` or `waitFor` said the end) comes after the computation's last read.
template <typename Result> class ToolRunner
{
public:
    using Compute = std::function<Result(const ToolControl &)>;

    /// Starts the computation at once.
    explicit ToolRunner(Compute compute) : m_shared(std::make_shared<Shared>())
    {
        m_worker = std::jthread([shared = m_shared, compute = std::move(compute)] {
            ToolControl control;
            control.stop = &shared->stop;
            control.report = [raw = shared.get()](const std::string &status) {
                std::lock_guard lock(raw->mutex);
                raw->status = status;
                raw->statusChanged = true;
            };
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(compute(control));
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(shared->mutex);
                shared->result = std::move(result);
                shared->failure = failure;
                shared->done.store(true, std::memory_order_release);
            }
            shared->ended.notify_all();
        });
    }

    ToolRunner(const ToolRunner &) = delete;
    ToolRunner &operator=(const ToolRunner &) = delete;

    /// Asks the computation to stop and waits for it: a window closing mid-run loses nothing
    /// but the run.
    ~ToolRunner()
    {
        requestStop();
        if (m_worker.joinable())
            m_worker.join();
    }

    /// The stop button: the computation sees it at its next test of `ToolControl::stopped`.
    void requestStop() { m_shared->stop.store(true, std::memory_order_relaxed); }

    bool finished() const { return m_shared->done.load(std::memory_order_acquire); }

    /// Waits at most `timeout` for the end; true when the computation has ended.
    bool waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_shared->mutex);
        return m_shared->ended.wait_for(lock, timeout, [this] { return finished(); });
    }

    /// The latest progress text when it changed since the last call.
    std::optional<std::string> takeStatus()
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->statusChanged)
            return std::nullopt;
        m_shared->statusChanged = false;
        return m_shared->status;
    }

    /// Waits for the end and hands the result over; an exception of the computation is thrown
    /// here, on the caller's thread, where the window's guard reports it. Call once.
    Result take()
    {
        if (m_worker.joinable())
            m_worker.join();
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->failure)
            std::rethrow_exception(m_shared->failure);
        return std::move(*m_shared->result);
    }

private:
    struct Shared
    {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::mutex mutex;
        std::condition_variable ended;
        std::string status;
        bool statusChanged = false;
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    std::shared_ptr<Shared> m_shared;
    std::jthread m_worker; ///< last member: joined before the state it uses goes
};

/// Runs `compute` on a worker thread and waits for it on the caller's thread, calling `pump`
/// (the window's message processing, which may call `stop` and shows `status`) about every
/// `pumpInterval` until it ends; returns the result, or rethrows the computation's exception.
template <typename Result>
Result runWhilePumping(std::function<Result(const ToolControl &)> compute,
        const std::function<void(ToolRunner<Result> &runner)> &pump,
        std::chrono::milliseconds pumpInterval = std::chrono::milliseconds(20))
{
    ToolRunner<Result> runner(std::move(compute));
    while (!runner.waitFor(pumpInterval)) {
        if (pump)
            pump(runner);
    }
    return runner.take();
}

} // namespace ovalis::processing::tools
