/*
 * Turns the DC points of a step into its report record: a special parameter over a selected range,
 * means over the final second, and charge, energy, extremes and slopes over the time window.
 * Window texts are first parsed into SI settings, which then serve for one step or a whole block.
 * The public functions choose steps and hand them to computeStep, which calls specialParameter and
 * windowSlope. Points are numbered 1..n, and 0 stands for no point. A step without DC points is
 * skipped, so its stored record keeps its earlier contents.
 */
#include "core/processing/views/StepReport.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/numerics/LeastSquares.h"
#include "core/processing/views/ProcessingPass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace ovalis::processing {

namespace {

    // These two starting values stay in the record when the window holds no point, and
    // reportWindowEmpty recognises such a record by them.
    constexpr double WindowMaxStart = EmptyWindowMaximum;
    constexpr double WindowMinStart = EmptyWindowMinimum;
    // Unlike the window's starting values, these two are replaced by 0 before they reach the
    // figure or the result.
    constexpr double SpecialMaxStart = -999999999.0;
    constexpr double SpecialMinStart = 999999999.0;

    // Point numbers stay int so that walks can run backwards and spans can be subtracted; the cast
    // happens at the subscript.
    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // Factor from SI to the shown unit of a bound. Typed limits are divided by it: with a factor
    // of 1000, a typed 500 becomes 0.5.
    double boundFactor(BoundQuantity bound, const ProcessingUnits &units)
    {
        switch (bound) {
        case BoundQuantity::Potential:
            return units.Potential;
        case BoundQuantity::Current:
            return units.Current;
        case BoundQuantity::Time:
            break;
        }
        return units.Time;
    }

    /// The operand's values over indices 0..n: a view of E or I, or E I built in `scratch`.
    const std::vector<double> &operandValues(const data::StepRecord &step, int n,
            SpecialOperand operand, std::vector<double> &scratch)
    {
        switch (operand) {
        case SpecialOperand::Potential:
            return step.E;
        case SpecialOperand::Current:
            return step.I;
        case SpecialOperand::Power:
            break;
        }
        scratch.assign(at(n) + 2, 0.0);
        for (int i = 1; i <= n; ++i)
            scratch[at(i)] = step.E[at(i)] * step.I[at(i)];
        return scratch;
    }

    const std::vector<double> &boundValues(const data::StepRecord &step, BoundQuantity bound)
    {
        switch (bound) {
        case BoundQuantity::Potential:
            return step.E;
        case BoundQuantity::Current:
            return step.I;
        case BoundQuantity::Time:
            break;
        }
        return step.T;
    }

    /// The special parameter of one step (n >= 1 usable points).
    double specialParameter(const data::StepRecord &step, int n, const SpecialParameterSettings &sp,
            std::vector<double> &scratch, SpecialParameterFigure *figure)
    {
        const std::vector<double> &v = operandValues(step, n, sp.Operand, scratch);
        const std::vector<double> &q = boundValues(step, sp.Bound);
        const std::vector<double> &t = step.T;

        double field = 0.0;
        double maximum = SpecialMaxStart;
        double minimum = SpecialMinStart;
        int first = 0;
        int last = 0;
        int count = 0;
        int maxIdx = 0;
        int minIdx = 0;
        // From the end, the walk goes n, n - 1, .. 1, so the run nearest the end of the step is
        // met first.
        const int d = sp.Selection == SpecialSelection::FromEnd ? -1 : 1;
        int idx = d > 0 ? 1 : n;
        bool wasIn = false;
        for (int visited = 0; visited < n; ++visited, idx += d) {
            const double bound = q[at(idx)];
            const bool in = sp.Low <= bound && bound <= sp.High;
            // Outside whole-step selection, the first point that leaves the range ends the walk,
            // so one unbroken run is taken. With limits 1..2 and bound values 0, 1, 2, 3, 2, a
            // forward walk takes points 2 and 3, a backward walk takes point 5, and the whole step
            // gives 2, 3 and 5.
            if (wasIn && !in && sp.Selection != SpecialSelection::WholeStep)
                break;
            if (!in)
                continue;
            wasIn = true;
            const double value = v[at(idx)];
            if (figure != nullptr)
                figure->SelectedPoints.push_back(idx);
            // First and last follow the order of the walk, so from the end first is the higher
            // number. 0 means nothing was selected.
            if (first == 0)
                first = idx;
            last = idx;
            field += value;
            ++count;
            // The strict comparison keeps the first point met among equal values, which from the
            // end is the latest one.
            if (value > maximum) {
                maximum = value;
                maxIdx = idx;
            }
            if (value < minimum) {
                minimum = value;
                minIdx = idx;
            }
        }
        // An empty selection reports 0 for the maximum and minimum, hence also for their
        // difference.
        if (maximum == SpecialMaxStart)
            maximum = 0.0;
        if (minimum == SpecialMinStart)
            minimum = 0.0;
        if (figure != nullptr) {
            figure->First = first;
            figure->Last = last;
            figure->Count = count;
            figure->MaxIndex = maxIdx;
            figure->MinIndex = minIdx;
            figure->Maximum = maximum;
            figure->Minimum = minimum;
        }

        // Up to here field is the plain sum of the selected values. Mean divides it; the other
        // operators overwrite it.
        switch (sp.Operator) {
        case SpecialOperator::TimeIntegral: {
            field = 0.0;
            // The integral runs forward in time, so a backward selection is put in ascending
            // order. The figure already holds both ends in walking order.
            if (sp.Selection == SpecialSelection::FromEnd)
                std::swap(first, last);
            double k = 0.0;
            double b = 0.0;
            // For the selection's start and end the typed level is a fallback, replaced below once
            // a point was selected.
            double level = sp.Baseline == SpecialBaseline::Level
                            || sp.Baseline == SpecialBaseline::SelectionStart
                            || sp.Baseline == SpecialBaseline::SelectionEnd
                    ? sp.Level
                    : 0.0;
            if (first > 0) {
                if (sp.Baseline == SpecialBaseline::BetweenBounds) {
                    // Two coinciding bounds give the level line through the first, not the
                    // sentinel's slope.
                    if (t[at(first)] == t[at(last)]) {
                        // The slope stays 0, so the line is level.
                        b = v[at(first)];
                    } else {
                        // The last argument is a span, not a number of points: points 3 to 7 give
                        // 4.
                        k = EndpointSlope(t, v, first, last - first);
                        b = EndpointIntercept(t, v, first, last - first);
                    }
                } else if (sp.Baseline == SpecialBaseline::SelectionStart) {
                    level = v[at(first)];
                } else if (sp.Baseline == SpecialBaseline::SelectionEnd) {
                    level = v[at(last)];
                }
            }
            const bool line = sp.Baseline == SpecialBaseline::BetweenBounds;
            auto base = [&](int i) { return line ? k * t[at(i)] + b : level; };
            // At least two intervals are needed; a shorter or empty selection integrates to 0.
            if (first > 0 && std::abs(last - first) >= 2) {
                // Left-rectangle sum: the height at a point is held until the next one. The test i
                // < n keeps t[i + 1] within the step. With first = 2, last = 4 and n = 6 the terms
                // are i = 2, 3 and 4; with n = 4 the loop stops after 3.
                for (int i = first; i <= last && i < n; ++i) {
                    const double delta = v[at(i)] - base(i);
                    // Heights keep their sign. Differences of 2 and -1 over one second each give 1
                    // for all, 2 for above and -1 for below.
                    const bool add = sp.Side == SpecialSide::All
                            || (sp.Side == SpecialSide::Above && delta > 0.0)
                            || (sp.Side == SpecialSide::Below && delta < 0.0);
                    if (add)
                        field += delta * (t[at(i + 1)] - t[at(i)]);
                    if (figure != nullptr)
                        figure->Hatch.push_back({i, i + d, base(i), base(i + d), add});
                }
            }
            if (figure != nullptr) {
                figure->Level = level;
                figure->BaselineSlope = k;
                figure->BaselineIntercept = b;
            }
            break;
        }
        case SpecialOperator::TimeSlope:
            field = 0.0;
            // A span shorter than two intervals leaves the result at 0 instead of
            // LeastSquaresSentinel.
            if (first > 0 && last - first >= 2) {
                field = RangeSlope(t, v, first, last - first);
                if (figure != nullptr) {
                    figure->Slope = field;
                    figure->Intercept = RangeIntercept(t, v, first, last - first);
                }
            }
            break;
        case SpecialOperator::Mean:
            field = count > 0 ? field / count : 0.0;
            break;
        case SpecialOperator::Maximum:
            field = maximum;
            break;
        case SpecialOperator::Minimum:
            field = minimum;
            break;
        case SpecialOperator::MaximumRange:
            field = maximum - minimum;
            break;
        }
        if (figure != nullptr)
            figure->Value = field;
        return field;
    }

    /// The window slope over f..f + span, where the window's one point takes the next point
    /// with it; a window that is empty or only the step's last point has no slope.
    double windowSlope(
            const std::vector<double> &x, const std::vector<double> &y, int f, int count, int n)
    {
        // The sentinel marks a missing slope, which shownReportQuantities turns into no value.
        if (count == 0 || (count == 1 && f >= n))
            return LeastSquaresSentinel;
        // The span counts on the window's points being consecutive: f = 4 with three points fits
        // 4..6, and with one point 4..5.
        return RangeSlope(x, y, f, count > 1 ? count - 1 : 1);
    }

    // Fills the record of one step, leaving the record and the figure untouched when there are no
    // DC points. The scratch buffer is lent by the caller so that a block can reuse it.
    void computeStep(const data::StepRecord &step, std::int32_t physicalCycle,
            const StepReportSettings &settings, data::StepReportRecord &r,
            std::vector<double> &scratch, SpecialParameterFigure *figure)
    {
        const int n = data::DcPoints(step);
        if (n < 1)
            return;
        const std::vector<double> &t = step.T;
        const std::vector<double> &e = step.E;
        const std::vector<double> &c = step.I;

        // The figure must be cleared first, because specialParameter appends to its point and
        // hatch lists.
        if (figure != nullptr) {
            *figure = SpecialParameterFigure{};
            figure->Computed = true;
        }
        r.SpecialParameter = specialParameter(step, n, settings.Special, scratch, figure);

        r.CompletionText = step.DeviceComment;
        r.DcCount = step.DcCount;
        r.AcCount = step.AcCount;
        r.OcpBefore = step.OcpBefore;
        r.OcpAfter = step.OcpAfter;
        r.SettlingPotential = step.SettlingPotential;
        r.SettlingCurrent = step.SettlingCurrent;
        r.ScanRate = step.ScanRate;
        r.InstrumentMode = step.Control;
        r.TimeFromStart = step.WorkTime;
        r.SettlingCharge = step.SettlingCharge;
        r.PhysicalCycle = physicalCycle;
        r.Technique = step.TechniqueCode;
        // This is the time of the last DC point; the step's own WorkTime field went into
        // TimeFromStart above.
        r.WorkTime = t[at(n)];

        // The last second of the step, its last point always included.
        double se = 0.0;
        double si = 0.0;
        double sp = 0.0;
        int stationary = 0;
        // Walks back until a point is more than one second older than the last. Times 8.5, 9.2 and
        // 10 average the last two points, without weighting by time.
        for (int j = n; j >= 1 && t[at(n)] - t[at(j)] <= 1.0; --j) {
            se += e[at(j)];
            si += c[at(j)];
            sp += e[at(j)] * c[at(j)];
            ++stationary;
        }
        // A NaN time ends the scan before the last point; the means are then of nothing.
        r.StationaryPotential = stationary > 0 ? se / stationary : 0.0;
        r.StationaryCurrent = stationary > 0 ? si / stationary : 0.0;
        r.StationaryPower = stationary > 0 ? sp / stationary : 0.0;

        const double t1 = settings.T1;
        const double t2 = settings.T2;
        double charge = 0.0;
        double energy = 0.0;
        double eMax = WindowMaxStart;
        double eMin = WindowMinStart;
        double eSum = 0.0;
        double iMax = WindowMaxStart;
        double iMin = WindowMinStart;
        double iSum = 0.0;
        int count = 0;
        int f = 0;
        bool previousIn = false;
        for (int j = 1; j <= n; ++j) {
            const double tj = t[at(j)];
            const bool in = t1 <= tj && tj <= t2;
            // An interval counts when both its ends lie in the window; nothing is interpolated at
            // the edges. Times 0, 10, 20 and 30 with the window 5..25 integrate 10..20 alone. At j
            // = 1 previousIn is false, so point 0 is not read.
            if (in && previousIn) {
                const double dt = tj - t[at(j - 1)];
                charge += (c[at(j - 1)] + c[at(j)]) * dt / 2.0;
                energy += e[at(j - 1)] * c[at(j - 1)] * dt;
            }
            previousIn = in;
            if (!in)
                continue;
            if (f == 0)
                f = j;
            ++count;
            const double ej = e[at(j)];
            const double ij = c[at(j)];
            eSum += ej;
            iSum += ij;
            if (ej > eMax)
                eMax = ej;
            if (ej < eMin)
                eMin = ej;
            if (ij > iMax)
                iMax = ij;
            if (ij < iMin)
                iMin = ij;
        }
        r.WorkingCharge = charge;
        r.Energy = energy;
        // With an empty window the extremes keep their starting values and the ranges are the
        // difference of those, while charge, energy and means are 0.
        r.PotentialMax = eMax;
        r.PotentialMin = eMin;
        r.PotentialMean = count > 0 ? eSum / count : 0.0;
        r.PotentialRange = std::fabs(eMax - eMin);
        r.PotentialSlope = windowSlope(t, e, f, count, n);
        r.CurrentMax = iMax;
        r.CurrentMin = iMin;
        r.CurrentMean = count > 0 ? iSum / count : 0.0;
        r.CurrentRange = std::fabs(iMax - iMin);
        r.CurrentSlope = windowSlope(t, c, f, count, n);
        // Current is the abscissa here, so the slope is that of potential against current, in
        // ohms.
        r.PolarisationResistance = windowSlope(c, e, f, count, n);
        // A zero current range cannot be a divisor. It occurs for a constant current and also for
        // a window of a single point.
        r.RangeRatio = r.CurrentRange == 0.0 ? FlatCurrentRatio : r.PotentialRange / r.CurrentRange;
    }

} // namespace

// Parses the window's texts into SI settings. The first text that is not a number ends the
// reading, and its message is returned instead of partly filled settings.
Result<StepReportSettings> readStepReportSettings(
        const StepReportControls &controls, char separator)
{
    const ProcessingUnits units = processingUnits(controls.Units);
    StepReportSettings s;
    try {
        // With the whole-step box ticked the two edits are not parsed, so their text cannot cause
        // an error, and the window keeps its default limits. Otherwise both are taken as typed,
        // without a unit factor.
        if (!controls.CheckBox61) {
            s.T1 = common::TypedStrToFloat(controls.Edit25, separator);
            s.T2 = common::TypedStrToFloat(controls.Edit26, separator);
        }
        SpecialParameterSettings &sp = s.Special;
        sp.Operand = controls.ComboBox22;
        sp.Operator = controls.ComboBox23;
        sp.Bound = controls.ComboBox24;
        sp.Baseline = controls.Baseline;
        sp.Selection = controls.Selection;
        sp.Side = controls.Side;
        const double f = boundFactor(sp.Bound, units);
        // The order of the limits is not checked; a low limit above the high one selects no point.
        sp.Low = common::TypedStrToFloat(controls.Edit8, separator) / f;
        sp.High = common::TypedStrToFloat(controls.Edit9, separator) / f;
        // The level text is read only for baselines that may use it, so bad text there does not
        // matter for the others. Power shares the current's factor.
        if (sp.Baseline != SpecialBaseline::Zero && sp.Baseline != SpecialBaseline::BetweenBounds) {
            const double levelFactor =
                    sp.Operand == SpecialOperand::Potential ? units.Potential : units.Current;
            sp.Level = common::TypedStrToFloat(controls.Edit10, separator) / levelFactor;
        }
    } catch (const common::ConversionError &e) {
        return Error{e.what()};
    }
    return s;
}

void ComputeStepReport(const data::StepRecord &step, std::int32_t physicalCycle,
        const StepReportSettings &settings, data::StepReportRecord &record,
        SpecialParameterFigure *figure)
{
    std::vector<double> scratch;
    computeStep(step, physicalCycle, settings, record, scratch, figure);
}

// Checks the indices before any lookup, then computes into the store's own record for that step.
void ComputeStepReport(data::OpenDataStore &store, int block, int cycle, int step,
        const StepReportSettings &settings, SpecialParameterFigure *figure)
{
    const data::OpenDataStore &open = store;
    if (block < 1 || block > open.BlockCount() || !data::isCycle(cycle) || !data::isStep(step))
        return;
    const data::CycleRecord &record = open.block(block).cycle(cycle);
    const data::StepRecord &s = record.step(step);
    // Tested before the entry is requested, so an empty step's record stays as it was;
    // liveReportRecord does not hand out such a record.
    if (data::DcPoints(s) < 1)
        return;
    ComputeStepReport(s, record.PhysicalCycle, settings,
            store.ReportValues.entry(block, cycle, step), figure);
}

// Recomputes the steps of one block that hold DC points. The figure is cleared at the start, so it
// does not keep an earlier selection when the active step is empty or in another block. A block
// outside the store leaves it unchanged.
void ComputeBlockReports(data::OpenDataStore &store, int block, const StepReportSettings &settings,
        const data::DataSelection &selection, SpecialParameterFigure *figure)
{
    const data::OpenDataStore &open = store;
    if (block < 1 || block > open.BlockCount())
        return;
    if (figure != nullptr)
        *figure = SpecialParameterFigure{};
    const data::DataBlock &b = open.block(block);
    // One buffer serves all steps, so its storage can be reused instead of being allocated per
    // step.
    std::vector<double> scratch;
    for (int s = 1; s <= data::MaxSteps; ++s) {
        for (int c = 1; c <= data::MaxCycles; ++c) {
            if (!b.hasCycle(c))
                continue;
            const data::CycleRecord &cycle = b.cycle(c);
            const data::StepRecord &step = cycle.step(s);
            if (data::DcPoints(step) < 1)
                continue;
            const bool selected = block == selection.ActiveBlock && c == selection.ActiveCycle
                    && s == selection.ActiveStep;
            // Passing the figure for other steps would overwrite it, since computeStep resets
            // whatever figure it receives.
            computeStep(step, cycle.PhysicalCycle, settings, store.ReportValues.entry(block, c, s),
                    scratch, selected ? figure : nullptr);
        }
    }
}

} // namespace ovalis::processing
