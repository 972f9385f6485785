#pragma once

#include "core/data/OpenDataStore.h"

#include <type_traits>
#include <utility>

namespace ovalis::data {

/// Which points of a step a routine works on.
enum class PointKind {
    Dc, ///< t, E, I
    Ac, ///< F, Re, Im
    DcOrAc, ///< either
};

/// The step at (block, cycle, step) for changing its points, or nullptr when an index is out of
/// range or the step holds no points of `kind`. An unused block or cycle is not taken into
/// use, so a scope of all 100 blocks costs nothing for the empty ones.
StepRecord *StepWithPoints(OpenDataStore &store, int block, int cycle, int step, PointKind kind);
/// The same for reading.
const StepRecord *StepWithPoints(
        const OpenDataStore &store, int block, int cycle, int step, PointKind kind);

/// The DC points a step's arrays really hold: its count, never more than t, E and I carry.
int DcPoints(const StepRecord &step);
/// The AC points a step's arrays really hold: its count, never more than F, Re and Im carry.
int AcPoints(const StepRecord &step);

/// The block slots a walk over the open data covers.
enum class BlockSlots {
    Open, ///< blocks 1..BlockCount()
    All, ///< every slot 1..100, so that what a tool put past the open blocks is seen as well
};

/// Calls `visit(cycle, step, record)` for every step of the cycles in use of `block`, cycle
/// outermost, both 1-based; `record` is const when `block` is. A visitor that returns bool stops
/// the walk by returning false; the walk then returns false.
template <typename Block, typename Visit>
requires std::is_same_v<std::remove_const_t<Block>, DataBlock>
bool forEachStep(Block &block, Visit &&visit);

/// Calls `visit(block, cycle, step, record)` for every step of the cycles in use of the open
/// data, block outermost, then cycle, then step, all 1-based; `record` is const when `store`
/// is. A slot or cycle not in use is never taken into use. A visitor that returns bool stops the
/// walk by returning false; the walk then returns false.
template <typename Store, typename Visit>
requires std::is_same_v<std::remove_const_t<Store>, OpenDataStore>
bool forEachStep(Store &store, Visit &&visit, BlockSlots slots = BlockSlots::Open);

/// The same over the steps shown on the diagrams: those whose display flag is 1.
template <typename Store, typename Visit>
bool forEachShownStep(Store &store, Visit &&visit, BlockSlots slots = BlockSlots::Open);

namespace detail {

    /// Calls `visit` with `args`; false when it returns bool and said stop.
    template <typename Visit, typename... Args> bool visitOne(Visit &visit, Args &&...args)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Visit &, Args...>, bool>) {
            return visit(std::forward<Args>(args)...);
        } else {
            visit(std::forward<Args>(args)...);
            return true;
        }
    }

} // namespace detail

template <typename Block, typename Visit>
requires std::is_same_v<std::remove_const_t<Block>, DataBlock>

bool forEachStep(Block &block, Visit &&visit)
{
    for (int c = 1; c <= MaxCycles; ++c) {
        if (!std::as_const(block).hasCycle(c))
            continue;
        auto &cycle = block.cycle(c);
        for (int s = 1; s <= MaxSteps; ++s)
            if (!detail::visitOne(visit, c, s, cycle.step(s)))
                return false;
    }
    return true;
}

template <typename Store, typename Visit>
requires std::is_same_v<std::remove_const_t<Store>, OpenDataStore>

bool forEachStep(Store &store, Visit &&visit, BlockSlots slots)
{
    const OpenDataStore &view = store;
    const int last = slots == BlockSlots::All ? OpenDataStore::MaxBlocks : view.BlockCount();
    for (int b = 1; b <= last; ++b) {
        // A slot is looked at through the reading view first: only a slot with a cycle in use
        // is taken for changing, so an unused one stays without memory.
        const DataBlock &seen = view.block(b);
        bool inUse = false;
        for (int c = 1; c <= MaxCycles && !inUse; ++c)
            inUse = seen.hasCycle(c);
        if (!inUse)
            continue;
        const bool go = forEachStep(store.block(b), [&](int c, int s, auto &record) {
            return detail::visitOne(visit, b, c, s, record);
        });
        if (!go)
            return false;
    }
    return true;
}

template <typename Store, typename Visit>
bool forEachShownStep(Store &store, Visit &&visit, BlockSlots slots)
{
    return forEachStep(
            store,
            [&](int b, int c, int s, auto &record) {
                return record.Shown != 1 || detail::visitOne(visit, b, c, s, record);
            },
            slots);
}

} // namespace ovalis::data
