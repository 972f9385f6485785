/*
 * Finds steps that really hold points, trusting neither the indices nor the stored counts. The
 * writing lookup runs the reading one first and touches the store only after a hit, so a miss
 * neither allocates a block nor counts as an edit.
 */
#include "core/data/StepWalk.h"

#include <algorithm>
#include <utility>

namespace ovalis::data {

namespace {

    int heldPoints(std::int32_t count, std::size_t a, std::size_t b, std::size_t c)
    {
        const std::size_t held = std::min({a, b, c});
        // Also keeps held - 1 from wrapping around at zero and a negative count from becoming huge
        // in the cast.
        if (count <= 0 || held == 0)
            return 0;
        // The shortest array less one element caps the count: count 5 with sizes 6, 5 and 6 gives
        // min(5, 4) = 4.
        return static_cast<int>(std::min(static_cast<std::size_t>(count), held - 1));
    }

} // namespace

int DcPoints(const StepRecord &step)
{
    return heldPoints(step.DcCount, step.T.size(), step.E.size(), step.I.size());
}

int AcPoints(const StepRecord &step)
{
    return heldPoints(step.AcCount, step.F.size(), step.Re.size(), step.Im.size());
}

const StepRecord *StepWithPoints(
        const OpenDataStore &store, int block, int cycle, int step, PointKind kind)
{
    if (block < 1 || block > OpenDataStore::MaxBlocks || !isCycle(cycle) || !isStep(step))
        return nullptr;
    const DataBlock &b = store.block(block);
    if (!b.hasCycle(cycle))
        return nullptr;
    const StepRecord &s = b.step(cycle, step);
    const bool dc = DcPoints(s) > 0;
    const bool ac = AcPoints(s) > 0;
    const bool wanted = kind == PointKind::Dc ? dc : kind == PointKind::Ac ? ac : dc || ac;
    return wanted ? &s : nullptr;
}

StepRecord *StepWithPoints(OpenDataStore &store, int block, int cycle, int step, PointKind kind)
{
    // Found through the reading overload first, so that an unused block is not taken into use.
    if (StepWithPoints(std::as_const(store), block, cycle, step, kind) == nullptr)
        return nullptr;
    return &store.block(block).step(cycle, step);
}

} // namespace ovalis::data
