#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace ovalis::processing::tools {

/// How a long tool run reports its progress and learns that the user stopped it. The run may
/// be on a worker thread: `report` is then called there, and the window forwards the text.
struct ToolControl
{
    std::function<void(const std::string &status)> report;
    const std::atomic<bool> *stop = nullptr;

    bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

    void progress(const std::string &status) const
    {
        if (report)
            report(status);
    }
};

} // namespace ovalis::processing::tools
