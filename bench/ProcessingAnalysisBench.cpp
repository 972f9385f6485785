// The analysis tab's heavy methods and the convolution high-pass, each against what a user
// would compute the same result with in Python, on the same arrays, rounds of the two
// alternating in one run: the faster of numpy.fft and scipy.fft in each round where the
// frequencies are the transform's own (evenly spaced stamps, the harmonic grid of the segment),
// numpy's direct sums where they are not (jittered stamps, the impedance's whole periods), each
// of these also in an interpreter that keeps the memory it frees; a real transform of n + M
// points for the lagged sums and scipy.signal's overlap-add convolution for the high-pass.
#include "core/processing/tools/FrequencyAnalysis.h"
#include "core/processing/tools/StatisticalAnalysis.h"
#include "core/processing/tools/Transformations.h"
#include "support/AlternatingReplica.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <utility>

namespace {

using namespace ovalis;
using namespace ovalis::processing;
using namespace ovalis::processing::tools;

/// A step of n points from 1000 s (used from index 1): two sines, drift and noise in E, a noisy
/// current; sampled every millisecond, or with each stamp moved by up to 0.3 ms.
struct Step
{
    std::vector<double> t{0.0}, e{0.0}, i{0.0};
};

Step makeStep(int n, bool jittered)
{
    Step r;
    std::mt19937_64 random(41);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-0.3e-3, 0.3e-3);
    for (int k = 1; k <= n; ++k) {
        const double t = 1000.0 + 1e-3 * k + (jittered ? jitter(random) : 0.0);
        r.t.push_back(t);
        r.e.push_back(0.3 + 0.02 * std::sin(2 * std::numbers::pi * 3.1 * t)
                + 0.01 * std::sin(2 * std::numbers::pi * 47.0 * t) + 1e-7 * k
                + 1e-3 * noise(random));
        r.i.push_back(1e-4 * std::sin(2 * std::numbers::pi * 3.1 * t + 0.2) + 1e-6 * noise(random));
    }
    return r;
}

const Step &step(int n, bool jittered = false)
{
    static std::map<std::pair<int, bool>, Step> steps;
    auto found = steps.find({n, jittered});
    if (found == steps.end())
        found = steps.emplace(std::make_pair(n, jittered), makeStep(n, jittered)).first;
    return found->second;
}

std::string points(int n)
{
    std::string digits = std::to_string(n);
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3)
        digits.insert(static_cast<std::size_t>(k), " ");
    return digits + " points";
}

/// Repeats that make a round of the smaller sizes last some milliseconds.
int repeatFor(int n)
{
    return n <= 10000 ? 20 : n <= 100000 ? 3 : 1;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
}

/// `run` `repeat` times on our clock.
template <typename F> auto timed(int repeat, F run)
{
    return [repeat, run] {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < repeat; ++k)
            run();
        return msSince(start);
    };
}

/// The harmonic grid of the first segment as the program builds it, and for numpy.fft the
/// bins of the transform over the segment's first q - 1 points that hold those frequencies.
const char *const GridSetup = R"(
t = inp['t']; e = inp['e']; cur = inp['i']; S = int(inp['S'][0]); first = 1; last = len(e) - 1
n = last - first + 1; m = n // S; dt = (t[last] - t[first]) / (last - first)
def grid(a, b, ratio):
    q = b - a + 1; D = t[b] - t[a]; prev = 0.0; out = []
    for i in range(1, q // 2 + 1):
        if round((b - a) / i) < 2: continue
        f = abs(i / D)
        if prev / f < ratio: out.append(i); prev = f
    return np.array(out), D
idx, D = grid(first, first + S - 1, 0.97); F = idx / D; N = S - 1
bins = np.where(idx <= N // 2, idx, N - idx)
def folded(v):
    y = v[:-1].copy(); y[0] += v[-1]; return y
)";

/// The spectra in numpy from power(v, tt), C^2 + S^2 of the prepared segment v at each
/// frequency of the grid; sums() gives the direct sums, one phase matrix per chunk of
/// frequencies, as fast as numpy evaluates them.
const char *const SpectraReplica = R"(
def sums(vs, tt, F, L=None):
    res = [np.zeros(len(F)) for _ in range(2 * len(vs))]
    for c in range(0, len(F), 100):
        ph = np.outer(2 * np.pi * F[c:c + 100], tt); co = np.cos(ph); si = np.sin(ph)
        if L is not None:
            mask = np.arange(len(tt))[None, :] < L[c:c + 100, None]; co *= mask; si *= mask
        for k, v in enumerate(vs):
            res[2 * k][c:c + 100] = co @ v; res[2 * k + 1][c:c + 100] = si @ v
    return res
def amplitude():
    acc = np.zeros(len(F))
    for j in range(m):
        a = first + S * j; v = e[a:a + S] - e[a:a + S].mean()
        acc += 2 * np.sqrt(power(v, t[a:a + S])) / S
    return acc / m
def psd():
    acc = np.zeros(len(F))
    for j in range(m):
        a = first + S * j; tt = t[a:a + S]; tc = tt - tt.mean(); y = e[a:a + S]
        yc = y - y.mean(); v = yc - ((tc @ yc) / (tc @ tc)) * tc; v = v - v.mean()
        acc += power(v, tt) / S
    return 2 * dt * acc / m
Fz = grid(first, first + S - 1, 0.995)[0] / D
def impedance():
    acc = [np.zeros(len(Fz)) for _ in range(4)]
    for j in range(m):
        a = first + S * j; tt = t[a:a + S]; d = cur[a:a + S] - cur[a:a + S].mean()
        p = S / ((tt[-1] - tt[0]) * Fz); k = np.round(S / p); k[k * p > S] -= 1
        L = np.round(k * p).astype(int)
        for q, r in zip(acc, sums([e[a:a + S], d], tt, Fz, L)): q += r
    ce, se, cd, sd = acc; den = cd * cd + sd * sd
    return (ce * cd + se * sd) / den, (se * cd - ce * sd) / den
)";

/// One transform a segment, the last point folded onto the first so that the transform's bins
/// are the harmonics of the segment's duration: numpy.fft, or scipy.fft, which is much faster
/// where the length has a large prime factor (99 999 = 9 x 41 x 271) and a little slower at
/// smaller lengths here, so each row takes whichever is faster round by round.
const char *const NumpyTransformPower = R"(
def power(v, tt):
    return np.abs(np.fft.rfft(folded(v))[bins]) ** 2
)";

const char *const ScipyTransformPower = R"(
import scipy.fft
def power(v, tt):
    return np.abs(scipy.fft.rfft(folded(v))[bins]) ** 2
)";

const char *const DirectPower = R"(
def power(v, tt):
    C, Sn = sums([v], tt, F); return C * C + Sn * Sn
)";

enum class Method { Amplitude, Density, Impedance };

/// The method's name in the table and its call in the replica.
std::pair<const char *, const char *> methodText(Method method)
{
    if (method == Method::Amplitude)
        return {"amplitude spectrum", "amplitude()"};
    if (method == Method::Density)
        return {"PSD", "psd()"};
    return {"impedance spectrum", "impedance()"};
}

/// One spectral method over segments of a tenth of the step, on one core or on every core.
void spectrum(benchmark::State &state, Method method, int n, bool jittered, int cores)
{
    const Step &s = step(n, jittered);
    const int S = n / 10;
    SpectralSettings settings;
    settings.Threads = cores;
    settings.Detrend = true;
    const int repeat = repeatFor(n);
    auto run = [&] {
        if (method == Method::Impedance) {
            data::StepRecord out;
            ImpedanceSpectrum(s.e, s.i, s.t, S, 1, n, settings, out);
            benchmark::DoNotOptimize(out.Re.data());
        } else {
            data::SpectrumEntry out;
            FitResults fit;
            if (method == Method::Amplitude)
                AmplitudeSpectrum(s.e, s.t, S, 1, n, settings, out);
            else
                PowerSpectralDensity(s.e, s.t, S, 1, n, settings, fit, out);
            benchmark::DoNotOptimize(out.X.data());
        }
    };
    // The program's transform applies to evenly spaced stamps, and not to the impedance,
    // whose sums run over each frequency's whole periods.
    const bool byTransform = !jittered && method != Method::Impedance;
    const bench::ReplicaArrays arrays({{"t", s.t}, {"e", s.e}, {"i", s.i}, {"S", {double(S)}}});
    const std::string setup = arrays.load() + GridSetup + SpectraReplica;
    const std::string call = bench::repeated(methodText(method).second, repeat);
    // Each replica runs as the interpreter starts and keeping the memory it frees: the
    // temporaries of a segment's transform or phase matrix, made again at every segment, can
    // otherwise cost more in page faults than in arithmetic.
    bench::FastestReplica replica;
    if (byTransform) {
        replica.addBothAllocators("numpy.fft", setup + NumpyTransformPower, call);
        replica.addBothAllocators("scipy.fft", setup + ScipyTransformPower, call);
    } else {
        replica.addBothAllocators("numpy direct sums", setup + DirectPower, call);
    }
    const std::string where = jittered ? "jittered stamps" : "evenly spaced stamps";
    const std::string hotPath = std::string(methodText(method).first) + ", " + points(n) + ", S "
            + std::to_string(S) + ", " + where + ", " + (cores == 1 ? "one core" : "every core");
    bench::alternateWithReplica(state, replica, timed(repeat, run), repeat, hotPath, "", ">= 1x");
    bench::labelRow(
            state, hotPath, replica.name() + (byTransform ? ", DFT frequencies" : ""), ">= 1x");
}

void BM_AmplitudeByTransform(benchmark::State &state)
{
    spectrum(state, Method::Amplitude, static_cast<int>(state.range(0)), false, 1);
}

void BM_PsdByTransform(benchmark::State &state)
{
    spectrum(state, Method::Density, static_cast<int>(state.range(0)), false, 1);
}

void BM_AmplitudeDirect(benchmark::State &state)
{
    spectrum(state, Method::Amplitude, 100000, true, static_cast<int>(state.range(0)));
}

void BM_PsdDirect(benchmark::State &state)
{
    spectrum(state, Method::Density, 100000, true, static_cast<int>(state.range(0)));
}

void BM_ImpedanceDirect(benchmark::State &state)
{
    spectrum(state, Method::Impedance, 100000, false, static_cast<int>(state.range(0)));
}

/// The autocorrelation of E (argument 1 = 0) or the cross-correlation of E and I over the whole
/// step, up to 20 000 lags, against the lags computed as a user would compute just those: one
/// real transform of each series zero-padded to n + M points (the next fast length), the
/// product, and its inverse.
void correlation(benchmark::State &state, bool cross)
{
    const int n = static_cast<int>(state.range(0));
    const int M = std::min(20000, n - 1);
    const Step &s = step(n);
    const int repeat = repeatFor(n);
    auto run = [&] {
        data::SpectrumEntry out;
        if (cross)
            CrossCorrelation(s.e, s.i, s.t, M, 1, n, out);
        else
            AutoCorrelation(s.e, s.t, M, 1, n, out);
        benchmark::DoNotOptimize(out.X.data());
    };
    const bench::ReplicaArrays arrays({{"e", s.e}, {"i", s.i}});
    const std::string setup = arrays.load() + "import scipy.fft\nx = inp['e'][1:]; y = inp['i']"
            + "[1:]; n = len(x); M = " + std::to_string(M) + "; k = np.arange(1, M + 1)\n"
            + "L = scipy.fft.next_fast_len(n + M, real=True)";
    // Lags 1..M of a transform of n + M points or more do not wrap around.
    const std::string once = cross
            ? "a = x - inp['e'][1:M + 1].mean(); b = y - inp['i'][1:M + 1].mean()\n"
              "r = scipy.fft.irfft(scipy.fft.rfft(b, L) * np.conj(scipy.fft.rfft(a, L)), L)\n"
              "c = 2 * r[1:M + 1] / (n - k)"
            : "X = scipy.fft.rfft(x, L); r = scipy.fft.irfft(X.real ** 2 + X.imag ** 2, L)\n"
              "c = 2 * r[1:M + 1] / (n - k)";
    bench::FastestReplica replica = bench::bothAllocators(
            "scipy.fft rfft/irfft of n + M points", setup, bench::repeated(once, repeat));
    bench::alternateWithReplica(state, replica, timed(repeat, run), repeat,
            std::string(cross ? "cross-correlation" : "autocorrelation") + ", " + points(n) + ", "
                    + std::to_string(M) + " lags",
            "", ">= 1x");
}

void BM_AutoCorrelation(benchmark::State &state)
{
    correlation(state, false);
}

void BM_CrossCorrelation(benchmark::State &state)
{
    correlation(state, true);
}

void BM_ConvolutionHighPass(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    constexpr int N = 1000;
    const Step &s = step(n);
    const int repeat = repeatFor(n);
    data::OpenDataStore store;
    TransformSettings settings;
    settings.Method = Transformation::ConvolutionHighPass;
    settings.ConvolutionPoints = N;
    auto ours = [&] {
        double ms = 0.0;
        for (int k = 0; k < repeat; ++k) {
            data::StepRecord &r = store.block(1).step(1, 1);
            r.T = s.t;
            r.E = s.e;
            r.I = s.i;
            r.DcCount = n;
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::string> memo;
            TransformStep(store, settings, store.Selection, 1, 1, 1, memo);
            ms += msSince(start);
            benchmark::DoNotOptimize(r.E.data());
        }
        return ms;
    };
    // The filter's N + 1 taps that are not zero, and the slice of the full convolution that
    // the program keeps.
    const bench::ReplicaArrays arrays({{"e", s.e}});
    bench::FastestReplica replica = bench::bothAllocators("scipy.signal.oaconvolve",
            arrays.load()
                    + "import scipy.signal\ne = inp['e'][1:]; N = 1000; L = 10 * N; "
                      "lo = round(0.45 * L); taps = np.full(N + 1, -1.0 / N)\n"
                      "taps[round(0.5 * L) - lo] = 1.0; s = (11 * N) // 2 - lo",
            bench::repeated("y = scipy.signal.oaconvolve(e, taps)[s:s + len(e) - N]", repeat));
    bench::alternateWithReplica(state, replica, ours, repeat,
            "convolution high-pass, " + points(n) + ", N 1 000", "", ">= 1x");
}

void BM_Distribution(benchmark::State &state)
{
    constexpr int n = 800000;
    const Step &s = step(n);
    auto run = [&] {
        data::SpectrumEntry out;
        FitResults fit;
        ValueDistribution(s.e, 20000, 1, n, fit, out);
        benchmark::DoNotOptimize(out.X.data());
    };
    const bench::ReplicaArrays arrays({{"e", s.e}});
    bench::FastestReplica replica =
            bench::bothAllocators("numpy.histogram", arrays.load() + "x = inp['e'][1:]; K = 20000",
                    "mn, mx = x.min(), x.max(); edges = mn + np.arange(K + 1) * ((mx - mn) / K)\n"
                    "edges[-1] = mx; h, _ = np.histogram(x, bins=edges); v = x.var(ddof=1)");
    bench::alternateWithReplica(state, replica, timed(1, run), 1,
            "distribution, 800 000 points, 20 000 bins", "", ">= 1x");
}

/// Rows at 1e4, 1e5 and 1e6 points, rounds enough for a median that a loaded machine does not
/// tip (short rounds repeat the computation, see repeatFor).
void threeSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(9)->UseManualTime();
    b->Unit(benchmark::kMillisecond);
}

/// Rows on one core (argument 1) and on every core (0), each round long.
void oneAndEveryCore(benchmark::internal::Benchmark *b)
{
    b->Arg(1)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_AmplitudeByTransform)->Apply(threeSizes);
BENCHMARK(BM_PsdByTransform)->Apply(threeSizes);
BENCHMARK(BM_AmplitudeDirect)->Apply(oneAndEveryCore);
BENCHMARK(BM_PsdDirect)->Apply(oneAndEveryCore);
BENCHMARK(BM_ImpedanceDirect)->Apply(oneAndEveryCore);
BENCHMARK(BM_AutoCorrelation)->Apply(threeSizes);
BENCHMARK(BM_CrossCorrelation)->Apply(threeSizes);
BENCHMARK(BM_ConvolutionHighPass)->Apply(threeSizes);
BENCHMARK(BM_Distribution)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
