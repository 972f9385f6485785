/*
 * Averages several steps of a cycle into its step 1, or one step's Re over the blocks into block
 * 1. A run checks the settings, walks the chosen (block, cycle) pairs and passes each to the
 * routine for a single cycle, whose result code feeds the counters that pick the final message.
 * Both averages build their means in a copy and move it into the store only when it adds no
 * non-finite value. Where the destination is also an input, a second run averages the earlier mean
 * in again: 4 and 6 give 5, then 5 and 6 give 5.5.
 */
#include "core/processing/tools/ArrayAveraging.h"

#include "core/processing/tools/FiniteResult.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ovalis::processing::tools {

namespace {

    using data::OpenDataStore;

    // The steps whose values are summed, step 1 first, then ascending.
    std::vector<int> stepsAveraged(const ArrayAveragingSettings &s)
    {
        // The fixed choices all contain step 1, the even one included, so the destination's own
        // values take part in the mean.
        switch (s.Steps) {
        case ArrayStepChoice::All:
            return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        case ArrayStepChoice::Even:
            return {1, 2, 4, 6, 8, 10};
        case ArrayStepChoice::Odd:
            return {1, 3, 5, 7, 9};
        case ArrayStepChoice::WithoutTenth:
            return {1, 2, 3, 4, 5, 6, 7, 8, 9};
        case ArrayStepChoice::Selected:
            break;
        }
        std::vector<int> ticked;
        // Ticks count for X(F) only. With E(t) or I(t) the empty list makes averageCycle report
        // Unchanged, and nothingChangedNote then names this reason.
        if (s.Kind != ArrayDataKind::Spectrum)
            return ticked;
        // Step 1 joins only if ticked. With ticks on 2 and 3 its values are replaced by the mean
        // of those two steps alone, still over step 1's points.
        for (int step = 1; step <= data::MaxSteps; ++step) {
            if (s.Ticked[static_cast<std::size_t>(step - 1)])
                ticked.push_back(step);
        }
        return ticked;
    }

    // The series of one step that is averaged, and how many of its points are data.
    struct Series
    {
        // Points into the store and owns nothing, so a Series must not outlive the vector it was
        // taken from.
        const std::vector<double> *values = nullptr;
        int count = 0;

        // Points are numbered from 1, so the vector needs i + 1 elements to hold point i. A count
        // of 5 over a vector of size 4 holds points 1 to 3 only.
        bool holds(int i) const
        {
            return i <= count && static_cast<std::size_t>(i) < values->size();
        }
    };

    // Takes the store as const, so looking at a step that has no data does not take its slot into
    // use.
    Series seriesOf(const OpenDataStore &store, int block, int cycle, int step, ArrayDataKind kind)
    {
        if (kind == ArrayDataKind::Spectrum) {
            const data::SpectrumEntry &x = store.Spectra.at(block, cycle, step);
            return {&x.X, x.PointCount};
        }
        const data::StepRecord &s = store.block(block).step(cycle, step);
        return {kind == ArrayDataKind::Potential ? &s.E : &s.I, s.DcCount};
    }

    // The writable counterpart of seriesOf, fixed to step 1. It goes through the non-const
    // accessors, so averageCycle calls it only after finding that step 1 has points.
    std::vector<double> &valuesToWrite(
            OpenDataStore &store, int block, int cycle, ArrayDataKind kind)
    {
        if (kind == ArrayDataKind::Spectrum)
            return store.Spectra.entry(block, cycle, 1).X;
        data::StepRecord &s = store.block(block).step(cycle, 1);
        return kind == ArrayDataKind::Potential ? s.E : s.I;
    }

    // Guards the store accesses of averageCycle, including those with the active block and cycle,
    // which come from the selection unchecked.
    bool valid(int block, int cycle)
    {
        return block >= 1 && block <= OpenDataStore::MaxBlocks && data::isCycle(cycle);
    }

    /// What averaging one cycle did.
    enum class CycleAveraging {
        NoData, ///< step 1 holds no points of the kind (or, for X(F), no DC points)
        Unchanged, ///< every mean equals step 1's value
        Changed,
        NonFinite, ///< a mean was no number: step 1 left as it was
    };

    // Two NaN at the same index count as equal. A plain comparison would report a NaN that stayed
    // NaN as a change, and the run would not be refused.
    bool sameValues(const std::vector<double> &a, const std::vector<double> &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
    }

    // Gathers the series of the chosen steps, averages them point by point over step 1's points
    // and reports what happened. Step 1 is either replaced as a whole or not touched, so a failing
    // cycle never ends up half averaged.
    CycleAveraging averageCycle(
            OpenDataStore &store, int block, int cycle, const ArrayAveragingSettings &settings)
    {
        // Reads go through the const store so that empty slots are not taken into use.
        const OpenDataStore &view = store;
        // The pair is tested first because the step lookup after it relies on a valid block and
        // cycle. DC points are required for X(F) too.
        if (!valid(block, cycle) || view.block(block).step(cycle, 1).DcCount < 1)
            return CycleAveraging::NoData;
        const std::vector<int> steps = stepsAveraged(settings);
        if (steps.empty())
            return CycleAveraging::Unchanged;
        std::vector<Series> series;
        for (const int s : steps)
            series.push_back(seriesOf(view, block, cycle, s, settings.Kind));
        const int count = seriesOf(view, block, cycle, 1, settings.Kind).count;
        if (count < 1)
            return CycleAveraging::NoData; // and no spectrum entry is made for a step without one
        // The means go into a copy of step 1's values, kept only when every one is a number.
        std::vector<double> &written = valuesToWrite(store, block, cycle, settings.Kind);
        std::vector<double> target = written;
        for (int i = 1; i <= count && static_cast<std::size_t>(i) < target.size(); ++i) {
            double sum = 0.0;
            int taken = 0;
            // The divisor is counted anew for each point. If point 3 is 4 in step 1 and 8 in step
            // 2 while step 3 ends at point 2, the mean is 12 / 2 = 6.
            for (const Series &s : series) {
                if (s.holds(i)) {
                    sum += (*s.values)[static_cast<std::size_t>(i)];
                    ++taken;
                }
            }
            // Nothing is taken when step 1 is not ticked and the ticked steps are all shorter; the
            // copy then keeps step 1's own value and no division by zero occurs.
            if (taken > 0)
                target[static_cast<std::size_t>(i)] = sum / taken;
        }
        // Must come before the move below, while the old values are still there to compare with
        // and to keep.
        if (AddsNonFinite(written, target))
            return CycleAveraging::NonFinite;
        if (sameValues(written, target))
            return CycleAveraging::Unchanged;
        written = std::move(target);
        return CycleAveraging::Changed;
    }

    std::string kindName(ArrayDataKind kind)
    {
        switch (kind) {
        case ArrayDataKind::Potential:
            return "E(t)";
        case ArrayDataKind::Current:
            return "I(t)";
        case ArrayDataKind::Spectrum:
            break;
        }
        return "X(F)";
    }

    // Why a run that changed no cycle changed nothing.
    std::string nothingChangedNote(const ArrayAveragingSettings &settings, bool anyData)
    {
        const std::string kind = kindName(settings.Kind);
        // Tested before the missing data, since this combination changes nothing whatever the
        // store holds.
        if (settings.Steps == ArrayStepChoice::Selected && settings.Kind != ArrayDataKind::Spectrum)
            return "Усреднение невозможно! В выбранных шагах усредняются только данные X(F). "
                   "Выберите данные X(F) или другие шаги";
        if (!anyData)
            return "Усреднение невозможно! В шаге 1 выбранных циклов нет данных " + kind
                    + (settings.Kind == ArrayDataKind::Spectrum ? " вместе с данными E(t), I(t)"
                                                                : "")
                    + ", а среднее записывается в шаг 1 цикла. Выберите другие циклы или данные";
        return "Данные не изменены: в выбранных шагах циклов нет других данных " + kind
                + ", кроме данных шага 1, или они равны данным шага 1";
    }

} // namespace

// True also covers a cycle without data and one whose means equal step 1's values; only a rejected
// mean gives false.
bool AverageArrays(
        OpenDataStore &store, int block, int cycle, const ArrayAveragingSettings &settings)
{
    return averageCycle(store, block, cycle, settings) != CycleAveraging::NonFinite;
}

ArrayAveragingOutcome RunArrayAveraging(
        OpenDataStore &store, const ArrayAveragingSettings &settings)
{
    ArrayAveragingOutcome out;
    if (settings.Steps == ArrayStepChoice::Selected
            && std::none_of(settings.Ticked.begin(), settings.Ticked.end(),
                    [](bool ticked) { return ticked; })) {
        out.Refused = true;
        out.Message = "Усреднение невозможно! Не выбран ни один шаг. Отметьте шаги, которые "
                      "нужно усреднить";
        return out;
    }
    if (settings.Averaging) {
        const int activeBlock = store.Selection.ActiveBlock;
        const int activeCycle = store.Selection.ActiveCycle;
        int left = 0;
        int changed = 0;
        bool anyData = false;
        // A cycle with a rejected mean still counts as having data, so it is not reported as
        // missing.
        auto average = [&](int block, int cycle) {
            switch (averageCycle(store, block, cycle, settings)) {
            case CycleAveraging::NoData:
                break;
            case CycleAveraging::Unchanged:
                anyData = true;
                break;
            case CycleAveraging::Changed:
                anyData = true;
                ++changed;
                break;
            case CycleAveraging::NonFinite:
                anyData = true;
                ++left;
                break;
            }
        };
        switch (settings.Cycles) {
        case ArrayCycleChoice::AllBlocks:
            for (int b = 1; b <= OpenDataStore::MaxBlocks; ++b) {
                for (int c = 1; c <= data::MaxCycles; ++c)
                    average(b, c);
            }
            break;
        case ArrayCycleChoice::ActiveBlock:
            for (int c = 1; c <= data::MaxCycles; ++c)
                average(activeBlock, c);
            break;
        case ArrayCycleChoice::ActiveCycle:
            average(activeBlock, activeCycle);
            break;
        }
        // Cycles left as they were take precedence over the refusal: the run then ends with both a
        // message and the status, even if no cycle changed. Cycles already averaged keep their
        // means.
        if (left > 0)
            out.Message = NonFiniteStepsNote(left);
        else if (changed == 0) {
            out.Refused = true;
            out.Message = nothingChangedNote(settings, anyData);
            return out;
        }
    }
    out.Status = "Преобразование завершено";
    return out;
}

int ReAveragingPointCount(const OpenDataStore &store, int cycle, int step)
{
    if (!data::isCycle(cycle) || !data::isStep(step))
        return 0;
    return store.block(1).step(cycle, step).AcCount;
}

// Sums block 1 and the matching blocks first and writes once at the end, so a rejected mean leaves
// Re intact.
int AverageReOverBlocks(OpenDataStore &store, int cycle, int step)
{
    if (!data::isCycle(cycle) || !data::isStep(step))
        return 0;
    const OpenDataStore &view = store;
    const int m = ReAveragingPointCount(store, cycle, step);
    // Element 0 is no point, so a vector of size 4 holds 3 points even if the count says 5. The
    // empty case is split off because size() - 1 would wrap round to a huge unsigned value.
    const std::vector<double> &first = view.block(1).step(cycle, step).Re;
    // Points beyond what block 1's array holds are neither read nor written.
    const std::size_t points = first.empty()
            ? 0
            : std::min(static_cast<std::size_t>(std::max(m, 0)), first.size() - 1);
    std::vector<double> sum(points + 1, 0.0);
    for (std::size_t i = 1; i <= points; ++i)
        sum[i] = first[i];
    // Starts at 1 for block 1 itself, so the divisor is never zero and a return of 0 stays free
    // for the refusals.
    int k = 1;
    for (int b = 2; b <= OpenDataStore::MaxBlocks; ++b) {
        const data::StepRecord &other = view.block(b).step(cycle, step);
        // Blocks are matched by point count alone; the frequencies are not compared.
        if (other.AcCount != m)
            continue;
        ++k;
        for (std::size_t i = 1; i <= points && i < other.Re.size(); ++i)
            sum[i] += other.Re[i];
    }
    if (points > 0) {
        std::vector<double> &re = store.block(1).step(cycle, step).Re;
        std::vector<double> mean = re;
        for (std::size_t i = 1; i <= points; ++i)
            mean[i] = sum[i] / k;
        if (AddsNonFinite(re, mean))
            return 0;
        re = std::move(mean);
    }
    return k;
}

} // namespace ovalis::processing::tools
