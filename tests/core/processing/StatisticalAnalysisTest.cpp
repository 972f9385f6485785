/*
 * Checks the signal statistics against numpy and against cases solved by hand, then the layer that
 * runs an analysis over the steps of a data store. Signals, abscissas and results are 1-based:
 * index 0 is padding, so each helper starts its vectors with a 0.0 and comparisons skip that
 * element. The run tests build a small store, fill the settings, and go through RunAnalysis for a
 * whole cycle, through ComputeAnalysis followed by ApplyAnalysis, or through AnalyseStep for one
 * step. They then read the spectra, the step's own AC results, the fit flags and the log lines,
 * whose texts and order are part of what is checked.
 */
#include "core/processing/tools/StatisticalAnalysis.h"

#include "core/processing/tools/AnalysisRun.h"
#include "core/processing/tools/FiniteResult.h"
#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace ovalis::processing::tools {
namespace {

    // Drops the padding at index 0 and returns the next count values, so a result can be compared
    // with a 0-based list. The vector must hold at least count + 1 elements.
    std::vector<double> used(const std::vector<double> &v, int count)
    {
        return std::vector<double>(v.begin() + 1, v.begin() + 1 + count);
    }

    /// A drifting noisy record used from index 1, long enough for the transformed sums.
    void fill(std::vector<double> &t, std::vector<double> &e, std::vector<double> &i, int n)
    {
        // The fixed seed repeats the same record on each run with a given standard library.
        // Another library may draw other values, which does no harm because numpy receives the
        // very vectors built here.
        std::mt19937_64 random(17);
        std::normal_distribution<double> noise(0.0, 1.0);
        t = e = i = {0.0};
        double walk = 0.0;
        for (int k = 1; k <= n; ++k) {
            // Both signals contain the same walk, which gives them a common part for the
            // cross-correlation to find. The walk has to advance before the two values of a point
            // are formed.
            walk += 0.01 * noise(random);
            t.push_back(40.0 + 0.002 * k);
            e.push_back(0.7 + walk + 0.1 * noise(random));
            i.push_back(1e-4 * (walk + noise(random)));
        }
    }

    // Two ranges are compared: a long one with fewer lags than points, and a short one starting
    // inside the record where the requested M exceeds what the range can give.
    TEST(StatisticalAnalysis, AgreesWithNumpy)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        std::vector<double> t, e, i;
        fill(t, e, i, 20000);
        // The record keeps its padding, so Python indexes it by the same 1-based numbers. Each lag
        // sum is divided by its n - k pairs, and M is lowered to n - 1: for 101..400, n is 300 and
        // 5000 becomes 299, whose last lag has one pair. The keys use the requested M, as in
        // auto101_5000, and must match the ones built below. The cross reference subtracts means
        // taken from point 1 onwards, over min(M, last - first) points, whatever first is: points
        // 1 to 299 for the second range.
        const auto ref = test::runPythonReference(R"(
t = inp['t']; e = inp['e']; c = inp['i']
def lags(first, last, M, a, b, f):
    n = last - first + 1; M = min(M, n - 1)
    return np.array([f(a[first:last + 1 - k], b[first + k:last + 1]) / (n - k) for k in range(1, M + 1)])
dot = lambda u, v: 2 * np.dot(u, v)
for (first, last, M) in ((1, 20000, 3000), (101, 400, 5000)):
    key = '%d_%d' % (first, M)
    out['auto' + key] = lags(first, last, M, e, e, dot)
    mE = e[1:min(M, last - first) + 1].mean(); mI = c[1:min(M, last - first) + 1].mean()
    out['cross' + key] = lags(first, last, M, e - mE, c - mI, dot)
    out['struct' + key] = lags(first, last, M, e, e, lambda u, v: np.abs(u - v).sum())
x = e[1:]; mn, mx = x.min(), x.max(); K = 700; w = (mx - mn) / K
edges = mn + np.arange(K + 1) * w; edges[-1] = mx
out['hist'], _ = np.histogram(x, bins=edges); out['edges'] = edges[:-1]; out['var'] = [x.var(ddof=1)]
)",
                {{"t", t}, {"e", e}, {"i", i}});
        ASSERT_FALSE(ref.empty());

        struct Case
        {
            int first, last, M;
        };

        for (const Case c : {Case{1, 20000, 3000}, Case{101, 400, 5000}}) {
            SCOPED_TRACE(c.first);
            const std::string key = std::to_string(c.first) + "_" + std::to_string(c.M);
            // One entry receives all three results in turn, so each check has to run before the
            // next call overwrites it.
            data::SpectrumEntry entry;
            auto check = [&](const std::string &name) {
                const std::vector<double> &r = ref.at(name + key);
                // PointCount is one less than the number of lags stored. With 299 lags it is 298,
                // and the values occupy X[1] to X[299].
                ASSERT_EQ(entry.PointCount + 1, int(r.size())) << name;
                const std::vector<double> ours = used(entry.X, entry.PointCount + 1);
                // Element 0 on both sides is lag 1. The tolerance is scaled by the reference at
                // that lag, so it follows the size of the signal instead of being absolute.
                for (std::size_t k = 0; k < r.size(); ++k)
                    ASSERT_NEAR(ours[k], r[k], 1e-9 * std::fabs(r[0])) << name << " lag " << k;
                // The abscissa is measured from lag 1, not from lag 0. For first = 1 and 3000 lags
                // it starts at 0 and ends at t[3001] - t[2].
                EXPECT_EQ(entry.F[1], 0.0);
                EXPECT_EQ(entry.F[std::size_t(entry.PointCount + 1)],
                        t[std::size_t(c.first + entry.PointCount + 1)]
                                - t[std::size_t(c.first + 1)]);
            };
            ASSERT_TRUE(AutoCorrelation(e, t, c.M, c.first, c.last, entry).Written);
            check("auto");
            ASSERT_TRUE(CrossCorrelation(e, i, t, c.M, c.first, c.last, entry).Written);
            check("cross");
            ASSERT_TRUE(StructureFunction(e, t, c.M, c.first, c.last, entry, 3).Written);
            check("struct");
        }
        FitResults fit;
        data::SpectrumEntry entry;
        // The 700 bins have equal width between the minimum and the maximum. Counts and lower
        // edges must match numpy exactly, which requires the edges to be computed as minimum + k *
        // width. The reference replaces the last edge by the maximum itself so that rounding
        // cannot push the largest value out of the last bin.
        ASSERT_TRUE(ValueDistribution(e, 700, 1, 20000, fit, entry).Written);
        EXPECT_EQ(used(entry.X, entry.PointCount), ref.at("hist"));
        EXPECT_EQ(used(entry.F, entry.PointCount), ref.at("edges"));
        // For a distribution, RSquared carries the sample variance with divisor n - 1, hence
        // ddof=1 in the reference.
        EXPECT_NEAR(fit.RSquared, ref.at("var")[0], 1e-12 * ref.at("var")[0]);
    }

    // Inputs small enough to work out by hand, mainly for edges, degenerate ranges and the limits
    // on the number of lags.
    TEST(StatisticalAnalysis, SmallCasesWithKnownAnswers)
    {
        struct Case
        {
            const char *name;
            std::vector<double> values;
            int K;
            std::vector<double> counts, lowerEdges;
        };

        // For 0 to 4 in 4 bins the width is 1. A value on an inner edge belongs to the bin above
        // it, but the maximum goes into the last bin, so in the second case 3.0 and 4.0 share it
        // and its count is 2. When minimum and maximum coincide the width would be 0; the result
        // is then a single bin at that value holding every point, whatever K asks for.
        const Case cases[] = {
                {"values between edges", {0.0, 0.2, 1.5, 2.5, 4.0}, 4, {2, 1, 1, 1}, {0, 1, 2, 3}},
                {"values on the edges", {0.0, 1.0, 2.0, 3.0, 4.0}, 4, {1, 1, 1, 2}, {0, 1, 2, 3}},
                {"a constant signal", {2.5, 2.5, 2.5}, 4, {3}, {2.5}},
                {"one point", {-1.0}, 4, {1}, {-1.0}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<double> x{0.0};
            x.insert(x.end(), c.values.begin(), c.values.end());
            FitResults fit;
            data::SpectrumEntry entry;
            ASSERT_TRUE(ValueDistribution(x, c.K, 1, int(c.values.size()), fit, entry).Written);
            EXPECT_EQ(used(entry.X, entry.PointCount), c.counts);
            EXPECT_EQ(used(entry.F, entry.PointCount), c.lowerEdges);
            // With one point the divisor n - 1 is 0, so this case requires the variance to be
            // handled separately and not come out as NaN.
            EXPECT_TRUE(std::isfinite(fit.RSquared));
        }

        // A constant c correlates to 2c² at every lag; a ramp a k has the increment |a| i.
        std::vector<double> t{0.0}, flat{0.0}, ramp{0.0};
        for (int k = 1; k <= 50; ++k) {
            t.push_back(0.1 * k);
            flat.push_back(-3.0);
            ramp.push_back(-0.25 * k);
        }
        data::SpectrumEntry entry;
        // M asks for every lag of the range; it is lowered so the last lag still has a pair.
        ASSERT_TRUE(AutoCorrelation(flat, t, 50, 1, 50, entry).Written);
        // Fifty points allow lags 1 to 49, and PointCount is one less than that. The loop below
        // therefore reads one element past PointCount. Each value is 2 * (-3)² = 18.
        EXPECT_EQ(entry.PointCount, 48);
        for (int k = 1; k <= 49; ++k)
            EXPECT_NEAR(entry.X[std::size_t(k)], 18.0, 1e-12);
        ASSERT_TRUE(StructureFunction(ramp, t, 10, 1, 50, entry).Written);
        for (int k = 1; k <= 10; ++k)
            EXPECT_NEAR(entry.X[std::size_t(k)], 0.25 * k, 1e-12);
        // Points 7 and 8 form a single pair, so lag 1 is the only one possible. That is too little
        // for a result, and the call reports that nothing was written.
        EXPECT_FALSE(AutoCorrelation(flat, t, 10, 7, 8, entry).Written);
    }

    // Fills steps 1, 2 and 3 of cycle 1 in block 1 with 100, 1000 and 30 points and makes step 2
    // the active one. The lengths differ so that a range typed for one step has to be cut for
    // another. Each call builds an equal, independent store, which lets tests compare runs that
    // began from the same state.
    data::OpenDataStore storeWithSteps()
    {
        data::OpenDataStore store;
        auto fillStep = [](data::StepRecord &s, int n, double scale) {
            s.T = s.E = s.I = {0.0};
            for (int k = 1; k <= n; ++k) {
                s.T.push_back(0.001 * k);
                s.E.push_back(scale * std::sin(0.3 * k) + 0.01 * k);
                s.I.push_back(1e-3 * std::cos(0.17 * k));
            }
            // The count is kept apart from the arrays and excludes the padding, so it has to be
            // set along with them: n points mean n + 1 elements.
            s.DcCount = n;
        };
        fillStep(store.block(1).step(1, 1), 100, 1.0);
        fillStep(store.block(1).step(1, 2), 1000, 2.0);
        fillStep(store.block(1).step(1, 3), 30, 1.0);
        store.Selection = {1, 1, 2, 0, 0, 0};
        return store;
    }

    // Returns a walker that hands steps 1 to 10 of cycle 1 to the visitor. The store has points in
    // the first three, so a run also meets empty steps. The block number is captured by value
    // because the walker outlives this call.
    auto cycleOne(int block)
    {
        return [block](const std::function<void(int, int, int)> &visit) {
            for (int s = 1; s <= 10; ++s)
                visit(block, 1, s);
        };
    }

    // An analysis whose result is no finite number writes nothing for that step and says so;
    // the other steps get theirs.
    TEST(AnalysisRun, AResultBeyondTheNumbersIsNotWritten)
    {
        data::OpenDataStore store = storeWithSteps();
        std::vector<double> &e = store.block(1).step(1, 1).E;
        // The products reach 1e400, beyond the range of a double, so the sums become infinite. The
        // padding stays as it is, and steps 2 and 3 keep finite data, so one step is affected.
        std::fill(e.begin() + 1, e.end(), 1e200);
        AnalysisSettings settings;
        settings.Method = AnalysisMethod::AutoCorrelation;
        settings.AllPoints = true;
        settings.SegmentLength = 20;
        FitResults fit;
        const AnalysisRunResult run = RunAnalysis(store, fit, settings, cycleOne(1));
        EXPECT_EQ(store.Spectra.at(1, 1, 1).PointCount, 0);
        EXPECT_GT(store.Spectra.at(1, 1, 2).PointCount, 0);
        EXPECT_NE(std::find(run.Memo2.begin(), run.Memo2.end(), NonFiniteStepsNote(1)),
                run.Memo2.end());
    }

    // The range shown to the user is fitted to the active step, while the computation fits the
    // typed range to each step separately.
    TEST(AnalysisRun, RangesFollowTheActiveStepAndEachStepClampsItsOwn)
    {
        struct Case
        {
            const char *name;
            int activeStep;
            double first, last;
            bool all;
            int shownFirst, shownLast;
        };

        // For the first case 50 and 10 are put in order as 10..50, then the end is lowered to the
        // 30 points of step 3. With all points requested, the typed 7 and 9 are ignored and the
        // 1000 points of step 2 are shown. An empty active step shows 0..0, yet the run still
        // processes the other steps and finishes normally.
        const Case cases[] = {
                {"swapped and lowered", 3, 50, 10, false, 10, 30},
                {"inside the active step", 2, 1, 500, false, 1, 500},
                {"Все", 2, 7, 9, true, 1, 1000},
                {"an empty active step", 4, 5, 9, false, 0, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            data::OpenDataStore store = storeWithSteps();
            store.Selection.ActiveStep = c.activeStep;
            AnalysisSettings settings;
            settings.Method = AnalysisMethod::AutoCorrelation;
            settings.FirstPoint = c.first;
            settings.LastPoint = c.last;
            settings.AllPoints = c.all;
            settings.SegmentLength = 20;
            FitResults fit;
            const AnalysisRunResult run = RunAnalysis(store, fit, settings, cycleOne(1));
            EXPECT_EQ(run.FirstPointText, c.shownFirst);
            EXPECT_EQ(run.LastPointText, c.shownLast);
            // A finished run marks the fit as valid and stores the numeric code of the method,
            // which is 7 for autocorrelation.
            EXPECT_EQ(fit.FitValid, 1);
            EXPECT_EQ(fit.Method, 7);
            EXPECT_TRUE(run.DiagramEnabled);
            EXPECT_EQ(run.Memo2.front(), "Идет Анализ Bl:1, Cy:1, St: 1");
            EXPECT_EQ(run.Memo2.back(), "Расчет закончен");
        }
        // With 1..500 typed and the 1000-point step active, the 100-point step keeps its own
        // range: its abscissa ends at lag 20 inside it.
        data::OpenDataStore store = storeWithSteps();
        AnalysisSettings settings;
        settings.Method = AnalysisMethod::Distribution;
        settings.FirstPoint = 1;
        settings.LastPoint = 500;
        // For a distribution the segment length is the number of bins. Summing the ten bins gives
        // the number of points counted: 500 for the long step, and 100 for the short one, whose
        // range ends at its last point.
        settings.SegmentLength = 10;
        FitResults fit;
        const AnalysisRunResult run = RunAnalysis(store, fit, settings, cycleOne(1));
        const data::SpectrumEntry &small = store.Spectra.at(1, 1, 1);
        const data::SpectrumEntry &large = store.Spectra.at(1, 1, 2);
        double smallCount = 0.0, largeCount = 0.0;
        for (int b = 1; b <= 10; ++b) {
            smallCount += small.X[std::size_t(b)];
            largeCount += large.X[std::size_t(b)];
        }
        EXPECT_EQ(smallCount, 100.0);
        EXPECT_EQ(largeCount, 500.0);
        // A step's log block is a heading, the variance, a value in volts and an empty line. The
        // copy needs at least four lines in the log.
        const std::vector<std::string> firstStep(run.Memo2.begin(), run.Memo2.begin() + 4);
        ASSERT_EQ(firstStep.size(), 4u);
        EXPECT_EQ(firstStep[1].rfind("Ср.кв. отклонение ", 0), 0u);
        // The lengths are in bytes, not characters. The Cyrillic letter takes two bytes in UTF-8,
        // so the ending with the digit has 4 bytes and the one without it has 3.
        EXPECT_EQ(firstStep[1].substr(firstStep[1].size() - 4), " В2");
        EXPECT_EQ(firstStep[2].substr(firstStep[2].size() - 3), " В");
        EXPECT_EQ(firstStep[3], "");
    }

    // Splitting a run into computing and applying must give the same outcome as RunAnalysis. The
    // two methods cover both destinations: the spectral density goes to the store's spectra, the
    // impedance to the step's own AC arrays.
    TEST(AnalysisRun, AComputedRunTouchesNothingUntilItIsApplied)
    {
        for (AnalysisMethod method :
                {AnalysisMethod::PowerSpectralDensity, AnalysisMethod::ImpedanceOneBlock}) {
            AnalysisSettings settings;
            settings.Method = method;
            settings.AllPoints = true;
            settings.SegmentLength = 50;
            data::OpenDataStore direct = storeWithSteps();
            FitResults directFit;
            const AnalysisRunResult run = RunAnalysis(direct, directFit, settings, cycleOne(1));

            const data::OpenDataStore untouched = storeWithSteps();
            FitResults fit;
            AnalysisComputation computed = ComputeAnalysis(untouched, fit, settings, cycleOne(1));
            // After computing, neither destination has data and the fit is not yet valid; the
            // results exist only in the returned object.
            EXPECT_EQ(untouched.Spectra.at(1, 1, 2).PointCount, 0);
            EXPECT_EQ(untouched.block(1).step(1, 2).AcCount, 0);
            EXPECT_EQ(fit.FitValid, 0);
            data::OpenDataStore applied = storeWithSteps();
            // The computation is moved in and so is used up by this call. It is applied to a fresh
            // store equal to the one it was computed from, so the log, spectra and AC values can
            // be compared directly with the direct run.
            EXPECT_EQ(ApplyAnalysis(applied, fit, std::move(computed)).Memo2, run.Memo2);
            for (int s = 1; s <= 3; ++s) {
                EXPECT_EQ(applied.Spectra.at(1, 1, s).X, direct.Spectra.at(1, 1, s).X);
                EXPECT_EQ(applied.block(1).step(1, s).Re, direct.block(1).step(1, s).Re);
            }
            EXPECT_EQ(fit.Coefficients, directFit.Coefficients);
            EXPECT_EQ(fit.FitValid, 1);
        }
    }

    // The typed length is compared with the range and with the step, and the messages must quote
    // the typed 500 rather than a value already lowered.
    TEST(AnalysisRun, ALengthTypedBeyondTheStepOrTheRangeIsNamedAsTyped)
    {
        // Steps of 1000, 300 and 78 points; 500 typed with the range 1..100.
        const auto steps = [] {
            data::OpenDataStore store = storeWithSteps();
            for (const auto &[s, n] : {std::pair{4, 300}, {5, 78}}) {
                data::StepRecord &st = store.block(1).step(1, s);
                st.T = st.E = st.I = {0.0};
                for (int k = 1; k <= n; ++k) {
                    st.T.push_back(0.001 * k);
                    st.E.push_back(std::sin(0.3 * k) + 0.01 * k);
                    st.I.push_back(1e-3 * std::cos(0.17 * k));
                }
                st.DcCount = n;
            }
            return store;
        };
        const std::string longer = "Длина отрезка 500 больше диапазона из 100 точек: результат не "
                                   "записан";
        const std::string cut = "Длина отрезка 500 больше числа точек шага (78): взята длина 78";

        struct Case
        {
            const char *name;
            AnalysisMethod method;
            int step;
            bool written;
            std::vector<std::string> notes; ///< the step's log lines before the empty one
        };

        // The range 1..100 fits in the steps of 1000 and 300 points, so a length of 500 is
        // refused. For 300 points the note must still say 500, not 300. The step of 78 points is
        // shorter than the range, so the range ends at 78 and the length is lowered to 78 with a
        // note. One segment is then enough for the plain spectrum, but the sliding method finds
        // too few points and adds a second note.
        const Case cases[] = {
                {"a long step", AnalysisMethod::PowerSpectralDensity, 2, false, {longer}},
                {"a step shorter than the length", AnalysisMethod::PowerSpectralDensity, 4, false,
                        {longer}},
                {"the same, sliding windows", AnalysisMethod::HardwareCrossPsdSliding, 4, false,
                        {longer}},
                {"a step shorter than the range", AnalysisMethod::PowerSpectralDensity, 5, true,
                        {cut}},
                {"the same, sliding windows", AnalysisMethod::HardwareCrossPsdSliding, 5, false,
                        {cut,
                                "Слишком мало точек для расчета (отрезок 78, диапазон 78): "
                                "результат не записан"}},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            data::OpenDataStore run = steps();
            AnalysisSettings settings;
            settings.Method = c.method;
            settings.FirstPoint = 1;
            settings.LastPoint = 100;
            settings.SegmentLength = 500;
            FitResults fit;
            std::vector<std::string> memo;
            AnalyseStep(run, fit, settings, 1, 1, c.step, memo);
            std::vector<std::string> notes = c.notes;
            // AnalyseStep closes the log of a step with an empty line, after a refusal as well, so
            // the expected list needs one too.
            notes.emplace_back();
            EXPECT_EQ(memo, notes);
            EXPECT_EQ(run.Spectra.at(1, 1, c.step).PointCount > 0, c.written);
            if (!c.written)
                continue;
            // The spectrum is the one the length of the step's points gives.
            data::OpenDataStore asShort = steps();
            // Typing 78 directly must give the same spectrum with no note, which leaves just the
            // closing empty line in the log. The settings can be altered here because the next
            // case builds its own.
            settings.SegmentLength = 78;
            memo.clear();
            AnalyseStep(asShort, fit, settings, 1, 1, c.step, memo);
            EXPECT_EQ(memo, std::vector<std::string>{""});
            EXPECT_EQ(run.Spectra.at(1, 1, c.step).X, asShort.Spectra.at(1, 1, c.step).X);
        }
    }

    TEST(AnalysisRun, MethodsReachTheirStoresAndRefuseWhatTheyCannotCompute)
    {
        // The flags xf and ac tell which destination must have received data: the store's spectra
        // or the step's AC results. Both are false when the method refuses the request. An end of
        // 800000 lies far beyond the 1000 points of the step and is cut to them.
        struct Case
        {
            const char *name;
            AnalysisMethod method;
            AnalysedSignal signal;
            double S, last;
            bool xf, ac;
            const char *note; ///< the start of a log line the step must show, or ""
        };

        // The signal type matters to some methods and not to others: the structure function
        // refuses Other, while the impedance of one block is computed with it. The neighbour-block
        // method finds no partner because the store fills block 1 alone.
        const Case cases[] = {
                {"amplitude", AnalysisMethod::AmplitudeSpectrum, AnalysedSignal::Current, 500,
                        800000, true, false, ""},
                {"S above the range", AnalysisMethod::PowerSpectralDensity,
                        AnalysedSignal::Potential, 500, 100, false, false,
                        "Длина отрезка 500 больше диапазона из 100 точек: результат не записан"},
                {"another diagram type", AnalysisMethod::StructureFunction, AnalysedSignal::Other,
                        50, 800000, false, false, "Показана не диаграмма"},
                {"impedance of one block", AnalysisMethod::ImpedanceOneBlock, AnalysedSignal::Other,
                        500, 800000, false, true, ""},
                {"no neighbour block", AnalysisMethod::ImpedanceNeighbourBlocks,
                        AnalysedSignal::Potential, 500, 800000, false, false, "Нет шага 2 цикла 1"},
                {"variance", AnalysisMethod::VariancePerPeriod, AnalysedSignal::Potential, 40,
                        800000, true, false, ""},
                {"wavelet", AnalysisMethod::WaveletPsd, AnalysedSignal::Potential, 500, 800000,
                        true, false, ""},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            data::OpenDataStore store = storeWithSteps();
            AnalysisSettings settings;
            settings.Method = c.method;
            settings.Signal = c.signal;
            settings.LastPoint = c.last;
            settings.SegmentLength = c.S;
            FitResults fit;
            std::vector<std::string> memo;
            const StepAnalysis one = AnalyseStep(store, fit, settings, 1, 1, 2, memo);
            // HadPoints tells that the step held data, not that a result was written, so it is
            // true for the refused cases too.
            EXPECT_TRUE(one.HadPoints);
            EXPECT_EQ(store.Spectra.at(1, 1, 2).PointCount > 0, c.xf);
            EXPECT_EQ(store.block(1).step(1, 2).AcCount > 0, c.ac);
            EXPECT_EQ(fit.Method, AnalysisMethodCode(c.method));
            // Analysing a single step records the method but leaves the fit invalid; the flag is
            // set when a whole run finishes or is applied.
            EXPECT_EQ(fit.FitValid, 0);
            ASSERT_FALSE(memo.empty());
            EXPECT_EQ(memo.back(), "");
            if (*c.note != '\0') {
                ASSERT_GE(memo.size(), 2u);
                // The last line is the empty one, so the note is the line before it. It is
                // compared as a prefix because some messages go on with further details.
                EXPECT_EQ(memo[memo.size() - 2].rfind(c.note, 0), 0u) << memo[memo.size() - 2];
            }
        }
        // A step without points, or numbers outside the store, are left alone; a count beyond
        // the arrays is read as the points they carry.
        data::OpenDataStore store = storeWithSteps();
        store.block(1).step(1, 3).DcCount = 5000;
        // The order matters: autocorrelation and the amplitude spectrum write the same spectrum
        // entry, so the amplitude has to come second for its count to remain. The impedance writes
        // elsewhere and leaves that entry alone. The length of 20000 is cut to the 30 real points,
        // which give 30 / 2 = 15 harmonics.
        for (AnalysisMethod method : {AnalysisMethod::AutoCorrelation,
                     AnalysisMethod::AmplitudeSpectrum, AnalysisMethod::ImpedanceOneBlock}) {
            AnalysisSettings all;
            all.Method = method;
            all.AllPoints = true;
            all.SegmentLength = 20000;
            std::vector<std::string> lines;
            FitResults unused;
            EXPECT_TRUE(AnalyseStep(store, unused, all, 1, 1, 3, lines).HadPoints);
        }
        // The last of them, the amplitude spectrum, kept the 15 harmonics of the 30 points.
        EXPECT_EQ(store.Spectra.at(1, 1, 3).PointCount, 15);
        EXPECT_GT(store.block(1).step(1, 3).AcCount, 0);
        FitResults fit;
        std::vector<std::string> memo;
        // Step 4 is empty, and blocks 0 and 101 lie outside the store. The three calls share one
        // log, which must stay empty: a skipped step does not add even the closing blank line.
        EXPECT_FALSE(AnalyseStep(store, fit, {}, 1, 1, 4, memo).HadPoints);
        EXPECT_FALSE(AnalyseStep(store, fit, {}, 0, 1, 1, memo).HadPoints);
        EXPECT_FALSE(AnalyseStep(store, fit, {}, 101, 1, 1, memo).HadPoints);
        EXPECT_TRUE(memo.empty());
    }

} // namespace
} // namespace ovalis::processing::tools
