#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/UndoStore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace ovalis::processing::tools {

/// The memory the first editing run on newly opened data takes, made ready while the user looks
/// at the data: the undo snapshot of every step with points and the edit's copy of each, taken
/// and touched on a thread of its own. Megabytes touched for the first time cost several times
/// the copy that fills them, and a first click would otherwise pay for all of them. Used on the
/// window's thread, never while a tool runs; its thread reads only the sizes it was given and
/// touches its memory a stretch of `common::HugePageBytes` at a time, looking between stretches
/// whether it is asked to stop, so the window's thread never waits on it for longer than one.
class FirstRunMemory
{
public:
    /// What the last hand-over took.
    struct HandOver
    {
        std::size_t PlannedBytes = 0; ///< what the preparation was to make ready
        std::size_t TouchedBytes = 0; ///< what it had touched when it was handed over
        bool Stopped = false; ///< asked to stop before it was done
    };

    FirstRunMemory() = default;
    FirstRunMemory(const FirstRunMemory &) = delete;
    FirstRunMemory &operator=(const FirstRunMemory &) = delete;
    /// Stops a preparation at work within one stretch and gives back what it made.
    ~FirstRunMemory();

    /// After the open data were changed by a load (a read, an import, a removal), at the first
    /// call for it: gives back the memory of the snapshot the load made stale, the edit's
    /// memory kept for earlier data and whatever was made ready for them, then starts making
    /// ready what a run on the data as they are now takes. Nothing at a later call for the
    /// same load, nor when a run since the load already took its snapshot. Nothing is made
    /// ready when no memory or thread is to be had: the first run takes its own.
    void prepare(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory);

    /// Before a run: hands what was made ready to `undo` and `memory`. A preparation still at
    /// work is stopped after its current stretch and hands over what it made: the run takes
    /// and touches the rest itself, as it would with none. What was made for data a load has
    /// changed since is given back instead.
    void handOver(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory);

    /// The window no longer shows the data: stops a preparation at work, gives back what it
    /// made and the edit's memory made ready that no run took, and prepares again at the next
    /// `prepare`.
    void release(EditMemory &memory);

    /// Whether memory is being made ready or waits to be handed over.
    bool pending() const { return m_work != nullptr; }

    /// The bytes a preparation is to make ready; 0 when none is pending.
    std::size_t plannedBytes() const;

    /// Waits until what is being made ready is made.
    void wait();

    /// What the last hand-over took.
    const HandOver &lastHandOver() const { return m_last; }

private:
    struct Made
    {
        UndoStore::SpareMemory Snapshot;
        std::vector<std::vector<double>> Copies;
        std::size_t TouchedBytes = 0;
        bool Finished = false;
    };

    /// What the preparing thread writes, read on the window's thread once it is joined.
    struct Work
    {
        UndoStore::MemoryPlan Snapshot;
        std::vector<std::size_t> Copies;
        std::size_t PlannedBytes = 0;
        Made Result;
    };

    static void make(std::stop_token stop, Work &work) noexcept;
    /// Stops the thread at its next stretch and joins it; the work stays for the caller.
    std::unique_ptr<Work> stop();

    std::unique_ptr<Work> m_work;
    std::jthread m_thread; ///< after m_work: joined before the work it writes goes
    std::optional<std::uint64_t> m_generation; ///< the load the memory was planned for
    HandOver m_last;
};

} // namespace ovalis::processing::tools
