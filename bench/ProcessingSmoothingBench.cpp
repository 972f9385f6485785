// Smoothing an 800 000-point step, each method against a numpy replica of the same
// computation on the same arrays, timed in the same run: the moving average over 100 points
// against numpy.convolve, the outlier removal against a vectorised numpy replica that loops in
// Python only over the candidate points, and a five-level order-4 wavelet smoothing against a
// numpy replica of the program's own filter alignment, rounds of the two alternating. Both
// sides smooth E and I; copying the step in is outside our clock.

#include "core/processing/tools/Smoothing.h"
#include "support/AlternatingReplica.h"
#include "support/PythonReplica.h"
#include "support/WaveletReplica.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace ovalis;
using processing::tools::SmoothingMethod;

constexpr int Points = 800'000;

struct Series
{
    std::vector<double> t, e, i;
};

const Series &series()
{
    static const Series s = [] {
        Series out;
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0.0, 1.0);
        std::uniform_int_distribution<int> where(0, Points - 1);
        for (int k = 0; k < Points; ++k) {
            const double t = 1e-3 * k;
            out.t.push_back(t);
            out.e.push_back(0.4 + 0.1 * std::sin(0.5 * t) + 1e-3 * noise(random));
            out.i.push_back(2e-6 + 1e-6 * std::cos(0.3 * t) + 1e-8 * noise(random));
        }
        // Spikes, a few hundred in the whole step: the points just before each one stand far
        // below their window's mean, so the outlier removal deletes some 3000 points.
        for (int k = 0; k < 300; ++k) {
            out.e[static_cast<std::size_t>(where(random))] *= 100.0;
            out.i[static_cast<std::size_t>(where(random))] *= -100.0;
        }
        return out;
    }();
    return s;
}

data::StepRecord step()
{
    data::StepRecord s;
    const Series &x = series();
    for (int k = 0; k < Points; ++k) {
        const auto p = static_cast<std::size_t>(k);
        s.appendDcPoint(x.t[p], x.e[p], x.i[p]);
    }
    return s;
}

// The smoothing methods timed here read no fitted curve, so an empty fit serves.
struct NoFit
{
    processing::FitResults fit;
    processing::FitRanges ranges;
    data::SpectrumStore spectra;
    data::ChebyshevCurveStore curves;
    processing::tools::FittedCurveSource source{
            fit, ranges, spectra, curves, processing::tools::FittedQuantity::Other};
};

double replicaMs(const std::string &setup, const std::string &timed)
{
    const Series &x = series();
    return bench::timePythonReplica(setup, timed, {{"t", x.t}, {"e", x.e}, {"i", x.i}}, 5);
}

void run(benchmark::State &state, SmoothingMethod method, int n, double replica,
        const std::string &hotPath, const std::string &reference)
{
    const data::StepRecord original = step();
    const NoFit none;
    double best = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        state.PauseTiming();
        data::StepRecord s = original;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        processing::tools::SmoothStep(s, n, method, none.source, 1, 1, 1);
        const std::chrono::duration<double, std::milli> ms =
                std::chrono::steady_clock::now() - start;
        best = std::min(best, ms.count());
        benchmark::DoNotOptimize(s.E.data());
    }
    bench::reportAgainstReplica(state, best, replica, hotPath, reference, ">= 1x replica");
}

void BM_MovingAverage(benchmark::State &state)
{
    static const double replica = replicaMs("k = np.ones(100) / 100",
            "a = np.convolve(inp['e'], k, 'valid')\nb = np.convolve(inp['i'], k, 'valid')");
    run(state, SmoothingMethod::MovingAverage, 100, replica,
            "moving average, 800 000 points, N = 100", "numpy.convolve");
}

/// The milliseconds of one smoothing of a copy of `original`, the copy outside the clock.
double smoothedCopyMs(const data::StepRecord &original, int n, SmoothingMethod method)
{
    static const NoFit none;
    data::StepRecord s = original;
    const auto start = std::chrono::steady_clock::now();
    processing::tools::SmoothStep(s, n, method, none.source, 1, 1, 1);
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(s.E.data());
    return ms.count();
}

void BM_OutlierRemoval(benchmark::State &state)
{
    // The window of a point is contiguous in the original arrays, since only points already
    // passed are deleted: the means and the tests are vectorised, and Python visits only the
    // points that a test flags.
    const Series &x = series();
    const data::StepRecord original = step();
    const bench::ReplicaArrays arrays({{"t", x.t}, {"e", x.e}, {"i", x.i}});
    bench::PythonWorker replica(arrays.load()
                    + "E, I, T = inp['e'], inp['i'], inp['t']\n"
                      "n = len(E); N = 5.0; k = np.ones(10)\n"
                      "np.seterr(divide='ignore', invalid='ignore')",
            "mE = np.convolve(E, k, 'valid') / 10; mI = np.convolve(I, k, 'valid') / 10\n"
            "w = len(mE); e = E[:w]; i = I[:w]; i1 = I[1:w + 1]\n"
            "cE = (e != 0) & (np.abs((mE - e) / e) > N)\n"
            "cI = (i != 0) & (np.abs((mI - i) / i) > N)\n"
            "cI1 = (i1 != 0) & (np.abs((mI - i1) / i1) > N)\n"
            "keep = np.ones(n, bool); r = 0\n"
            "for h in np.flatnonzero(cE | cI).tolist():\n"
            "    if h < r: continue\n"
            "    r = h\n"
            "    if cE[r]:\n"
            "        keep[r] = False\n"
            "        if cI1[r]: keep[r + 1] = False; r += 3\n"
            "        else: r += 2\n"
            "    else:\n"
            "        keep[r] = False; r += 2\n"
            "t2, e2, i2 = T[keep], E[keep], I[keep]");
    auto ours = [&] { return smoothedCopyMs(original, 5, SmoothingMethod::Outliers); };
    bench::alternateWithReplica(state, replica, ours, 1, "outlier removal, 800 000 points, N = 5",
            "numpy, vectorised tests", ">= 1x replica");
}

void BM_WaveletSmoothing(benchmark::State &state)
{
    const Series &x = series();
    const data::StepRecord original = step();
    const bench::ReplicaArrays arrays({{"e", x.e}, {"i", x.i}});
    bench::PythonWorker replica(arrays.load() + test::WaveletSmoothingReplica,
            "e2 = smooth(inp['e'])\ni2 = smooth(inp['i'])");
    auto ours = [&] { return smoothedCopyMs(original, 6, SmoothingMethod::Wavelet); };
    bench::alternateWithReplica(state, replica, ours, 1,
            "wavelet smoothing, 800 000 points, order 4, 5 levels",
            "numpy, the program's filter alignment", ">= 1x");
}

} // namespace

BENCHMARK(BM_MovingAverage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OutlierRemoval)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
BENCHMARK(BM_WaveletSmoothing)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
