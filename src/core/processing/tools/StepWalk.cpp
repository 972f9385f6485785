#include "core/processing/tools/StepWalk.h"

#include <algorithm>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    int heldPoints(std::int32_t count, std::size_t a, std::size_t b, std::size_t c)
    {
        const std::size_t held = std::min({a, b, c});
        if (count <= 0 || held == 0)
            return 0;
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

data::StepRecord *StepWithPoints(
        data::OpenDataStore &store, int block, int cycle, int step, PointKind kind)
{
    if (block < 1 || block > data::OpenDataStore::MaxBlocks || !data::isCycle(cycle)
            || !data::isStep(step))
        return nullptr;
    const data::DataBlock &readOnly = std::as_const(store).block(block);
    if (!readOnly.hasCycle(cycle))
        return nullptr;
    const data::StepRecord &s = readOnly.step(cycle, step);
    const bool dc = DcPoints(s) > 0;
    const bool ac = AcPoints(s) > 0;
    const bool wanted = kind == PointKind::Dc ? dc : kind == PointKind::Ac ? ac : dc || ac;
    return wanted ? &store.block(block).step(cycle, step) : nullptr;
}

void ForEachStepWithPoints(data::OpenDataStore &store, const ScopeWalk &walk, PointKind kind,
        const ToolControl &control, EditRunSummary &summary,
        const std::function<void(data::StepRecord &, int block, int cycle, int step)> &edit)
{
    int done = 0;
    walk([&](int block, int cycle, int step) {
        if (summary.Stopped || !summary.Error.empty())
            return;
        data::StepRecord *s = StepWithPoints(store, block, cycle, step, kind);
        if (s == nullptr)
            return;
        if (control.stopped()) {
            summary.Stopped = true;
            return;
        }
        edit(*s, block, cycle, step);
        control.progress("Обработано шагов: " + std::to_string(++done));
    });
}

} // namespace ovalis::processing::tools
