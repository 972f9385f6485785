/*
 * Checks how the open DC data becomes the processing diagram, from the unit factors through the
 * points of one step to the plan of the whole chart. buildStepPoints scales and thins one step and
 * reports the extent of what it made. buildDcDiagram does this for the steps of the store, adds
 * time offsets, series positions, markers, axis ranges and title, and can take over memory or
 * points from an earlier plan. The remaining tests cover the decisions of a redraw pass around it:
 * moving the selection, manual axis ranges, total charge, thinning and hints.
 */
#include "core/processing/views/ProcessingSeries.h"

#include "core/processing/views/ProcessingPass.h"
#include "core/processing/views/ProcessingTitle.h"
#include "core/processing/views/ProcessingUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ovalis::processing {
namespace {

    // Times, potentials and currents are taken index by index over the length of t, so e and i
    // must be at least as long. The node number later decides the position of the step's series in
    // the chart.
    data::StepRecord makeStep(const std::vector<double> &t, const std::vector<double> &e,
            const std::vector<double> &i, std::int32_t node = 10, std::uint8_t shown = 1)
    {
        data::StepRecord s;
        for (std::size_t k = 0; k < t.size(); ++k)
            s.appendDcPoint(t[k], e[k], i[k]);
        s.StepNode = node;
        s.Shown = shown;
        return s;
    }

    /// A step of n points 0, 1, ... s with E = 0.1 k and I = 1e-3.
    data::StepRecord rampStep(int n, std::int32_t node, std::uint8_t shown = 1)
    {
        data::StepRecord s;
        for (int k = 0; k < n; ++k)
            s.appendDcPoint(k, 0.1 * k, 1e-3);
        s.StepNode = node;
        s.Shown = shown;
        return s;
    }

    // Plot points are stored in single precision, so an expected value has to be rounded the same
    // way before an exact comparison.
    float f(double v)
    {
        return static_cast<float>(v);
    }

    TEST(ProcessingUnits, FactorsAndNamesOfTheFiveBoxes)
    {
        struct Case
        {
            UnitChoice choice;
            double current, potential, charge, time, impedance;
            std::string currentName, powerName, chargeName, timeName, impedanceName;
        };

        // A factor multiplies an SI value to give the chosen unit: hours use 1 / 3600 and КОм uses
        // 1e-3. The five numbers choose current, potential, charge, time and impedance in that
        // order. Power has no box of its own, its name follows the current, so мкА brings мкВт.
        const Case cases[] = {
                {{}, 1, 1, 1, 1, 1, "А", "Вт", "Кл", "с.", "Ом"},
                {{2, 1, 3, 1, 3}, 1e6, 1e3, 1e3, 1.0 / 3600, 1e-3, "мкА", "мкВт", "мКл", "часы",
                        "КОм"},
                {{1, 4, 0, 2, 6}, 1e3, 1e12, 1e-6, 1.0 / 60, 1e6, "мА", "мВт", "МКл", "мин",
                        "мкОм"},
                {{4, 2, 5, 0, 0}, 1e12, 1e6, 1e9, 1.0 / 86400, 1e-12, "пА", "пВт", "нКл", "дни",
                        "ТОм"},
                // An item outside its table takes the SI unit.
                {{7, -1, 9, 6, 7}, 1, 1, 1, 1, 1, "А", "Вт", "Кл", "с.", "Ом"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.currentName + " " + c.timeName);
            const ProcessingUnits u = processingUnits(c.choice);
            EXPECT_EQ(u.Current, c.current);
            EXPECT_EQ(u.Potential, c.potential);
            EXPECT_EQ(u.Charge, c.charge);
            EXPECT_EQ(u.Time, c.time);
            EXPECT_EQ(u.Impedance, c.impedance);
            EXPECT_EQ(u.CurrentName, c.currentName);
            EXPECT_EQ(u.PowerName, c.powerName);
            EXPECT_EQ(u.ChargeName, c.chargeName);
            EXPECT_EQ(u.TimeName, c.timeName);
            EXPECT_EQ(u.ImpedanceName, c.impedanceName);
        }
        // The box lists its own time items; the data table's header has names of its own.
        EXPECT_EQ(unitBoxItems(UnitBox::Time),
                (std::vector<std::string>{"День", "Час", "Мин.", "с.", "мс.", "мкс."}));
        EXPECT_EQ(unitBoxItems(UnitBox::Charge).front(), "МКл");
        EXPECT_EQ(unitBoxItems(UnitBox::Impedance).back(), "мкОм");
        // Item 1 is Час in the box, часы on the axis and час in the table header, so the three
        // lists cannot stand in for one another. An item past the end falls back to seconds.
        EXPECT_EQ(dataTableTimeName(1), "час");
        EXPECT_EQ(dataTableTimeName(2), "мин.");
        EXPECT_EQ(dataTableTimeName(8), "с.");
    }

    TEST(DcSeries, EachTypeScalesItsStepAndTitlesItsAxes)
    {
        // ms, mV, mA, mC; a current that is positive, zero and negative.
        const ProcessingUnits u = processingUnits({1, 1, 3, 4, 4});
        // The zero current in the middle tests both the logarithm, which has no value there, and
        // the charge, which must not grow over that interval.
        const data::StepRecord step = makeStep({1, 2, 4}, {0.5, -0.2, 0.1}, {1e-3, 0, -2e-3});
        const double off = 10.0;
        // Repeats the builder's order of rounding: the time with its offset becomes a float first,
        // then the factor is applied in double, then the product becomes a float again.
        auto x = [&](double t) { return f(static_cast<double>(f(t + off)) * 1e3); };

        struct Case
        {
            DcDiagramType type;
            std::vector<float> x, y;
            std::string horizontal, vertical;
        };

        const Case cases[] = {
                {DcDiagramType::Et, {x(1), x(2), x(4)}, {500, -200, 100}, "t, мс.", "Е, мВ"},
                {DcDiagramType::It, {x(1), x(2), x(4)}, {1, 0, -2}, "t, мс.", "I, мА"},
                {DcDiagramType::Pt, {x(1), x(2), x(4)}, {f(0.5e-3 * 1e3), 0, f(-0.2e-3 * 1e3)},
                        "t, мс.", "P, мВт"},
                {DcDiagramType::EI, {1, 0, -2}, {500, -200, 100}, "I, мА", "E, мВ"},
                {DcDiagramType::IE, {500, -200, 100}, {1, 0, -2}, "E, мВ", "I, мА"},
                {DcDiagramType::PE, {500, -200, 100}, {f(0.5e-3 * 1e3), 0, f(-0.2e-3 * 1e3)},
                        "E, мВ", "P, мВт"},
                // log10 of the magnitude, 0 for no current, and no unit factor.
                {DcDiagramType::ELogI, {-3, 0, f(std::log10(2e-3))}, {500, -200, 100}, "Log(I, A)",
                        "E, мВ"},
                // Left rectangles: Q1 = 1 s x 1 mA, Q2 adds 2 s x 0; the last point repeats Q2.
                {DcDiagramType::Qt, {x(1), x(2), x(2)}, {1, 1, 1}, "t, мс.", "Q, мКл"},
                {DcDiagramType::QE, {500, -200, -200}, {1, 1, 1}, "E, мВ", "Q, мКл"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.type));
            PlotPoints p;
            // The arguments are the step, its number of points, the type, the units, the time
            // offset in seconds and the thinning, where 1 keeps each point.
            buildStepPoints(step, 3, c.type, u, off, 1, p);
            EXPECT_EQ(p.X, c.x);
            EXPECT_EQ(p.Y, c.y);
            const AxisTitles titles = dcAxisTitles(c.type, u);
            EXPECT_EQ(titles.Horizontal, c.horizontal);
            EXPECT_EQ(titles.Vertical, c.vertical);
        }
    }

    TEST(DcSeries, EdgeCasesOfTheBuilder)
    {
        const ProcessingUnits si;
        PlotPoints p;
        // One point under Q(t) and Q(E): shown where it is, at charge 0.
        const data::StepRecord single = makeStep({3}, {0.25}, {5e-3});
        // With no interval there is no charge to sum, but the point is still made: its time is 3 s
        // plus the offset of 1 s.
        buildStepPoints(single, 1, DcDiagramType::Qt, si, 1.0, 1, p);
        EXPECT_EQ(p.X, std::vector<float>{4.0F});
        EXPECT_EQ(p.Y, std::vector<float>{0.0F});
        buildStepPoints(single, 1, DcDiagramType::QE, si, 0.0, 1, p);
        EXPECT_EQ(p.X, std::vector<float>{0.25F});
        EXPECT_EQ(p.Y, std::vector<float>{0.0F});

        // The time is rounded to single precision before its factor: not the same float as the
        // product taken in double.
        const ProcessingUnits ms = processingUnits({0, 0, 2, 4, 4});
        // The chosen time makes the two orders of rounding differ. As a float it is about
        // 1000.000366, and times 1e3 this rounds to 1000000.375. The product taken in double is
        // 1000000.3425 and rounds to 1000000.3125, since floats of that size are 0.0625 apart.
        buildStepPoints(makeStep({1000.0003425}, {0}, {0}), 1, DcDiagramType::Et, ms, 0.0, 1, p);
        EXPECT_EQ(p.X[0], f(static_cast<double>(f(1000.0003425)) * 1e3));
        EXPECT_NE(p.X[0], f(1000.0003425 * 1e3));

        // Thinning keeps points 1, 1 + k, ...; the charge still sums every interval.
        const data::StepRecord ramp = rampStep(10, 10);
        // The kept points lie at 0, 4 and 8 s, and each carries the charge up to the end of the
        // interval that follows it. At 4 s five intervals of 1 s x 1e-3 A have been summed, giving
        // 5e-3. Summing over the kept points only would lose the intervals between them.
        buildStepPoints(ramp, 10, DcDiagramType::Qt, si, 0.0, 4, p);
        EXPECT_EQ(p.X, (std::vector<float>{0, 4, 8}));
        EXPECT_EQ(p.Y, (std::vector<float>{f(1e-3), f(5e-3), f(9e-3)}));
    }

    // The extent found while the points are made is that of the points made: over several
    // blocks of points, with NaN among them and the extremes late, thinned or not, for a type
    // of two quantities and for a charge type; all NaN is no extent.
    TEST(DcSeries, TheBuilderBoundsThePointsItMakes)
    {
        const ProcessingUnits si;
        data::StepRecord step;
        constexpr int N = 9'001;
        for (int k = 0; k < N; ++k) {
            // Later the potential jumps to 3 at k = 8999 and the current to -2 at k = 6001, beyond
            // the other values of each. Neither index is a multiple of 3, so thinning by 3 leaves
            // both points out, and an extent taken from the raw data would then be too wide.
            const double e = k % 97 == 5 ? std::nan("") : std::sin(0.01 * k);
            step.appendDcPoint(0.5 * k, k == 8'999 ? 3.0 : e, k == 6'001 ? -2.0 : 1e-3 * k);
        }
        // Finds the range independently of the builder by reading the finished points. NaN is
        // skipped explicitly, because it compares false with any number and could otherwise stay
        // in the result from the first point on.
        const auto bounds = [](const std::vector<float> &v) -> std::optional<PlotRange> {
            std::optional<PlotRange> r;
            for (float single : v) {
                const auto x = static_cast<double>(single);
                if (!std::isnan(x))
                    r = r ? PlotRange{std::min(r->Minimum, x), std::max(r->Maximum, x)}
                          : PlotRange{x, x};
            }
            return r;
        };
        // Two absent ranges count as equal, and present ones must match exactly, as both come from
        // the same floats.
        const auto same = [](const std::optional<PlotRange> &a, const std::optional<PlotRange> &b) {
            return a.has_value() == b.has_value()
                    && (!a || (a->Minimum == b->Minimum && a->Maximum == b->Maximum));
        };
        for (DcDiagramType type : {DcDiagramType::Et, DcDiagramType::EI, DcDiagramType::QE})
            for (int thinning : {1, 3}) {
                SCOPED_TRACE(testing::Message() << static_cast<int>(type) << " / " << thinning);
                PlotPoints p;
                const PlotExtent extent = buildStepPoints(step, N, type, si, 0.0, thinning, p);
                EXPECT_TRUE(same(extent.Horizontal, bounds(p.X)));
                EXPECT_TRUE(same(extent.Vertical, bounds(p.Y)));
                // Without this line the two comparisons above could pass with both ranges absent.
                EXPECT_TRUE(extent.Vertical.has_value());
            }
        PlotPoints p;
        // The horizontal range is still found although no potential is a number, so each axis is
        // bounded on its own.
        const data::StepRecord nan = makeStep({0, 1}, {std::nan(""), std::nan("")}, {0, 0});
        const PlotExtent none = buildStepPoints(nan, 2, DcDiagramType::Et, si, 0.0, 1, p);
        EXPECT_FALSE(none.Vertical.has_value());
        EXPECT_TRUE(same(none.Horizontal, PlotRange{0, 1}));
    }

    data::OpenDataStore storeOfSteps(int blocks, int cycles, int steps, int points)
    {
        data::OpenDataStore store;
        // The node number runs on across cycles and blocks, which gives each step a chart position
        // of its own, starting at 10.
        int node = 10;
        for (int b = 1; b <= blocks; ++b) {
            data::DataBlock block;
            for (int c = 1; c <= cycles; ++c) {
                block.cycle(c).PhysicalCycle = c;
                for (int s = 1; s <= steps; ++s) {
                    block.step(c, s) = rampStep(points, node++);
                    block.step(c, s).ColourIndex = static_cast<std::uint8_t>(s);
                }
            }
            store.appendBlock(std::move(block));
        }
        return store;
    }

    TEST(DcDiagram, TimeSeparationRunsOverStepsCyclesAndBlocks)
    {
        // Two blocks of two cycles of two steps, each step 0..10 s; block 1 cycle 2 step 1 hidden.
        data::OpenDataStore store = storeOfSteps(2, 2, 2, 11);
        // A hidden step takes no time on the axis: the steps after it start where they would if it
        // were missing.
        store.block(1).step(2, 1).Shown = 0;

        struct Case
        {
            TimeSeparation separation;
            std::vector<float> starts; // of the shown steps in drawing order
        };

        // Each step lasts 10 s, and the separation says where the running start goes back to zero.
        // Steps resets it with each cycle, StepsAndCycles with each block, and AllData does not
        // reset it. Block 1 has three shown steps, so under AllData block 2 begins at 30.
        const Case cases[] = {
                {TimeSeparation::AllFromZero, {0, 0, 0, 0, 0, 0, 0}},
                {TimeSeparation::Steps, {0, 10, 0, 0, 10, 0, 10}},
                {TimeSeparation::StepsAndCycles, {0, 10, 20, 0, 10, 20, 30}},
                {TimeSeparation::AllData, {0, 10, 20, 30, 40, 50, 60}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(static_cast<int>(c.separation));
            DcDiagramSettings settings;
            settings.Separation = c.separation;
            const DcDiagramPlan plan =
                    buildDcDiagram(store, store.Selection, settings, shownDcPointTotal(store), 0);
            std::vector<float> starts;
            // The hidden step has an entry in the plan too, eight in all, but it has no points,
            // and front() on its empty list would be undefined.
            for (const DcStepSeries &s : plan.Series)
                if (s.Drawn)
                    starts.push_back(s.points().X.front());
            EXPECT_EQ(starts, c.starts);
            EXPECT_EQ(plan.Series.size(), 8U);
        }
    }

    // A plan built into the memory of an earlier one equals a plan built afresh, whatever the
    // earlier one drew: more or fewer steps, longer or shorter ones, another type or range.
    TEST(DcDiagram, APlanBuiltIntoAnEarlierOnesMemoryEqualsAFreshOne)
    {
        // The active step whole, the others thinned to every third point.
        data::OpenDataStore store = storeOfSteps(1, 2, 3, 40);
        // Step 2 of cycle 1 is active. The shown total is passed in as 60 000 although the store
        // holds far fewer points, which brings on thinning by 3 without building large steps.
        store.Selection = {1, 1, 2, 1, 1, 0};
        constexpr std::int64_t ShownTotal = 60'000;
        data::OpenDataStore longer = storeOfSteps(1, 3, 3, 90);
        longer.block(1).step(1, 2).Shown = 0;
        const data::OpenDataStore single = storeOfSteps(1, 1, 1, 5);
        DcDiagramSettings charge;
        charge.Type = DcDiagramType::QE;
        charge.Separation = TimeSeparation::AllData;
        for (const DcDiagramSettings &settings : {DcDiagramSettings{}, charge}) {
            SCOPED_TRACE(static_cast<int>(settings.Type));
            const DcDiagramPlan fresh =
                    buildDcDiagram(store, store.Selection, settings, ShownTotal, 0);
            for (const data::OpenDataStore *earlier :
                    std::initializer_list<const data::OpenDataStore *>{&store, &longer, &single}) {
                DcDiagramSettings other = settings;
                // The earlier plan is of another type than the one compared, so anything left
                // behind in the reused memory would show up as a difference.
                other.Type = DcDiagramType::PE;
                DcDiagramPlan old = buildDcDiagram(*earlier, earlier->Selection, other, 0, 0);
                // The old plan is moved in and must not be read afterwards; a new one is made for
                // each pass of the loop.
                const DcDiagramPlan reused = buildDcDiagram(
                        store, store.Selection, settings, ShownTotal, 0, std::move(old));
                ASSERT_EQ(reused.Series.size(), fresh.Series.size());
                // Series follow cycle and step order, so entry 1 is the active step and stays
                // whole. These two lines make sure that both kinds of step are present in the
                // comparison.
                EXPECT_EQ(fresh.Series[1].Thinning, 1);
                EXPECT_EQ(fresh.Series[0].Thinning, 3);
                for (std::size_t k = 0; k < fresh.Series.size(); ++k) {
                    EXPECT_EQ(reused.Series[k].points().X, fresh.Series[k].points().X);
                    EXPECT_EQ(reused.Series[k].points().Y, fresh.Series[k].points().Y);
                }
                EXPECT_EQ(reused.Horizontal->Minimum, fresh.Horizontal->Minimum);
                EXPECT_EQ(reused.Horizontal->Maximum, fresh.Horizontal->Maximum);
                EXPECT_EQ(reused.Vertical->Minimum, fresh.Vertical->Minimum);
                EXPECT_EQ(reused.Vertical->Maximum, fresh.Vertical->Maximum);
            }
        }
    }

    // A plan shares the drawn plan's points of a step only while nothing may have changed
    // them: the open data unedited, the same type and units, the same thinning and offset.
    TEST(DcDiagram, APlanSharesTheDrawnOnesPointsOnlyWhereNothingChanged)
    {
        data::OpenDataStore store = storeOfSteps(1, 1, 3, 40);
        store.Selection = {1, 1, 2, 1, 1, 0};
        constexpr std::int64_t ShownTotal = 60'000; // the others thinned to every third point
        // Plans are built through a const reference, so that building does not itself count as
        // access for writing.
        const data::OpenDataStore &reading = store;
        const auto build = [&](const DcDiagramSettings &settings, const DcDiagramPlan *drawn) {
            // The empty argument means no memory to reuse, and drawn is the plan whose points may
            // be shared. A null drawn forces every step to be computed, which gives the reference
            // for equalsFresh.
            return buildDcDiagram(reading, store.Selection, settings, ShownTotal, 0, {}, drawn);
        };
        // What a plan shares it did not rebuild, and the reverse: a series trusts the mark.
        const auto shared = [](const DcDiagramPlan &plan, const DcDiagramPlan &drawn) {
            std::vector<bool> same;
            for (std::size_t k = 0; k < plan.Series.size(); ++k) {
                // Sharing is judged by identity of the Points, not by equal values, since a
                // needless copy with the same numbers must count as rebuilt.
                same.push_back(plan.Series[k].Points == drawn.Series[k].Points);
                EXPECT_NE(plan.Series[k].Rebuilt, same.back()) << k;
            }
            return same;
        };
        // Sharing stale points would keep the plan consistent with the drawn one but not with the
        // data, so the values are compared with a plan that shares nothing.
        const auto equalsFresh = [&](const DcDiagramPlan &plan, const DcDiagramSettings &settings) {
            const DcDiagramPlan fresh = build(settings, nullptr);
            for (std::size_t k = 0; k < fresh.Series.size(); ++k)
                if (plan.Series[k].points().X != fresh.Series[k].points().X
                        || plan.Series[k].points().Y != fresh.Series[k].points().Y)
                    return false;
            return plan.Vertical->Minimum == fresh.Vertical->Minimum
                    && plan.Vertical->Maximum == fresh.Vertical->Maximum;
        };

        const DcDiagramPlan drawn = build({}, nullptr);
        const DcDiagramPlan again = build({}, &drawn);
        EXPECT_EQ(shared(again, drawn), (std::vector<bool>{true, true, true}));

        // Another active step: the two whose thinning changed are computed again.
        store.Selection.ActiveStep = 3;
        // With step 3 active, step 2 goes from whole to thinned and step 3 from thinned to whole.
        // Step 1 is thinned by 3 both times and keeps its points.
        const DcDiagramPlan moved = build({}, &again);
        EXPECT_EQ(shared(moved, again), (std::vector<bool>{true, false, false}));
        EXPECT_TRUE(equalsFresh(moved, {}));

        DcDiagramSettings current;
        current.Type = DcDiagramType::It;
        EXPECT_EQ(shared(build(current, &moved), moved), (std::vector<bool>{false, false, false}));
        DcDiagramSettings milli;
        // Only the potential factor changes here, and that alone is enough to have the points of
        // all three steps computed again.
        milli.Units.Potential = 1e3;
        EXPECT_EQ(shared(build(milli, &moved), moved), (std::vector<bool>{false, false, false}));

        // A write through the store, however small, is seen.
        store.block(1).step(1, 1).E[4] = -7.0;
        // One value of step 1 was written, yet the points of all three steps are computed anew: an
        // edit is noticed for the open data as a whole, not step by step.
        const DcDiagramPlan edited = build({}, &moved);
        EXPECT_EQ(shared(edited, moved), (std::vector<bool>{false, false, false}));
        EXPECT_TRUE(equalsFresh(edited, {}));
        // Elements count from one, so the value written is point 4. Thinning by 3 keeps points 1,
        // 4, 7 and so on, which lets the new value reach the axis range; point 5 would have been
        // left out.
        EXPECT_EQ(edited.Vertical->Minimum, -7.0);
    }

    TEST(DcDiagram, ThinningFollowsTheShownTotal)
    {
        struct Case
        {
            int otherPoints;
            int thinning;
            std::string caption;
        };

        // The active step has 1000 points and a hidden step 70 000 that do not count.
        const Case cases[] = {
                {38999, 1, "Диаграмма обработки"},
                {39000, 2, "Диаграмма обработки, прореживание 2"},
                {999000, 10, "Диаграмма обработки, прореживание 10"},
        };
        for (const Case &c : cases) {
            // With the 1000 points of the active step the totals are 39 999, 40 000 and 1 000 000,
            // the first two on either side of the limit where thinning begins.
            SCOPED_TRACE(c.otherPoints);
            data::OpenDataStore store;
            data::DataBlock block;
            block.step(1, 1) = rampStep(1000, 10);
            block.step(1, 2) = rampStep(c.otherPoints, 11);
            block.step(1, 3) = rampStep(70000, 12, 0);
            store.appendBlock(std::move(block));
            store.Selection = {1, 1, 1, 1, 1, 0};
            const std::int64_t total = shownDcPointTotal(store);
            EXPECT_EQ(total, 1000 + c.otherPoints);
            const DcDiagramPlan plan = buildDcDiagram(store, store.Selection, {}, total, 0);
            ASSERT_EQ(plan.Series.size(), 3U);
            // The active step keeps all its points whatever the total is.
            EXPECT_EQ(plan.Series[0].points().X.size(), 1000U);
            EXPECT_EQ(plan.Series[1].Thinning, c.thinning);
            // Keeping point 1 and then each k-th one leaves (n - 1) div k + 1 points: 39 000
            // points thinned by 2 give 38 999 div 2 + 1 = 19 500.
            EXPECT_EQ(plan.Series[1].points().X.size(),
                    static_cast<std::size_t>((c.otherPoints - 1) / c.thinning + 1));
            EXPECT_FALSE(plan.Series[2].Drawn);
            EXPECT_TRUE(plan.Series[2].points().X.empty());
            EXPECT_EQ(processingCaption(plan.CaptionThinning), c.caption);
        }
    }

    TEST(DcDiagram, SeriesPositionsMarkersAndTitle)
    {
        data::OpenDataStore store;
        data::DataBlock block;
        block.Header.Name = "run.vdf";
        block.step(1, 1) = rampStep(5, 9);
        block.step(1, 1).UserComment = "анодный";
        // The count is set without adding impedance points; it is there only as the upper limit
        // for the active impedance point checked below.
        block.step(1, 1).AcCount = 2;
        block.step(1, 1).ColourIndex = 7;
        block.step(1, 2) = rampStep(3, 2); // a foreign file's number among the fixed series
        block.step(1, 3) = rampStep(3, 11, 0);
        block.step(1, 3).ColourIndex = 4;
        store.appendBlock(std::move(block));
        // The active points 99 and 40 lie beyond the 5 DC points and the count of 2, so the plan
        // has to bring them down.
        store.Selection = {1, 1, 1, 99, 40, 0};

        DcDiagramSettings settings;
        settings.CheckBox3 = true;
        settings.ComboBoxEx1 = 2;
        settings.Title = TitleSource::BlockNameAndStep;
        const DcDiagramPlan plan =
                buildDcDiagram(store, store.Selection, settings, shownDcPointTotal(store), 8);
        ASSERT_EQ(plan.Series.size(), 3U);
        EXPECT_EQ(plan.Series[0].Position, 9);
        EXPECT_EQ(plan.Series[0].PenWidth, 3);
        EXPECT_EQ(plan.Series[1].Position, 12); // past every tree number
        EXPECT_EQ(plan.Series[2].Position, 11);
        // A hidden step keeps its position and colour in the plan even though it is not drawn.
        EXPECT_EQ(plan.Series[2].ColourIndex, 4);
        EXPECT_FALSE(plan.Series[2].Drawn);
        // The highest position is 12 and positions count from zero, so the chart needs 13 series,
        // more than the 8 it had.
        EXPECT_EQ(plan.SeriesCount, 13);
        // The next pass finds the chart grown by the spare and keeps the step where it was.
        EXPECT_EQ(buildDcDiagram(store, store.Selection, settings, shownDcPointTotal(store),
                          plan.SeriesCount)
                          .Series[1]
                          .Position,
                12);

        ASSERT_TRUE(plan.Markers);
        EXPECT_EQ(plan.Markers->ColourIndex, 7);
        EXPECT_EQ(plan.Markers->Series1PointerSize, 4);
        EXPECT_EQ(plan.Markers->Series2PointerSize, 8);
        EXPECT_EQ(plan.Markers->Series2PenWidth, 3);
        EXPECT_EQ(plan.Markers->Series4PointerSize, 7);
        EXPECT_EQ(plan.Markers->Series5PointerSize, 10);
        // StepSeries is an index into Series, so the marked step is looked up in the plan and not
        // stored twice. The bound is asserted before the index is used.
        ASSERT_LT(plan.Markers->StepSeries, plan.Series.size());
        const DcStepSeries &marked = plan.Series[plan.Markers->StepSeries];
        EXPECT_EQ(std::tuple(marked.Cycle, marked.Step), std::tuple(1, 1));
        EXPECT_EQ(marked.points().X.size(), 5U);
        // The active points are kept within the step's counts.
        EXPECT_EQ(plan.ActivePoint, 5);
        EXPECT_EQ(plan.ActiveAcPoint, 2);
        // Active point 5 is the last of the ramp, at 4 s and 0.4 V.
        EXPECT_EQ(plan.Markers->ActivePoint, (std::pair{4.0F, f(0.1 * 4)}));

        ASSERT_TRUE(plan.Title);
        // The block name, the separator and the comment are separate title lines, while Edit2 gets
        // them joined into one text.
        EXPECT_EQ(plan.Title->Lines, (std::vector<std::string>{"run.vdf", ", ", "анодный"}));
        EXPECT_EQ(plan.Title->Edit2Text, "run.vdf, анодный");
        ASSERT_TRUE(plan.Horizontal && plan.Vertical);
        EXPECT_EQ(plan.Horizontal->Minimum, 0.0);
        EXPECT_EQ(plan.Horizontal->Maximum, 4.0);

        // With no open block nothing is drawn and the chart keeps its title.
        const data::OpenDataStore empty;
        const DcDiagramPlan none = buildDcDiagram(empty, empty.Selection, settings, 0, 4);
        EXPECT_TRUE(none.Series.empty());
        EXPECT_FALSE(none.Title);
        // The count passed in comes back unchanged, so a chart without data neither gains nor
        // loses series.
        EXPECT_EQ(none.SeriesCount, 4);
        EXPECT_EQ(processingCaption(none.CaptionThinning), "Диаграмма обработки");
    }

    TEST(ChartTitle, SourcesAndCompositeLines)
    {
        struct Case
        {
            TitleSource source;
            std::string comment;
            std::vector<std::string> lines;
            std::string edit2;
        };

        // A composite title drops its separator when the comment is empty or holds nothing but a
        // line break, which would otherwise leave a dangling comma. A comment of two lines is
        // split for the title, but its parts are joined without a blank for the edit, hence
        // двестроки.
        const Case cases[] = {
                {TitleSource::BlockName, "к", {"блок"}, "блок"},
                {TitleSource::BlockDescription, "к", {"описание"}, "описание"},
                {TitleSource::StepComment, "шаг 1", {"шаг 1"}, "шаг 1"},
                {TitleSource::BlockNameAndStep, "шаг 1", {"блок", ", ", "шаг 1"}, "блок, шаг 1"},
                {TitleSource::BlockDescriptionAndStep, "шаг", {"описание", ", ", "шаг"},
                        "описание, шаг"},
                {TitleSource::BlockNameAndStep, "", {"блок"}, "блок"},
                {TitleSource::BlockNameAndStep, "\r\n", {"блок"}, "блок"},
                {TitleSource::StepComment, "две\r\nстроки", {"две", "строки"}, "двестроки"},
                {TitleSource::Other, "к", {"свой"}, "свой"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.edit2);
            const ChartTitle t = chartTitle(c.source, "блок", "описание", c.comment, "свой");
            EXPECT_EQ(t.Lines, c.lines);
            EXPECT_EQ(t.Edit2Text, c.edit2);
        }
    }

    TEST(ProcessingPass, TheSelectionMovesToTheFirstShownStep)
    {
        data::OpenDataStore store;
        data::DataBlock block;
        block.step(1, 1) = rampStep(3, 10, 0);
        block.step(2, 4) = rampStep(3, 11);
        block.step(2, 5) = rampStep(3, 12);
        store.appendBlock(std::move(block));

        struct Case
        {
            data::DataSelection before;
            bool moved;
            int block, cycle, step;
        };

        // The first shown step is found in block, cycle, step order, which is cycle 2, step 4
        // here. A selection of zeros or of a block that is not open is treated like one on a
        // hidden step, so the function has to accept such numbers.
        const Case cases[] = {
                {{1, 1, 1, 0, 0, 0}, true, 1, 2, 4}, // hidden
                {{1, 2, 5, 0, 0, 0}, false, 1, 2, 5}, // shown
                {{0, 0, 0, 0, 0, 0}, true, 1, 2, 4}, // nothing selected
                {{7, 1, 1, 0, 0, 0}, true, 1, 2, 4}, // beyond the open blocks
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.before.ActiveBlock * 100 + c.before.ActiveStep);
            data::DataSelection s = c.before;
            EXPECT_EQ(moveSelectionToShownStep(store, s), c.moved);
            EXPECT_EQ(s.ActiveBlock, c.block);
            EXPECT_EQ(s.ActiveCycle, c.cycle);
            EXPECT_EQ(s.ActiveStep, c.step);
        }
        store.block(1).step(2, 4).Shown = 0;
        store.block(1).step(2, 5).Shown = 0;
        data::DataSelection s{1, 1, 1, -3, 0, 0};
        // False has two meanings: the selection was already on a shown step, or no step is shown
        // at all. In the second case the selection stays on its hidden step, so the result alone
        // does not prove that the active step is visible.
        EXPECT_FALSE(moveSelectionToShownStep(store, s));
        EXPECT_EQ(s.ActiveStep, 1);
        // Only the lower limit is applied here: -3 and 0 both become 1. The upper limit depends on
        // the step's counts and is applied when the plan is built.
        raiseActivePoints(s);
        EXPECT_EQ(s.ActivePoint, 1);
        EXPECT_EQ(s.ActiveAcPoint, 1);
    }

    TEST(ProcessingPass, ManualAxisRangesAndTheirMessages)
    {
        const std::string horizontal =
                "Для горизонтальной оси максимум должен быть больше минимума!";
        const std::string vertical = "Для вертикальной оси максимум должен быть больше минимума!";

        struct Case
        {
            AxisRangeInput input;
            ChartAxis axis;
            bool manual;
            double minimum, maximum;
            std::string message;
            AxisEdit bad;
        };

        // The inputs are the automatic flag, the maximum text and the minimum text, in that order.
        // Equal bounds are accepted. For maximum 1 and minimum 2 the axis gets minimum 2 and
        // maximum 5 + 1 + 2 = 8, which lies above the minimum whatever the signs are, as the case
        // of -4 with 5 + 4 + 2 = 11 shows.
        const Case cases[] = {
                {{true, "1", "2"}, ChartAxis::Horizontal, false, 0, 0, "", AxisEdit::None},
                {{false, "2", "-1,5"}, ChartAxis::Horizontal, true, -1.5, 2, "", AxisEdit::None},
                {{false, "3", "3"}, ChartAxis::Vertical, true, 3, 3, "", AxisEdit::None},
                // Refused: the axis keeps |current minimum| + |max| + |min| and the new minimum.
                {{false, "1", "2"}, ChartAxis::Horizontal, true, 2, 5 + 1 + 2, horizontal,
                        AxisEdit::None},
                {{false, "-4", "2"}, ChartAxis::Vertical, true, 2, 5 + 4 + 2, vertical,
                        AxisEdit::None},
                // A text that is no number leaves the axis automatic and names its edit.
                {{false, "1-2", "0"}, ChartAxis::Horizontal, false, 0, 0, "1-2", AxisEdit::Maximum},
                {{false, "1", "E5"}, ChartAxis::Vertical, false, 0, 0, "E5", AxisEdit::Minimum},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.input.MaximumText + " " + c.input.MinimumText);
            // The third argument is the axis minimum in force, and its magnitude is the 5 in the
            // sums above.
            const AxisRangeOutcome out = manualAxisRange(c.input, c.axis, -5.0, ',');
            EXPECT_EQ(out.Manual, c.manual);
            EXPECT_EQ(out.Minimum, c.minimum);
            EXPECT_EQ(out.Maximum, c.maximum);
            EXPECT_EQ(out.BadEdit, c.bad);
            // For a text that is no number only the presence of that text in the message is
            // required, as the wording around it is not fixed here.
            if (c.bad == AxisEdit::None)
                EXPECT_EQ(out.Message, c.message);
            else
                EXPECT_NE(out.Message.find(c.message), std::string::npos) << out.Message;
        }
        // Axis limits are written with six significant digits, so a small value keeps its digits
        // instead of being cut at a fixed decimal place.
        EXPECT_EQ(axisRangeText(159.15494, ','), "159,155");
        EXPECT_EQ(axisRangeText(-0.000123456, '.'), "-0.000123456");
    }

    TEST(ProcessingPass, TotalChargeWeightsEachCycleByItsPhysicalCycles)
    {
        data::DataBlock block;
        // Cycle 1 (physical 1): 2 A over 3 s plus 0.5 C settling; a one-point step adds its
        // settling charge only.
        block.step(1, 1) = makeStep({0, 1, 3}, {0, 0, 0}, {2, 2, 2});
        block.step(1, 1).SettlingCharge = 0.5;
        // One point spans no interval, so its current of 9 A adds nothing and the step counts 0.25
        // C.
        block.step(1, 2) = makeStep({0}, {0}, {9});
        block.step(1, 2).SettlingCharge = 0.25;
        block.cycle(1).PhysicalCycle = 1;
        // Cycle 2 (physical 5) stands for cycles 2..5: a trapezoid of 1 A and 3 A over 1 s.
        block.step(2, 1) = makeStep({0, 1}, {0, 0}, {1, 3});
        // The weight is the difference between this physical cycle and the one before it, 5 - 1 =
        // 4.
        block.cycle(2).PhysicalCycle = 5;
        const double total = activeBlockCharge(block);
        // Cycle 1 gives 6 + 0.5 + 0.25 = 6.75 C. Cycle 2 gives (1 + 3) / 2 x 1 s = 2 C, taken four
        // times. Left rectangles, as used for the Q(t) points, would give only 1 C there. The
        // total of 14.75 C reads 14750 in мКл.
        EXPECT_DOUBLE_EQ(total, 6.75 + 4 * 2.0);
        const ChargeReadout mC = chargeReadout(total, processingUnits({0, 0, 3, 3, 4}), ',');
        EXPECT_EQ(mC.Value, "14750");
        EXPECT_EQ(mC.Unit, "мКл");
    }

    TEST(ProcessingPass, CountsHintsAndForcedTimeFromZero)
    {
        // The chart must reach one series beyond the highest node number, and it is not shrunk
        // when it already has more.
        EXPECT_EQ(requiredSeriesCount(4, 30), 31);
        EXPECT_EQ(requiredSeriesCount(31, 30), 31);
        EXPECT_EQ(requiredSeriesCount(40, 30), 40);
        // The values checked agree with total div 20 000 held between 1 and 10, so an empty
        // diagram gets step 1 and a million points get 10 rather than 50.
        EXPECT_EQ(thinningStep(0), 1);
        EXPECT_EQ(thinningStep(39999), 1);
        EXPECT_EQ(thinningStep(40000), 2);
        EXPECT_EQ(thinningStep(1000000), 10);
        // A pass measured at 500 brings no hint; at 731 the hint ends with the measured number
        // itself.
        EXPECT_FALSE(slowPassHint(500));
        EXPECT_EQ(slowPassHint(731).value_or(""),
                "Для ускорения перерисовки отключите выделение активного шага и уменьшите "
                "толщину линий в настройках диаграммы 731");

        struct Case
        {
            TimeFromZeroInputs in;
            bool force;
        };

        // Time from zero is forced when the first or the second input is set, the third is not,
        // and the fourth is. The last two cases each break one of these conditions while both of
        // the first inputs are set.
        const Case cases[] = {
                {{true, false, false, true}, true},
                {{false, true, false, true}, true},
                {{false, false, false, true}, false},
                {{true, true, true, true}, false},
                {{true, true, false, false}, false},
        };
        for (const Case &c : cases)
            EXPECT_EQ(mustForceTimeFromZero(c.in), c.force);
    }

} // namespace
} // namespace ovalis::processing
