// The analysis tab's heavy methods on an 800 000-point step against numpy replicas of the same
// sums on the same arrays, timed in the same run.
#include "core/processing/tools/AnalysisRun.h"
#include "core/processing/tools/FrequencyAnalysis.h"
#include "core/processing/tools/StatisticalAnalysis.h"
#include "core/processing/tools/Transformations.h"
#include "support/PythonReplica.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>

namespace {

using namespace ovalis;
using namespace ovalis::processing;
using namespace ovalis::processing::tools;

constexpr int Points = 800000;
constexpr int Segment = 20000;

/// A step sampled at 1 kHz from 1000 s on: two sines, drift and noise in E, a noisy current.
struct Step
{
    std::vector<double> t{0.0}, e{0.0}, i{0.0};
};

const Step &step()
{
    static const Step s = [] {
        Step r;
        std::mt19937_64 random(41);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int k = 1; k <= Points; ++k) {
            const double t = 1000.0 + 1e-3 * k;
            r.t.push_back(t);
            r.e.push_back(0.3 + 0.02 * std::sin(2 * std::numbers::pi * 3.1 * t)
                    + 0.01 * std::sin(2 * std::numbers::pi * 47.0 * t) + 1e-7 * k
                    + 1e-3 * noise(random));
            r.i.push_back(
                    1e-4 * std::sin(2 * std::numbers::pi * 3.1 * t + 0.2) + 1e-6 * noise(random));
        }
        return r;
    }();
    return s;
}

std::map<std::string, std::vector<double>> inputs()
{
    return {{"t", step().t}, {"e", step().e}, {"i", step().i}};
}

/// The direct sums in numpy: one phase matrix per chunk of frequencies, as fast as numpy
/// evaluates the same sums.
const char *const SpectraSetup = R"(
t = inp['t']; e = inp['e']; cur = inp['i']; S = 20000; first = 1; last = len(e) - 1
n = last - first + 1; m = n // S; dt = (t[last] - t[first]) / (last - first)
def grid(a, b, ratio):
    q = b - a + 1; D = t[b] - t[a]; prev = 0.0; out = []
    for i in range(1, q // 2 + 1):
        if round((b - a) / i) < 2: continue
        f = abs(i / D)
        if prev / f < ratio: out.append(f); prev = f
    return np.array(out)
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
    F = grid(first, first + S - 1, 0.97); acc = np.zeros(len(F))
    for j in range(m):
        a = first + S * j; v = e[a:a + S] - e[a:a + S].mean()
        C, Sn = sums([v], t[a:a + S], F); acc += 2 * np.sqrt(C * C + Sn * Sn) / S
    return acc / m
def psd():
    F = grid(first, first + S - 1, 0.97); acc = np.zeros(len(F))
    for j in range(m):
        a = first + S * j; tt = t[a:a + S]; c = np.polyfit(tt, e[a:a + S], 1)
        v = e[a:a + S] - np.polyval(c, tt); v = v - v.mean()
        C, Sn = sums([v], tt, F); acc += (C * C + Sn * Sn) / S
    return 2 * dt * acc / m
def impedance():
    F = grid(first, first + S - 1, 0.995); acc = [np.zeros(len(F)) for _ in range(4)]
    for j in range(m):
        a = first + S * j; tt = t[a:a + S]; d = cur[a:a + S] - cur[a:a + S].mean()
        p = S / ((tt[-1] - tt[0]) * F); k = np.round(S / p); k[k * p > S] -= 1
        L = np.round(k * p).astype(int)
        for q, r in zip(acc, sums([e[a:a + S], d], tt, F, L)): q += r
    ce, se, cd, sd = acc; den = cd * cd + sd * sd
    return (ce * cd + se * sd) / den, (se * cd - ce * sd) / den
)";

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
}

/// Times `ours` per iteration and the replica once, and reports both.
template <typename F>
void againstReplica(benchmark::State &state, F ours, const std::string &setup,
        const std::string &timed, const std::string &hotPath, const std::string &reference,
        const std::string &target, int rounds = 1)
{
    double total = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ours();
        total += msSince(start);
        ++runs;
    }
    const double replica = ovalis::bench::timePythonReplica(setup, timed, inputs(), rounds);
    ovalis::bench::reportAgainstReplica(state, total / runs, replica, hotPath, reference, target);
}

SpectralSettings threads(int count)
{
    SpectralSettings s;
    s.Threads = count;
    s.Detrend = true;
    return s;
}

std::string coresLabel(int count)
{
    return count == 1 ? "one core" : "every core";
}

/// A spectral method on one core (argument 1) or every core (0) against its replica.
void spectrumAgainstReplica(benchmark::State &state, const std::string &method,
        const std::string &timed, const std::function<void(const SpectralSettings &)> &run)
{
    const int cores = static_cast<int>(state.range(0));
    againstReplica(
            state, [&] { run(threads(cores)); }, SpectraSetup, timed,
            method + ", 800 000 points, S 20 000, " + coresLabel(cores), "numpy direct sums",
            cores == 1 ? ">= 2x" : ">= 5x");
}

void BM_AmplitudeSpectrum(benchmark::State &state)
{
    const Step &s = step();
    spectrumAgainstReplica(state, "amplitude spectrum", "amplitude()", [&](const auto &settings) {
        data::SpectrumEntry out;
        AmplitudeSpectrum(s.e, s.t, Segment, 1, Points, settings, out);
        benchmark::DoNotOptimize(out.X.data());
    });
}

void BM_PowerSpectralDensity(benchmark::State &state)
{
    const Step &s = step();
    spectrumAgainstReplica(state, "PSD", "psd()", [&](const auto &settings) {
        data::SpectrumEntry out;
        FitResults fit;
        PowerSpectralDensity(s.e, s.t, Segment, 1, Points, settings, fit, out);
        benchmark::DoNotOptimize(out.X.data());
    });
}

void BM_ImpedanceSpectrum(benchmark::State &state)
{
    const Step &s = step();
    spectrumAgainstReplica(state, "impedance spectrum", "impedance()", [&](const auto &settings) {
        data::StepRecord out;
        ImpedanceSpectrum(s.e, s.i, s.t, Segment, 1, Points, settings, out);
        benchmark::DoNotOptimize(out.Re.data());
    });
}

void BM_AutoCorrelation(benchmark::State &state)
{
    const Step &s = step();
    againstReplica(
            state,
            [&] {
                data::SpectrumEntry out;
                AutoCorrelation(s.e, s.t, Segment, 1, Points, out);
                benchmark::DoNotOptimize(out.X.data());
            },
            "x = inp['e'][1:]; n = len(x); M = 20000",
            "c = np.array([2 * np.dot(x[:n - k], x[k:]) / (n - k) for k in range(1, M + 1)])",
            "autocorrelation, 800 000 points, 20 000 lags", "numpy dot per lag", ">= 5x");
}

void BM_Distribution(benchmark::State &state)
{
    const Step &s = step();
    againstReplica(
            state,
            [&] {
                data::SpectrumEntry out;
                FitResults fit;
                ValueDistribution(s.e, Segment, 1, Points, fit, out);
                benchmark::DoNotOptimize(out.X.data());
            },
            "x = inp['e'][1:]; K = 20000",
            "mn, mx = x.min(), x.max(); edges = mn + np.arange(K + 1) * ((mx - mn) / K); "
            "edges[-1] = mx\nh, _ = np.histogram(x, bins=edges); v = x.var(ddof=1)",
            "distribution, 800 000 points, 20 000 bins", "numpy.histogram", ">= 1x", 3);
}

void BM_ConvolutionHighPass(benchmark::State &state)
{
    const Step &s = step();
    data::OpenDataStore store;
    TransformSettings settings;
    settings.Method = Transformation::ConvolutionHighPass;
    settings.ConvolutionPoints = 1000;
    againstReplica(
            state,
            [&] {
                state.PauseTiming();
                data::StepRecord &r = store.block(1).step(1, 1);
                r.T = s.t;
                r.E = s.e;
                r.I = s.i;
                r.DcCount = Points;
                state.ResumeTiming();
                std::vector<std::string> memo;
                TransformStep(store, settings, store.Selection, 1, 1, 1, memo);
                benchmark::DoNotOptimize(r.E.data());
            },
            "e = inp['e'][1:]; N = 1000; L = 10 * N; h = np.zeros(L); lo = round(0.45 * L)\n"
            "h[lo - 1:lo + N] = -1.0 / N; h[round(0.5 * L) - 1] = 1.0",
            "y = np.convolve(e, h)[(11 * N) // 2 - 1:][:len(e) - N]",
            "convolution high-pass, 800 000 points, N 1 000", "numpy.convolve", ">= 1x");
}

} // namespace

BENCHMARK(BM_AmplitudeSpectrum)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PowerSpectralDensity)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImpedanceSpectrum)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AutoCorrelation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Distribution)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ConvolutionHighPass)->Unit(benchmark::kMillisecond)->Iterations(3);
