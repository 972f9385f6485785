/*
 * Holds the decisions and calculations of one redraw of the processing diagram, apart from the
 * drawing itself. The selection is resolved to a block or step with range checks, and can be moved
 * to a step that is shown. The number of shown points determines the thinning, which in turn
 * determines the caption. Other functions turn typed axis limits into a range or an error message,
 * and integrate the current of a block into a charge read-out.
 */
#include "core/processing/views/ProcessingPass.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"

#include <algorithm>
#include <cmath>

namespace ovalis::processing {

const data::DataBlock *selectedBlock(
        const data::OpenDataStore &store, const data::DataSelection &selection)
{
    // Block numbers count from 1. Checking here lets callers pass a selection that no longer fits
    // the store, as long as they handle null.
    if (selection.ActiveBlock < 1 || selection.ActiveBlock > store.BlockCount())
        return nullptr;
    return &store.block(selection.ActiveBlock);
}

const data::StepRecord *selectedStep(
        const data::OpenDataStore &store, const data::DataSelection &selection)
{
    const data::DataBlock *block = selectedBlock(store, selection);
    // Cycle and step are checked before the block is asked for the step, so an unset number of 0
    // never becomes an index.
    if (block == nullptr || !data::isCycle(selection.ActiveCycle)
            || !data::isStep(selection.ActiveStep))
        return nullptr;
    return &block->step(selection.ActiveCycle, selection.ActiveStep);
}

std::int64_t shownDcPointTotal(const data::OpenDataStore &store)
{
    std::int64_t total = 0;
    data::forEachShownStep(store, [&total](int, int, int, const data::StepRecord &step) {
        if (step.DcCount > 0)
            total += step.DcCount;
    });
    return total;
}

int thinningStep(std::int64_t shownTotal)
{
    // Integer division gives 0 below 20000 points, which the clamp raises to 1: 50000 gives 2 and
    // 1000000 gives 10 instead of 50. Clamping in 64 bits first keeps the narrowing cast exact.
    return static_cast<int>(std::clamp<std::int64_t>(shownTotal / 20000, 1, 10));
}

std::string processingCaption(int thinning)
{
    if (thinning > 1)
        return "Диаграмма обработки, прореживание " + std::to_string(thinning);
    return "Диаграмма обработки";
}

void raiseActivePoints(data::DataSelection &selection)
{
    selection.ActiveAcPoint = std::max(selection.ActiveAcPoint, 1);
    selection.ActivePoint = std::max(selection.ActivePoint, 1);
}

bool moveSelectionToShownStep(const data::OpenDataStore &store, data::DataSelection &selection)
{
    const data::StepRecord *active = selectedStep(store, selection);
    // An active step that is shown is kept even if it has no DC points; the points matter only for
    // its replacement.
    if (active != nullptr && active->Shown != 0)
        return false;
    const bool none =
            data::forEachShownStep(store, [&](int b, int c, int s, const data::StepRecord &step) {
                // Returning true continues the walk and false ends it, so the first match wins and
                // a completed walk means that none was found.
                if (step.DcCount <= 0)
                    return true;
                selection.ActiveBlock = b;
                selection.ActiveCycle = c;
                selection.ActiveStep = s;
                return false;
            });
    return !none;
}

int requiredSeriesCount(int currentCount, int treeNodeCount)
{
    // With 3 series and 5 nodes the result is 6; with 5 and 5 it stays 5. The count never shrinks.
    return currentCount < treeNodeCount ? treeNodeCount + 1 : currentCount;
}

bool mustForceTimeFromZero(const TimeFromZeroInputs &inputs)
{
    return (inputs.CheckBox54 || inputs.Panel3Visible) && !inputs.RadioButton3 && inputs.CheckBox53;
}

AxisRangeOutcome manualAxisRange(
        const AxisRangeInput &input, ChartAxis axis, double currentMinimum, char separator)
{
    AxisRangeOutcome out;
    if (input.Automatic)
        return out;
    double maximum = 0.0;
    double minimum = 0.0;
    try {
        // The edit is named before its text is converted, so the handler already knows which one
        // failed. The maximum is read first, so if both texts are bad, only the maximum is
        // reported.
        out.BadEdit = AxisEdit::Maximum;
        maximum = common::TypedStrToFloat(input.MaximumText, separator);
        out.BadEdit = AxisEdit::Minimum;
        minimum = common::TypedStrToFloat(input.MinimumText, separator);
        out.BadEdit = AxisEdit::None;
    } catch (const common::ConversionError &e) {
        out.Message = e.what();
        return out;
    }
    // The temporary maximum lies above any minimum, so the minimum is always accepted first.
    out.Manual = true;
    out.Maximum = std::fabs(currentMinimum) + std::fabs(maximum) + std::fabs(minimum);
    out.Minimum = minimum;
    // With a current minimum of -2, a typed maximum of 1 and a typed minimum of 5, the outcome
    // keeps the temporary maximum 8 and the minimum 5. Equal limits are accepted without a
    // message.
    if (maximum < minimum) {
        out.Message = axis == ChartAxis::Horizontal
                ? "Для горизонтальной оси максимум должен быть больше минимума!"
                : "Для вертикальной оси максимум должен быть больше минимума!";
        return out;
    }
    out.Maximum = maximum;
    return out;
}

std::string axisRangeText(double value, char separator)
{
    return common::FloatToText(common::RoundSignificant5(value), separator);
}

double activeBlockCharge(const data::DataBlock &block)
{
    double total = 0.0;
    std::int32_t previous = 0;
    for (int c = 1; c <= data::MaxCycles; ++c) {
        const data::CycleRecord &cycle = block.cycle(c);
        double q = 0.0;
        for (const data::StepRecord &step : cycle.Steps) {
            const auto n = static_cast<std::size_t>(data::DcPoints(step));
            if (n > 1) {
                // Points run from 1 to n, so the first interval ends at point 2. Currents 1 and 3
                // at times 0 and 2 add (1 + 3) * 2 / 2 = 4. A single point has no interval and
                // adds nothing.
                for (std::size_t k = 2; k <= n; ++k)
                    q += (step.I[k - 1] + step.I[k]) * (step.T[k] - step.T[k - 1]) / 2.0;
            }
            // Added outside the point test, so a step with no DC points still contributes its
            // settling charge.
            q += step.SettlingCharge;
        }
        // Each recorded cycle also stands for the unrecorded ones before it: physical cycles 1, 5
        // and 10 get weights 1, 4 and 5. This relies on the cycles being visited in recorded
        // order.
        const double weight = static_cast<double>(cycle.PhysicalCycle) - previous;
        previous = cycle.PhysicalCycle;
        total += weight * q;
    }
    return total;
}

ChargeReadout chargeReadout(double totalCoulombs, const ProcessingUnits &units, char separator)
{
    // Scales to the display unit before rounding, and returns the name of that same unit so that
    // number and label match.
    return {common::FloatToText(common::RoundSignificant5(totalCoulombs * units.Charge), separator),
            units.ChargeName};
}

std::optional<std::string> slowPassHint(std::int64_t elapsedMs)
{
    // Exactly 500 ms gives no hint; from 501 the text ends with the measured milliseconds.
    if (elapsedMs <= 500)
        return std::nullopt;
    return "Для ускорения перерисовки отключите выделение активного шага и уменьшите толщину "
           "линий в настройках диаграммы "
            + std::to_string(elapsedMs);
}

} // namespace ovalis::processing
