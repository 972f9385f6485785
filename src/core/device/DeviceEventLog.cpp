/*
 * Keeps log lines in a bounded queue under one mutex and mirrors its length in an atomic supplied
 * by the creator, so waiting lines can be noticed without locking.
 */
#include "core/device/DeviceEventLog.h"

#include <algorithm>
#include <utility>

namespace ovalis::device {

void DeviceEventLog::AddLogLine(std::string text, std::uint8_t showInMemo)
{
    std::lock_guard lock(m_mutex);
    if (m_lines.size() >= Capacity) {
        // Routine progress goes first: the lines the user must read are kept while any other
        // line can make room.
        auto routine = std::find_if(m_lines.begin(), m_lines.end(),
                [](const LogLine &line) { return line.ShowInMemo == 0; });
        // With 1000 lines waiting and none routine, the front line goes, even if the new one is
        // routine.
        m_lines.erase(routine != m_lines.end() ? routine : m_lines.begin());
        ++m_dropped;
    }
    m_lines.push_back(LogLine{std::move(text), showInMemo});
    // Stored before the lock is released; otherwise a late store could overwrite the 0 of a
    // concurrent drain.
    m_waitingCount.store(static_cast<std::int32_t>(m_lines.size()));
}

void DeviceEventLog::PostLog(std::string text, std::uint8_t showInMemo)
{
    AddLogLine(std::move(text), showInMemo);
}

std::vector<LogLine> DeviceEventLog::drain()
{
    std::lock_guard lock(m_mutex);
    std::vector<LogLine> out(
            std::make_move_iterator(m_lines.begin()), std::make_move_iterator(m_lines.end()));
    // The deque still holds the moved-from lines until this.
    m_lines.clear();
    m_waitingCount.store(0);
    return out;
}

std::size_t DeviceEventLog::takeDroppedCount()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_dropped, 0);
}

void DeviceEventLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    // Drops not yet taken are forgotten too, unlike in drain.
    m_dropped = 0;
    m_waitingCount.store(0);
}

} // namespace ovalis::device
