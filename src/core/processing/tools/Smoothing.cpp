/*
 * Deletes point ranges from steps and smooths their DC curves in place. Typed texts are first read
 * into a run, the run is made into an edit pass, and the pass is applied to the steps of a scope
 * walk, gathering outcomes in a summary. The step routines work on points numbered from 1, with
 * element 0 carrying no point, and report whether the step was empty, unchanged or changed. Those
 * that drop points pack the kept ones to the front and lower the step's count.
 */
#include "core/processing/tools/Smoothing.h"

#include "core/processing/numerics/WavUtils.h"
#include "core/processing/tools/TypedInput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace ovalis::processing::tools {

namespace {

    // Points averaged for one outlier test; steps with fewer DC points than this come out of that
    // test unchanged.
    constexpr int OutlierWindow = 10;
    constexpr int WaveletOrder = 4;

    // Lets the deletion and resizing code treat both kinds of points alike: three parallel arrays
    // that must stay equally long and in step.
    std::array<std::vector<double> *, 3> seriesOf(data::StepRecord &step, bool ac)
    {
        if (ac)
            return {&step.F, &step.Re, &step.Im};
        return {&step.T, &step.E, &step.I};
    }

    // A changed count, with the step's arrays of that kind sized to it.
    void setCount(data::StepRecord &step, bool ac, int count)
    {
        (ac ? step.AcCount : step.DcCount) = count;
        // Two more than the count: element 0, which is no point, and one element past the last
        // point.
        for (std::vector<double> *series : seriesOf(step, ac))
            series->resize(static_cast<std::size_t>(count) + 2);
    }

    // The caller must make sure that from + 9 is still a point; the loop itself checks nothing.
    double windowMean(const std::vector<double> &values, std::size_t from)
    {
        double sum = 0.0;
        for (std::size_t j = from; j < from + OutlierWindow; ++j)
            sum += values[j];
        return sum / OutlierWindow;
    }

    // The deviation is relative to the value and the threshold is a plain ratio, not a percentage:
    // mean 10 and value 2 give |8 / 2| = 4, which departs at threshold 3 but not at 4. A value of
    // 0 never departs, which also avoids the division by zero.
    bool departs(double mean, double value, int threshold)
    {
        return value != 0.0 && std::fabs((mean - value) / value) > threshold;
    }

} // namespace

StepOutcome DeletePointRange(data::StepRecord &step, int first, int last, bool ac)
{
    const int n = ac ? AcPoints(step) : DcPoints(step);
    if (n <= 0)
        return StepOutcome::Empty;
    // A range that runs past the end is cut to it, while one that starts past the end deletes
    // nothing.
    last = std::max(std::min(last, n), 0);
    first = std::max(first, 0);
    if (first > n)
        return StepOutcome::Unchanged;
    // A first point of 0 counts as point 1: element 0 carries no point.
    first = std::max(first, 1);
    if (last < first)
        return StepOutcome::Unchanged;
    const int removed = last - first + 1;
    for (std::vector<double> *series : seriesOf(step, ac)) {
        auto begin = series->begin();
        // Closes the gap in each array. With n = 10 and the range 3..5, elements 6..10 move to
        // 3..7 and the count becomes 7.
        std::move(begin + last + 1, begin + n + 1, begin + first);
    }
    setCount(step, ac, n - removed);
    return StepOutcome::Changed;
}

Result<DeletionRun> ReadDeletion(
        const std::string &edit14, const std::string &edit15, bool ac, char separator)
{
    // The largest 32-bit int, as both numbers are cast to int below.
    constexpr int Limit = 2147483647;
    Result<TypedNumber> first = ReadTypedCount(edit14, 1, Limit, separator);
    if (!first)
        return Error{first.message()};
    Result<TypedNumber> last = ReadTypedCount(edit15, 1, Limit, separator);
    if (!last)
        return Error{last.message()};
    DeletionRun run;
    run.First = static_cast<int>(first->Value);
    run.Last = static_cast<int>(last->Value);
    // The two ends may be typed in either order; the texts made below show them sorted.
    if (run.Last < run.First)
        std::swap(run.First, run.Last);
    run.Edit14 = std::to_string(run.First);
    run.Edit15 = std::to_string(run.Last);
    run.Ac = ac;
    return run;
}

EditPass DeletionPass(const DeletionRun &run)
{
    EditPass pass;
    pass.Kind = run.Ac ? data::PointKind::Ac : data::PointKind::Dc;
    // The run is captured by value, so the pass does not depend on the caller's object staying
    // alive.
    pass.Edit = [run](data::StepRecord &s, StepAddress, EditRunSummary &summary) {
        CountOutcome(summary, DeletePointRange(s, run.First, run.Last, run.Ac));
    };
    return pass;
}

EditRunSummary RunDeletion(data::OpenDataStore &store, const ScopeWalk &walk,
        const DeletionRun &run, FitResults &fit, const ToolControl &control)
{
    EditRunSummary summary = RunEditPass(store, walk, DeletionPass(run), control);
    // Cleared after each run, even one that deleted nothing.
    fit.FitValid = 0;
    return summary;
}

StepOutcome AverageStepBlocks(data::StepRecord &step, int n)
{
    if (const std::optional<StepOutcome> skip = TooShortFor(step, n))
        return *skip;
    const int count = DcPoints(step);
    // Integer division: points left over after the last full group are dropped. With 10 points and
    // n = 3 there are 3 groups, and point 10 goes.
    const int groups = count / n;
    for (int g = 0; g < groups; ++g) {
        double sumE = 0.0;
        double sumI = 0.0;
        const auto from = static_cast<std::size_t>(g * n + 1);
        const auto to = from + static_cast<std::size_t>(n);
        for (std::size_t j = from; j < to; ++j) {
            sumE += step.E[j];
            sumI += step.I[j];
        }
        const auto k = static_cast<std::size_t>(g + 1);
        // Writing in place is possible because slot g + 1 never lies beyond the group's first
        // point g * n + 1, so groups still to be read are intact. T takes the time of the group's
        // last point.
        step.E[k] = sumE / n;
        step.I[k] = sumI / n;
        step.T[k] = step.T[to - 1];
    }
    setCount(step, false, groups);
    return StepOutcome::Changed;
}

StepOutcome SmoothStepMovingAverage(data::StepRecord &step, int n)
{
    if (const std::optional<StepOutcome> skip = TooShortFor(step, n))
        return *skip;
    const int count = DcPoints(step);
    // Source and destination are the same array. T is not averaged, so the point at each position
    // keeps its time.
    WindowMeans(step.E.data() + 1, count, n, step.E.data() + 1);
    WindowMeans(step.I.data() + 1, count, n, step.I.data() + 1);
    // The number of full windows: 100 points with n = 5 leave 96. Only the count is lowered here;
    // the arrays keep their length.
    step.DcCount = count - n + 1;
    return StepOutcome::Changed;
}

StepOutcome SmoothStepWavelet(data::StepRecord &step, int n)
{
    if (const std::optional<StepOutcome> skip = TooShortFor(step, n))
        return *skip;
    const int count = DcPoints(step);
    // E and I have the same length, so an error is raised on E, before anything changes.
    const auto points = static_cast<std::size_t>(count);
    WaveletSmooth(std::span<double>(step.E.data() + 1, points), WaveletOrder, n - 1);
    WaveletSmooth(std::span<double>(step.I.data() + 1, points), WaveletOrder, n - 1);
    return StepOutcome::Changed;
}

StepOutcome SmoothStepByFittedCurve(data::StepRecord &step, FittedQuantity shown,
        const FitResults &fit, const FitRange &range, const data::SpectrumEntry &coefficients,
        const data::ChebyshevCurve &curve)
{
    // Only methods 2 and 4 have a curve to put in place of the points; with another method the
    // step is left as it is.
    if (fit.Method == 2)
        return ApplyFittedPolynomial(
                step, shown, fit.Degree, range, coefficients, FittedUse::Replace);
    if (fit.Method == 4)
        return ApplyFittedChebyshev(step, shown, range, curve, FittedUse::Replace);
    return DcPoints(step) > 0 ? StepOutcome::Unchanged : StepOutcome::Empty;
}

StepOutcome RemoveStepOutliers(data::StepRecord &step, int threshold)
{
    const int count = DcPoints(step);
    if (count <= 0)
        return StepOutcome::Empty;
    // Points before the one examined never move again, so the deletions are done by copying
    // the kept points down once: `write` is the examined position, `read` the point now there.
    const auto n = static_cast<std::size_t>(count);
    std::size_t write = 1;
    std::size_t read = 1;
    auto keep = [&step](std::size_t to, std::size_t from) {
        step.T[to] = step.T[from];
        step.E[to] = step.E[from];
        step.I[to] = step.I[from];
    };
    // Runs while a full window starts at read. With 12 points and none dropped, points 1..3 are
    // examined.
    while (read + OutlierWindow - 1 <= n) {
        const double meanE = windowMean(step.E, read);
        const double meanI = windowMean(step.I, read);
        if (departs(meanE, step.E[read], threshold))
            ++read;
        // The current is tested on the point now at this position, against the mean taken
        // before a deletion.
        if (departs(meanI, step.I[read], threshold))
            ++read;
        // One pass drops at most two points, one per test, and the point then at read is kept
        // without a further test. The window condition leaves enough points after read for both
        // steps.
        keep(write++, read++);
    }
    // The remaining points, too few for a window, are kept untested.
    while (read <= n)
        keep(write++, read++);
    const int kept = static_cast<int>(write - 1);
    // Nothing was dropped, so each point was copied onto itself and the arrays need no resizing.
    if (kept == count)
        return StepOutcome::Unchanged;
    setCount(step, false, kept);
    return StepOutcome::Changed;
}

StepOutcome SmoothStep(data::StepRecord &step, int n, SmoothingMethod method,
        const FittedCurveSource &fitted, int block, int cycle, int stepNumber)
{
    // Applies to each method, so n also acts as a length limit for the fitted curve, which does
    // not use it otherwise, and for outliers, where it is the threshold as well.
    if (const std::optional<StepOutcome> skip = TooShortFor(step, n))
        return *skip;
    switch (method) {
    case SmoothingMethod::Averaging:
        return AverageStepBlocks(step, n);
    case SmoothingMethod::MovingAverage:
        return SmoothStepMovingAverage(step, n);
    case SmoothingMethod::Wavelet:
        return SmoothStepWavelet(step, n);
    case SmoothingMethod::FittedCurve:
        return SmoothStepByFittedCurve(step, fitted.Shown, fitted.Fit,
                fitted.Ranges.at(block, cycle, stepNumber),
                fitted.Coefficients.at(block, cycle, stepNumber),
                fitted.Curves.at(block, cycle, stepNumber));
    case SmoothingMethod::Outliers:
        return RemoveStepOutliers(step, n);
    }
    return StepOutcome::Unchanged;
}

Result<SmoothingRun> ReadSmoothing(
        SmoothingMethod method, const std::string &edit11, char separator)
{
    // These two methods take n up to 10, the others up to 100.
    const bool short10 = method == SmoothingMethod::Wavelet || method == SmoothingMethod::Outliers;
    Result<TypedNumber> n = ReadTypedCount(edit11, 2, short10 ? 10 : 100, separator);
    if (!n)
        return Error{n.message()};
    return SmoothingRun{method, static_cast<int>(n->Value), n->Text};
}

EditPass SmoothingPass(const SmoothingRun &run, const FittedCurveSource &fitted)
{
    EditPass pass;
    // No curve can replace a quantity of this kind, so the pass leaves the steps alone and only
    // sets the note.
    if (run.Method == SmoothingMethod::FittedCurve && fitted.Shown == FittedQuantity::Other) {
        pass.Edit = [](data::StepRecord &, StepAddress, EditRunSummary &) {};
        pass.Finish = [](EditRunSummary &summary) { summary.Note = FittedTypeNote; };
        return pass;
    }
    // fitted is captured by reference and must outlive the pass, while run is copied.
    pass.Edit = [run, &fitted](data::StepRecord &s, StepAddress at, EditRunSummary &summary) {
        try {
            CountOutcome(
                    summary, SmoothStep(s, run.N, run.Method, fitted, at.Block, at.Cycle, at.Step));
        } catch (const WaveletError &e) {
            // An exception from the smoothing skips the outcome count for that step, so it is
            // reported through Error only.
            summary.Error = e.what();
        }
    };
    pass.Finish = [run](EditRunSummary &summary) {
        if (summary.Unchanged == 0)
            return;
        // The same Unchanged count has a different cause for each method, and the note names the
        // one that fits.
        const std::string reason = run.Method == SmoothingMethod::FittedCurve
                ? "нет рассчитанной в аппроксимации кривой"
                : run.Method == SmoothingMethod::Outliers
                ? "выбросов не найдено или точек не больше, чем " + std::to_string(run.N)
                : "точек не больше, чем " + std::to_string(run.N);
        summary.Note = UnchangedStepsNote(summary.Unchanged, reason);
    };
    return pass;
}

EditRunSummary RunSmoothing(data::OpenDataStore &store, const ScopeWalk &walk,
        const SmoothingRun &run, const FitResults &fit, const FitRanges &ranges,
        FittedQuantity shown, const ToolControl &control)
{
    // Only refers to data for the pass; it stays alive here until RunEditPass has returned, as the
    // pass requires.
    const FittedCurveSource fitted{fit, ranges, store.Spectra, store.ChebyshevCurves, shown};
    return RunEditPass(store, walk, SmoothingPass(run, fitted), control);
}

} // namespace ovalis::processing::tools
