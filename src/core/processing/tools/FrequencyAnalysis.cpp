/*
 * Turns ranges of sampled records into spectra: averaged amplitude and power density, a sliding
 * whole-period density, wavelet power, impedance and variance per period. The averaging tools
 * choose a thinned frequency grid from the time stamps, sum each segment against cos and sin, and
 * combine the segments in order on the calling thread. Segments may be computed on several
 * threads, which may ask whether to stop, while progress text is sent from the calling thread. An
 * output entry is filled after the whole run has succeeded, so a stop or a range that is too short
 * leaves it as it was.
 */
#include "core/processing/tools/FrequencyAnalysis.h"

#include "core/processing/numerics/CurveFitting.h"
#include "core/processing/numerics/FourierSums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

namespace ovalis::processing::tools {

namespace {

    // The mean square of 1 - cos over a period is 1.5, and 0.8165^2 * 1.5 is about 1, so the
    // weights of applyHann have a mean square near 1.
    constexpr double HannGain = 0.8165;
    // A frequency joins a grid when the one kept before it is less than this share of it, which
    // leaves neighbours at least about 3 percent apart. The impedance ratio, nearer to 1, allows
    // about 0.5 percent and so a denser grid.
    constexpr double HarmonicRatio = 0.97;
    constexpr double ImpedanceRatio = 0.995;
    // Compared as previous / f, above the ratio rather than below it, because wavelet frequencies
    // fall as the window grows.
    constexpr double WaveletRatio = 1.03;
    // The value the first wavelet frequency is compared with: the shortest window is kept when its
    // frequency is below about 9.7 MHz.
    constexpr double WaveletStartFrequency = 1e7;
    constexpr double WaveletCycles = 6.0;
    constexpr double WaveletEnvelopeScale = 4.5;
    constexpr double WaveletGain = 1.8825;
    constexpr int WaveletHop = 100;
    constexpr int WaveletFirstWindow = 13;
    // Together with the first window of 13 this sets the shortest usable segment: 126 points allow
    // m = 13 and nothing longer, 125 allow none.
    constexpr int WaveletWindowMargin = 113;
    constexpr double DegenerateLine = 999999999.0;
    constexpr int ProgressInterval = 100;

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    double real(int i)
    {
        return static_cast<double>(i);
    }

    // Rounds by the current rounding mode, by default halves to even, so 2.5 gives 2. Converting a
    // double outside the int range is undefined, so such values end at plus or minus 2000000000.
    // The negated comparison also catches NaN, which gives the negative limit.
    int roundToInt(double v)
    {
        const double r = std::nearbyint(v);
        if (!(std::fabs(r) < 2e9))
            return r > 0 ? 2000000000 : -2000000000;
        return static_cast<int>(r);
    }

    std::string gridProgress(int kept)
    {
        return "Идет расчет " + std::string(at(kept / ProgressInterval), '-') + ">";
    }

    std::string averagingProgress(int j, int m)
    {
        return "Номер усреднения " + std::to_string(j) + ", из " + std::to_string(m);
    }

    std::string tooShortNote(int S, int n, bool segmentLonger)
    {
        if (segmentLonger)
            return "Длина отрезка " + std::to_string(S) + " больше диапазона из "
                    + std::to_string(n) + " точек: результат не записан";
        return "Слишком мало точек для расчета (отрезок " + std::to_string(S) + ", диапазон "
                + std::to_string(n) + "): результат не записан";
    }

    /// The whole segments a spectrum over points first..last averages.
    struct Segments
    {
        int Length = 0; ///< S, at most the points of the range
        int Count = 0; ///< m
        std::vector<double> Grid; ///< the harmonic frequencies of the first segment
    };

    /// The segments of `S` points over first..last, with the grid of `ratio`; none, with the
    /// note that says why, when the range holds no segment of more than 3 points or the first
    /// segment no frequency.
    std::optional<Segments> planSegments(const std::vector<double> &t, int S, int first, int last,
            double ratio, SpectralOutcome &outcome)
    {
        const int n = last - first + 1;
        Segments plan;
        // The test on S also keeps a zero length out of the division. Points after the last whole
        // segment are not used: 1000 points with S = 300 make 3 segments and leave 100.
        plan.Count = S > 3 ? n / S : 0;
        plan.Length = std::min(S, n);
        if (plan.Count <= 0 || plan.Length <= 3 || n <= 3) {
            outcome.Notes.push_back(tooShortNote(S, n, S > n));
            return std::nullopt;
        }
        // One grid, taken from the first segment's stamps, serves all segments, so their values
        // can be added index by index.
        plan.Grid = HarmonicGrid(t, first, first + plan.Length - 1, ratio);
        if (plan.Grid.empty()) {
            outcome.Notes.push_back(tooShortNote(plan.Length, n, false));
            return std::nullopt;
        }
        return plan;
    }

    std::string skippedNote(int skipped)
    {
        return "Пропущено частот без целого периода или с нулевым знаменателем: "
                + std::to_string(skipped);
    }

    // Does not touch Written, which is still false where this is called; the caller must return
    // next without storing its result.
    void markStopped(SpectralOutcome &outcome)
    {
        outcome.Stopped = true;
        outcome.Notes.emplace_back("Расчет остановлен: результат не записан");
    }

    bool stoppedBy(const ToolControl &control, SpectralOutcome &outcome)
    {
        if (!control.stopped())
            return false;
        markStopped(outcome);
        return true;
    }

    /// Reports the grid builder's dashes as the sums of the first segment advance, and asks
    /// whether to go on.
    std::function<bool(int)> gridChunks(const ToolControl &control, bool showDashes)
    {
        // Asked after each chunk of sums. The dashes grow at whole hundreds, so 250 frequencies
        // show one dash, then two, and the last 50 add none. The stop is asked for even without
        // dashes, as the sums may be running on a worker thread. `control` is held by reference
        // and must outlive the callback.
        return [&control, showDashes](int done) {
            if (showDashes && done % ProgressInterval == 0)
                control.progress(gridProgress(done));
            return !control.stopped();
        };
    }

    // The stamps are passed from t[a] on, so that segment[0] meets its own time. Phases therefore
    // count from the record's time zero, not from the segment's start. `complete` turns false when
    // chunkDone ended the sums early; the frequencies not reached then hold no result.
    FourierSumsResult sumsOf(const std::vector<double> &segment, const std::vector<double> &t,
            int a, const std::vector<double> &frequencies, int threads,
            const std::function<bool(int)> &chunkDone, bool &complete)
    {
        FourierSumsRequest request;
        request.T = t.data() + a;
        request.X = segment.data();
        request.Points = static_cast<int>(segment.size());
        request.Frequencies = frequencies;
        request.Threads = threads;
        request.ByTransform = true;
        FourierSumsResult sums;
        complete = ComputeFourierSums(request, sums, chunkDone);
        return sums;
    }

    // The weights run from 0 at both ends to about 1.633 in the middle. At least two points are
    // needed, since a single one makes the span 0 and the weight NaN.
    void applyHann(std::vector<double> &segment)
    {
        const double span = real(static_cast<int>(segment.size()) - 1);
        for (std::size_t k = 0; k < segment.size(); ++k)
            segment[k] *= HannGain
                    * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / span));
    }

    void removeMean(std::vector<double> &segment)
    {
        double sum = 0.0;
        for (double v : segment)
            sum += v;
        const double mean = sum / static_cast<double>(segment.size());
        for (double &v : segment)
            v -= mean;
    }

    /// The leading whole periods of frequency f in a segment of q points lasting `duration`:
    /// their point count, 0 when not even one fits.
    int wholePeriodLength(int q, double duration, double f)
    {
        // Points per period. A zero duration or frequency makes this infinite, and a negative
        // duration makes it negative; both count as no whole period.
        const double p = real(q) / (duration * f);
        if (!std::isfinite(p) || p <= 0.0)
            return 0;
        // Rounding may go one period too far, which the next test takes back. For 101 points over
        // 1 s at 3.7 Hz, p is 27.3 and k rounds to 4; 4 periods need 109 points, so k becomes 3
        // and the length 82.
        int k = roundToInt(real(q) / p);
        if (real(k) * p > real(q))
            k -= 1;
        if (k < 1)
            return 0;
        return std::clamp(roundToInt(real(k) * p), 0, q);
    }

    /// The segment a..b minus the least-squares line of x against t, when one can be fitted.
    std::vector<double> detrended(const std::vector<double> &x, const std::vector<double> &t, int a,
            int b, FitResults &fit)
    {
        std::vector<double> segment(x.begin() + a, x.begin() + b + 1);
        // Here `a` is the offset of the segment in both records, so the line is fitted to absolute
        // stamps and has to be subtracted at t[k], not at k - a. When the fit fails the segment is
        // returned unchanged.
        if (FitPolynomialLeastSquares(t, x, 1, b - a + 1, a, fit)) {
            const double c0 = fit.Coefficients[0];
            const double c1 = fit.Coefficients[1];
            for (int k = a; k <= b; ++k)
                segment[at(k - a)] -= c1 * t[at(k)] + c0;
        }
        return segment;
    }

    /// Runs `compute(index, innerThreads, onCallingThread)` for the segments 0..count - 1,
    /// several at once when the run has more threads than one and more than one segment (each
    /// then summing on one thread), and hands the results to `take` in segment order, so the
    /// numbers do not depend on the thread count. The progress text of a batch names its first
    /// segment. False when the user stopped the run.
    template <typename Result>
    bool overSegments(int count, int threads, const ToolControl &control,
            const std::function<std::string(int)> &label,
            const std::function<Result(int, int, bool)> &compute,
            const std::function<void(int, Result &)> &take)
    {
        // Threads go either across the segments or into the sums of one segment, not both, so the
        // thread count is not multiplied by itself.
        const int workers = ResolveThreadCount(threads);
        const bool across = workers > 1 && count > 1;
        const int batch = across ? std::min(workers, count) : 1;
        // One slot per segment of a batch, reused by the next batch. Memory thus grows with the
        // thread count and not with the number of segments.
        std::vector<Result> results(at(batch));
        for (int start = 0; start < count; start += batch) {
            const int size = std::min(batch, count - start);
            control.progress(label(start));
            if (control.stopped())
                return false;
            // A batch of one runs on the calling thread, which is what allows compute to send
            // progress text when its last argument is true.
            ParallelFor(size, batch, [&](int k) {
                results[at(k)] = compute(start + k, across ? 1 : threads, !across);
            });
            // Must come before `take`: a compute that was stopped returns an unfinished result,
            // possibly with empty vectors that `take` would index. This relies on stopped()
            // staying true once it has been.
            if (control.stopped())
                return false;
            for (int k = 0; k < size; ++k)
                take(start + k, results[at(k)]);
        }
        return true;
    }

    /// overSegments over the m whole segments of S points from `first`: compute(a, b, inner,
    /// showDashes) for each, take(result) in order.
    template <typename Result>
    bool overWholeSegments(int m, int S, int first, int threads, const ToolControl &control,
            const std::function<Result(int, int, int, bool)> &compute,
            const std::function<void(Result &)> &take)
    {
        return overSegments<Result>(
                m, threads, control, [m](int index) { return averagingProgress(index + 1, m); },
                [&](int index, int inner, bool onCallingThread) {
                    // Segments lie end to end without overlap: with first = 50 and S = 100, index
                    // 2 covers points 250..349.
                    const int a = first + S * index;
                    // Dashes are shown for the first segment alone, and not when segments run side
                    // by side, since compute is then on worker threads.
                    return compute(a, a + S - 1, inner, onCallingThread && index == 0);
                },
                [&](int, Result &result) { take(result); });
    }

    enum class Averaged { Amplitude, Density };

    // Shared by the amplitude and the density spectrum, which differ in the value taken per
    // segment, the final scale and the optional line removal. `fit` may be null for the amplitude,
    // as it is written for the density alone.
    SpectralOutcome averagedSpectrum(Averaged kind, const std::vector<double> &x,
            const std::vector<double> &t, int S, int first, int last,
            const SpectralSettings &settings, FitResults *fit, data::SpectrumEntry &out,
            const ToolControl &control)
    {
        SpectralOutcome outcome;
        const std::optional<Segments> plan =
                planSegments(t, S, first, last, HarmonicRatio, outcome);
        if (!plan)
            return outcome;
        S = plan->Length;
        const int m = plan->Count;
        const std::vector<double> &grid = plan->Grid;
        // The mean sampling step over the whole range, used to scale the density; unevenly spaced
        // stamps get this one value too.
        const double dt = (t[at(last)] - t[at(first)]) / real(last - first);
        std::vector<double> accX(grid.size(), 0.0);
        std::vector<double> accF(grid.size(), 0.0);

        struct Segment
        {
            std::vector<double> values;
            FitResults fit;
        };

        const bool density = kind == Averaged::Density;
        const bool finished = overWholeSegments<Segment>(
                m, S, first, settings.Threads, control,
                [&](int a, int b, int inner, bool showDashes) {
                    // Each segment has its own fit results, because several segments may be fitted
                    // at the same time.
                    Segment one;
                    std::vector<double> segment = density && settings.Detrend
                            ? detrended(x, t, a, b, one.fit)
                            : std::vector<double>(x.begin() + a, x.begin() + b + 1);
                    // Still needed after the line removal: a segment whose fit failed comes back
                    // with its mean. It also comes before the window, which would otherwise spread
                    // a constant into the lowest frequencies.
                    removeMean(segment);
                    if (settings.Hann)
                        applyHann(segment);
                    bool complete = false;
                    const FourierSumsResult sums = sumsOf(
                            segment, t, a, grid, inner, gridChunks(control, showDashes), complete);
                    // The values stay empty here; overSegments sees the stop and does not pass
                    // this segment on.
                    if (!complete)
                        return one;
                    one.values.resize(grid.size());
                    for (std::size_t i = 0; i < grid.size(); ++i) {
                        // The power does not depend on where time zero lies. For a sine of
                        // amplitude A over whole periods it is (A S / 2)^2, so without a window
                        // the amplitude comes out as A and the density term as A^2 S / 4.
                        const double power = sums.Cx[i] * sums.Cx[i] + sums.Sx[i] * sums.Sx[i];
                        one.values[i] =
                                density ? power / real(S) : 2.0 * std::sqrt(power) / real(S);
                    }
                    return one;
                },
                [&](Segment &one) {
                    for (std::size_t i = 0; i < grid.size(); ++i) {
                        accX[i] += one.values[i];
                        accF[i] += grid[i];
                    }
                    // The last segment's line stays in the fit results after the run.
                    if (density && settings.Detrend)
                        *fit = std::move(one.fit);
                });
        if (!finished) {
            markStopped(outcome);
            return outcome;
        }
        Spectrum result;
        result.X.resize(grid.size());
        result.F.resize(grid.size());
        // The factor 2 dt turns the mean periodogram into a one-sided density per hertz. With S dt
        // = 1 s, a sine of amplitude 1 on the grid gives 2 dt * S / 4 = 0.5. The frequencies were
        // summed once per segment, so dividing by m gives the grid back.
        for (std::size_t i = 0; i < grid.size(); ++i) {
            result.F[i] = accF[i] / real(m);
            result.X[i] =
                    kind == Averaged::Amplitude ? accX[i] / real(m) : 2.0 * dt * accX[i] / real(m);
        }
        StoreSpectrum(result, out);
        outcome.Written = true;
        return outcome;
    }

    // The periodogram (C^2 + S^2) / q of the centred segment a..b at the frequencies of `grid`. A
    // stopped run returns an empty spectrum rather than one with part of its values.
    Spectrum powerAtGrid(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
            std::vector<double> grid, const SpectralSettings &settings, const ToolControl &control)
    {
        Spectrum result;
        const std::vector<double> segment = PrepareSegment(x, a, b, settings.Hann);
        bool complete = false;
        const FourierSumsResult sums =
                sumsOf(segment, t, a, grid, settings.Threads, gridChunks(control, true), complete);
        if (!complete)
            return result;
        const double q = real(b - a + 1);
        result.X.resize(grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            result.X[i] = (sums.Cx[i] * sums.Cx[i] + sums.Sx[i] * sums.Sx[i]) / q;
        // Moved last, because the sums and the loop above still read the grid.
        result.F = std::move(grid);
        return result;
    }

    /// Residuals of the least-squares line through the points s..s + count - 1 of x against t.
    /// The sums are taken about the first stamp, which leaves the line and its residuals as the
    /// raw sums define them but keeps their digits when the stamps are large.
    void lineResiduals(const double *x, const double *t, int count, double *r)
    {
        // Stamps from this origin stay small, so products such as tau * tau lose fewer digits when
        // the differences below are formed.
        const double t0 = t[0];
        double st = 0.0, sx = 0.0, stt = 0.0, stx = 0.0;
        for (int k = 0; k < count; ++k) {
            const double tau = t[k] - t0;
            st += tau;
            sx += x[k];
            stt += tau * tau;
            stx += tau * x[k];
        }
        const double n = real(count);
        // The determinant with its sign reversed, matched by both numerators. For t = 0, 1, 2 and
        // x = 1, 3, 5 it is 9 - 15 = -6, the slope is (27 - 39) / -6 = 2 and the intercept (39 -
        // 45) / -6 = 1.
        const double denominator = st * st - n * stt;
        // Stamps that are all equal, or a single point, define no line. A fixed steep line is
        // subtracted instead of dividing by zero, so the residuals of ordinary data come out huge
        // but finite.
        if (denominator == 0.0) {
            for (int k = 0; k < count; ++k)
                r[k] = x[k] - DegenerateLine - DegenerateLine * t[k];
            return;
        }
        const double slope = (st * sx - n * stx) / denominator;
        const double intercept = (st * stx - stt * sx) / denominator;
        for (int k = 0; k < count; ++k)
            r[k] = x[k] - intercept - slope * (t[k] - t0);
    }

    struct WaveletFrequency
    {
        int m = 0;
        double f = 0.0;
    };

    // Slides one kernel of m + 1 points along the segment, 100 points at a time, removes a line
    // from each window and averages the power of its product with a Gaussian-weighted cos and sin.
    // Returns 0 when no window fits.
    double waveletPower(const std::vector<double> &x, const std::vector<double> &t, int a, int q,
            const WaveletFrequency &w, double dt)
    {
        const int m = w.m;
        const int length = m + 1;
        // Sized to the window: a window of any length fits its kernel.
        std::vector<double> ks(at(length)), kc(at(length)), residual(at(length));
        const double omega = 2.0 * std::numbers::pi * w.f;
        int windows = 0;
        double power = 0.0;
        // The condition amounts to h < q - m, so a window ends at a + q - 2 at the latest. With q
        // = 500 and m = 50 it runs for h = 100, 200, 300 and 400, the last window covering a +
        // 399..a + 449.
        for (int h = WaveletHop; h - WaveletHop < q - m - WaveletHop; h += WaveletHop) {
            const int s = a + h - 1;
            // The kernel is built from the stamps of the first window and used again for the later
            // ones. On evenly spaced stamps this turns cos and sin by a common phase, which c^2 +
            // sn^2 does not see.
            if (windows == 0) {
                for (int v = 1; v <= length; ++v) {
                    // u runs from -2.25 at the first point to 2.25 at point m, where the envelope
                    // has fallen to about 0.6 percent of its peak. The extra point m + 1 lies
                    // slightly beyond.
                    const double u = WaveletEnvelopeScale * (real(v - 1) / real(m - 1) - 0.5);
                    const double g = WaveletGain * std::exp(-u * u);
                    const double phase = omega * t[at(s + v - 1)];
                    ks[at(v - 1)] = g * std::sin(phase);
                    kc[at(v - 1)] = g * std::cos(phase);
                }
            }
            lineResiduals(x.data() + s, t.data() + s, length, residual.data());
            double c = 0.0, sn = 0.0;
            for (std::size_t v = 0; v < at(length); ++v) {
                c += residual[v] * kc[v];
                sn += residual[v] * ks[v];
            }
            power += (c * c + sn * sn) / real(length);
            ++windows;
        }
        return windows > 0 ? 2.0 * dt * power / real(windows) : 0.0;
    }

    // The periodogram in which each frequency uses the leading points that hold whole periods of
    // it and removes the mean of just those points. Valid marks the frequencies for which at least
    // one period fits; the others keep 0.
    WholePeriodValues wholePeriodOf(std::vector<double> centred, const double *t,
            const std::vector<double> &frequencies, int threads)
    {
        const int q = static_cast<int>(centred.size());
        const double duration = t[q - 1] - t[0];
        WholePeriodValues result;
        result.X.assign(frequencies.size(), 0.0);
        result.Valid.assign(frequencies.size(), 0);

        // The whole segment's mean first, so each frequency's own mean is a small correction
        // applied through the sums of cos and sin rather than a large cancellation.
        removeMean(centred);
        // prefix[n] is the sum of the first n points, so the mean over any length takes one
        // division instead of another pass.
        std::vector<double> prefix(at(q + 1), 0.0);
        for (int k = 0; k < q; ++k)
            prefix[at(k + 1)] = prefix[at(k)] + centred[at(k)];
        // With a series of ones as Y, Cy and Sy become the plain sums of cos and sin over the same
        // leading points as Cx and Sx.
        const std::vector<double> ones(at(q), 1.0);

        FourierSumsRequest request;
        request.T = t;
        request.X = centred.data();
        request.Y = ones.data();
        request.Points = q;
        request.Frequencies = frequencies;
        request.Threads = threads;
        request.Lengths.resize(frequencies.size());
        for (std::size_t i = 0; i < frequencies.size(); ++i)
            request.Lengths[i] = wholePeriodLength(q, duration, frequencies[i]);
        FourierSumsResult sums;
        ComputeFourierSums(request, sums);
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            const int length = request.Lengths[i];
            if (length < 1)
                continue;
            const double mean = prefix[at(length)] / real(length);
            // The sum of (x - mean) cos equals Cx - mean * Cy, so one pass serves all lengths
            // although each has its own mean.
            const double c = sums.Cx[i] - mean * sums.Cy[i];
            const double s = sums.Sx[i] - mean * sums.Sy[i];
            result.X[i] = (c * c + s * s) / real(length);
            result.Valid[i] = 1;
        }
        return result;
    }

} // namespace

// Stored values start at index 1, with a zero before and after them: 3 values make arrays of 5,
// and PointCount is 3. Both arrays are sized from X, so F must not hold more values than X.
void StoreSpectrum(const Spectrum &spectrum, data::SpectrumEntry &out)
{
    const std::size_t count = spectrum.X.size();
    out.X.assign(count + 2, 0.0);
    out.F.assign(count + 2, 0.0);
    std::copy(spectrum.X.begin(), spectrum.X.end(), out.X.begin() + 1);
    std::copy(spectrum.F.begin(), spectrum.F.end(), out.F.begin() + 1);
    out.PointCount = static_cast<std::int32_t>(count);
}

// The multiples i / duration of the lowest frequency, thinned to a roughly even spacing on a
// logarithmic scale. Over 1 s with 101 points and ratio 0.97 it keeps 1..33 Hz, leaves out 34
// since 33 / 34 = 0.971, and goes on with 35, 37 and so on. Empty when the duration is zero or not
// finite.
std::vector<double> HarmonicGrid(const std::vector<double> &t, int a, int b, double ratio)
{
    std::vector<double> grid;
    const int q = b - a + 1;
    const double duration = t[at(b)] - t[at(a)];
    if (duration == 0.0 || !std::isfinite(duration))
        return grid;
    double previous = 0.0;
    for (int i = 1; i <= q / 2; ++i) {
        // A period needs two sampling steps after rounding: 99 steps over 50 periods are 1.98
        // each, which rounds to 2 and passes.
        if (std::nearbyint(real(b - a) / real(i)) < 2.0)
            continue;
        // The absolute value gives positive frequencies for stamps that run backwards as well.
        const double f = std::fabs(real(i) / duration);
        if (previous / f < ratio) {
            grid.push_back(f);
            previous = f;
        }
    }
    return grid;
}

// Like HarmonicGrid, but in steps of a tenth of the lowest harmonic, for sums cut to whole
// periods, which do not need a harmonic of the segment.
std::vector<double> FineHarmonicGrid(const std::vector<double> &t, int a, int b)
{
    std::vector<double> grid;
    const int q = b - a + 1;
    const double duration = t[at(b)] - t[at(a)];
    if (duration == 0.0 || !std::isfinite(duration))
        return grid;
    double previous = 0.0;
    for (int i = 1; i <= (10 * q) / 2; ++i) {
        if (std::nearbyint(10.0 * real(b - a) / real(i)) < 2.0)
            continue;
        const double period = 10.0 * duration / real(i);
        // A period has to be shorter than the range, so over 1 s the first candidate is i = 11, at
        // 1.1 Hz.
        if (period >= duration)
            continue;
        const double f = std::fabs(1.0 / period);
        if (previous / f < HarmonicRatio) {
            grid.push_back(f);
            previous = f;
        }
    }
    return grid;
}

// Copies a..b, both ends included, so the caller's record is not changed. The mean goes before the
// window is applied, since the window would give a constant a shape of its own.
std::vector<double> PrepareSegment(const std::vector<double> &x, int a, int b, bool hann)
{
    std::vector<double> segment(x.begin() + a, x.begin() + b + 1);
    removeMean(segment);
    if (hann)
        applyHann(segment);
    return segment;
}

Spectrum DftSpectrum(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
        const SpectralSettings &settings, const ToolControl &control)
{
    return powerAtGrid(x, t, a, b, HarmonicGrid(t, a, b, HarmonicRatio), settings, control);
}

Spectrum FineDftGrid(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
        const SpectralSettings &settings, const ToolControl &control)
{
    return powerAtGrid(x, t, a, b, FineHarmonicGrid(t, a, b), settings, control);
}

std::vector<double> SegmentAmplitude(const std::vector<double> &x, const std::vector<double> &t,
        int a, int b, const std::vector<double> &frequencies, const SpectralSettings &settings)
{
    std::vector<double> values = SegmentPeriodogram(x, t, a, b, frequencies, settings);
    // 2 sqrt(C^2 + S^2) / q from the periodogram (C^2 + S^2) / q.
    const double q = real(b - a + 1);
    // With q = 100 and a periodogram value of 25 this is 2 * sqrt(2500) / 100 = 1, the amplitude
    // of a unit sine.
    for (double &v : values)
        v = 2.0 * std::sqrt(v * q) / q;
    return values;
}

std::vector<double> SegmentPeriodogram(const std::vector<double> &x, const std::vector<double> &t,
        int a, int b, const std::vector<double> &frequencies, const SpectralSettings &settings)
{
    const std::vector<double> segment = PrepareSegment(x, a, b, settings.Hann);
    bool complete = false;
    // Without a chunk callback nothing can end the sums early, so `complete` needs no check.
    const FourierSumsResult sums =
            sumsOf(segment, t, a, frequencies, settings.Threads, {}, complete);
    std::vector<double> values(frequencies.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (sums.Cx[i] * sums.Cx[i] + sums.Sx[i] * sums.Sx[i]) / real(b - a + 1);
    return values;
}

// Takes the points as they are, without a window or line removal. A result of 0 with Valid 0 means
// that no whole period fitted, not that the power is zero.
WholePeriodValues WholePeriodPeriodogram(const std::vector<double> &x, const std::vector<double> &t,
        int a, int b, const std::vector<double> &frequencies, int threads)
{
    return wholePeriodOf(std::vector<double>(x.begin() + a, x.begin() + b + 1), t.data() + a,
            frequencies, threads);
}

SpectralOutcome AmplitudeSpectrum(const std::vector<double> &x, const std::vector<double> &t, int S,
        int first, int last, const SpectralSettings &settings, data::SpectrumEntry &out,
        const ToolControl &control)
{
    return averagedSpectrum(
            Averaged::Amplitude, x, t, S, first, last, settings, nullptr, out, control);
}

SpectralOutcome PowerSpectralDensity(const std::vector<double> &x, const std::vector<double> &t,
        int S, int first, int last, const SpectralSettings &settings, FitResults &fit,
        data::SpectrumEntry &out, const ToolControl &control)
{
    return averagedSpectrum(Averaged::Density, x, t, S, first, last, settings, &fit, out, control);
}

SpectralOutcome SlidingPowerSpectralDensity(const std::vector<double> &x,
        const std::vector<double> &t, int S, int first, int last, const SpectralSettings &settings,
        FitResults &fit, data::SpectrumEntry &out, const ToolControl &control)
{
    SpectralOutcome outcome;
    // Sampling steps, one fewer than the points. The windows here span S steps and so hold S + 1
    // points, which is why steps are what S is divided into.
    const int r = last - first;
    const int windowsFit = S > 3 ? r / S : 0;
    // A length longer than the range is named as it was asked for, not as it was cut; one the
    // range holds but no window fits in is too few points, not too long a length.
    const bool longer = S > r + 1;
    const int asked = S;
    if (r + 1 < S)
        S = r + 1;
    if (windowsFit <= 0 || S <= 3 || r <= 3) {
        outcome.Notes.push_back(tooShortNote(asked, r + 1, longer));
        return outcome;
    }
    // At least S steps are left at this point, so first + S is within the range. The grid is taken
    // from a window's length, not from the whole range.
    const std::vector<double> grid = FineHarmonicGrid(t, first, first + S);
    // Windows start one point into the range, so a range of one window holds none of them.
    if (grid.empty() || !(1 < r - S)) {
        outcome.Notes.push_back(tooShortNote(S, r + 1, false));
        return outcome;
    }
    const double dt = (t[at(last)] - t[at(first)]) / real(r);
    std::vector<double> acc(grid.size(), 0.0);
    // Counted per frequency, because a window whose own duration is shorter may hold no whole
    // period of a low frequency. Each mean is then taken over the windows that gave a value.
    std::vector<int> contributions(grid.size(), 0);
    int skipped = 0;

    struct Window
    {
        WholePeriodValues values;
        FitResults fit;
    };

    // With r = 100 and S = 30 the offsets stay below 70: (70 - 2) / 30 + 1 = 3 windows, at 1, 31
    // and 61.
    const int windows = (r - S - 2) / S + 1; // offsets 1, 1 + S, ... below r - S
    const bool finished = overSegments<Window>(
            windows, settings.Threads, control,
            [S, r](int index) { return averagingProgress(1 + S * index, r - S); },
            [&](int index, int inner, bool) {
                Window one;
                const int a = first + 1 + S * index;
                // The end point is included, so neighbouring windows share one stamp. The last
                // window ends at last - 1 at the latest.
                const int b = a + S;
                const std::vector<double> window = settings.Detrend
                        ? detrended(x, t, a, b, one.fit)
                        : std::vector<double>(x.begin() + a, x.begin() + b + 1);
                one.values = wholePeriodOf(window, t.data() + a, grid, inner);
                return one;
            },
            [&](int, Window &one) {
                for (std::size_t i = 0; i < grid.size(); ++i) {
                    if (one.values.Valid[i]) {
                        acc[i] += one.values.X[i];
                        ++contributions[i];
                    } else {
                        // Counts pairs of window and frequency, so one frequency may be counted
                        // several times in the note.
                        ++skipped;
                    }
                }
                if (settings.Detrend)
                    fit = std::move(one.fit);
            });
    if (!finished) {
        markStopped(outcome);
        return outcome;
    }
    Spectrum result;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // A frequency without any contribution is dropped, which also avoids dividing by zero, so
        // the stored spectrum can be shorter than the grid.
        if (contributions[i] == 0)
            continue;
        result.F.push_back(grid[i]);
        result.X.push_back(2.0 * dt * acc[i] / real(contributions[i]));
    }
    if (skipped > 0)
        outcome.Notes.push_back(skippedNote(skipped));
    StoreSpectrum(result, out);
    outcome.Written = true;
    return outcome;
}

// Runs the chosen density estimate on `e`, then on `i`, with the same stamps and settings, and
// stores a quarter of the difference. Both runs share `fit`, so after a full run with line removal
// it holds a fit to `i`.
SpectralOutcome CrossCorrelationPsd(const std::vector<double> &e, const std::vector<double> &i,
        const std::vector<double> &t, int S, int first, int last, bool sliding,
        const SpectralSettings &settings, FitResults &fit, data::SpectrumEntry &out,
        const ToolControl &control)
{
    auto run = [&](const std::vector<double> &x, data::SpectrumEntry &entry) {
        return sliding
                ? SlidingPowerSpectralDensity(x, t, S, first, last, settings, fit, entry, control)
                : PowerSpectralDensity(x, t, S, first, last, settings, fit, entry, control);
    };
    // Both spectra go to local entries, so `out` keeps its old content when either run fails or is
    // stopped.
    data::SpectrumEntry ofE;
    SpectralOutcome outcome = run(e, ofE);
    if (!outcome.Written)
        return outcome;
    data::SpectrumEntry ofI;
    SpectralOutcome second = run(i, ofI);
    outcome.Notes.insert(outcome.Notes.end(), second.Notes.begin(), second.Notes.end());
    outcome.Stopped = second.Stopped;
    // With whole periods missing in some windows the two grids can differ in length; only the
    // frequencies both hold are combined.
    const int count = std::min(ofE.PointCount, ofI.PointCount);
    if (!second.Written || count < 1) {
        outcome.Written = false;
        return outcome;
    }
    Spectrum result;
    // Starts at 1 because StoreSpectrum leaves index 0 as padding. The value is a difference of
    // two densities and may be negative.
    for (std::size_t k = 1; k <= at(count); ++k) {
        result.X.push_back((ofI.X[k] - ofE.X[k]) / 4.0);
        result.F.push_back(ofI.F[k]);
    }
    StoreSpectrum(result, out);
    return outcome;
}

// For each window length m the frequency is the one with six periods in the window, so long
// windows serve low frequencies and the result runs from high to low. A stopped run returns an
// empty spectrum, as does a segment too short for any window.
Spectrum WaveletSpectrum(const std::vector<double> &x, const std::vector<double> &t, int a, int b,
        const SpectralSettings &settings, const ToolControl &control)
{
    Spectrum result;
    const int q = b - a + 1;
    if (q <= 3)
        return result;
    const double dt = (t[at(b)] - t[at(a)]) / real(b - a);
    std::vector<WaveletFrequency> kept;
    double previous = WaveletStartFrequency;
    for (int m = WaveletFirstWindow; m <= q - WaveletWindowMargin; ++m) {
        const double f = WaveletCycles / (t[at(a + m)] - t[at(a)]);
        // On even stamps previous / f is the ratio of the two window lengths: 34 after 33 gives
        // 1.0303 and is kept, 35 after 34 gives 1.0294 and is passed over for 36.
        if (previous / f > WaveletRatio) {
            kept.push_back({m, f});
            previous = f;
        }
    }
    // Sized before the threads start, so each of them writes its own element and nothing is
    // reallocated.
    result.X.assign(kept.size(), 0.0);
    result.F.resize(kept.size());
    const int threads = ResolveThreadCount(settings.Threads);
    // The run can be stopped between chunks, so a chunk holds enough work for all threads and is
    // still short enough for a quick answer.
    const int chunk = std::max(8, 2 * threads);
    for (std::size_t done = 0; done < kept.size(); done += at(chunk)) {
        const std::size_t end = std::min(kept.size(), done + at(chunk));
        control.progress(
                "Номер частоты " + std::to_string(kept[done].m) + ", из " + std::to_string(q));
        if (control.stopped())
            return {};
        ParallelFor(static_cast<int>(end - done), threads, [&](int i) {
            const std::size_t j = done + at(i);
            result.F[j] = kept[j].f;
            result.X[j] = waveletPower(x, t, a, q, kept[j], dt);
        });
    }
    return result;
}

SpectralOutcome WaveletSpectrumOverSegments(const std::vector<double> &x,
        const std::vector<double> &t, int S, int first, int last, const SpectralSettings &settings,
        data::SpectrumEntry &out, const ToolControl &control)
{
    SpectralOutcome outcome;
    const int n = last - first + 1;
    // Testing S first avoids a division by zero. The cap bounds the number of passes for very
    // short segments.
    const int segments = S > 0 ? std::min(n / S, 1000000) : 0;
    if (segments <= 0) {
        outcome.Notes.push_back(tooShortNote(S, n, S > n));
        return outcome;
    }
    Spectrum result;
    std::vector<double> acc;
    std::size_t count = 0;
    for (int i = 1; i <= segments; ++i) {
        Spectrum one =
                WaveletSpectrum(x, t, first + S * (i - 1), first + S * i - 1, settings, control);
        // Checked before the result is used, because a stopped WaveletSpectrum returns an empty
        // one, which would otherwise bring the common count down to 0.
        if (stoppedBy(control, outcome))
            return outcome;
        // Unevenly sampled segments may keep different numbers of frequencies: the
        // frequencies every segment holds are averaged.
        count = i == 1 ? one.X.size() : std::min(count, one.X.size());
        // acc grows to the longest spectrum while count shrinks to the shortest. Entries below
        // count have received a value from each segment, which is what makes the division by
        // `segments` below correct.
        acc.resize(std::max(acc.size(), one.X.size()), 0.0);
        for (std::size_t k = 0; k < one.X.size(); ++k)
            acc[k] += one.X[k];
        // The frequencies stored are those of the last segment; they are cut to the common count
        // below.
        result.F = std::move(one.F);
    }
    if (count == 0) {
        outcome.Notes.emplace_back(
                "Отрезок короче 126 точек: вейвлет-спектр не рассчитан, результат не записан");
        return outcome;
    }
    result.F.resize(count);
    result.X.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        result.X[k] = acc[k] / real(segments);
    StoreSpectrum(result, out);
    outcome.Written = true;
    return outcome;
}

// Averages the cos and sin sums of `e` and `d` over the segments, then divides the two as complex
// numbers at each frequency. Averaging before dividing keeps one segment with a weak `d` from
// dominating. `out` receives its F, Re, Im and AcCount after the whole run.
SpectralOutcome ImpedanceSpectrum(const std::vector<double> &e, const std::vector<double> &d,
        const std::vector<double> &t, int S, int first, int last, const SpectralSettings &settings,
        data::StepRecord &out, const ToolControl &control)
{
    SpectralOutcome outcome;
    const std::optional<Segments> plan = planSegments(t, S, first, last, ImpedanceRatio, outcome);
    if (!plan)
        return outcome;
    S = plan->Length;
    const int m = plan->Count;
    const std::vector<double> &grid = plan->Grid;
    const std::size_t count = grid.size();
    std::vector<double> ce(count, 0.0), se(count, 0.0), cd(count, 0.0), sd(count, 0.0);
    std::vector<int> contributions(count, 0);
    int skippedInSegments = 0;

    struct Segment
    {
        FourierSumsResult sums;
        std::vector<int> lengths;
    };

    const bool finished = overWholeSegments<Segment>(
            m, S, first, settings.Threads, control,
            [&](int a, int b, int inner, bool showDashes) {
                Segment one;
                const std::vector<double> segmentE(e.begin() + a, e.begin() + b + 1);
                const std::vector<double> segmentD = PrepareSegment(d, a, b, settings.Hann);
                FourierSumsRequest request;
                // Absolute stamps give all segments the same phase origin, so a steady oscillation
                // adds up in phase from one segment to the next.
                request.T = t.data() + a;
                request.X = segmentE.data();
                request.Y = segmentD.data();
                request.Points = S;
                request.Frequencies = grid;
                request.Threads = inner;
                // Both series are summed over the same whole periods. On even stamps a constant
                // nearly cancels over whole periods, which matters for `e`, whose mean is not
                // removed.
                request.Lengths.resize(count);
                const double duration = t[at(b)] - t[at(a)];
                for (std::size_t i = 0; i < count; ++i)
                    request.Lengths[i] = wholePeriodLength(S, duration, grid[i]);
                // The return value is not needed: when the callback stops the sums, overSegments
                // drops the whole batch before anything is added.
                ComputeFourierSums(request, one.sums, gridChunks(control, showDashes));
                one.lengths = std::move(request.Lengths);
                return one;
            },
            [&](Segment &one) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (one.lengths[i] < 1) {
                        ++skippedInSegments;
                        continue;
                    }
                    ce[i] += one.sums.Cx[i];
                    se[i] += one.sums.Sx[i];
                    cd[i] += one.sums.Cy[i];
                    sd[i] += one.sums.Sy[i];
                    ++contributions[i];
                }
            });
    if (!finished) {
        markStopped(outcome);
        return outcome;
    }
    std::vector<double> f, re, im;
    double denominatorScale = 0.0;
    for (int k = first; k < first + m * S; ++k)
        denominatorScale += std::fabs(d[at(k)]);
    // The mean per segment of the summed absolute values of `d`, which is the size its sums would
    // reach if nothing cancelled. It gives the test for a vanished denominator a scale that
    // follows the units of the record.
    denominatorScale /= real(m);
    // Segments without a whole period of a frequency, then frequencies left without a value.
    int skipped = skippedInSegments;
    for (std::size_t i = 0; i < count; ++i) {
        if (contributions[i] == 0) {
            ++skipped;
            continue;
        }
        const double k = real(contributions[i]);
        const double c1 = ce[i] / k, s1 = se[i] / k, c2 = cd[i] / k, s2 = sd[i] / k;
        const double denominator = c2 * c2 + s2 * s2;
        // A constant record keeps only the rounding of its mean removal: sums that small
        // against the record itself count as vanished.
        if (!(std::sqrt(denominator) > 1e-12 * denominatorScale)) {
            ++skipped;
            continue;
        }
        f.push_back(grid[i]);
        // This is (c1 + i s1) / (c2 + i s2): for 1 + 3i over 1 + i the denominator is 2, the real
        // part (1 + 3) / 2 = 2 and the imaginary part (3 - 1) / 2 = 1.
        re.push_back((c1 * c2 + s1 * s2) / denominator);
        im.push_back((s1 * c2 - c1 * s2) / denominator);
    }
    if (skipped > 0)
        outcome.Notes.push_back(skippedNote(skipped));
    // With no frequency left, Written stays false and the step keeps the data it had.
    if (f.empty())
        return outcome;
    const std::size_t kept = f.size();
    // Values start at index 1, with one zero before them and four after.
    out.F.assign(kept + 5, 0.0);
    out.Re.assign(kept + 5, 0.0);
    out.Im.assign(kept + 5, 0.0);
    std::copy(f.begin(), f.end(), out.F.begin() + 1);
    std::copy(re.begin(), re.end(), out.Re.begin() + 1);
    std::copy(im.begin(), im.end(), out.Im.begin() + 1);
    out.AcCount = static_cast<std::int32_t>(kept);
    outcome.Written = true;
    return outcome;
}

// For each piece length p from 3 to P, cuts the range into whole pieces, removes a line from each
// and averages the variance of the residuals. The value is that variance times the duration of a
// piece, at the frequency 1 / duration, so on even stamps the frequencies run from high to low.
SpectralOutcome VariancePerPeriod(const std::vector<double> &x, const std::vector<double> &t, int P,
        int first, int last, const SpectralSettings &settings, data::SpectrumEntry &out,
        const ToolControl &control)
{
    SpectralOutcome outcome;
    const int n = last - first + 1;
    if (n < P)
        P = n;
    if (P < 3 || n <= 3) {
        outcome.Notes.push_back(tooShortNote(P, n, false));
        return outcome;
    }
    // Lengths 3..P give P - 2 results, and length p is stored at p - 3. Two points would leave no
    // residual about their own line.
    const int periods = P - 2;
    std::vector<double> values(at(periods), 0.0);
    std::vector<double> frequencies(at(periods), 0.0);
    const int threads = ResolveThreadCount(settings.Threads);
    const int chunk = std::max(8, 4 * threads);
    for (int done = 0; done < periods; done += chunk) {
        const int end = std::min(periods, done + chunk);
        control.progress("Период " + std::to_string(done + 3) + ", из " + std::to_string(P));
        if (stoppedBy(control, outcome))
            return outcome;
        ParallelFor(end - done, threads, [&](int i) {
            const int p = done + i + 3;
            // At least 1, because P was cut to n. For n = 100 and p = 3 there are 33 pieces and
            // one point is left over.
            const int pieces = n / p;
            // Allocated per call, so threads working on different lengths do not share a buffer.
            std::vector<double> r(at(p));
            double varianceSum = 0.0;
            for (int piece = 1; piece <= pieces; ++piece) {
                const int s = first + p * (piece - 1);
                lineResiduals(x.data() + s, t.data() + s, p, r.data());
                double sum = 0.0, squares = 0.0;
                for (double v : r)
                    sum += v;
                const double mean = sum / real(p);
                for (double v : r)
                    squares += (v - mean) * (v - mean);
                varianceSum += squares / real(p);
            }
            // The duration of the first piece stands for all pieces of this length. Its p points
            // span p - 1 steps.
            const double duration = t[at(first + p - 1)] - t[at(first)];
            // NaN marks a piece of zero duration; the loop after the parallel part drops it and
            // counts it for the note.
            frequencies[at(p - 3)] =
                    duration == 0.0 ? std::numeric_limits<double>::quiet_NaN() : 1.0 / duration;
            values[at(p - 3)] = varianceSum / real(pieces) * duration;
        });
    }
    Spectrum result;
    int skipped = 0;
    for (std::size_t k = 0; k < at(periods); ++k) {
        if (!std::isfinite(frequencies[k])) {
            ++skipped;
            continue;
        }
        result.F.push_back(frequencies[k]);
        result.X.push_back(values[k]);
    }
    if (skipped > 0)
        outcome.Notes.push_back(
                "Пропущено периодов нулевой длительности: " + std::to_string(skipped));
    StoreSpectrum(result, out);
    outcome.Written = true;
    return outcome;
}

} // namespace ovalis::processing::tools
