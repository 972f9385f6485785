/*
 * Runs a saved measurement through reading, smoothing, line fitting and the step report, and
 * compares the numbers with numpy's. All stages share one data store: smoothing changes its steps
 * in place, so the fit and the report work on smoothed points and the order of the calls matters.
 * The raw points are copied out first and handed to a Python script, which repeats the whole chain
 * on its own. Series, line coefficients and report values are then compared within tolerances.
 */
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/Approximation.h"
#include "core/processing/tools/Smoothing.h"
#include "core/processing/views/StepReport.h"
#include "support/NumpyReference.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace ovalis::processing::tools {
namespace {

    // A polarisation curve as the program saves it (two cycles of a 1 mV/s sweep through the
    // corrosion potential, noisy as measured), read from its file and taken down the road a
    // user takes: a moving average, a line of I over E, and the step report. numpy
    // recomputes each on the same arrays.
    TEST(RealDataFile, APolarisationCurveIsSmoothedFittedAndReportedAsNumpyComputesIt)
    {
        if (!test::pythonHas("numpy"))
            GTEST_SKIP() << "python3-numpy is not installed";
        data::OpenDataStore store;
        const auto read = data::ReadDataFile(store, OVALIS_PROCESSING_FIXTURES "/polarisation.vdf");
        ASSERT_TRUE(read.ok()) << read.message();
        // Blocks, cycles and steps are numbered from 1, so the only block is block(1).
        ASSERT_EQ(store.BlockCount(), 1);
        EXPECT_EQ(store.block(1).Header.Name, "Поляризационная кривая");
        // Held by value on purpose: the smoothing below rewrites this step in the store, and numpy
        // needs the 401 unsmoothed points.
        const data::StepRecord raw = std::as_const(store).block(1).step(1, 1);
        ASSERT_EQ(raw.DcCount, 401);
        EXPECT_EQ(std::as_const(store).block(1).step(2, 1).DcCount, 401);

        const Result<SmoothingRun> smoothing =
                ReadSmoothing(SmoothingMethod::MovingAverage, "5", ',');
        ASSERT_TRUE(smoothing.ok()) << smoothing.message();
        const EditRunSummary smoothed =
                RunSmoothing(store, scopeWalk(ProcessingScope::ActiveBlock, {1, 1, 1}), *smoothing,
                        FitResults{}, FitRanges{}, FittedQuantity::Other);
        // Both steps of the active block are smoothed, not just the active one.
        EXPECT_EQ(smoothed.Changed, 2);
        EXPECT_TRUE(smoothed.Error.empty()) << smoothed.Error;

        ApproximationSettings fitting;
        fitting.Method = ApproximationMethod::Line;
        fitting.DcType = DcDiagramType::IE;
        fitting.AllData = true;
        fitting.Scope = ProcessingScope::ActiveStep;
        fitting.Active = {1, 1, 1};
        FitState fit;
        ApproximationResult fitted = ComputeApproximation(store, fit, fitting);
        ASSERT_FALSE(fitted.Message) << *fitted.Message;
        // Copied before the result is moved into ApplyApproximation, since the memo is checked
        // afterwards.
        const std::vector<std::string> memo = fitted.Memo;
        ApplyApproximation(store, fit, std::move(fitted));
        ASSERT_EQ(fit.Results.FitValid, 1);
        EXPECT_NE(std::find_if(memo.begin(), memo.end(),
                          [](const std::string &line) {
                              return line.starts_with("R поляризационное ");
                          }),
                memo.end());

        ComputeStepReport(store, 1, 1, 1, StepReportSettings{});
        const data::StepReportRecord &report = store.ReportValues.at(1, 1, 1);

        const data::StepRecord &step = std::as_const(store).block(1).step(1, 1);
        const int n = step.DcCount;
        // A window of 5 gives a value only where it fits whole: 401 - 5 + 1 = 397 points.
        ASSERT_EQ(n, 397);
        auto ref = test::runPythonReference(
                "k = np.ones(5) / 5\n"
                "t = inp['t'][:len(inp['t']) - 4]\n"
                "e = np.convolve(inp['e'], k, 'valid')\n"
                "i = np.convolve(inp['i'], k, 'valid')\n"
                "out['t'] = t\n"
                "out['e'] = e\n"
                "out['i'] = i\n"
                "out['line'] = np.polynomial.polynomial.polyfit(e, i, 1)\n"
                "trapezoid = getattr(np, 'trapezoid', None) or np.trapz\n"
                "out['report'] = [trapezoid(i, t), np.sum(e[:-1] * i[:-1] * np.diff(t)),\n"
                "                 e.mean(), i.mean(), i.max(), i.min(), e.max(), e.min(),\n"
                "                 np.polyfit(i, e, 1)[0], np.polyfit(t, i, 1)[0]]\n",
                {{"t", test::points(raw.T, raw.DcCount)}, {"e", test::points(raw.E, raw.DcCount)},
                        {"i", test::points(raw.I, raw.DcCount)}});
        ASSERT_EQ(ref["e"].size(), static_cast<std::size_t>(n));

        for (const auto &[series, name] :
                {std::pair{&step.T, "t"}, std::pair{&step.E, "e"}, std::pair{&step.I, "i"}}) {
            SCOPED_TRACE(name);
            const std::vector<double> ours = test::points(*series, n);
            const std::vector<double> &theirs = ref[name];
            // The added 1.0 keeps the tolerance from shrinking to nothing for values near zero.
            for (std::size_t k = 0; k < ours.size(); ++k)
                ASSERT_NEAR(ours[k], theirs[k], 1e-12 * (1.0 + std::fabs(theirs[k]))) << k;
        }
        // numpy.polynomial orders coefficients from the lowest power, so index 0 is the intercept
        // and index 1 the slope, as in Coefficients.
        const std::vector<double> &line = ref["line"];
        ASSERT_EQ(line.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(fit.Results.Coefficients[k], line[k], 1e-9 * std::fabs(line[k]));
        }
        const std::vector<double> &r = ref["report"];
        // The order must match out['report'] in the script, because the values are paired by index
        // alone.
        const double ours[] = {report.WorkingCharge, report.Energy, report.PotentialMean,
                report.CurrentMean, report.CurrentMax, report.CurrentMin, report.PotentialMax,
                report.PotentialMin, report.PolarisationResistance, report.CurrentSlope};
        ASSERT_EQ(r.size(), std::size(ours));
        for (std::size_t k = 0; k < r.size(); ++k) {
            SCOPED_TRACE(k);
            // Purely relative tolerance: a reference of 2.0 allows a difference of 2e-9.
            EXPECT_NEAR(ours[k], r[k], 1e-9 * std::fabs(r[k]));
        }
        EXPECT_EQ(report.DcCount, n);
        EXPECT_EQ(report.CompletionText, "Шаг завершен");
    }

} // namespace
} // namespace ovalis::processing::tools
