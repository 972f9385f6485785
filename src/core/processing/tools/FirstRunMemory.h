#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/UndoStore.h"

#include <cstdint>
#include <future>
#include <optional>
#include <vector>

namespace ovalis::processing::tools {

/// The memory the first editing run on newly opened data takes, made ready while the user looks
/// at the data: the undo snapshot of every step with points and the edit's copy of each, taken
/// and touched once on a thread of its own. Megabytes touched for the first time cost several
/// times the copy that fills them, and a first click would otherwise pay for all of them. Used
/// on the window's thread, never while a tool runs; its thread reads only the sizes it was
/// given, and what it made passes to the window's thread through a future.
class FirstRunMemory
{
public:
    /// After the open data were changed by a load (a read, an import, a removal), at the first
    /// call for it: gives back the memory of the snapshot the load made stale, the edit's
    /// memory kept for earlier data and whatever was made ready for them, then starts making
    /// ready what a run on the data as they are now takes. Nothing at a later call for the
    /// same load, nor when a run since the load already took its snapshot.
    void prepare(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory);

    /// Before a run: hands what was made ready to `undo` and `memory`, waiting for its thread
    /// when it is still at work (it does what the run would do otherwise). What was made for
    /// data a load has changed since is given back instead.
    void handOver(const data::OpenDataStore &store, UndoStore &undo, EditMemory &memory);

    /// Whether memory is being made ready or waits to be handed over.
    bool pending() const { return m_made.valid(); }

    /// Waits until what is being made ready is made.
    void wait() const;

private:
    struct Made
    {
        UndoStore::SpareMemory Snapshot;
        std::vector<std::vector<double>> Copies;
    };

    std::future<Made> m_made;
    std::optional<std::uint64_t> m_generation; ///< the load the memory was planned for
};

} // namespace ovalis::processing::tools
