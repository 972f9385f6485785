#pragma once

#include "core/device/LiveDataStore.h"
#include "core/instrument/PerChannel.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ovalis::device {

/// One finished block of a scheduler run with its own copy of the channel's data, so that the
/// autosave writes the block whole while the next block already fills the live store.
struct FinishedSchedulerBlock
{
    int Channel = 0;
    std::int32_t BlockRow = 0; ///< scheduler row of the block
    /// "_N" + row + "_" + the block's name without blanks, appended to the file name.
    std::string SchedulerBlockName;
    /// 1 for the first block of a run: the save creates the experiment's folder.
    std::uint8_t SchedulerBlockSaving = 0;
    std::shared_ptr<const ChannelData> Data;
};

/// The device side of a scheduler run: the row each channel runs, written by the record decoder
/// and read by the scheduler grid, and the finished blocks waiting for their autosave. The
/// decoder posts a block and goes on at once; the main window's poll takes each block once, in
/// the order the blocks finished.
class SchedulerBlocks
{
public:
    instrument::PerChannel<std::atomic<std::uint8_t>> PlanRowRunning; ///< 0 = no block reported

    void post(FinishedSchedulerBlock block);
    /// The oldest waiting block, removed from the queue; nothing when none waits.
    std::optional<FinishedSchedulerBlock> take();
    std::size_t waitingCount() const;
    /// How many of the waiting blocks are channel ch's.
    std::size_t waitingFor(int ch) const;

private:
    mutable std::mutex m_mutex;
    std::deque<FinishedSchedulerBlock> m_blocks;
};

/// A deep copy of one channel's part of the store, to be read without the store's lock.
ChannelData CopyChannelData(const ChannelData &data);

} // namespace ovalis::device
