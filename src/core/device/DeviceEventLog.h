#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace ovalis::device {

/// One line for the status line; ShowInMemo 1 also puts it in the message memo.
struct LogLine
{
    std::string Text;
    std::uint8_t ShowInMemo = 0;
};

/// The lines the link and the device thread report, drained by the main window's poll.
/// Appending and draining may run at the same time on two threads: no line is lost, repeated
/// or reordered. At most Capacity lines wait; when a further line arrives the oldest waiting
/// line is dropped and counted, so a poll that stalls cannot grow the queue without end.
class DeviceEventLog
{
public:
    static constexpr std::size_t Capacity = 1000;

    explicit DeviceEventLog(std::atomic<std::int32_t> &waitingCount) : m_waitingCount(waitingCount)
    { }

    /// Used by the user-interface thread and the link procedures.
    void AddLogLine(std::string text, std::uint8_t showInMemo);
    /// Used by the device thread; the same as AddLogLine.
    void PostLog(std::string text, std::uint8_t showInMemo);

    /// Takes every waiting line, oldest first, and leaves none waiting.
    std::vector<LogLine> drain();
    /// Lines dropped since the last call because more than Capacity were waiting.
    std::size_t takeDroppedCount();
    void clear();

private:
    std::mutex m_mutex;
    std::deque<LogLine> m_lines;
    std::size_t m_dropped = 0;
    std::atomic<std::int32_t> &m_waitingCount;
};

} // namespace ovalis::device
