/*
 * Checks ComputeStepReport and the layers around it against figures worked by hand and against a
 * numpy script. Steps are built in memory point by point and handed over with a
 * StepReportSettings; the StepReportRecord and the optional SpecialParameterFigure are then
 * compared field by field. Further tests turn typed controls into settings with
 * readStepReportSettings and write reports into an OpenDataStore by block, cycle and step. The
 * numpy tests give the same random steps to the engine and to Python. Points, blocks, cycles and
 * steps count from 1, so index 0 of a step's arrays is no measured point.
 */
#include "core/processing/views/StepReport.h"

#include "core/processing/numerics/LeastSquares.h"
#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace ovalis::processing {
namespace {

    // Expected wherever a slope cannot be fitted: no window point, only the step's last point, or
    // no spread in x, as for E over a constant current.
    constexpr double S = LeastSquaresSentinel;

    // Appends one point per entry of `t`, so `e` and `i` must be at least as long. The points end
    // up at indexes 1 to t.size().
    data::StepRecord makeStep(const std::vector<double> &t, const std::vector<double> &e,
            const std::vector<double> &i)
    {
        data::StepRecord s;
        for (std::size_t k = 0; k < t.size(); ++k)
            s.appendDcPoint(t[k], e[k], i[k]);
        return s;
    }

    /// Four points worked by hand: E 1 3 2 6 V, I 0.1 0.2 0.2 0.5 A at 0 1 2 3 s.
    data::StepRecord handStep()
    {
        return makeStep({0, 1, 2, 3}, {1, 3, 2, 6}, {0.1, 0.2, 0.2, 0.5});
    }

    // Sets the statistics window alone; the special parameter keeps its defaults. Both ends belong
    // to the window: window(1, 2) on handStep() takes the points at 1 s and 2 s.
    StepReportSettings window(double t1, double t2)
    {
        StepReportSettings s;
        s.T1 = t1;
        s.T2 = t2;
        return s;
    }

    TEST(StepReport, WindowStatisticsWorkedByHand)
    {
        struct Case
        {
            const char *name;
            double t1, t2;
            double eMax, eMin, eMean, eRange, eSlope;
            double iMax, iMin, iMean, iRange, iSlope;
            double resistance, ratio, charge, energy;
        };

        // For the whole step the sums of t and t² are 6 and 14, that of E is 12 and that of t·E is
        // 25, so the slope is (6·12 - 4·25) / (6·6 - 4·14) = 1.4. The resistance is the slope of E
        // over I: (1·12 - 4·4.1) / (1 - 4·0.34) = 1.1 / 0.09. The charge uses trapezoids, 0.15 +
        // 0.2 + 0.35 = 0.7, while the energy takes the power at the start of each interval, 0.1 +
        // 0.6 + 0.4 = 1.1.
        const Case cases[] = {
                {"whole step", 0, WholeStepWindowEnd, 6, 1, 3, 5, 1.4, 0.5, 0.1, 0.25, 0.4, 0.12,
                        1.1 / 0.09, 12.5, 0.7, 1.1},
                // A flat current: its range is 0, so the ratio is 999999 and E(I) has no slope.
                {"two points", 1, 2, 3, 2, 2.5, 1, -1, 0.2, 0.2, 0.2, 0, 0, S, FlatCurrentRatio,
                        0.2, 0.6},
                // One window point: its slopes take the next point with it.
                {"T1 = T2", 1, 1, 3, 3, 3, 0, -1, 0.2, 0.2, 0.2, 0, 0, S, FlatCurrentRatio, 0, 0},
                // Only the last point: no next point, no slope.
                {"last point", 3, 3, 6, 6, 6, 0, S, 0.5, 0.5, 0.5, 0, S, S, FlatCurrentRatio, 0, 0},
                {"empty", 10, 20, -99999999.0, 99999999.0, 0, 199999998.0, S, -99999999.0,
                        99999999.0, 0, 199999998.0, S, S, 1.0, 0, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            data::StepReportRecord r;
            ComputeStepReport(handStep(), 7, window(c.t1, c.t2), r);
            EXPECT_DOUBLE_EQ(r.PotentialMax, c.eMax);
            EXPECT_DOUBLE_EQ(r.PotentialMin, c.eMin);
            EXPECT_DOUBLE_EQ(r.PotentialMean, c.eMean);
            // In the empty window maximum and minimum are -99999999 and 99999999. Their distance
            // is still reported as a positive range, 199999998 for both quantities, which is why
            // the ratio comes out as 1.
            EXPECT_DOUBLE_EQ(r.PotentialRange, c.eRange);
            EXPECT_NEAR(r.PotentialSlope, c.eSlope, 1e-12);
            EXPECT_DOUBLE_EQ(r.CurrentMax, c.iMax);
            EXPECT_DOUBLE_EQ(r.CurrentMin, c.iMin);
            EXPECT_DOUBLE_EQ(r.CurrentMean, c.iMean);
            EXPECT_NEAR(r.CurrentRange, c.iRange, 1e-15);
            EXPECT_NEAR(r.CurrentSlope, c.iSlope, 1e-12);
            EXPECT_NEAR(r.PolarisationResistance, c.resistance, 1e-9);
            EXPECT_NEAR(r.RangeRatio, c.ratio, 1e-9);
            EXPECT_NEAR(r.WorkingCharge, c.charge, 1e-15);
            EXPECT_NEAR(r.Energy, c.energy, 1e-15);
            // The window does not touch the copies, the work time or the stationary values.
            EXPECT_EQ(r.WorkTime, 3.0);
            EXPECT_EQ(r.PhysicalCycle, 7);
            EXPECT_DOUBLE_EQ(r.StationaryPotential, 4.0); // t = 2 s is exactly 1 s before the end
            EXPECT_DOUBLE_EQ(r.StationaryCurrent, 0.35);
            // The mean of the products at 2 s and 3 s, (0.4 + 3) / 2 = 1.7, and not the product of
            // the two means, which would be 4 · 0.35 = 1.4.
            EXPECT_DOUBLE_EQ(r.StationaryPower, 1.7);
        }
    }

    // The copied doubles all differ, so a field taken from the wrong source would show. Some names
    // change on the way: Control arrives as InstrumentMode and DeviceComment as CompletionText.
    TEST(StepReport, CopiesStationaryValuesAndWhatIsNeverRead)
    {
        data::StepRecord s = makeStep({5, 5.25, 5.5, 6}, {1, 2, 3, 4}, {1, 1, 1, 1});
        s.DeviceComment = "Завершено по времени";
        s.AcCount = 12;
        s.OcpBefore = 0.1;
        s.OcpAfter = 0.2;
        s.SettlingPotential = 0.3;
        s.SettlingCurrent = 0.4;
        s.ScanRate = 0.05;
        s.Control = 2;
        // Arrives as TimeFromStart. The report's own WorkTime is the time of the last DC point,
        // 6.0 here although the step begins at 5 s, so it is a time stamp and not a duration.
        s.WorkTime = 1234.5;
        s.SettlingCharge = 0.6;
        s.TechniqueCode = 4;
        data::StepReportRecord r;
        ComputeStepReport(s, 3, {}, r);
        EXPECT_EQ(r.CompletionText, "Завершено по времени");
        EXPECT_EQ(r.DcCount, 4);
        EXPECT_EQ(r.AcCount, 12);
        EXPECT_EQ(r.OcpBefore, 0.1);
        EXPECT_EQ(r.OcpAfter, 0.2);
        EXPECT_EQ(r.SettlingPotential, 0.3);
        EXPECT_EQ(r.SettlingCurrent, 0.4);
        EXPECT_EQ(r.ScanRate, 0.05);
        EXPECT_EQ(r.InstrumentMode, 2);
        EXPECT_EQ(r.TimeFromStart, 1234.5);
        EXPECT_EQ(r.SettlingCharge, 0.6);
        EXPECT_EQ(r.Technique, 4);
        EXPECT_EQ(r.WorkTime, 6.0);
        // Every point lies within 1 s of the last: the stationary values are whole-step means.
        EXPECT_DOUBLE_EQ(r.StationaryPotential, 2.5);
        EXPECT_DOUBLE_EQ(r.StationaryPower, 2.5);
        // A constant current I0 over the step: charge I0 (t[n] - t[1]).
        EXPECT_DOUBLE_EQ(r.WorkingCharge, 1.0);

        // Arrays shorter than their count are read only as far as they reach; an empty step
        // leaves the record as it was.
        data::StepRecord torn = s;
        torn.DcCount = 9;
        // Three elements leave only the points at 5 and 5.25 s, since index 0 is no point. The
        // work time comes from the last point still present, while DcCount is reported as stated.
        torn.T.resize(3);
        ComputeStepReport(torn, 3, {}, r);
        EXPECT_EQ(r.WorkTime, 5.25);
        EXPECT_EQ(r.DcCount, 9);
        data::StepRecord empty;
        empty.TechniqueCode = 1;
        // `r` still holds the previous result. Technique staying 4 instead of turning to 1 shows
        // that a step without points returns before even the plain copies are made.
        ComputeStepReport(empty, 1, {}, r);
        EXPECT_EQ(r.Technique, 4);
        EXPECT_EQ(r.WorkTime, 5.25);
    }

    /// E 0 1 3 1 0 2 2 V at 0..6 s: with bounds 1..3 V, points 2-4 are one run and 6-7 another.
    data::StepRecord twoRuns()
    {
        // With points one second apart, an integral is the plain sum of the values it covers.
        // Point 5, at 0 V between the runs, lies outside the bounds and so shows whether a figure
        // uses only the selected points or the whole span.
        return makeStep({0, 1, 2, 3, 4, 5, 6}, {0, 1, 3, 1, 0, 2, 2}, {1, 1, 1, 1, 1, 1, 1});
    }

    // The mean uses the selected points alone: over the whole step it is 9 / 5 = 1.8, without
    // point 5. Slope and integral run over every point from the first selected to the last, so the
    // whole-step slope is fitted to all six points 2 to 7 and gives 3 / 105 = 0.5 / 17.5.
    TEST(StepReport, SpecialParameterOperatorsSelectionsAndBaselines)
    {
        struct Case
        {
            const char *name;
            SpecialOperator op;
            SpecialSelection selection;
            SpecialBaseline baseline;
            double level;
            SpecialSide side;
            double value;
            // Point numbers in the order the selection is walked: FromEnd goes backwards, so
            // `first` is 7 and `last` is 6. Where values tie, the point met first keeps the index,
            // 2 before 4 going forward and 7 before 6 going back.
            int first, last, maxIdx, minIdx;
        };

        using Op = SpecialOperator;
        using Sel = SpecialSelection;
        using B = SpecialBaseline;
        using Side = SpecialSide;
        // The integral multiplies each value, less its baseline, by the time to the next point.
        // With level 1, points 2 to 6 give 0 + 2 + 0 - 1 + 1 = 2; Above keeps the 3 and Below the
        // -1. With the end value 2 as baseline they give -1 + 1 - 1 - 2 + 0 = -3. Between the
        // bounds the baseline climbs by 0.2 per second from 1 to 2, leaving 0 + 1.8 - 0.4 - 1.6 +
        // 0.2 = 0. The level 9 in three rows must have no effect.
        const Case cases[] = {
                {"mean, first run", Op::Mean, Sel::FromStart, B::Zero, 0, Side::All, 5.0 / 3, 2, 4,
                        3, 2},
                {"mean, last run", Op::Mean, Sel::FromEnd, B::Zero, 0, Side::All, 2, 7, 6, 7, 7},
                {"mean, whole step", Op::Mean, Sel::WholeStep, B::Zero, 0, Side::All, 1.8, 2, 7, 3,
                        2},
                {"maximum", Op::Maximum, Sel::WholeStep, B::Zero, 0, Side::All, 3, 2, 7, 3, 2},
                {"minimum", Op::Minimum, Sel::FromEnd, B::Zero, 0, Side::All, 2, 7, 6, 7, 7},
                {"range", Op::MaximumRange, Sel::FromStart, B::Zero, 0, Side::All, 2, 2, 4, 3, 2},
                {"slope, first run", Op::TimeSlope, Sel::FromStart, B::Zero, 0, Side::All, 0, 2, 4,
                        3, 2},
                {"slope, whole step", Op::TimeSlope, Sel::WholeStep, B::Zero, 0, Side::All,
                        0.5 / 17.5, 2, 7, 3, 2},
                {"integral, first run", Op::TimeIntegral, Sel::FromStart, B::Zero, 0, Side::All, 5,
                        2, 4, 3, 2},
                // Two points are no integral; the step's last point adds no interval.
                {"integral, two points", Op::TimeIntegral, Sel::FromEnd, B::Zero, 0, Side::All, 0,
                        7, 6, 7, 7},
                {"integral, whole step", Op::TimeIntegral, Sel::WholeStep, B::Zero, 0, Side::All, 7,
                        2, 7, 3, 2},
                {"level", Op::TimeIntegral, Sel::WholeStep, B::Level, 1, Side::All, 2, 2, 7, 3, 2},
                {"level, above", Op::TimeIntegral, Sel::WholeStep, B::Level, 1, Side::Above, 3, 2,
                        7, 3, 2},
                {"level, below", Op::TimeIntegral, Sel::WholeStep, B::Level, 1, Side::Below, -1, 2,
                        7, 3, 2},
                {"selection start", Op::TimeIntegral, Sel::WholeStep, B::SelectionStart, 9,
                        Side::All, 2, 2, 7, 3, 2},
                {"selection end", Op::TimeIntegral, Sel::WholeStep, B::SelectionEnd, 9, Side::All,
                        -3, 2, 7, 3, 2},
                {"between bounds", Op::TimeIntegral, Sel::WholeStep, B::BetweenBounds, 9, Side::All,
                        0, 2, 7, 3, 2},
                {"between bounds, above", Op::TimeIntegral, Sel::WholeStep, B::BetweenBounds, 0,
                        Side::Above, 2, 2, 7, 3, 2},
                {"between bounds, below", Op::TimeIntegral, Sel::WholeStep, B::BetweenBounds, 0,
                        Side::Below, -2, 2, 7, 3, 2},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            StepReportSettings s;
            s.Special = {SpecialOperand::Potential, c.op, BoundQuantity::Potential, 1.0, 3.0,
                    c.baseline, c.level, c.selection, c.side};
            data::StepReportRecord r;
            SpecialParameterFigure figure;
            ComputeStepReport(twoRuns(), 1, s, r, &figure);
            EXPECT_NEAR(r.SpecialParameter, c.value, 1e-12);
            EXPECT_EQ(figure.Value, r.SpecialParameter);
            EXPECT_EQ(figure.First, c.first);
            EXPECT_EQ(figure.Last, c.last);
            EXPECT_EQ(figure.MaxIndex, c.maxIdx);
            EXPECT_EQ(figure.MinIndex, c.minIdx);
        }
    }

    TEST(StepReport, SpecialParameterFiguresAndDegenerateSelections)
    {
        StepReportSettings s;
        s.Special = {SpecialOperand::Potential, SpecialOperator::TimeIntegral,
                BoundQuantity::Potential, 1.0, 3.0, SpecialBaseline::Zero, 0.0,
                SpecialSelection::FromStart, SpecialSide::Above};
        data::StepReportRecord r;
        SpecialParameterFigure figure;
        ComputeStepReport(twoRuns(), 1, s, r, &figure);
        EXPECT_EQ(figure.SelectedPoints, (std::vector<int>{2, 3, 4}));
        // One hatch belongs to each interval. The third runs from point 4 to point 5, which is not
        // selected, and is marked Added: the run's last point needs a following time to have an
        // interval at all.
        ASSERT_EQ(figure.Hatch.size(), 3U);
        EXPECT_EQ(figure.Hatch[2].Index, 4);
        EXPECT_EQ(figure.Hatch[2].Neighbour, 5);
        EXPECT_TRUE(figure.Hatch[2].Added);

        // Nothing inside the bounds: every operator gives 0.
        for (SpecialOperator op : {SpecialOperator::Maximum, SpecialOperator::Minimum,
                     SpecialOperator::Mean, SpecialOperator::MaximumRange}) {
            s.Special.Operator = op;
            s.Special.Low = 10.0;
            s.Special.High = 20.0;
            ComputeStepReport(twoRuns(), 1, s, r, &figure);
            EXPECT_EQ(r.SpecialParameter, 0.0);
            // The figure still held the integral's result before this loop, so the zeros show that
            // a selection without points resets it.
            EXPECT_EQ(figure.First, 0);
            EXPECT_EQ(figure.MaxIndex, 0);
        }

        // A line between two bounds at one time is the level of the first, not a sentinel
        // slope: times 0 1 2 3 1 5 with the bounds on t = 1 select points 2 and 5.
        const data::StepRecord backwards =
                makeStep({0, 1, 2, 3, 1, 5}, {5, 1, 2, 4, 7, 9}, {0, 0, 0, 0, 0, 0});
        s.Special = {SpecialOperand::Potential, SpecialOperator::TimeIntegral, BoundQuantity::Time,
                1.0, 1.0, SpecialBaseline::BetweenBounds, 0.0, SpecialSelection::WholeStep,
                SpecialSide::All};
        ComputeStepReport(backwards, 1, s, r, &figure);
        // The baseline is 1 throughout. Points 3 and 4 count although their times lie outside the
        // bounds, because they stand between the selected points 2 and 5; point 4 counts
        // negatively since the next time goes back from 3 to 1, and point 5 takes point 6 as its
        // end. The sum is 0 + 1 - 6 + 24 = 19.
        EXPECT_DOUBLE_EQ(r.SpecialParameter, 0 + 1 * 1 + 3 * (1 - 3) + 6 * (5 - 1));
        EXPECT_EQ(figure.BaselineSlope, 0.0);
        EXPECT_EQ(figure.BaselineIntercept, 1.0);
    }

    TEST(StepReport, TypedControlsBecomeSiSettings)
    {
        StepReportControls c;
        c.Edit25 = "1,5";
        c.Edit26 = "10";
        c.Units.ComboBox15 = 1; // mA
        c.Units.ComboBox16 = 1; // mV
        c.ComboBox22 = SpecialOperand::Power;
        c.ComboBox24 = BoundQuantity::Current;
        // The bounds are on the current, so they are read in its unit: 200 and 500 mA become 0.2
        // and 0.5 A.
        c.Edit8 = "200";
        c.Edit9 = "500";
        c.Baseline = SpecialBaseline::Level;
        c.Edit10 = "3";
        Result<StepReportSettings> s = readStepReportSettings(c, ',');
        ASSERT_TRUE(s);
        EXPECT_EQ(s->T1, 1.5);
        EXPECT_EQ(s->T2, 10.0);
        EXPECT_DOUBLE_EQ(s->Special.Low, 0.2);
        EXPECT_DOUBLE_EQ(s->Special.High, 0.5);
        EXPECT_DOUBLE_EQ(s->Special.Level, 0.003); // power levels are typed in the current unit

        // The power of the points whose current lies in 0.2..0.5 A: 0.6, 0.4 and 3 W.
        data::StepReportRecord r;
        StepReportSettings mean = *s;
        mean.Special.Operator = SpecialOperator::Mean;
        mean.Special.Selection = SpecialSelection::WholeStep;
        // Both bounds must count as inside, since the currents 0.2, 0.2 and 0.5 A lie exactly on
        // them; only the point at 0.1 A stays out.
        ComputeStepReport(handStep(), 1, mean, r);
        EXPECT_DOUBLE_EQ(r.SpecialParameter, 4.0 / 3.0);

        // "Считать за все время" ignores the window texts; a level not in use is not read.
        c.CheckBox61 = true;
        c.Edit25 = "абв";
        c.Baseline = SpecialBaseline::BetweenBounds;
        c.Edit10 = "x";
        s = readStepReportSettings(c, ',');
        ASSERT_TRUE(s);
        EXPECT_EQ(s->T1, 0.0);
        EXPECT_EQ(s->T2, WholeStepWindowEnd);
        EXPECT_EQ(s->Special.Level, 0.0);
        // Points before zero are then out of the window.
        ComputeStepReport(makeStep({-1, 0, 1}, {9, 1, 3}, {0, 0, 0}), 1, *s, r);
        EXPECT_EQ(r.PotentialMax, 3.0);
        EXPECT_EQ(r.PotentialMean, 2.0);

        // Spoils a window end, a bound and the level in turn. Edit10 still holds "x" during the
        // first two rounds, yet the message has to carry the spoiled text, so an unreadable level
        // must not hide an error in the window or the bounds.
        for (auto bad : {&StepReportControls::Edit26, &StepReportControls::Edit8,
                     &StepReportControls::Edit10}) {
            StepReportControls wrong = c;
            wrong.CheckBox61 = false;
            wrong.Edit25 = "0";
            // Edit10 is read for this baseline, unlike for BetweenBounds above; without this line
            // the third round would have nothing to refuse.
            wrong.Baseline = SpecialBaseline::SelectionEnd;
            wrong.*bad = "1-2";
            const Result<StepReportSettings> failed = readStepReportSettings(wrong, ',');
            ASSERT_FALSE(failed);
            EXPECT_NE(failed.message().find("1-2"), std::string::npos);
        }
    }

    TEST(StepReport, TheStoreIsAddressedOnlyInsideTheOpenData)
    {
        data::OpenDataStore store;
        data::DataBlock block;
        block.step(1, 1) = handStep();
        block.step(3, 2) = twoRuns();
        block.cycle(3).PhysicalCycle = 30;
        store.appendBlock(std::move(block));
        store.ReportValues.entry(1, 2, 1).Technique = 8; // as the import leaves it
        // Five addresses have one part out of range, and the last names a step that was given no
        // points. ComputeStepReport must write nothing for them, and reading the same addresses
        // back has to give a work time of 0 instead of failing.
        for (auto [b, c, s] :
                {std::tuple{0, 1, 1}, {2, 1, 1}, {1, 0, 1}, {1, 101, 1}, {1, 1, 11}, {1, 2, 1}}) {
            ComputeStepReport(store, b, c, s, {});
            EXPECT_EQ(store.ReportValues.at(b, c, s).WorkTime, 0.0);
        }
        EXPECT_EQ(store.ReportValues.at(1, 2, 1).Technique, 8);

        SpecialParameterFigure figure;
        figure.First = 99;
        StepReportSettings settings;
        settings.Special.Operator = SpecialOperator::Mean;
        settings.Special.Bound = BoundQuantity::Potential;
        settings.Special.Low = 1.0;
        settings.Special.High = 3.0;
        // One call reports on the steps of the block, while the figure is filled for the step
        // named by 1, 3, 2 alone. That step is twoRuns(), whose first run has the mean 5 / 3; the
        // 99 set above must be overwritten.
        ComputeBlockReports(store, 1, settings, {1, 3, 2, 1, 1, 0}, &figure);
        EXPECT_EQ(store.ReportValues.at(1, 1, 1).WorkTime, 3.0);
        EXPECT_EQ(store.ReportValues.at(1, 3, 2).PhysicalCycle, 30);
        EXPECT_TRUE(figure.Computed);
        EXPECT_EQ(figure.First, 2);
        EXPECT_DOUBLE_EQ(figure.Value, 5.0 / 3.0);

        // A step edited and computed again gets fresh values.
        store.block(1).step(1, 1).T[4] = 13.0;
        // T[4] is the time of the step's last point, so the work time moves from 3 to 13. Cycle 9,
        // step 9 holds no data: the block's reports are still computed, but Computed turns false
        // and the earlier figure no longer counts.
        ComputeBlockReports(store, 1, settings, {1, 9, 9, 1, 1, 0}, &figure);
        EXPECT_EQ(store.ReportValues.at(1, 1, 1).WorkTime, 13.0);
        EXPECT_FALSE(figure.Computed);
    }

    /// The same statistics in numpy from the raw sums, summed in the engine's order.
    const char *const ReplicaScript = R"PY(
def total(a):
    return float(np.cumsum(a)[-1]) if len(a) else 0.0
def ls(x, y):
    n = float(len(x)); sx = total(x); sy = total(y); sxy = total(x * y); sxx = total(x * x)
    d = sx * sx - n * sxx
    if d == 0.0:
        return 99999999.0, 99999999.0
    return (sx * sy - n * sxy) / d, (sx * sxy - sxx * sy) / d
names = ['emax', 'emin', 'emean', 'imax', 'imin', 'imean', 'eslope', 'islope', 'rpol',
         'charge', 'energy', 'se', 'si', 'sp', 'spslope', 'spicpt', 'fitslope']
res = {k: [] for k in names}
pos = 0
for k, n in enumerate(inp['n'].astype(int)):
    t = inp['t'][pos:pos + n]; e = inp['e'][pos:pos + n]; i = inp['i'][pos:pos + n]; pos += n
    t1, t2 = inp['w'][2 * k], inp['w'][2 * k + 1]
    inw = (t >= t1) & (t <= t2)
    idx = np.nonzero(inw)[0]
    m = len(idx)
    res['emax'].append(e[idx].max() if m else -99999999.0)
    res['emin'].append(e[idx].min() if m else 99999999.0)
    res['imax'].append(i[idx].max() if m else -99999999.0)
    res['imin'].append(i[idx].min() if m else 99999999.0)
    res['emean'].append(total(e[idx]) / m if m else 0.0)
    res['imean'].append(total(i[idx]) / m if m else 0.0)
    if m == 0 or (m == 1 and idx[0] == n - 1):
        span = None
    else:
        span = slice(idx[0], idx[0] + (m if m > 1 else 2))
    res['eslope'].append(ls(t[span], e[span])[0] if span else 99999999.0)
    res['islope'].append(ls(t[span], i[span])[0] if span else 99999999.0)
    res['rpol'].append(ls(i[span], e[span])[0] if span else 99999999.0)
    pair = inw[:-1] & inw[1:]
    dt = t[1:] - t[:-1]
    res['charge'].append(total((((i[:-1] + i[1:]) * dt) / 2.0)[pair]))
    res['energy'].append(total((e[:-1] * i[:-1] * dt)[pair]))
    j = n - 1
    while j >= 0 and t[n - 1] - t[j] <= 1.0:
        j -= 1
    last = slice(n - 1, j, -1) if j >= 0 else slice(n - 1, None, -1)
    res['se'].append(total(e[last]) / len(e[last]))
    res['si'].append(total(i[last]) / len(i[last]))
    res['sp'].append(total((e * i)[last]) / len(e[last]))
    if m and idx[-1] - idx[0] >= 2:
        sl = slice(idx[0], idx[-1] + 1)
        a, b = ls(t[sl], e[sl])
    else:
        a, b = 0.0, 0.0
    res['spslope'].append(a); res['spicpt'].append(b)
    res['fitslope'].append(np.polyfit(t[span], e[span], 1)[0] if span and m > 2 else 0.0)
for k in names:
    out[k] = res[k]
)PY";

    // Steps and settings belong together by index. `inputs` carries the same points end to end for
    // Python, with "n" giving each step's length to cut them apart again and "w" two window ends
    // per step, so everything must be appended in the same order.
    struct RandomSteps
    {
        std::vector<data::StepRecord> steps;
        std::vector<StepReportSettings> settings;
        test::ReferenceArrays inputs;
    };

    /// Steps of 2..400 points starting at `start` s, with windows that may hold none, one or
    /// every point.
    RandomSteps randomSteps(int count, double start, std::uint64_t seed)
    {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::uniform_int_distribution<int> points(2, 400);
        RandomSteps r;
        // These references stay in use while "n" and "w" are added to r.inputs below, so the
        // container must not move its elements when it grows.
        std::vector<double> &t = r.inputs["t"];
        std::vector<double> &e = r.inputs["e"];
        std::vector<double> &i = r.inputs["i"];
        for (int k = 0; k < count; ++k) {
            const int n = points(random);
            data::StepRecord step;
            double time = start + u(random);
            for (int p = 0; p < n; ++p) {
                // At least 0.01 s between points keeps the times strictly rising, so a fit over
                // two or more of them has a spread to work with.
                time += 0.01 + 0.5 * u(random);
                step.appendDcPoint(time, -1.0 + 2.0 * u(random), 1e-3 * (u(random) - 0.3));
                t.push_back(step.T.back());
                e.push_back(step.E.back());
                i.push_back(step.I.back());
            }
            const double first = step.T[1];
            const double last = step.T[static_cast<std::size_t>(n)];
            // Both ends are drawn from 1 s before the first point to 1 s after the last. If both
            // fall before it, after it or between two neighbours, the window is empty. Every tenth
            // step gets a window over all its points instead.
            double a = first - 1.0 + (last - first + 2.0) * u(random);
            double b = first - 1.0 + (last - first + 2.0) * u(random);
            if (k % 10 == 0) {
                a = first - 1.0;
                b = last;
            }
            StepReportSettings s;
            s.T1 = std::min(a, b);
            s.T2 = std::max(a, b);
            s.Special.Operand = SpecialOperand::Potential;
            // The special slope uses the same time limits as the window but treats few points
            // differently: the script expects slope and intercept 0 below three points, where the
            // window's slope still works with two.
            s.Special.Operator = SpecialOperator::TimeSlope;
            s.Special.Bound = BoundQuantity::Time;
            s.Special.Low = s.T1;
            s.Special.High = s.T2;
            s.Special.Selection = SpecialSelection::WholeStep;
            r.inputs["n"].push_back(n);
            r.inputs["w"].push_back(s.T1);
            r.inputs["w"].push_back(s.T2);
            r.steps.push_back(std::move(step));
            r.settings.push_back(s);
        }
        return r;
    }

    TEST(StepReport, AgreesWithANumpyReplicaOfItsRawSums)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        const RandomSteps steps = randomSteps(50, 0.0, 20261212);
        const test::ReferenceArrays ref = test::runPythonReference(ReplicaScript, steps.inputs);
        ASSERT_FALSE(ref.empty());
        // The tolerance is relative. An expected 0, such as the charge of a window without two
        // neighbouring points, must be met exactly, while a sentinel of 99999999 is allowed about
        // 0.1.
        auto near = [](double ours, double theirs) {
            EXPECT_NEAR(ours, theirs, 1e-9 * std::fabs(theirs)) << theirs;
        };
        for (std::size_t k = 0; k < steps.steps.size(); ++k) {
            SCOPED_TRACE(k);
            data::StepReportRecord r;
            SpecialParameterFigure figure;
            ComputeStepReport(steps.steps[k], 1, steps.settings[k], r, &figure);
            near(r.PotentialMax, ref.at("emax")[k]);
            near(r.PotentialMin, ref.at("emin")[k]);
            near(r.PotentialMean, ref.at("emean")[k]);
            near(r.CurrentMax, ref.at("imax")[k]);
            near(r.CurrentMin, ref.at("imin")[k]);
            near(r.CurrentMean, ref.at("imean")[k]);
            near(r.PotentialSlope, ref.at("eslope")[k]);
            near(r.CurrentSlope, ref.at("islope")[k]);
            near(r.PolarisationResistance, ref.at("rpol")[k]);
            near(r.WorkingCharge, ref.at("charge")[k]);
            near(r.Energy, ref.at("energy")[k]);
            near(r.StationaryPotential, ref.at("se")[k]);
            near(r.StationaryCurrent, ref.at("si")[k]);
            near(r.StationaryPower, ref.at("sp")[k]);
            near(figure.Slope, ref.at("spslope")[k]);
            near(figure.Intercept, ref.at("spicpt")[k]);
        }
    }

    TEST(StepReport, SlopesOnLargeTimesStayNearNumpyPolyfit)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        // A day into the experiment the raw sums lose about five digits to cancellation (seen up
        // to 8e-6 relative on these steps); polyfit centres its data and does not.
        const RandomSteps steps = randomSteps(50, 86400.0, 7);
        const test::ReferenceArrays ref = test::runPythonReference(ReplicaScript, steps.inputs);
        ASSERT_FALSE(ref.empty());
        for (std::size_t k = 0; k < steps.steps.size(); ++k) {
            // The script writes 0 for windows of fewer than three points, where it makes no
            // polyfit; those steps are passed over below.
            const double fitted = ref.at("fitslope")[k];
            if (fitted == 0.0)
                continue;
            SCOPED_TRACE(k);
            data::StepReportRecord r;
            ComputeStepReport(steps.steps[k], 1, steps.settings[k], r);
            EXPECT_NEAR(r.PotentialSlope, fitted, 1e-4 * std::fabs(fitted));
        }
    }

} // namespace
} // namespace ovalis::processing
