/*
 * Checks the spectra, impedance, wavelet and variance calculations against slow direct numpy sums,
 * known answers and the edges of their input. Synthetic records are cut into pieces over
 * first..last, and a method averages over the pieces before it writes frequencies and values into
 * an entry or step from index 1. The outcome tells whether something was written, carries notes on
 * a refusal, or says that the run was stopped. The transform is checked on its own through
 * ComputeFourierSums. Many expected sizes follow from first, last and S, so changing one of them
 * means working out the counts again.
 */
#include "core/processing/tools/FrequencyAnalysis.h"

#include "core/processing/numerics/FourierSums.h"
#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>

namespace ovalis::processing::tools {
namespace {

    constexpr double Pi = std::numbers::pi;

    /// A record used from index 1: two sines and noise, at uniform or jittered stamps that
    /// start late enough for the phases to reach millions of radians.
    struct Record
    {
        std::vector<double> t{0.0}, x{0.0}, i{0.0};
    };

    // Builds n points at 1 ms steps with a 37 Hz and a 121 Hz wave, a slow drift of 1e-4 a point
    // for the detrending to remove, and bounded noise. The fixed seed repeats the same record. A
    // jittered record also draws a random number per stamp, so its noise differs from the uniform
    // one's even with the same seed.
    Record noisyRecord(int n, bool uniform, unsigned seed = 3)
    {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> u(-0.5, 0.5);
        Record r;
        const double dt = 1e-3;
        for (int k = 1; k <= n; ++k) {
            // At most 0.15 ms either way, so the stamps stay in order: neighbours are at least 0.7
            // ms apart.
            const double jitter = uniform ? 0.0 : 0.3 * dt * u(random);
            const double t = 1500.0 + dt * k + jitter;
            r.t.push_back(t);
            r.x.push_back(0.2 + 0.7 * std::sin(2 * Pi * 37.0 * t)
                    + 0.3 * std::cos(2 * Pi * 121.0 * t) + 0.05 * u(random) + 1e-4 * k);
            r.i.push_back(1e-3 * std::sin(2 * Pi * 37.0 * t + 0.4) + 2e-4 * u(random));
        }
        return r;
    }

    double largest(const std::vector<double> &v)
    {
        double m = 0.0;
        for (double x : v)
            m = std::max(m, std::fabs(x));
        return m;
    }

    // Drops the filler at index 0 and whatever lies beyond count. The vector must have at least
    // count + 1 elements, as nothing is checked here.
    std::vector<double> used(const std::vector<double> &v, int count)
    {
        return std::vector<double>(v.begin() + 1, v.begin() + 1 + count);
    }

    // The tolerance is 1e-9 of the reference's peak, the same for all points, so a bin far below
    // the peak is not held to its own relative precision. A failed ASSERT leaves just this helper;
    // the calling test goes on to its next comparison.
    void expectClose(
            const std::vector<double> &ours, const std::vector<double> &ref, const char *what)
    {
        SCOPED_TRACE(what);
        ASSERT_EQ(ours.size(), ref.size());
        ASSERT_FALSE(ref.empty());
        const double tolerance = 1e-9 * largest(ref);
        for (std::size_t k = 0; k < ref.size(); ++k)
            ASSERT_NEAR(ours[k], ref[k], tolerance) << "at " << k;
    }

    /// The methods written as direct numpy sums over the same arrays (index 0 unused). The phase
    /// is taken as (2 pi f) t, as ours is: at millions of radians another order of the
    /// products moves it by 1e-9 rad, which the impedance ratio amplifies.
    const char *const SpectraReplica = R"(
x = inp['x']; t = inp['t']; cur = inp['i']
first, last, S = [int(v) for v in inp['p']]
def grid(a, b, ratio, fine=False):
    q = b - a + 1; D = t[b] - t[a]; prev = 0.0; out = []
    for i in range(1, (10 * q if fine else q) // 2 + 1):
        if round((10 if fine else 1) * (b - a) / i) < 2: continue
        if fine:
            P = 10 * D / i
            if P >= D: continue
            f = abs(1 / P)
        else:
            f = abs(i / D)
        if prev / f < ratio:
            out.append(f); prev = f
    return np.array(out)
def sums(v, tt, F):
    ph = np.outer(2 * np.pi * np.asarray(F), tt)
    return np.cos(ph) @ v, np.sin(ph) @ v
def prep(v, hann):
    v = v - v.mean()
    if hann:
        k = np.arange(len(v)); v = 0.8165 * (1 - np.cos(2 * np.pi * k / (len(v) - 1))) * v
    return v
def detrend(a, b):
    c = np.polyfit(t[a:b + 1], x[a:b + 1], 1)
    return x[a:b + 1] - np.polyval(c, t[a:b + 1])
def whole(v, tt, F):
    q = len(v); out = []
    for f in F:
        p = q / ((tt[-1] - tt[0]) * f); k = round(q / p)
        if k * p > q: k -= 1
        L = round(k * p); w = v[:L] - v[:L].mean(); c, s = sums(w, tt[:L], [f])
        out.append((c[0] ** 2 + s[0] ** 2) / L)
    return np.array(out)
n = last - first + 1; m = n // S; dt = (t[last] - t[first]) / (last - first)
F = grid(first, first + S - 1, 0.97)
amp = np.zeros(len(F))
psd = {(h, z): np.zeros(len(F)) for h in (0, 1) for z in (0, 1)}
for j in range(m):
    a = first + S * j; b = a + S - 1
    c, s = sums(prep(x[a:b + 1], False), t[a:b + 1], F); amp += 2 * np.sqrt(c * c + s * s) / S
    for (h, z) in psd:
        v = detrend(a, b) if z else x[a:b + 1]
        c, s = sums(prep(v, h), t[a:b + 1], F); psd[(h, z)] += (c * c + s * s) / S
out['F'] = F; out['amp'] = amp / m
for (h, z) in psd: out['psd%d%d' % (h, z)] = 2 * dt * psd[(h, z)] / m
r = last - first; FF = grid(first, first + S, 0.97, True); acc = np.zeros(len(FF)); w = 0
u = 1
while u < r - S:
    a = first + u; b = a + S
    acc += whole(detrend(a, b), t[a:b + 1], FF); w += 1; u += S
out['FF'] = FF; out['slide'] = 2 * (t[last] - t[first]) / r * acc / w
Fz = grid(first, first + S - 1, 0.995); ce = np.zeros(len(Fz)); se = ce.copy(); cd = ce.copy(); sd = ce.copy()
for j in range(m):
    a = first + S * j; b = a + S - 1; tt = t[a:b + 1]; e = x[a:b + 1]; g = cur[a:b + 1] - cur[a:b + 1].mean()
    for k, f in enumerate(Fz):
        p = S / ((tt[-1] - tt[0]) * f); kk = round(S / p)
        if kk * p > S: kk -= 1
        L = round(kk * p)
        c1, s1 = sums(e[:L], tt[:L], [f]); c2, s2 = sums(g[:L], tt[:L], [f])
        ce[k] += c1[0]; se[k] += s1[0]; cd[k] += c2[0]; sd[k] += s2[0]
den = cd * cd + sd * sd
out['Fz'] = Fz; out['re'] = (ce * cd + se * sd) / den; out['im'] = (se * cd - ce * sd) / den
)";

    // The script rebuilds the frequency grid as well as the values, so a grid that keeps one
    // harmonic more or less fails on its size before any value is compared.
    TEST(SpectralAnalysis, SpectraAgreeWithDirectNumpySums)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        for (bool uniform : {true, false}) {
            SCOPED_TRACE(uniform ? "uniform stamps" : "jittered stamps");
            const Record r = noisyRecord(4100, uniform);
            // 4000 points make four segments of 1000. The 36 points before the range and the 64
            // after it must not count.
            const int first = 37, last = 4036, S = 1000;
            const auto ref = test::runPythonReference(SpectraReplica,
                    {{"x", r.x}, {"t", r.t}, {"i", r.i},
                            {"p", {double(first), double(last), double(S)}}});
            ASSERT_FALSE(ref.empty());
            FitResults fit;
            data::SpectrumEntry entry;
            SpectralSettings settings;
            settings.Threads = 3;
            ASSERT_TRUE(AmplitudeSpectrum(r.x, r.t, S, first, last, settings, entry).Written);
            expectClose(used(entry.F, entry.PointCount), ref.at("F"), "grid");
            expectClose(used(entry.X, entry.PointCount), ref.at("amp"), "amplitude");
            for (int hann : {0, 1}) {
                for (int detrend : {0, 1}) {
                    settings.Hann = hann == 1;
                    settings.Detrend = detrend == 1;
                    ASSERT_TRUE(PowerSpectralDensity(r.x, r.t, S, first, last, settings, fit, entry)
                                        .Written);
                    // The name puts the window first and the detrending second, as the script's
                    // key (h, z) does; psd10 is windowed without detrending.
                    const std::string name = "psd" + std::to_string(hann) + std::to_string(detrend);
                    expectClose(used(entry.X, entry.PointCount), ref.at(name), name.c_str());
                }
            }
            // The script's sliding sum detrends and applies no window, so the settings are made to
            // match. Its windows hold S + 1 points and start one point into the range: with a span
            // of 3999 they start at offsets 1, 1001 and 2001, and 3001 fails u < 2999.
            settings.Hann = false;
            settings.Detrend = true;
            ASSERT_TRUE(SlidingPowerSpectralDensity(r.x, r.t, S, first, last, settings, fit, entry)
                                .Written);
            expectClose(used(entry.F, entry.PointCount), ref.at("FF"), "fine grid");
            expectClose(used(entry.X, entry.PointCount), ref.at("slide"), "sliding PSD");

            data::StepRecord step;
            // The reference subtracts the segment mean from the current alone, and adds the cosine
            // and sine sums over the segments before dividing. With C - jS for each channel, the
            // quotient's real part is (Ce Cd + Se Sd) / den, and step.Im holds the imaginary part
            // negated. Detrend is still on in the settings, while the reference has no detrending
            // here.
            ASSERT_TRUE(ImpedanceSpectrum(r.x, r.i, r.t, S, first, last, settings, step).Written);
            expectClose(used(step.F, step.AcCount), ref.at("Fz"), "impedance grid");
            expectClose(used(step.Re, step.AcCount), ref.at("re"), "Re");
            expectClose(used(step.Im, step.AcCount), ref.at("im"), "Im");
        }
    }

    TEST(FourierSums, TheTransformGivesTheDirectSumsOfItsBinsAndLeavesTheRest)
    {
        // Evenly spaced stamps late enough for phases of millions of radians; transform lengths
        // q - 1 of small factors, a prime, and 99 x 101, split at its factor 101 for the few
        // bins asked for; frequencies on the bins (beyond half the length,
        // aliased, negative, zero), off them, and on them over fewer points than the segment.
        OVALIS_REQUIRE_PYTHON("numpy");
        // The bins are multiples of 1 / D and D covers q - 1 steps, which makes the transform
        // lengths 3000, 1999 and 9999.
        for (int q : {3001, 2000, 10000}) {
            SCOPED_TRACE(q);
            const Record r = noisyRecord(q, true, 5);
            FourierSumsRequest request;
            // The pointers skip the filler, so the request counts from 0. They point into r, which
            // must outlive the calls that use the request.
            request.T = r.t.data() + 1;
            request.X = r.x.data() + 1;
            request.Y = r.i.data() + 1;
            request.Points = q;
            request.ByTransform = true;
            const double D = r.t[std::size_t(q)] - r.t[1];
            for (int i = 1; i <= 300; ++i)
                request.Frequencies.push_back(i / D);
            // The record's sines set the scale of the sums, as a spectrum's peak does.
            const int at37 = int(std::nearbyint(37.0 * D)), at121 = int(std::nearbyint(121.0 * D));
            // For q = 3001, D is 3 s: the 37 Hz wave sits on bin 111 and the 121 Hz wave on bin
            // 363. Bin 1501 is past half of 3000 and so aliased. From here on the frequencies are
            // no longer in ascending order.
            for (int i : {at37, at121, 0, q / 2, q / 2 + 1, q - 2, q + 3, -5, -(q / 2 + 7)})
                request.Frequencies.push_back(i / D);
            // 40.5 / D lies midway between two bins and 0.37 / D below the first, so no bin of the
            // transform fits them.
            for (double f : {0.37 / D, 123.456, 40.5 / D})
                request.Frequencies.push_back(f);
            request.Lengths.assign(request.Frequencies.size(), q);
            // These entries are bins 4, 151 and 300, whose frequencies fit the transform but whose
            // sums stop 400 points short of the segment. Lengths runs parallel to Frequencies.
            for (std::size_t j : {3u, 150u, 299u})
                request.Lengths[j] = q - 400;
            request.Threads = 2;
            std::vector<double> lengths(request.Lengths.begin(), request.Lengths.end());
            const auto ref = test::runPythonReference(R"(
t = inp['t'][1:]; x = inp['x'][1:]; y = inp['i'][1:]; F = inp['F']; L = inp['L'].astype(int)
for name, v in (('x', x), ('y', y)):
    c = []; s = []
    for f, n in zip(F, L):
        ph = 2 * np.pi * f * t[:n]; c.append(np.cos(ph) @ v[:n]); s.append(np.sin(ph) @ v[:n])
    out['c' + name] = c; out['s' + name] = s
)",
                    {{"t", r.t}, {"x", r.x}, {"i", r.i}, {"F", request.Frequencies},
                            {"L", lengths}});
            ASSERT_FALSE(ref.empty());
            std::vector<int> reported;
            FourierSumsResult sums;
            // The callback gets the number of frequencies done and returns whether to go on. With
            // two threads the reports must still not decrease, and they must end at the full 312.
            ASSERT_TRUE(ComputeFourierSums(request, sums, [&](int done) {
                reported.push_back(done);
                return true;
            }));
            expectClose(sums.Cx, ref.at("cx"), "C of x");
            expectClose(sums.Sx, ref.at("sx"), "S of x");
            expectClose(sums.Cy, ref.at("cy"), "C of y");
            expectClose(sums.Sy, ref.at("sy"), "S of y");
            ASSERT_FALSE(reported.empty());
            EXPECT_EQ(reported.back(), int(request.Frequencies.size()));
            EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

            // A stop at the first report returns at once with the sums incomplete.
            EXPECT_FALSE(ComputeFourierSums(request, sums, [](int) { return false; }));
        }
    }

    TEST(SpectralAnalysis, WaveletAndVarianceAgreeWithNumpy)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        for (bool uniform : {true, false}) {
            SCOPED_TRACE(uniform ? "uniform stamps" : "jittered stamps");
            const Record r = noisyRecord(1300, uniform, 9);
            const int first = 51, last = 1250, S = 600, P = 40;
            // The wavelet part shifts a window of m + 1 points by 100 at a time and computes the
            // sine and cosine kernels once, at the first position, for reuse at the others. With
            // jitter the segments may keep different numbers of frequencies, so the average covers
            // the first k they share, and the frequencies are those of the last segment.
            const auto ref = test::runPythonReference(R"(
x = inp['x']; t = inp['t']; first, last, S, P = [int(v) for v in inp['p']]
def wavelet(a, b):
    q = b - a + 1; dt = (t[b] - t[a]) / (b - a); prev = 1e7; F = []; X = []
    for m in range(13, q - 113 + 1):
        f = 6 / (t[a + m] - t[a])
        if not prev / f > 1.03: continue
        hs = list(range(100, q - m, 100)); s0 = a + hs[0] - 1
        v = np.arange(1, m + 2); u = 4.5 * ((v - 1) / (m - 1) - 0.5); g = 1.8825 * np.exp(-u * u)
        ph = 2 * np.pi * f * t[s0:s0 + m + 1]; KS = g * np.sin(ph); KC = g * np.cos(ph); acc = 0.0
        for h in hs:
            s = a + h - 1; tt = t[s:s + m + 1]; xx = x[s:s + m + 1]
            c1, c0 = np.polyfit(tt, xx, 1); res = xx - c0 - c1 * tt
            acc += ((res @ KC) ** 2 + (res @ KS) ** 2) / (m + 1)
        F.append(f); X.append(2 * dt * acc / len(hs)); prev = f
    return np.array(F), np.array(X)
n = last - first + 1; segs = [wavelet(first + S * i, first + S * (i + 1) - 1) for i in range(n // S)]
k = min(len(f) for f, _ in segs)
out['wF'] = segs[-1][0][:k]; out['wX'] = sum(X[:k] for _, X in segs) / len(segs)
F = []; X = []
for p in range(3, P + 1):
    vs = []
    for i in range(n // p):
        s = first + p * i; tt = t[s:s + p]; xx = x[s:s + p]
        res = xx - np.polyval(np.polyfit(tt, xx, 1), tt); vs.append(((res - res.mean()) ** 2).mean())
    T = t[first + p - 1] - t[first]; F.append(1 / T); X.append(np.mean(vs) * T)
out['vF'] = F; out['vX'] = X
)",
                    {{"x", r.x}, {"t", r.t},
                            {"p", {double(first), double(last), double(S), double(P)}}});
            ASSERT_FALSE(ref.empty());
            SpectralSettings settings;
            settings.Threads = 3;
            data::SpectrumEntry entry;
            ASSERT_TRUE(
                    WaveletSpectrumOverSegments(r.x, r.t, S, first, last, settings, entry).Written);
            expectClose(used(entry.F, entry.PointCount), ref.at("wF"), "wavelet frequencies");
            expectClose(used(entry.X, entry.PointCount), ref.at("wX"), "wavelet PSD");
            ASSERT_TRUE(VariancePerPeriod(r.x, r.t, P, first, last, settings, entry).Written);
            expectClose(used(entry.F, entry.PointCount), ref.at("vF"), "variance frequencies");
            expectClose(used(entry.X, entry.PointCount), ref.at("vX"), "variance");
        }
    }

    // A pure sine in x, with stamps starting just after 20 s; i keeps just its filler, so the
    // record suits methods that read no current. With f = 0, x is the constant amplitude *
    // sin(0.3).
    Record sine(int n, double amplitude, double f, double dt = 1e-3)
    {
        Record r;
        for (int k = 1; k <= n; ++k) {
            const double t = 20.0 + dt * k;
            r.t.push_back(t);
            r.x.push_back(amplitude * std::sin(2 * Pi * f * t + 0.3));
        }
        return r;
    }

    TEST(SpectralAnalysis, KnownAnswers)
    {
        const int q = 1000;
        Record r = sine(3 * q, 0.5, 0.0);
        // Harmonic 20 of the first segment's duration is a kept grid frequency.
        const double f0 = 20.0 / (r.t[q] - r.t[1]);
        r = sine(3 * q, 0.5, f0);
        data::SpectrumEntry entry;
        for (bool hann : {false, true}) {
            SCOPED_TRACE(hann);
            SpectralSettings settings;
            settings.Hann = hann;
            ASSERT_TRUE(AmplitudeSpectrum(r.x, r.t, q, 1, 3 * q, settings, entry).Written);
            // Harmonics 1 to 33 are all kept at this spacing, so the index equals the harmonic,
            // and F[20] comes from the same division as f0, which allows exact equality.
            EXPECT_EQ(entry.F[20], f0);
            // The window's mean is about 0.8165, so a sine of amplitude 0.5 reads about 0.408 with
            // it. The tolerance of 0.001 allows for 1000 points spanning 999 steps, so that the
            // sums cover slightly more than 20 periods.
            EXPECT_NEAR(entry.X[20], (hann ? 0.8165 : 1.0) * 0.5, 2.0 * 0.5 / q);
        }

        // A resistor: E = R I with a zero-mean current, unwindowed, at every frequency.
        Record cell;
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0.0, 1e-3);
        for (int k = 1; k <= 2 * q; ++k) {
            cell.t.push_back(3.0 + 1e-3 * k);
            cell.i.push_back(noise(random));
        }
        for (int s = 0; s < 2; ++s) {
            double mean = 0.0;
            for (int k = 1 + s * q; k <= (s + 1) * q; ++k)
                mean += cell.i[std::size_t(k)] / q;
            for (int k = 1 + s * q; k <= (s + 1) * q; ++k)
                cell.i[std::size_t(k)] -= mean;
        }
        for (std::size_t k = 1; k < cell.i.size(); ++k)
            cell.x.push_back(47.0 * cell.i[k]);
        data::StepRecord step;
        ASSERT_TRUE(ImpedanceSpectrum(cell.x, cell.i, cell.t, q, 1, 2 * q, {}, step).Written);
        // Keeps the loop below from passing on a result with few or no frequencies.
        ASSERT_GT(step.AcCount, 100);
        for (int k = 1; k <= step.AcCount; ++k) {
            ASSERT_NEAR(step.Re[std::size_t(k)], 47.0, 1e-9) << k;
            ASSERT_NEAR(step.Im[std::size_t(k)], 0.0, 1e-9) << k;
        }

        // A ramp detrended is flat; the cross-correlation PSD of equal channels is zero.
        Record ramp;
        for (int k = 1; k <= 2 * q; ++k) {
            ramp.t.push_back(1e-3 * k);
            ramp.x.push_back(0.4 + 2.0 * ramp.t.back());
        }
        FitResults fit;
        // The default settings have to detrend for this to come out flat. Coefficients[1] is the
        // slope of the fitted line, 2 for this ramp.
        ASSERT_TRUE(PowerSpectralDensity(ramp.x, ramp.t, q, 1, 2 * q, {}, fit, entry).Written);
        EXPECT_LT(largest(used(entry.X, entry.PointCount)), 1e-20);
        EXPECT_NEAR(fit.Coefficients[1], 2.0, 1e-9);
        for (bool sliding : {false, true}) {
            ASSERT_TRUE(CrossCorrelationPsd(r.x, r.x, r.t, q / 2, 1, 3 * q, sliding, {}, fit, entry)
                                .Written);
            EXPECT_EQ(largest(used(entry.X, entry.PointCount)), 0.0);
        }
    }

    TEST(SpectralAnalysis, TheHarmonicGridThinsAboveHarmonic33)
    {
        const Record r = sine(1000, 1.0, 5.0);
        const std::vector<double> grid = HarmonicGrid(r.t, 1, 1000, 0.97);
        const double D = r.t[1000] - r.t[1];
        for (int i = 1; i <= 33; ++i)
            EXPECT_NEAR(grid[std::size_t(i - 1)] * D, i, 1e-9);
        // A harmonic is kept when the last kept one divided by it is below 0.97. 32/33 = 0.9697
        // passes, 33/34 = 0.9706 does not, and 33/35 = 0.943 does, so 35 follows 33.
        for (std::size_t k = 33; k < grid.size(); ++k)
            EXPECT_LT(grid[k - 1] / grid[k], 0.97);
        // 1000 points give harmonics up to 500; the last one kept can fall short of that by about
        // 3 percent, or 15, within the 16 allowed.
        EXPECT_NEAR(grid.back() * D, 500.0, 16.0);
    }

    TEST(SpectralAnalysis, WaveletPeaksAtTheSineAndSizesItsKernelToTheWindow)
    {
        // 11 112 points: the longest window has more points than a fixed table of 11 000.
        const Record r = sine(11112, 1.0, 25.0);
        SpectralSettings settings;
        settings.Threads = 0;
        const Spectrum w = WaveletSpectrum(r.x, r.t, 1, 11112, settings);
        ASSERT_FALSE(w.X.empty());
        for (std::size_t k = 1; k < w.F.size(); ++k)
            ASSERT_GT(w.F[k - 1] / w.F[k], 1.03);
        const auto peak = std::max_element(w.X.begin(), w.X.end()) - w.X.begin();
        // A window holds about six periods, 240 ms at 25 Hz, and neighbouring frequencies are more
        // than 3 percent apart, so the peak is placed to 10 percent rather than exactly.
        EXPECT_NEAR(w.F[std::size_t(peak)], 25.0, 25.0 * 0.1);
        for (double v : w.X)
            ASSERT_TRUE(std::isfinite(v));
    }

    TEST(SpectralAnalysis, LimitsOfTheRangeAndSegment)
    {
        const Record r = sine(1000, 1.0, 7.0);
        data::SpectrumEntry untouched;
        untouched.X = {0.0, 9.0, 0.0};
        untouched.F = {0.0, 1.0, 0.0};
        untouched.PointCount = 1;
        FitResults fit;

        struct Case
        {
            const char *name;
            int S, first, last;
            bool written;
        };

        // Four points is the smallest segment accepted here, and a segment may equal the range. A
        // refusal has to leave the old values in the entry and give a note; a success gives none.
        const Case cases[] = {
                {"S larger than the range", 500, 1, 100, false},
                {"S of 3 points", 3, 1, 1000, false},
                {"S of 4 points", 4, 1, 1000, true},
                {"S equal to the range", 100, 1, 100, true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            data::SpectrumEntry entry = untouched;
            const SpectralOutcome amplitude =
                    AmplitudeSpectrum(r.x, r.t, c.S, c.first, c.last, {}, entry);
            EXPECT_EQ(amplitude.Written, c.written);
            EXPECT_EQ(amplitude.Notes.empty(), c.written);
            if (!c.written) {
                EXPECT_EQ(entry.X, untouched.X);
            }
            entry = untouched;
            EXPECT_EQ(PowerSpectralDensity(r.x, r.t, c.S, c.first, c.last, {}, fit, entry).Written,
                    c.written);
        }
        // A range of one window holds no sliding window; a wavelet segment under 126 points
        // has no frequency; the variance needs periods of 3 points.
        data::SpectrumEntry entry = untouched;
        // A range of 100 points spans 99 steps, so the first start, u = 1, already fails u < 99 -
        // 99.
        EXPECT_FALSE(SlidingPowerSpectralDensity(r.x, r.t, 99, 1, 100, {}, fit, entry).Written);
        EXPECT_TRUE(WaveletSpectrum(r.x, r.t, 1, 125, {}).X.empty());
        // Windows run from 13 steps to q - 113, so 125 points give none and 126 give exactly one.
        EXPECT_EQ(WaveletSpectrum(r.x, r.t, 1, 126, {}).X.size(), 1u);
        // A constant current has nothing to divide by: every frequency is skipped and counted.
        for (double level : {0.5, 1e-3}) {
            // 0.5 is exact in binary and subtracting its mean leaves a true zero; 1e-3 is not, so
            // the subtraction can leave a rounding residue, which must not pass for a current.
            data::StepRecord cell;
            const std::vector<double> constant(r.x.size(), level);
            const SpectralOutcome z = ImpedanceSpectrum(r.x, constant, r.t, 500, 1, 1000, {}, cell);
            EXPECT_FALSE(z.Written);
            EXPECT_EQ(cell.AcCount, 0);
            ASSERT_EQ(z.Notes.size(), 1u);
            EXPECT_EQ(z.Notes[0].rfind("Пропущено частот", 0), 0u);
        }
        EXPECT_FALSE(VariancePerPeriod(r.x, r.t, 2, 1, 1000, {}, entry).Written);
        EXPECT_EQ(entry.X, untouched.X);
        ASSERT_TRUE(VariancePerPeriod(r.x, r.t, 3, 1, 1000, {}, entry).Written);
        EXPECT_EQ(entry.PointCount, 1);
        EXPECT_NEAR(entry.F[1], 1.0 / (r.t[3] - r.t[1]), 1e-9);
    }

    TEST(SpectralAnalysis, VarianceOfALineIsZeroAndOfNoiseIsItsVariance)
    {
        Record r;
        std::mt19937_64 random(11);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int k = 1; k <= 3000; ++k) {
            r.t.push_back(100.0 + 0.01 * k);
            r.x.push_back(3.0 - 0.5 * r.t.back());
            r.i.push_back(u(random));
        }
        data::SpectrumEntry entry;
        ASSERT_TRUE(VariancePerPeriod(r.x, r.t, 50, 1, 3000, {}, entry).Written);
        // Periods of 3 to 50 points give 48 values, with period p at index p - 2.
        EXPECT_EQ(entry.PointCount, 48);
        EXPECT_LT(largest(used(entry.X, 48)), 1e-20);
        ASSERT_TRUE(VariancePerPeriod(r.i, r.t, 1000, 1, 3000, {}, entry).Written);
        // A long period of uniform noise keeps nearly its variance 1/3: X = v T.
        const double T = r.t[1000] - r.t[1];
        // Index 998 is the period of 1000 points. Just three such periods fit in the range, hence
        // the wide tolerance; dividing by T undoes the scaling of X.
        EXPECT_NEAR(entry.X[998] / T, 1.0 / 3.0, 0.05);
    }

    TEST(SpectralAnalysis, ThreadsGiveTheSameNumbersAndAStopWritesNothing)
    {
        const Record r = noisyRecord(6000, true);
        data::SpectrumEntry one, many;
        SpectralSettings settings;
        ASSERT_TRUE(AmplitudeSpectrum(r.x, r.t, 3000, 1, 6000, settings, one).Written);
        settings.Threads = 4;
        ASSERT_TRUE(AmplitudeSpectrum(r.x, r.t, 3000, 1, 6000, settings, many).Written);
        EXPECT_EQ(one.X, many.X);

        // One thread reports each segment and the grid's dashes; several report each batch of
        // segments. A stop seen at a report leaves the entry as it was.
        for (int count : {1, 4}) {
            SCOPED_TRACE(count);
            settings.Threads = count;
            // With one thread the stop comes at the second segment, after the first is done. With
            // four, both segments fall into one batch, so the stop comes at that batch's report.
            const std::string stopAt =
                    count == 1 ? "Номер усреднения 2, из 2" : "Номер усреднения 1, из 2";
            std::atomic<bool> stop{false};
            std::vector<std::string> shown;
            ToolControl control;
            control.stop = &stop;
            control.report = [&](const std::string &text) {
                shown.push_back(text);
                if (text == stopAt)
                    stop = true;
            };
            data::SpectrumEntry entry;
            const SpectralOutcome outcome =
                    AmplitudeSpectrum(r.x, r.t, 3000, 1, 6000, settings, entry, control);
            EXPECT_TRUE(outcome.Stopped);
            EXPECT_FALSE(outcome.Written);
            EXPECT_EQ(entry.PointCount, 0);
            EXPECT_EQ(shown.front(), "Номер усреднения 1, из 2");
            if (count == 1) {
                EXPECT_NE(std::find(shown.begin(), shown.end(), "Идет расчет ->"), shown.end());
            }
        }
    }

} // namespace
} // namespace ovalis::processing::tools
