/*
 * Hands finished blocks from the thread that posts them to the one that saves them through a
 * first-in, first-out queue under one mutex, and makes the detached copy of a channel's data.
 */
#include "core/device/SchedulerBlocks.h"

#include <algorithm>

namespace ovalis::device {

void SchedulerBlocks::post(FinishedSchedulerBlock block)
{
    std::lock_guard lock(m_mutex);
    m_blocks.push_back(std::move(block));
}

std::optional<FinishedSchedulerBlock> SchedulerBlocks::take()
{
    std::lock_guard lock(m_mutex);
    if (m_blocks.empty())
        return std::nullopt;
    FinishedSchedulerBlock block = std::move(m_blocks.front());
    m_blocks.pop_front();
    return block;
}

std::size_t SchedulerBlocks::waitingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

std::size_t SchedulerBlocks::waitingFor(int ch) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_blocks.begin(), m_blocks.end(),
            [ch](const FinishedSchedulerBlock &block) { return block.Channel == ch; }));
}

ChannelData CopyChannelData(const ChannelData &data)
{
    // The copy is built field by field, so a field added to ChannelData must be added here too or
    // the copy keeps its default. No lock is taken here.
    ChannelData copy;
    copy.CurrentCycle = data.CurrentCycle;
    copy.CurrentStep = data.CurrentStep;
    copy.ExperimentInfo = data.ExperimentInfo;
    copy.PointRing = data.PointRing;
    copy.Decode = data.Decode;
    for (int cycle = 1; cycle <= MaxRecordedCycles; ++cycle) {
        for (int step = 1; step <= MaxSteps; ++step)
            if (const StepData *source = data.findStep(cycle, step))
                *copy.step(cycle, step) = *source;
        // Set apart from the steps, so a cycle marked used keeps its mark even when findStep
        // yields nothing for it.
        if (data.CycleUsed(cycle))
            copy.setCycleUsed(cycle);
    }
    return copy;
}

} // namespace ovalis::device
