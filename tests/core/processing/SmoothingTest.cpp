/*
 * Checks the tools that rewrite measured points: range deletion, the smoothing methods and outlier
 * removal. Typed text goes through a Read function that normalises it into a run; the run is
 * applied to each step that a walk visits, and a summary counts the changed steps and carries an
 * error, a note or a stop. The same work can be split, with ComputeEditPass producing edited
 * copies on a worker and ApplyEditedSteps putting them into the store. Two tests guard such
 * equivalences: worker against in-place run, and fast outlier removal against deletion point by
 * point. Another takes an undo snapshot before each edit and expects the old points back.
 */
#include "core/processing/tools/Smoothing.h"

#include "core/processing/tools/ProcessingScope.h"
#include "core/processing/tools/ToolRunner.h"
#include "core/processing/tools/UndoStore.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <random>
#include <tuple>

namespace ovalis::processing::tools {
namespace {

    using test::points;

    // Both ends are included; from above to gives an empty list.
    std::vector<double> range(int from, int to)
    {
        std::vector<double> v;
        for (int k = from; k <= to; ++k)
            v.push_back(k);
        return v;
    }

    TEST(PointDeletion, RangesAreClampedAndTheLaterPointsMoveDown)
    {
        struct Case
        {
            int first, last;
            bool ac;
            StepOutcome outcome;
            std::vector<double> dc; // E after the deletion (E = 1..20)
            std::vector<double> re; // Re after it (Re = 1..20)
        };

        // The ends are cut to the existing points: 5..800000 leaves the first four, and 0..2
        // deletes points 1 and 2. A range that begins beyond the last point changes nothing. DC
        // and AC points are counted and deleted separately, so the other series keeps its 20
        // points.
        const Case cases[] = {
                {5, 800000, false, StepOutcome::Changed, range(1, 4), range(1, 20)},
                {30, 40, false, StepOutcome::Unchanged, range(1, 20), range(1, 20)},
                {3, 5, false, StepOutcome::Changed,
                        [] {
                            auto v = range(1, 2);
                            auto rest = range(6, 20);
                            v.insert(v.end(), rest.begin(), rest.end());
                            return v;
                        }(),
                        range(1, 20)},
                {1, 20, false, StepOutcome::Changed, {}, range(1, 20)},
                {20, 20, true, StepOutcome::Changed, range(1, 20), range(1, 19)},
                {0, 2, true, StepOutcome::Changed, range(1, 20), range(3, 20)},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
            data::StepRecord step = test::dcStep(range(1, 20), range(101, 120), range(201, 220));
            for (int k = 1; k <= 20; ++k)
                step.appendAcPoint(1000.0 * k, k, -k);
            EXPECT_EQ(DeletePointRange(step, c.first, c.last, c.ac), c.outcome);
            EXPECT_EQ(points(step.E, step.DcCount), c.dc);
            EXPECT_EQ(points(step.Re, step.AcCount), c.re);
            // The guard also keeps back() from being called on the empty list of the case that
            // deletes everything.
            if (!c.ac && step.DcCount > 0) {
                // t and I moved with E.
                EXPECT_EQ(step.I[static_cast<std::size_t>(step.DcCount)], c.dc.back() + 100.0);
                EXPECT_EQ(step.T[static_cast<std::size_t>(step.DcCount)], c.dc.back() + 200.0);
            }
        }
    }

    TEST(PointDeletion, TheTypedRangeIsNormalisedAndTheRunClearsTheFit)
    {
        // The ends typed in reverse are swapped and the lower one is raised to 1, giving 1..8. The
        // corrected numbers also go back into the edit texts.
        Result<DeletionRun> run = ReadDeletion("8", "-3", false, ',');
        ASSERT_TRUE(run.ok());
        EXPECT_EQ(std::tie(run->First, run->Last), std::make_tuple(1, 8));
        EXPECT_EQ(std::tie(run->Edit14, run->Edit15), std::make_tuple("1", "8"));
        // A fraction is accepted and becomes a whole point number: 12,5 gives 12.
        run = ReadDeletion("12,5", "7", true, ',');
        ASSERT_TRUE(run.ok());
        EXPECT_EQ(std::tie(run->First, run->Last), std::make_tuple(7, 12));
        // Text that is not one number is reported as an error; no part of it is used.
        EXPECT_FALSE(ReadDeletion("1-2", "3", false, ',').ok());

        data::OpenDataStore store;
        store.block(2).step(1, 1) = test::dcStep(range(1, 20));
        // A fit made on the old points no longer matches them, so the run has to clear this flag.
        FitResults fit;
        fit.FitValid = 1;
        // The walk calls its visitor with block, cycle and step; this one visits a single step.
        const EditRunSummary summary = RunDeletion(
                store, [](const VisitStep &visit) { visit(2, 1, 1); },
                *ReadDeletion("5", "800000", false, ','), fit);
        EXPECT_EQ(summary.Changed, 1);
        EXPECT_EQ(store.block(2).step(1, 1).DcCount, 4);
        EXPECT_EQ(fit.FitValid, 0);
    }

    TEST(Smoothing, EachMethodOnAWorkedStep)
    {
        // Eleven points are just enough for two windows of ten: points 1..10 and 2..11.
        std::vector<double> spike(11, 1.0);
        spike[10] = 100.0;

        struct Case
        {
            const char *name;
            SmoothingMethod method;
            int n;
            data::StepRecord step;
            StepOutcome outcome;
            std::vector<double> t, e;
        };

        const FitResults noFit;
        // Averaging 1..10 by 3 gives 2, 5 and 8, each at the time of its group's last point, and
        // drops the incomplete tenth. A moving average of 2 gives (1 + 3) / 2 = 2 at the first
        // time and ends one point shorter. For outliers, the mean of points 2..11 is (9 + 100) /
        // 10 = 10.9; it differs from point 2 by 9.9 times its value, so point 2 goes, while point
        // 11 starts no full window and stays.
        Case cases[] = {
                {"averaging 10 by 3", SmoothingMethod::Averaging, 3, test::dcStep(range(1, 10)),
                        StepOutcome::Changed, {3, 6, 9}, {2, 5, 8}},
                {"moving average 2", SmoothingMethod::MovingAverage, 2, test::dcStep({1, 3, 5, 7}),
                        StepOutcome::Changed, {1, 2, 3}, {2, 4, 6}},
                {"outliers", SmoothingMethod::Outliers, 2,
                        test::dcStep(spike, std::vector(11, 1.0)), StepOutcome::Changed,
                        {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 100}},
                {"nine points are never examined", SmoothingMethod::Outliers, 2,
                        test::dcStep({1, 1, 1, 1, 1, 1, 1, 1, 100}), StepOutcome::Unchanged,
                        range(1, 9), {1, 1, 1, 1, 1, 1, 1, 1, 100}},
                {"wavelet keeps a constant", SmoothingMethod::Wavelet, 2,
                        test::dcStep(std::vector(16, 0.25)), StepOutcome::Changed, range(1, 16),
                        std::vector(16, 0.25)},
                {"N points are not smoothed", SmoothingMethod::MovingAverage, 4,
                        test::dcStep({1, 3, 5, 7}), StepOutcome::Unchanged, range(1, 4),
                        {1, 3, 5, 7}},
        };
        // None of the methods listed above reads a fitted curve, so empty stores are enough to
        // build the argument.
        const FitRanges ranges;
        const data::SpectrumStore spectra;
        const data::ChebyshevCurveStore curves;
        const FittedCurveSource fitted{noFit, ranges, spectra, curves, FittedQuantity::Potential};
        // Not const, because SmoothStep rewrites the step inside the case.
        for (Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(SmoothStep(c.step, c.n, c.method, fitted, 1, 1, 1), c.outcome);
            EXPECT_EQ(points(c.step.T, c.step.DcCount), c.t);
            const std::vector<double> e = points(c.step.E, c.step.DcCount);
            // The loop below indexes both lists, so their sizes must agree first.
            ASSERT_EQ(e.size(), c.e.size());
            for (std::size_t k = 0; k < e.size(); ++k)
                EXPECT_NEAR(e[k], c.e[k], 1e-14) << k;
        }
    }

    TEST(Smoothing, TheFittedPolynomialReplacesTheShownSeriesInsideItsRange)
    {
        data::OpenDataStore store;
        store.block(1).step(1, 1) = test::dcStep(std::vector(6, 9.0), std::vector(6, 9.0));
        data::SpectrumEntry &c = store.Spectra.entry(1, 1, 1);
        // Element 0 is unused; the coefficients 0.5, 0 and 1 start at element 1.
        c.X = {0.0, 0.5, 0.0, 1.0, 0.0}; // 0.5 + t^2
        c.F = {0.0, 0.0, 1.0, 2.0, 0.0};
        c.PointCount = 3;
        FitResults fit;
        fit.Method = 2;
        fit.Degree = 2;
        FitRanges ranges;
        // Limits the fit to points 2 to 4, whose times are also 2 to 4.
        ranges.entry(1, 1, 1) = {2, 4};
        const auto one = [](const VisitStep &visit) { visit(1, 1, 1); };
        EditRunSummary summary =
                RunSmoothing(store, one, *ReadSmoothing(SmoothingMethod::FittedCurve, "2", ','),
                        fit, ranges, FittedQuantity::Current);
        EXPECT_EQ(summary.Changed, 1);
        const data::StepRecord &s = store.block(1).step(1, 1);
        // Inside the range the values are 0.5 + 4 = 4.5, 0.5 + 9 = 9.5 and 0.5 + 16 = 16.5; the
        // points outside keep their 9. The quantity shown is the current, so E is left alone.
        EXPECT_EQ(points(s.I, 6), (std::vector<double>{9, 4.5, 9.5, 16.5, 9, 9}));
        EXPECT_EQ(points(s.E, 6), std::vector(6, 9.0));

        // A diagram that is neither E(t) nor I(t) takes no fitted curve, and says so.
        summary = RunSmoothing(store, one, *ReadSmoothing(SmoothingMethod::FittedCurve, "2", ','),
                fit, ranges, FittedQuantity::Other);
        EXPECT_EQ(summary.Changed, 0);
        // The note lets the caller tell this case from a run that simply found nothing to change.
        EXPECT_FALSE(summary.Note.empty());
    }

    TEST(Smoothing, StrengthIsClampedByMethod)
    {
        struct Case
        {
            SmoothingMethod method;
            const char *typed;
            int n;
        };

        // The upper limit is 10 for wavelet and outliers and 100 for averaging, and a moving
        // average needs at least 2. A half goes to the even neighbour: 2,5 becomes 2 and 3,5
        // becomes 4.
        const Case cases[] = {{SmoothingMethod::Wavelet, "50", 10},
                {SmoothingMethod::Outliers, "11", 10}, {SmoothingMethod::Averaging, "500", 100},
                {SmoothingMethod::MovingAverage, "1", 2}, {SmoothingMethod::Averaging, "2,5", 2},
                {SmoothingMethod::Averaging, "3,5", 4}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            Result<SmoothingRun> run = ReadSmoothing(c.method, c.typed, ',');
            ASSERT_TRUE(run.ok());
            EXPECT_EQ(run->N, c.n);
            // The edit text is rewritten to the number really used, so the user sees the limit
            // applied.
            EXPECT_EQ(run->Edit11, std::to_string(c.n));
        }
        EXPECT_FALSE(ReadSmoothing(SmoothingMethod::Averaging, "1-2", ',').ok());
    }

    TEST(Smoothing, AWaveletErrorStopsTheRunAfterTheStepsAlreadySmoothed)
    {
        data::OpenDataStore store;
        // Forty points are long enough for the chosen strength, unlike the 12 points of step 2.
        std::vector<double> wave(40);
        for (std::size_t k = 0; k < wave.size(); ++k)
            wave[k] = std::sin(0.7 * static_cast<double>(k));
        store.block(1).step(1, 1) = test::dcStep(wave, wave);
        store.block(1).step(1, 2) = test::dcStep(range(1, 12)); // too short for two levels
        store.block(1).step(1, 3) = test::dcStep(wave, wave);
        // Kept to show that step 3, which would smooth without trouble, is not reached.
        const data::StepRecord third = store.block(1).step(1, 3);
        const EditRunSummary summary = RunSmoothing(
                store,
                [](const VisitStep &visit) {
                    for (int s = 1; s <= 3; ++s)
                        visit(1, 1, s);
                },
                *ReadSmoothing(SmoothingMethod::Wavelet, "3", ','), {}, {}, FittedQuantity::Other);
        EXPECT_EQ(summary.Error, "Длина сигнала не может быть меньше длины фильтра");
        // Work done before the error is neither undone nor hidden: step 1 stays smoothed and is
        // counted, the failing step keeps its points.
        EXPECT_EQ(summary.Changed, 1);
        EXPECT_NE(points(store.block(1).step(1, 1).E, 40), wave);
        EXPECT_EQ(points(store.block(1).step(1, 2).E, 12), range(1, 12));
        EXPECT_EQ(store.block(1).step(1, 3).E, third.E);
    }

    TEST(Smoothing, AStoppedRunKeepsTheStepsDoneAndReportsItsProgress)
    {
        data::OpenDataStore store;
        for (int s = 1; s <= 3; ++s)
            store.block(1).step(1, s) = test::dcStep(range(1, 10));
        std::atomic<bool> stop{false};
        std::vector<std::string> reports;
        // The progress callback raises the stop flag itself, so the request arrives at a known
        // moment: after the first step and before the second.
        const ToolControl control{[&](const std::string &status) {
                                      reports.push_back(status);
                                      stop = true;
                                  },
                &stop};
        const EditRunSummary summary = RunSmoothing(
                store,
                [](const VisitStep &visit) {
                    for (int s = 1; s <= 3; ++s)
                        visit(1, 1, s);
                },
                *ReadSmoothing(SmoothingMethod::Averaging, "2", ','), {}, {}, FittedQuantity::Other,
                control);
        EXPECT_TRUE(summary.Stopped);
        EXPECT_EQ(summary.Changed, 1);
        // A single report shows that no further step was processed after the stop.
        EXPECT_EQ(reports, std::vector<std::string>{"Обработано шагов: 1"});
        // Averaging by 2 turns 10 points into 5 in the finished step, while the next one keeps its
        // 10. A stop thus falls between steps.
        EXPECT_EQ(store.block(1).step(1, 1).DcCount, 5);
        EXPECT_EQ(store.block(1).step(1, 2).DcCount, 10);
    }

    TEST(EditingRuns, EachRunIsUndoneWhole)
    {
        // The wave stays between 0.5 and 1.5 apart from one spike at k = 30, so outlier removal
        // has something to delete.
        std::vector<double> wave(64);
        for (std::size_t k = 0; k < wave.size(); ++k)
            wave[k] = 1.0 + 0.5 * std::sin(0.4 * static_cast<double>(k)) + (k == 30 ? 40.0 : 0.0);
        data::OpenDataStore store;
        // Blocks 1 and 3 leave a gap in the numbering that the walk over all blocks has to pass.
        for (int b : {1, 3}) {
            for (int s : {1, 2}) {
                data::StepRecord &step = store.block(b).step(1, s);
                step = test::dcStep(wave, wave);
                // The AC points give the impedance runs and the AC deletion something to change.
                for (int k = 1; k <= 5; ++k)
                    step.appendAcPoint(10.0 * k, 100.0 / k, 20.0 * k);
                // Dividing by the sweep rate needs a non-zero rate.
                step.ScanRate = -0.05;
            }
        }
        const data::OpenDataStore &before = store;
        const auto copyOf = [](const data::OpenDataStore &from) {
            std::vector<data::StepRecord> steps;
            for (int b : {1, 3})
                for (int s : {1, 2})
                    steps.push_back(from.block(b).step(1, s));
            return steps;
        };
        const std::vector<data::StepRecord> original = copyOf(before);
        const ScopeWalk all = scopeWalk(ProcessingScope::AllBlocks, {1, 1, 1});
        FitResults fit;
        // Wraps a smoothing run for the list below. The method and the text pointer are captured
        // by value because these parameters are gone once the wrapper returns; the store, walk and
        // fit outlive it and are captured by reference.
        const auto smooth = [&](SmoothingMethod method, const char *n) {
            return [&, method, n] {
                return RunSmoothing(
                        store, all, *ReadSmoothing(method, n, ','), fit, {}, FittedQuantity::Other);
            };
        };
        // Each entry must change all four steps. The list mixes edits that keep the number of
        // points with edits that shorten the DC or the AC series, so undo has to restore counts as
        // well as values.
        const std::function<EditRunSummary()> runs[] = {
                [&] {
                    return RunMultiplyDivide(store, all,
                            *ReadMultiplyDivide(MultiplyDivideChoice::DivideBySweepRate, "", ','));
                },
                [&] {
                    return RunMultiplyDivide(store, all,
                            *ReadMultiplyDivide(MultiplyDivideChoice::ScaleImpedance, "2", ','));
                },
                [&] {
                    return RunShift(store, all,
                            *ReadShift({ShiftChoice::SubtractMovingAverage, "", "", "5", "", 0, 0},
                                    ','),
                            fit, {}, FittedQuantity::Other);
                },
                [&] {
                    return RunShift(store, all,
                            *ReadShift(
                                    {ShiftChoice::SubtractInductance, "", "", "5", "3", 0, 0}, ','),
                            fit, {}, FittedQuantity::Other);
                },
                [&] { return RunOhmicDrop(store, all, *ReadOhmicDrop("5", 4, true, ',')); },
                [&] { return RunDeletion(store, all, *ReadDeletion("3", "8", false, ','), fit); },
                [&] { return RunDeletion(store, all, *ReadDeletion("2", "2", true, ','), fit); },
                smooth(SmoothingMethod::Averaging, "3"),
                smooth(SmoothingMethod::MovingAverage, "4"),
                smooth(SmoothingMethod::Wavelet, "3"),
                smooth(SmoothingMethod::Outliers, "2"),
        };
        UndoStore undo;
        for (std::size_t k = 0; k < std::size(runs); ++k) {
            SCOPED_TRACE(k);
            // The snapshot must come before the run. As each run is undone before the next starts,
            // the runs do not build on one another and the same original serves them all.
            undo.TakeUndoSnapshot(store);
            const EditRunSummary summary = runs[k]();
            // Two blocks with two steps each. An edit that changed nothing would make the
            // comparison after the undo meaningless.
            EXPECT_EQ(summary.Changed, 4);
            ASSERT_TRUE(undo.RestoreUndoSnapshot(store));
            const std::vector<data::StepRecord> restored = copyOf(before);
            for (std::size_t s = 0; s < original.size(); ++s) {
                SCOPED_TRACE(s);
                const data::StepRecord &a = restored[s];
                const data::StepRecord &b = original[s];
                // Counts are checked first, since only the points up to them are compared below.
                ASSERT_EQ(a.DcCount, b.DcCount);
                ASSERT_EQ(a.AcCount, b.AcCount);
                EXPECT_EQ(points(a.T, a.DcCount), points(b.T, b.DcCount));
                EXPECT_EQ(points(a.E, a.DcCount), points(b.E, b.DcCount));
                EXPECT_EQ(points(a.I, a.DcCount), points(b.I, b.DcCount));
                EXPECT_EQ(points(a.Re, a.AcCount), points(b.Re, b.AcCount));
                EXPECT_EQ(points(a.Im, a.AcCount), points(b.Im, b.AcCount));
            }
        }
    }

    TEST(EditingRuns, ARunOnAWorkerOverCopiesEqualsTheRunInPlace)
    {
        // A fixed seed makes the noise repeatable from run to run.
        std::mt19937_64 random(17);
        std::normal_distribution<double> noise(0.0, 1.0);
        data::OpenDataStore inPlace;
        for (int b : {1, 2}) {
            for (int s = 1; s <= 3; ++s) {
                // The steps have 200, 400 and 600 points, so the pass handles series of different
                // lengths.
                std::vector<double> e(200 * static_cast<std::size_t>(s)), i(e.size());
                for (std::size_t k = 0; k < e.size(); ++k) {
                    // A jump of 5 at each 53rd point stands far above the noise around 0.3, which
                    // gives outlier removal real work.
                    e[k] = 0.3 + 0.01 * noise(random) + (k % 53 == 0 ? 5.0 : 0.0);
                    i[k] = 1e-6 * (1.0 + noise(random));
                }
                inPlace.block(b).step(2, s) = test::dcStep(e, i);
            }
        }
        // Both stores start from the same steps; from here on, one is edited in place and the
        // other through copies.
        data::OpenDataStore onCopies;
        for (int b : {1, 2})
            for (int s = 1; s <= 3; ++s)
                onCopies.block(b).step(2, s) = inPlace.block(b).step(2, s);
        const data::StepRecord untouched = onCopies.block(2).step(2, 3);

        const ScopeWalk all = scopeWalk(ProcessingScope::AllBlocks, {1, 1, 1});
        const FitResults fit;
        const FitRanges ranges;
        // The methods run in sequence on the results of the one before, so both stores must also
        // agree at each stage in between. Averaging comes last because it shortens the series
        // most, to about a quarter.
        for (SmoothingMethod method : {SmoothingMethod::Wavelet, SmoothingMethod::Outliers,
                     SmoothingMethod::MovingAverage, SmoothingMethod::Averaging}) {
            SCOPED_TRACE(static_cast<int>(method));
            const SmoothingRun run = *ReadSmoothing(method, "4", ',');
            const EditRunSummary expected =
                    RunSmoothing(inPlace, all, run, fit, ranges, FittedQuantity::Other);
            const FittedCurveSource fitted{
                    fit, ranges, onCopies.Spectra, onCopies.ChebyshevCurves, FittedQuantity::Other};
            const EditPass pass = SmoothingPass(run, fitted);
            // The worker reads the store and returns edited copies; the store is not written while
            // it computes.
            ToolRunner<EditedSteps> runner([&](const ToolControl &control) {
                return ComputeEditPass(onCopies, all, pass, control);
            });
            EditedSteps edited = runner.take();
            // Checked for the first method only: by the second, the earlier results have already
            // been applied and the step differs from the copy taken at the start.
            if (method == SmoothingMethod::Wavelet) {
                EXPECT_EQ(onCopies.block(2).step(2, 3).E, untouched.E); // nothing applied yet
            }
            // The edited steps are moved in, so edited must not be used after this call.
            const EditRunSummary summary = ApplyEditedSteps(onCopies, std::move(edited));
            EXPECT_EQ(summary.Changed, expected.Changed);
            EXPECT_EQ(summary.Unchanged, expected.Unchanged);
            for (int b : {1, 2}) {
                for (int s = 1; s <= 3; ++s) {
                    const data::StepRecord &x = inPlace.block(b).step(2, s);
                    const data::StepRecord &y = onCopies.block(b).step(2, s);
                    ASSERT_EQ(x.DcCount, y.DcCount);
                    // Compared exactly, not within a tolerance: both ways have to do the same
                    // arithmetic in the same order.
                    EXPECT_EQ(points(x.T, x.DcCount), points(y.T, y.DcCount));
                    EXPECT_EQ(points(x.E, x.DcCount), points(y.E, y.DcCount));
                    EXPECT_EQ(points(x.I, x.DcCount), points(y.I, y.DcCount));
                }
            }
        }
    }

    // The outlier removal as the tab describes it: test a point, delete it in place, go on.
    void removeOutliersOneByOne(data::StepRecord &s, int threshold)
    {
        // Mean of the ten points that begin at from; the caller makes sure that they exist.
        const auto mean = [](const std::vector<double> &v, int from) {
            double sum = 0.0;
            for (int j = from; j < from + 10; ++j)
                sum += v[static_cast<std::size_t>(j)];
            return sum / 10.0;
        };
        // DcCount is read again on each pass because deletions shorten the step. The last nine
        // points begin no full window and are not tested.
        for (int i = 1; i + 9 <= s.DcCount; ++i) {
            const auto p = static_cast<std::size_t>(i);
            const double mE = mean(s.E, i);
            const double mI = mean(s.I, i);
            // The deviation is relative to the point's own value, so a zero is passed over to
            // avoid a division by zero.
            if (s.E[p] != 0.0 && std::fabs((mE - s.E[p]) / s.E[p]) > threshold)
                DeletePointRange(s, i, i, false);
            if (s.I[p] != 0.0 && std::fabs((mI - s.I[p]) / s.I[p]) > threshold)
                DeletePointRange(s, i, i, false);
        }
    }

    TEST(Smoothing, OutlierRemovalMatchesTheOneByOneDeletion)
    {
        // The seed is fixed so that a mismatch can be reproduced.
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> u(0.5, 1.5);
        std::bernoulli_distribution spike(0.05);
        std::vector<double> e(3000), i(3000), t(3000);
        for (std::size_t k = 0; k < e.size(); ++k) {
            // Times are all different, so comparing T shows which points survived, even where
            // values happen to agree.
            t[k] = 0.01 * static_cast<double>(k);
            // About one point in twenty is a spike of 20 to 60 among values of 0.5 to 1.5. The
            // current gets its own spikes independently, so a point may fail one test, the other
            // or both.
            e[k] = spike(random) ? 40.0 * u(random) : u(random);
            i[k] = spike(random) ? -30.0 * u(random) : u(random) * 1e-3;
            // Exact zeros exercise the branch that skips the relative test.
            if (k % 97 == 0)
                e[k] = 0.0;
        }
        for (int threshold : {2, 5}) {
            SCOPED_TRACE(threshold);
            data::StepRecord fast = test::dcStep(e, i, t);
            // Copied before either removal runs, so both start from the same points.
            data::StepRecord slow = fast;
            RemoveStepOutliers(fast, threshold);
            removeOutliersOneByOne(slow, threshold);
            // Makes sure that something was deleted; two untouched steps would agree without
            // proving anything.
            ASSERT_LT(slow.DcCount, 3000);
            ASSERT_EQ(fast.DcCount, slow.DcCount);
            EXPECT_EQ(points(fast.T, fast.DcCount), points(slow.T, slow.DcCount));
            EXPECT_EQ(points(fast.E, fast.DcCount), points(slow.E, slow.DcCount));
            EXPECT_EQ(points(fast.I, fast.DcCount), points(slow.I, slow.DcCount));
        }
    }

} // namespace
} // namespace ovalis::processing::tools
