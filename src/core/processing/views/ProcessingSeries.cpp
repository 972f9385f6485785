#include "core/processing/views/ProcessingSeries.h"

#include "core/common/Parallel.h"
#include "core/data/StepWalk.h"
#include "core/processing/views/ProcessingPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ovalis::processing {

namespace {

    constexpr const char *CyrillicE = "Е, ";

    float logMagnitude(double current)
    {
        if (current > 0.0)
            return static_cast<float>(std::log10(current));
        if (current < 0.0)
            return static_cast<float>(std::log10(-current));
        return 0.0F;
    }

    /// Four floats the compiler keeps in one vector register.
    using Float4 = float __attribute__((vector_size(16)));

    /// The running extent of values added block by block.
    class Bounds
    {
    public:
        /// Widens the bounds by values[0..size).
        void add(const float *values, std::size_t size)
        {
            // Eight running bounds in two vectors, each kept as a single one would be (`v < low ?
            // v : low`: a NaN never takes one), so the comparisons neither wait for one another
            // nor run one value at a time.
            std::size_t k = 0;
            for (; k + 8 <= size; k += 8) {
                for (std::size_t half = 0; half < 2; ++half) {
                    Float4 x;
                    std::memcpy(&x, values + k + 4 * half, sizeof x);
                    m_lows[half] = x < m_lows[half] ? x : m_lows[half];
                    m_highs[half] = x > m_highs[half] ? x : m_highs[half];
                }
            }
            for (; k < size; ++k) {
                m_low = values[k] < m_low ? values[k] : m_low;
                m_high = values[k] > m_high ? values[k] : m_high;
            }
        }

        std::optional<PlotRange> range() const
        {
            float lo = m_low;
            float hi = m_high;
            for (std::size_t half = 0; half < 2; ++half)
                for (int lane = 0; lane < 4; ++lane) {
                    lo = m_lows[half][lane] < lo ? m_lows[half][lane] : lo;
                    hi = m_highs[half][lane] > hi ? m_highs[half][lane] : hi;
                }
            if (!(lo <= hi))
                return std::nullopt; // nothing but NaN, or nothing
            return PlotRange{static_cast<double>(lo), static_cast<double>(hi)};
        }

    private:
        static constexpr float Infinity = std::numeric_limits<float>::infinity();

        Float4 m_lows[2] = {
                {Infinity, Infinity, Infinity, Infinity}, {Infinity, Infinity, Infinity, Infinity}};
        Float4 m_highs[2] = {{-Infinity, -Infinity, -Infinity, -Infinity},
                {-Infinity, -Infinity, -Infinity, -Infinity}};
        float m_low = Infinity;
        float m_high = -Infinity;
    };

    /// Points bounded while they are still in the nearest cache: a multiple of eight, and with
    /// its doubles read, a few tens of kilobytes.
    constexpr std::size_t BoundBlock = 2048;

    /// Sets `out` to points 1, 1 + k, ... <= n, each point's coordinates given by `at(i)`, and
    /// returns their extent: the active step is converted and bounded whole at every pass over
    /// changed data, in one walk over its points.
    void widen(std::optional<PlotRange> &range, const std::optional<PlotRange> &by)
    {
        if (!by)
            return;
        if (!range) {
            range = by;
        } else {
            range->Minimum = std::min(range->Minimum, by->Minimum);
            range->Maximum = std::max(range->Maximum, by->Maximum);
        }
    }

    /// Blocks a piece of a long step has at least when its points are made side by side: fewer,
    /// and handing them to a helper thread costs more than it saves.
    constexpr std::size_t PieceBlocks = 16;

    template <typename At> PlotExtent emit(int n, int k, PlotPoints &out, At at)
    {
        const auto count = static_cast<std::size_t>((n - 1) / k + 1);
        out.X.resize(count);
        out.Y.resize(count);
        float *x = out.X.data();
        float *y = out.Y.data();
        const auto step = static_cast<std::size_t>(k);
        const std::size_t blocks = (count + BoundBlock - 1) / BoundBlock;
        const std::size_t pieces = std::clamp<std::size_t>(blocks / PieceBlocks, 1,
                2 * static_cast<std::size_t>(common::ResolveThreadCount(0)));
        std::vector<PlotExtent> extents(pieces);
        common::ParallelFor(static_cast<int>(pieces), 0, [&](int piece) {
            const auto p = static_cast<std::size_t>(piece);
            Bounds horizontal;
            Bounds vertical;
            for (std::size_t b = blocks * p / pieces; b < blocks * (p + 1) / pieces; ++b) {
                const std::size_t start = b * BoundBlock;
                const std::size_t end = std::min(count, start + BoundBlock);
                if (step == 1) {
                    // Every point, in a loop the compiler can widen to vectors.
                    for (std::size_t o = start; o < end; ++o) {
                        const auto [px, py] = at(o + 1);
                        x[o] = px;
                        y[o] = py;
                    }
                } else {
                    for (std::size_t o = start; o < end; ++o) {
                        const auto [px, py] = at(1 + o * step);
                        x[o] = px;
                        y[o] = py;
                    }
                }
                horizontal.add(x + start, end - start);
                vertical.add(y + start, end - start);
            }
            extents[p] = {horizontal.range(), vertical.range()};
        });
        PlotExtent extent;
        for (const PlotExtent &e : extents) {
            widen(extent.Horizontal, e.Horizontal);
            widen(extent.Vertical, e.Vertical);
        }
        return extent;
    }

    /// The extent of points already made.
    PlotExtent extentOf(const PlotPoints &points)
    {
        Bounds horizontal;
        Bounds vertical;
        horizontal.add(points.X.data(), points.X.size());
        vertical.add(points.Y.data(), points.Y.size());
        return {horizontal.range(), vertical.range()};
    }

    /// `drawn`'s series `k` when its points are those of `series` computed again; else null.
    const DcStepSeries *unchangedSeries(
            const DcDiagramPlan *drawn, std::size_t k, const DcStepSeries &series)
    {
        if (drawn == nullptr || k >= drawn->Series.size())
            return nullptr;
        const DcStepSeries &old = drawn->Series[k];
        const bool same = old.Drawn && old.Points && old.Block == series.Block
                && old.Cycle == series.Cycle && old.Step == series.Step
                && old.Thinning == series.Thinning && old.Count == series.Count
                && old.Offset == series.Offset;
        return same ? &old : nullptr;
    }

} // namespace

AxisTitles dcAxisTitles(DcDiagramType type, const ProcessingUnits &units)
{
    const DcAxes &axes = dcAxes(type);
    // E(t) alone has always been titled with the Cyrillic letter; reports compare its title.
    if (type == DcDiagramType::Et)
        return {dcAxisTitle(axes.Horizontal, units), CyrillicE + units.PotentialName};
    return {dcAxisTitle(axes.Horizontal, units), dcAxisTitle(axes.Vertical, units)};
}

PlotExtent buildStepPoints(const data::StepRecord &step, int n, DcDiagramType type,
        const ProcessingUnits &units, double offset, int thinning, PlotPoints &out)
{
    if (n < 1) {
        out.X.clear();
        out.Y.clear();
        return {};
    }
    const int k = std::max(thinning, 1);
    const double *t = step.T.data();
    const double *e = step.E.data();
    const double *c = step.I.data();
    const double kt = units.Time;
    const double kE = units.Potential;
    const double kI = units.Current;
    // The time is rounded to the plot's precision before its unit is applied.
    auto timeX = [&](std::size_t i) {
        return static_cast<float>(static_cast<double>(static_cast<float>(t[i] + offset)) * kt);
    };

    if (dcAxes(type).Vertical == DcQuantity::Charge) {
        const bool overTime = dcAxes(type).Horizontal == DcQuantity::Time;
        const double kQ = units.Charge;
        const auto count = static_cast<std::size_t>((n - 1) / k + 1);
        out.X.resize(count);
        out.Y.resize(count);
        double q = 0.0;
        std::size_t o = 0;
        float lastX = overTime ? timeX(1) : static_cast<float>(e[1] * kE);
        float lastY = 0.0F;
        for (int i = 1; i <= n; ++i) {
            const auto u = static_cast<std::size_t>(i);
            if (i < n) {
                q += (t[u + 1] - t[u]) * c[u];
                lastX = overTime ? timeX(u) : static_cast<float>(e[u] * kE);
                lastY = static_cast<float>(q * kQ);
            }
            if ((i - 1) % k == 0) {
                out.X[o] = lastX;
                out.Y[o] = lastY;
                ++o;
            }
        }
        return extentOf(out);
    }

    // The float a plot point carries, rounded as the series stores it.
    const auto coordinate = [&]<DcQuantity Q>(std::size_t i) {
        if constexpr (Q == DcQuantity::Time)
            return timeX(i);
        else if constexpr (Q == DcQuantity::Potential)
            return static_cast<float>(e[i] * kE);
        else if constexpr (Q == DcQuantity::Current)
            return static_cast<float>(c[i] * kI);
        else if constexpr (Q == DcQuantity::Power)
            return static_cast<float>(e[i] * c[i] * kI);
        else
            return logMagnitude(c[i]);
    };
    PlotExtent extent;
    withDcAxes(type, [&]<DcQuantity X, DcQuantity Y>() {
        if constexpr (Y != DcQuantity::Charge)
            extent = emit(n, k, out, [&](std::size_t i) {
                return std::pair{
                        coordinate.template operator()<X>(i), coordinate.template operator()<Y>(i)};
            });
    });
    return extent;
}

StepSeriesPositions::StepSeriesPositions(const data::OpenDataStore &store, int fixedCount)
    : m_store(store),
      m_fixedCount(fixedCount)
{
    const auto holdsData = [&store](int b, int c, int s) {
        const data::StepRecord &step = store.block(b).step(c, s);
        return step.DcCount > 0 || step.AcCount > 0 || store.Spectra.at(b, c, s).PointCount > 0;
    };
    // Past every tree node and every number a step carries, so that no spare meets a step's
    // own position, whatever the chart's series count has grown to.
    int next = std::max(fixedCount, store.Tree.count() + 1);
    data::forEachStep(store, [&](int b, int c, int s, const data::StepRecord &step) {
        if (holdsData(b, c, s))
            next = std::max(next, step.StepNode + 1);
    });
    data::forEachStep(store, [&](int b, int c, int s, const data::StepRecord &step) {
        if (step.StepNode < fixedCount && holdsData(b, c, s))
            m_spares.push_back({b, c, s, next++});
    });
}

int StepSeriesPositions::of(int block, int cycle, int step) const
{
    const int treeNumber = m_store.block(block).step(cycle, step).StepNode;
    if (treeNumber >= m_fixedCount)
        return treeNumber;
    const auto found = std::find_if(m_spares.begin(), m_spares.end(), [&](const Spare &spare) {
        return spare.Block == block && spare.Cycle == cycle && spare.Step == step;
    });
    return found != m_spares.end() ? found->Position : -1;
}

ActiveStepMarkers styleActiveStepMarkers(int lineItem, std::uint8_t colourIndex)
{
    ActiveStepMarkers markers;
    markers.ColourIndex = colourIndex;
    markers.Series1PointerSize = lineItem + 2;
    markers.Series2PointerSize = lineItem + 6;
    markers.Series2PenWidth = lineItem + 1;
    markers.Series4PointerSize = lineItem + 5;
    markers.Series5PointerSize = lineItem + 8;
    markers.Series5PenWidth = lineItem + 1;
    return markers;
}

const PlotPoints &DcStepSeries::points() const
{
    static const PlotPoints none;
    return Points ? *Points : none;
}

DcDiagramPlan buildDcDiagram(const data::OpenDataStore &store, const data::DataSelection &selection,
        const DcDiagramSettings &settings, std::int64_t shownTotal, int seriesCount,
        DcDiagramPlan recycled, const DcDiagramPlan *drawn)
{
    DcDiagramPlan plan;
    plan.DataGeneration = store.EditGeneration();
    plan.Type = settings.Type;
    plan.Units = settings.Units;
    if (drawn != nullptr
            && (drawn->DataGeneration != plan.DataGeneration || drawn->Type != plan.Type
                    || drawn->Units != plan.Units))
        drawn = nullptr;
    // The earlier plan's drawn series that no later plan shares, in order: over the same data
    // the k-th of them has the size of this plan's k-th.
    std::vector<std::shared_ptr<PlotPoints>> spare;
    for (DcStepSeries &old : recycled.Series)
        if (old.Drawn && old.Points && old.Points.use_count() == 1)
            spare.push_back(std::move(old.Points));
    std::size_t nextSpare = 0;
    plan.Titles = dcAxisTitles(settings.Type, settings.Units);
    plan.ActivePoint = selection.ActivePoint;
    plan.ActiveAcPoint = selection.ActiveAcPoint;
    const int lineItem = std::clamp(settings.ComboBoxEx1, 0, 8);
    const int othersThinning = thinningStep(shownTotal);

    const StepSeriesPositions positions(store, FixedDcSeriesCount);

    double offset = 0.0;
    int highestPosition = seriesCount - 1;
    int lastBlock = 0;
    int lastCycle = 0;
    data::forEachStep(store, [&](int b, int c, int s, const data::StepRecord &step) {
        // Times run on from step to step, restarting where the separation says.
        const bool newBlock = b != lastBlock;
        const bool newCycle = newBlock || c != lastCycle;
        lastBlock = b;
        lastCycle = c;
        if (settings.Separation == TimeSeparation::AllFromZero
                || (settings.Separation == TimeSeparation::Steps && newCycle)
                || (settings.Separation == TimeSeparation::StepsAndCycles && newBlock))
            offset = 0.0;
        if (step.DcCount <= 0)
            return;
        DcStepSeries series;
        series.Block = b;
        series.Cycle = c;
        series.Step = s;
        series.Position = positions.of(b, c, s);
        series.ColourIndex = step.ColourIndex;
        highestPosition = std::max(highestPosition, series.Position);
        const int n = data::DcPoints(step);
        if (step.Shown != 1 || n < 1) {
            plan.Series.push_back(std::move(series));
            return;
        }
        const bool active = b == selection.ActiveBlock && c == selection.ActiveCycle
                && s == selection.ActiveStep;
        series.Drawn = true;
        series.PenWidth = lineItem + 1;
        series.Thinning = active ? 1 : othersThinning;
        series.Offset = offset;
        series.Count = n;
        if (series.Thinning > 1)
            plan.CaptionThinning = series.Thinning;
        if (const DcStepSeries *same = unchangedSeries(drawn, plan.Series.size(), series)) {
            series.Points = same->Points;
            series.Horizontal = same->Horizontal;
            series.Vertical = same->Vertical;
        } else {
            series.Points = nextSpare < spare.size() ? std::move(spare[nextSpare++])
                                                     : std::make_shared<PlotPoints>();
            PlotExtent extent = buildStepPoints(step, n, settings.Type, settings.Units, offset,
                    series.Thinning, *series.Points);
            series.Horizontal = extent.Horizontal;
            series.Vertical = extent.Vertical;
            series.Rebuilt = true;
        }
        offset += step.T[static_cast<std::size_t>(n)];
        widen(plan.Horizontal, series.Horizontal);
        widen(plan.Vertical, series.Vertical);
        if (!plan.Title)
            plan.Title = chartTitle(settings.Title, store, selection, settings.Edit2);
        if (active && settings.CheckBox3) {
            ActiveStepMarkers markers = styleActiveStepMarkers(lineItem, step.ColourIndex);
            plan.ActivePoint = std::min(plan.ActivePoint, step.DcCount);
            plan.ActiveAcPoint = std::min(plan.ActiveAcPoint, step.AcCount);
            markers.StepSeries = plan.Series.size();
            const int point = std::clamp(plan.ActivePoint, 1, n);
            const PlotPoints &points = *series.Points;
            markers.ActivePoint = std::pair{points.X[static_cast<std::size_t>(point - 1)],
                    points.Y[static_cast<std::size_t>(point - 1)]};
            plan.Markers = std::move(markers);
        }
        plan.Series.push_back(std::move(series));
    });
    plan.SeriesCount = std::max(seriesCount, highestPosition + 1);
    return plan;
}

} // namespace ovalis::processing
