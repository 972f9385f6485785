#pragma once

#include "core/data/OpenDataStore.h"

#include <functional>

namespace ovalis::processing::tools {

/// Called once for every (block, cycle, step) that a tool run covers, in the scope's order.
using VisitStep = std::function<void(int block, int cycle, int step)>;
/// Walks the scope a tab's run covers, calling the visitor once per step.
using ScopeWalk = std::function<void(const VisitStep &)>;

/// Which points of a step a routine works on.
enum class PointKind {
    Dc, ///< t, E, I
    Ac, ///< F, Re, Im
    DcOrAc, ///< either
};

/// The step at (block, cycle, step) for changing its points, or nullptr when an index is out of
/// range or the step holds no points of `kind`. An unused block or cycle is not taken into
/// use, so a scope of all 100 blocks costs nothing for the empty ones.
data::StepRecord *StepWithPoints(
        data::OpenDataStore &store, int block, int cycle, int step, PointKind kind);
/// The same for reading.
const data::StepRecord *StepWithPoints(
        const data::OpenDataStore &store, int block, int cycle, int step, PointKind kind);

/// The DC points a step's arrays really hold: its count, never more than t, E and I carry.
int DcPoints(const data::StepRecord &step);
/// The AC points a step's arrays really hold: its count, never more than F, Re and Im carry.
int AcPoints(const data::StepRecord &step);

} // namespace ovalis::processing::tools
