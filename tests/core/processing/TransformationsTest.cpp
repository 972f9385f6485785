/*
 * Runs whole transformations on an in-memory store and compares the changed data with NumPy, SciPy
 * or hand-worked numbers. The helpers fill DC, AC and spectrum arrays that count from 1 with a
 * filler in element 0, and used() strips that filler for comparison. A test fills in the settings,
 * may ask TransformRefusal whether they can run, and then passes RunTransformation a walk that
 * names the steps to visit. The run changes the store in place and returns its log. A second run
 * on the same step therefore works on the first one's output, which is why the tests spread their
 * input over several steps or take a new store.
 */
#include "core/processing/tools/Transformations.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/tools/FiniteResult.h"
#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace ovalis::processing::tools {
namespace {

    using Store = data::OpenDataStore;

    void setDc(data::StepRecord &s, const std::vector<double> &e)
    {
        // Each array restarts with its filler, which drops earlier points; n points make arrays of
        // n + 1 elements.
        s.T = s.E = s.I = {0.0};
        for (std::size_t k = 0; k < e.size(); ++k) {
            s.T.push_back(0.5 * double(k + 1));
            s.E.push_back(e[k]);
            s.I.push_back(-e[k]);
        }
        s.DcCount = int(e.size());
        s.Shown = 1;
    }

    // Replaces the AC points of a step. The count comes from f alone, so re and im should be of
    // the same length, or the caller has to fill the shorter array before a run.
    void setAc(data::StepRecord &s, const std::vector<double> &f, const std::vector<double> &re,
            const std::vector<double> &im)
    {
        s.F = s.Re = s.Im = {0.0};
        s.F.insert(s.F.end(), f.begin(), f.end());
        s.Re.insert(s.Re.end(), re.begin(), re.end());
        s.Im.insert(s.Im.end(), im.begin(), im.end());
        s.AcCount = int(f.size());
    }

    // Replaces the F and X arrays of one spectrum entry, which is kept beside the steps under the
    // same block, cycle and step numbers. As in setAc, the count is that of f.
    void setXf(Store &store, int b, int c, int s, const std::vector<double> &f,
            const std::vector<double> &x)
    {
        data::SpectrumEntry &e = store.Spectra.entry(b, c, s);
        e.F = {0.0};
        e.X = {0.0};
        e.F.insert(e.F.end(), f.begin(), f.end());
        e.X.insert(e.X.end(), x.begin(), x.end());
        e.PointCount = int(f.size());
    }

    // Copies elements 1 to count. The array must hold at least count + 1 elements, since nothing
    // here checks the end.
    std::vector<double> used(const std::vector<double> &v, int count)
    {
        return std::vector<double>(v.begin() + 1, v.begin() + 1 + count);
    }

    // A walk that visits a single step. The three numbers are captured by value, so the returned
    // callable can outlive this call.
    auto oneStep(int b, int c, int s)
    {
        return [=](const std::function<void(int, int, int)> &visit) { visit(b, c, s); };
    }

    // A walk over 100 * 100 * 10 = 100000 addresses, whether or not they hold data. Blocks are
    // outermost and steps innermost, and block 1 comes first, which matters to the tests that
    // subtract a reference lying there.
    auto everyStep()
    {
        return [](const std::function<void(int, int, int)> &visit) {
            for (int b = 1; b <= 100; ++b)
                for (int c = 1; c <= 100; ++c)
                    for (int s = 1; s <= 10; ++s)
                        visit(b, c, s);
        };
    }

    // The values a * k + b for k = 1..n: ramp(8, 1.0, 99.0) gives 100 to 107. The count starts at
    // 1, so a value matches its point number in a step.
    std::vector<double> ramp(int n, double a = 1.0, double b = 0.0)
    {
        std::vector<double> v;
        for (int k = 1; k <= n; ++k)
            v.push_back(a * k + b);
        return v;
    }

    TEST(Transformations, FiltersAndTheReferenceCycleAgreeWithNumpyAndScipy)
    {
        OVALIS_REQUIRE_PYTHON("numpy scipy");
        std::mt19937_64 random(23);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::vector<double> e;
        for (int k = 0; k < 3000; ++k)
            e.push_back(0.4 + 0.001 * k + 0.05 * noise(random));
        Store store;
        // The same points go into three steps, one for each filter setting and one for the
        // recursive filter, because a filter overwrites its input.
        for (int N : {10, 7}) {
            setDc(store.block(2).step(1, N == 10 ? 1 : 2), e);
        }
        setDc(store.block(2).step(1, 3), e);
        // Reference cycle: step 4 of cycle 1 of block 1, a bent curve over its own stamps.
        std::vector<double> refValues;
        for (int k = 1; k <= 40; ++k)
            refValues.push_back(std::sqrt(double(k)) + 0.1 * noise(random));
        setDc(store.block(1).step(1, 4), refValues);
        std::vector<double> points;
        for (int k = 0; k < 300; ++k)
            points.push_back(-1.0 + 0.07 * k + 0.01 * noise(random));
        setDc(store.block(3).step(2, 4), points);
        // New stamps from -1.919 to 22.3. The reference runs from 0.5 to 20, so some points lie
        // before it, some between its stamps and some after its end, which reaches all three
        // branches of the subtraction.
        for (std::size_t k = 1; k <= points.size(); ++k)
            store.block(3).step(2, 4).T[k] = -2.0 + 0.081 * double(k);

        // In the recursive filter zi is chosen so that the first output equals the first input: a0
        // * e[0] + (1 - a0) * e[0]. For the reference cycle the curve is interpolated linearly
        // between neighbouring stamps, each interval including its right end; before the first
        // stamp the first value is subtracted, after the last stamp the last one.
        const auto ref = test::runPythonReference(R"(
import scipy.signal
e = inp['e']
for N in (10, 7):
    L = 10 * N; h = np.zeros(L + 1); lo = round(0.45 * L)
    h[lo:lo + N + 1] = -1.0 / N; h[round(0.5 * L)] = 1.0
    y = np.convolve(e, h[1:]); c = (11 * N) // 2
    out['conv%d' % N] = y[np.arange(1, len(e) - N + 1) + c - 2]
dd = 37.0; x = np.exp(-1 / dd); a0 = (1 + x) / 2
out['rec'], _ = scipy.signal.lfilter([a0, -a0], [1.0, -x], e, zi=[(1 - a0) * e[0]])
xr = inp['rt']; yr = inp['rv']; u = inp['pt']; v = inp['pv'].copy()
for i in range(len(u)):
    if u[i] <= xr[0]: v[i] -= yr[0]
    if u[i] > xr[-1]: v[i] -= yr[-1]
    for j in range(len(xr) - 1):
        if xr[j] < u[i] <= xr[j + 1]:
            c1, c0 = np.polyfit(xr[j:j + 2], yr[j:j + 2], 1); v[i] -= c1 * u[i] + c0
out['cyc'] = v
)",
                {{"e", e}, {"rt", used(store.block(1).step(1, 4).T, 40)}, {"rv", refValues},
                        {"pt", used(store.block(3).step(2, 4).T, 300)}, {"pv", points}});
        ASSERT_FALSE(ref.empty());

        TransformSettings settings;
        // With N = 10 the kernel has eleven taps, ten of -0.1 and a middle one of 1. Output 1 is
        // therefore point 6 minus a tenth of the sum of the other points from 1 to 11.
        settings.Method = Transformation::ConvolutionHighPass;
        for (int N : {10, 7}) {
            SCOPED_TRACE(N);
            settings.ConvolutionPoints = N;
            RunTransformation(store, settings, oneStep(2, 1, N == 10 ? 1 : 2));
            const data::StepRecord &s = store.block(2).step(1, N == 10 ? 1 : 2);
            // The filter gives N fewer points than it reads, and the step's count has to follow.
            ASSERT_EQ(s.DcCount, 3000 - N);
            const std::vector<double> &r = ref.at("conv" + std::to_string(N));
            for (int k = 1; k <= s.DcCount; ++k)
                ASSERT_NEAR(s.E[std::size_t(k)], r[std::size_t(k - 1)], 1e-12) << k;
        }
        settings.Method = Transformation::RecursiveHighPass;
        settings.RecursivePoints = 37.0;
        // Unlike the convolution, this filter keeps all 3000 points.
        RunTransformation(store, settings, oneStep(2, 1, 3));
        const std::vector<double> rec = used(store.block(2).step(1, 3).E, 3000);
        for (std::size_t k = 0; k < rec.size(); ++k)
            ASSERT_NEAR(rec[k], ref.at("rec")[k], 1e-12) << k;

        settings.Method = Transformation::SubtractReferenceCycle;
        settings.ReferenceCycleKind = DataKind::E;
        // An empty text means that the run is allowed; otherwise it names the reason.
        ASSERT_EQ(TransformRefusal(store, settings), "");
        RunTransformation(store, settings, everyStep());
        const std::vector<double> cyc = used(store.block(3).step(2, 4).E, 300);
        for (std::size_t k = 0; k < cyc.size(); ++k)
            ASSERT_NEAR(cyc[k], ref.at("cyc")[k], 1e-12) << k;
        // The reference must come through unchanged. It is visited before block 3, so subtracting
        // it from itself would leave zeros for the later steps to subtract.
        EXPECT_EQ(used(store.block(1).step(1, 4).E, 40), refValues);
    }

    TEST(Transformations, ConvolutionHighPassOnLongRecordsAgreesWithScipy)
    {
        // Records long enough for several blocks of the sliding sums on several threads, filters
        // of odd and even length and one longer than a block, and a record with a value that is
        // not finite, which spoils only the outputs whose taps reach it.
        OVALIS_REQUIRE_PYTHON("numpy scipy");

        struct Case
        {
            // Points in the record, the filter's point count, and the number of the point made
            // infinite, counted from 1, with 0 for none.
            int n, N, spoiled;
        };

        for (const Case c : {Case{50000, 10, 0}, Case{50000, 7, 0}, Case{30000, 5001, 0},
                     Case{25000, 100, 12345}}) {
            SCOPED_TRACE(std::to_string(c.n) + " points, N " + std::to_string(c.N));
            std::mt19937_64 random(29);
            std::normal_distribution<double> noise(0.0, 1.0);
            std::vector<double> e;
            for (int k = 0; k < c.n; ++k)
                e.push_back(0.4 + 0.3 * std::sin(1e-3 * k) + 1e-5 * k + 0.05 * noise(random));
            if (c.spoiled > 0)
                e[std::size_t(c.spoiled - 1)] = std::numeric_limits<double>::infinity();
            // Only the N + 1 taps that are not zero are convolved, and directly: a transform over
            // the whole record would spread the infinite value to every output. Taking lo off the
            // index makes up for the zeros left out in front of the taps.
            const auto ref = test::runPythonReference(R"(
import scipy.signal
e = inp['e']; N = int(inp['N'][0]); L = 10 * N; h = np.zeros(L + 1); lo = round(0.45 * L)
h[lo:lo + N + 1] = -1.0 / N; h[round(0.5 * L)] = 1.0
taps = h[lo:lo + N + 1]; z = scipy.signal.convolve(e, taps, method='direct'); c = (11 * N) // 2
out['y'] = z[np.arange(1, len(e) - N + 1) + c - 1 - lo]
)",
                    {{"e", e}, {"N", {double(c.N)}}});
            ASSERT_FALSE(ref.empty());
            Store store;
            setDc(store.block(1).step(1, 1), e);
            TransformSettings settings;
            settings.Method = Transformation::ConvolutionHighPass;
            settings.ConvolutionPoints = c.N;
            RunTransformation(store, settings, oneStep(1, 1, 1));
            const data::StepRecord &s = store.block(1).step(1, 1);
            ASSERT_EQ(s.DcCount, c.n - c.N);
            const std::vector<double> &r = ref.at("y");
            // The tolerance is relative to the largest finite output. An infinite value must not
            // get in here, or the tolerance would be infinite too and the comparison would accept
            // anything.
            double largest = 0.0;
            for (double v : r)
                largest = std::isfinite(v) ? std::max(largest, std::fabs(v)) : largest;
            int spoiled = 0;
            for (int k = 1; k <= s.DcCount; ++k) {
                const double want = r[std::size_t(k - 1)];
                const double ours = s.E[std::size_t(k)];
                if (!std::isfinite(want)) {
                    ASSERT_FALSE(std::isfinite(ours)) << k;
                    ++spoiled;
                    continue;
                }
                ASSERT_NEAR(ours, want, 1e-9 * largest) << k;
            }
            // Output k reads points k to k + N, so with N = 100 the spoiled point 12345 reaches
            // outputs 12245 to 12345, which is 101 of them.
            EXPECT_EQ(spoiled, c.spoiled > 0 ? c.N + 1 : 0);
        }
    }

    TEST(Transformations, KramersKronigIsTheSameForBothOrdersAndFollowsTheStoredIm)
    {
        // R = 100 Ohm parallel to C = 10 uF, Im stored positive for a capacitive response.
        std::vector<double> f, re, im;
        // 401 frequencies from 0.01 Hz to 1 MHz, evenly spaced on a logarithmic scale with 50 to a
        // decade.
        for (int k = 0; k <= 400; ++k) {
            const double freq = std::pow(10.0, -2.0 + 8.0 * k / 400.0);
            const double wrc = 2.0 * std::numbers::pi * freq * 100.0 * 10e-6;
            f.push_back(freq);
            re.push_back(100.0 / (1.0 + wrc * wrc));
            im.push_back(100.0 * wrc / (1.0 + wrc * wrc));
        }
        TransformSettings settings;
        settings.Method = Transformation::KramersKronig;
        Store store;
        // One DC point is needed because a step with AC data alone is passed over by the run.
        setDc(store.block(1).step(1, 1), {1.0});
        setAc(store.block(1).step(1, 1), f, re, im);
        setDc(store.block(1).step(1, 2), {1.0});
        // The same spectrum in falling order of frequency. Im is left empty here and filled with
        // zeros on the next line, sized for the filler as well, so this step gives the method no
        // stored Im to work from.
        setAc(store.block(1).step(1, 2), std::vector<double>(f.rbegin(), f.rend()),
                std::vector<double>(re.rbegin(), re.rend()), {});
        store.block(1).step(1, 2).Im.assign(f.size() + 1, 0.0);
        RunTransformation(store, settings, everyStep());
        const data::StepRecord &up = store.block(1).step(1, 1);
        const data::StepRecord &down = store.block(1).step(1, 2);
        const std::size_t n = f.size();
        // Point k of the rising record is point n + 1 - k of the falling one. The tolerance is
        // relative to the 100 Ohm of the resistor.
        for (std::size_t k = 1; k <= n; ++k)
            ASSERT_NEAR(up.Im[k], down.Im[n + 1 - k], 1e-9 * 100.0) << k;
        // Near the corner 1 / (2 pi RC) = 159 Hz (point 211 is 158.5 Hz) the result is close to
        // the stored 50 Ohm, with the sign of the stored Im.
        EXPECT_NEAR(f[210], 158.5, 0.1);
        EXPECT_NEAR(im[210], 50.0, 0.01);
        EXPECT_NEAR(up.Im[211], im[210], 0.02 * im[210]);

        // A constant Re has no imaginary part.
        setAc(store.block(1).step(1, 1), f, std::vector<double>(n, 5.0), im);
        // Im held the old curve again before this run, so exact zeros show that it was
        // overwritten.
        RunTransformation(store, settings, oneStep(1, 1, 1));
        for (std::size_t k = 1; k <= n; ++k)
            ASSERT_EQ(store.block(1).step(1, 1).Im[k], 0.0);
    }

    TEST(Transformations, EachRoutineOnItsSmallCase)
    {
        struct Case
        {
            const char *name;
            // Fills an empty store and the settings; check then looks at the same store after the
            // run.
            std::function<void(Store &, TransformSettings &)> prepare;
            std::function<void(const Store &)> check;
            // A row that gives no walk of its own visits every address, so it also shows that
            // empty steps do no harm.
            std::function<void(const std::function<void(int, int, int)> &)> scope = everyStep();
        };

        const Case cases[] = {
                {"copy Re(F) of 50 points into E(t) of 1000",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), ramp(1000));
                            setAc(s.block(1).step(1, 1), ramp(50, 10.0), ramp(50, -1.0), ramp(50));
                            t.Method = Transformation::Copy;
                            t.CopySource = DataKind::Re;
                            t.CopyTarget = DataKind::E;
                        },
                        [](const Store &s) {
                            const data::StepRecord &r = s.block(1).step(1, 1);
                            // The step shrinks from 1000 points to the 50 of the source, and its
                            // time axis takes over the frequencies of the copied points.
                            EXPECT_EQ(r.DcCount, 50);
                            EXPECT_EQ(used(r.E, 50), ramp(50, -1.0));
                            EXPECT_EQ(used(r.T, 50), ramp(50, 10.0));
                            EXPECT_EQ(used(r.I, 50), ramp(50, -1.0));
                            // The array is longer than the points it carries, 55 elements for 50
                            // points and a filler, so DcCount and not the size tells how many are
                            // valid.
                            EXPECT_EQ(r.E.size(), 55u);
                        }},
                {"power clamped to 4",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), {-2.0, 0.5, 3.0});
                            t.Method = Transformation::Power;
                            // The limit turns 7 into 4, which gives (-2)^4 = 16, 0.5^4 = 0.0625
                            // and 3^4 = 81.
                            t.Power = 7.0;
                            t = ClampTransformSettings(t);
                            EXPECT_EQ(t.Power, 4.0);
                        },
                        [](const Store &s) {
                            EXPECT_EQ(used(s.block(1).step(1, 1).E, 3),
                                    (std::vector<double>{16.0, 0.0625, 81.0}));
                        }},
                {"division by zero changes nothing",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), {1.0});
                            setAc(s.block(1).step(1, 1), {1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0});
                            t.Method = Transformation::Divide;
                            // A zero divisor is not a refusal: the run goes through and leaves the
                            // values as they are.
                            t.Divisor = 0.0;
                        },
                        [](const Store &s) {
                            EXPECT_EQ(used(s.block(1).step(1, 1).Re, 2),
                                    (std::vector<double>{3.0, 4.0}));
                        }},
                {"a constant through the convolution high-pass",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), std::vector<double>(1000, 2.5));
                            t.Method = Transformation::ConvolutionHighPass;
                            t.ConvolutionPoints = 10;
                        },
                        [](const Store &s) {
                            const data::StepRecord &r = s.block(1).step(1, 1);
                            // 1000 - 10 points remain. The taps add up to 1 - 10 * 0.1 = 0, so a
                            // constant level vanishes up to rounding.
                            EXPECT_EQ(r.DcCount, 990);
                            for (int k = 1; k <= 990; ++k)
                                ASSERT_NEAR(r.E[std::size_t(k)], 0.0, 1e-13);
                        }},
                {"averaging over frequencies",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), {1.0});
                            setXf(s, 1, 1, 1, ramp(8, 1.0, 99.0), ramp(8));
                            t.Method = Transformation::AverageFrequencies;
                        },
                        [](const Store &s) {
                            const data::SpectrumEntry &x = s.Spectra.at(1, 1, 1);
                            // With AverageK at its default the eight points end as a single one, X
                            // = 2 at F = 101, the middle of the first three.
                            EXPECT_EQ(x.PointCount, 1);
                            EXPECT_EQ(x.X[1], 2.0);
                            EXPECT_EQ(x.F[1], 101.0);
                        }},
                {"reference step: itself kept, equal steps zero, a longer step partly",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), {1.0, 2.0, 3.0});
                            setDc(s.block(2).step(5, 7), {1.0, 2.0, 3.0});
                            // One point longer than the reference: the first three points become
                            // zero, and the fourth, which has no partner to subtract, stays 4.
                            setDc(s.block(1).step(1, 2), {1.0, 2.0, 3.0, 4.0});
                            t.Method = Transformation::SubtractReferenceStep;
                            t.ReferenceStepKind = DataKind::E;
                        },
                        [](const Store &s) {
                            // The reference is the first step visited. Were it reduced to zeros,
                            // the steps after it would keep their values instead of becoming zero.
                            EXPECT_EQ(used(s.block(1).step(1, 1).E, 3),
                                    (std::vector<double>{1.0, 2.0, 3.0}));
                            EXPECT_EQ(used(s.block(2).step(5, 7).E, 3),
                                    (std::vector<double>(3, 0.0)));
                            EXPECT_EQ(used(s.block(1).step(1, 2).E, 4),
                                    (std::vector<double>{0.0, 0.0, 0.0, 4.0}));
                        }},
                {"active point 5 on steps of 3 and 10 points",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), ramp(3));
                            setDc(s.block(1).step(1, 2), ramp(10));
                            // A step with fewer than five points has no such point and is left
                            // alone, neither extended nor written past its end.
                            s.Selection.ActivePoint = 5;
                            t.Method = Transformation::SetActivePoint;
                            t.ActivePointKind = DataKind::E;
                            t.PointValue = -7.0;
                        },
                        [](const Store &s) {
                            EXPECT_EQ(used(s.block(1).step(1, 1).E, 3), ramp(3));
                            EXPECT_EQ(s.block(1).step(1, 2).E[5], -7.0);
                        }},
                {"zero step 3 and its shown flag",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(4).step(9, 3), ramp(5));
                            setXf(s, 4, 9, 3, {1.0}, {2.0});
                            setDc(s.block(4).step(9, 2), ramp(5));
                            // The settings name no step, and with the defaults it is step 3 that
                            // is emptied: its DC count, its shown flag and its spectrum. Step 2 of
                            // the same cycle keeps its points.
                            t.Method = Transformation::ZeroStep;
                        },
                        [](const Store &s) {
                            EXPECT_EQ(s.block(4).step(9, 3).DcCount, 0);
                            EXPECT_EQ(s.block(4).step(9, 3).Shown, 0);
                            EXPECT_EQ(s.Spectra.at(4, 9, 3).PointCount, 0);
                            EXPECT_EQ(s.block(4).step(9, 2).DcCount, 5);
                        }},
                {"log10 leaves zero as it is",
                        [](Store &s, TransformSettings &t) {
                            // The logarithm is taken of the magnitude, so -100 gives 2 and 0.001
                            // gives -3. Zero has no logarithm and stays 0.
                            setDc(s.block(1).step(1, 1), {-100.0, 0.0, 0.001});
                            t.Method = Transformation::Log10;
                            t.LogKind = DataKind::E;
                        },
                        [](const Store &s) {
                            EXPECT_EQ(used(s.block(1).step(1, 1).E, 3),
                                    (std::vector<double>{2.0, 0.0, -3.0}));
                        }},
                {"an outlier replaced by its window's mean",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), {1.0});
                            setXf(s, 1, 1, 1, ramp(6), {1.0, 1.0, 1.0, 50.0, 1.0, 1.0});
                            t.Method = Transformation::FilterOutliers;
                            t.OutlierKind = DataKind::X;
                            t.OutlierWindow = 5.0;
                        },
                        [](const Store &s) {
                            const data::SpectrumEntry &x = s.Spectra.at(1, 1, 1);
                            // The mean includes the outlier itself: 54 / 5 = 10.8, not the 1 of
                            // its neighbours.
                            EXPECT_EQ(x.X[4], (1.0 + 1.0 + 1.0 + 50.0 + 1.0) / 5.0);
                        }},
                {"parallel capacitance removed, a zero frequency left",
                        [](Store &s, TransformSettings &t) {
                            setDc(s.block(1).step(1, 1), {1.0});
                            setXf(s, 1, 1, 1, {0.0, 1000.0}, {10.0, 10.0});
                            t.Method = Transformation::SubtractCapacitance;
                            t.CapacitancePf = 1e6;
                        },
                        [](const Store &s) {
                            const data::SpectrumEntry &x = s.Spectra.at(1, 1, 1);
                            // 1e6 pF is 1e-6 F, about 159.2 Ohm at 1000 Hz. Taking it out of the
                            // parallel connection turns 10 into about 10.67. At zero frequency the
                            // reactance would need a division by zero, so that point keeps its 10.
                            const double xc = 1.0 / (2.0 * std::numbers::pi * 1000.0 * 1e-6);
                            EXPECT_EQ(x.X[1], 10.0);
                            EXPECT_NEAR(x.X[2], xc * 10.0 / (xc - 10.0), 1e-12);
                        }},
                {"steps with only AC data are not transformed",
                        [](Store &s, TransformSettings &t) {
                            // The DC count decides whether a step takes part. It is zero here, so
                            // Re stays 2 instead of becoming 3.
                            setAc(s.block(1).step(1, 1), {1.0}, {2.0}, {3.0});
                            t.Method = Transformation::Add;
                            t.Addend = 1.0;
                        },
                        [](const Store &s) { EXPECT_EQ(s.block(1).step(1, 1).Re[1], 2.0); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            Store store;
            // Set before prepare, so that a row can still change it, as the one with active point
            // 5 does.
            store.Selection = {1, 1, 1, 1, 1, 0};
            TransformSettings settings;
            c.prepare(store, settings);
            ASSERT_EQ(TransformRefusal(store, settings), "");
            RunTransformation(store, settings, c.scope);
            c.check(store);
        }
    }

    TEST(Transformations, TheRunLogsItsStepsAndRefusesWhatItCannotDo)
    {
        Store store;
        setDc(store.block(2).step(3, 4), ramp(20));
        // Five points are too few for the filter of 10. The step is still named in the log but
        // keeps its points.
        setDc(store.block(2).step(3, 5), ramp(5));
        TransformSettings settings;
        settings.Method = Transformation::ConvolutionHighPass;
        settings.ConvolutionPoints = 10;
        const std::vector<std::string> memo = RunTransformation(store, settings, everyStep());
        // One line for each of the two steps with data and a closing one with the settings; the
        // empty addresses of the walk are not logged.
        ASSERT_EQ(memo.size(), 3u);
        EXPECT_EQ(memo[0], "Идет преобразование Bl:2, Cy:3, St: 4");
        EXPECT_EQ(memo[1], "Идет преобразование Bl:2, Cy:3, St: 5");
        EXPECT_EQ(memo[2].rfind("Число точек фильтра 10", 0), 0u);
        EXPECT_EQ(store.block(2).step(3, 5).DcCount, 5);
        // Walking every slot of the scope took no memory for the empty blocks and cycles.
        EXPECT_FALSE(store.block(2).hasCycle(4));

        // A count beyond the arrays is read as the points they carry.
        data::StepRecord &overstated = store.block(2).step(3, 6);
        setDc(overstated, ramp(8, -1.0));
        // The arrays hold 8 points and a filler, far fewer than this count claims.
        overstated.DcCount = 1000;
        for (Transformation method : {Transformation::Power, Transformation::ConvolutionHighPass,
                     Transformation::RecursiveHighPass, Transformation::AverageEAndI}) {
            settings.Method = method;
            // Short enough for the 8 points. The methods run one after another on the same step:
            // the convolution takes 3 points away, 8 - 3 = 5, and the others keep the number.
            settings.ConvolutionPoints = 3;
            RunTransformation(store, settings, oneStep(2, 3, 6));
        }
        EXPECT_EQ(overstated.DcCount, 5);

        settings.Method = Transformation::AverageFrequencies;
        settings.AverageK = 0.0;
        EXPECT_NE(TransformRefusal(store, settings), "");
        // This store has data in block 2 alone, so cycle 1 of block 1, the reference in the
        // earlier test, has nothing to offer.
        settings.Method = Transformation::SubtractReferenceCycle;
        EXPECT_NE(TransformRefusal(store, settings), "");

        struct Item
        {
            KindList list;
            int index;
            DataKind kind;
        };

        for (const Item &item : {Item{KindList::AllKinds, 3, DataKind::T},
                     Item{KindList::AllKinds, 6, DataKind::Im},
                     Item{KindList::CopySource, 3, DataKind::Re},
                     Item{KindList::Spectra, 2, DataKind::X},
                     Item{KindList::References, 3, DataKind::I},
                     Item{KindList::Capacitance, 1, DataKind::Re},
                     Item{KindList::Powers, 7, DataKind::E}})
            EXPECT_EQ(KindOfItem(item.list, item.index), item.kind) << item.index;

        // The decay is exp(-1 / points), as in the Python reference above, so zero points would
        // divide by zero; the limit raises them to 1.
        settings.RecursivePoints = 0.0;
        EXPECT_EQ(ClampTransformSettings(settings).RecursivePoints, 1.0);
        EXPECT_EQ(PlainInteger("12"), 12);
        EXPECT_EQ(PlainInteger("-3"), -3);
        // The whole text has to be a number: 7 followed by a blank or 1.5 throws instead of being
        // read up to the first odd character.
        for (const char *bad : {"", "1.5", "7 ", "x"})
            EXPECT_THROW(PlainInteger(bad), common::ConversionError) << bad;
    }

    // A transformation whose result is no finite number leaves that step as it was, says so in
    // the log, and transforms the next step all the same.
    TEST(Transformations, AResultBeyondTheNumbersLeavesItsStep)
    {
        Store store;
        // 10 to the power 400 is far beyond the largest double, about 1.8e308. The other two
        // points would give 10 and 100, yet the step is kept as a whole and not changed in part.
        setDc(store.block(1).step(1, 1), {1.0, 400.0, 2.0});
        setDc(store.block(1).step(1, 2), {1.0, 2.0, 3.0});
        // A copy, since the run works on the stored step itself.
        const data::StepRecord before = store.block(1).step(1, 1);
        TransformSettings settings;
        settings.Method = Transformation::Power10;
        settings.Power10Kind = DataKind::E;
        const std::vector<std::string> memo = RunTransformation(store, settings, everyStep());
        const data::StepRecord &kept = store.block(1).step(1, 1);
        EXPECT_EQ(kept.E, before.E);
        EXPECT_EQ(kept.I, before.I);
        EXPECT_EQ(used(store.block(1).step(1, 2).E, 3), (std::vector<double>{10.0, 100.0, 1000.0}));
        // The note appears once, with the number of steps left alone, here 1.
        EXPECT_EQ(std::count(memo.begin(), memo.end(), NonFiniteStepsNote(1)), 1);
        EXPECT_EQ(NonFiniteStepsNote(1),
                "Оставлено без изменений шагов: 1 (результат вышел за пределы чисел)");
    }

} // namespace
} // namespace ovalis::processing::tools
