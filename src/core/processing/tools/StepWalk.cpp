/*
 * Works out how many points of a step can be read and finds a step only when it has points of the
 * wanted kind. Both counts go through one helper, and the reading lookup relies on them; the
 * lookup for changes runs the reading one first.
 */
#include "core/processing/tools/StepWalk.h"

#include <algorithm>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    int heldPoints(std::int32_t count, std::size_t a, std::size_t b, std::size_t c)
    {
        const std::size_t held = std::min({a, b, c});
        // Tested before the unsigned arithmetic, where a negative count or held - 1 at zero would
        // wrap to a huge value.
        if (count <= 0 || held == 0)
            return 0;
        // Index 0 is not a point: arrays of size 5 with a count of 10 give 4.
        return static_cast<int>(std::min(static_cast<std::size_t>(count), held - 1));
    }

} // namespace

int DcPoints(const data::StepRecord &step)
{
    return heldPoints(step.DcCount, step.T.size(), step.E.size(), step.I.size());
}

int AcPoints(const data::StepRecord &step)
{
    return heldPoints(step.AcCount, step.F.size(), step.Re.size(), step.Im.size());
}

const data::StepRecord *StepWithPoints(
        const data::OpenDataStore &store, int block, int cycle, int step, PointKind kind)
{
    if (block < 1 || block > data::OpenDataStore::MaxBlocks || !data::isCycle(cycle)
            || !data::isStep(step))
        return nullptr;
    const data::DataBlock &b = store.block(block);
    if (!b.hasCycle(cycle))
        return nullptr;
    const data::StepRecord &s = b.step(cycle, step);
    const bool dc = DcPoints(s) > 0;
    const bool ac = AcPoints(s) > 0;
    const bool wanted = kind == PointKind::Dc ? dc : kind == PointKind::Ac ? ac : dc || ac;
    return wanted ? &s : nullptr;
}

data::StepRecord *StepWithPoints(
        data::OpenDataStore &store, int block, int cycle, int step, PointKind kind)
{
    // Found through the reading overload first, so that an unused block is not taken into use.
    if (StepWithPoints(std::as_const(store), block, cycle, step, kind) == nullptr)
        return nullptr;
    return &store.block(block).step(cycle, step);
}

} // namespace ovalis::processing::tools
