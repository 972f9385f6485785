// Smoothing a step, each method against a numpy replica of the same computation on the same
// arrays, timed in the same run: the moving average over 100 points on 10 000 to 1 000 000
// points against numpy's running sum (cumsum), the outlier removal against a vectorised numpy
// replica that loops in Python only over the candidate points, and a five-level order-4 wavelet
// smoothing against a numpy replica of the program's own filter alignment. Both sides smooth E
// and I; copying the step in is outside our clock.

#include "core/processing/tools/Smoothing.h"
#include "support/AlternatingReplica.h"
#include "support/MovingAverageReplica.h"
#include "support/WaveletReplica.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>

namespace {

using namespace ovalis;
using processing::tools::SmoothingMethod;

constexpr int Points = 800'000;

struct Series
{
    std::vector<double> t, e, i;
};

Series makeSeries(int points)
{
    Series out;
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> where(0, points - 1);
    for (int k = 0; k < points; ++k) {
        const double t = 1e-3 * k;
        out.t.push_back(t);
        out.e.push_back(0.4 + 0.1 * std::sin(0.5 * t) + 1e-3 * noise(random));
        out.i.push_back(2e-6 + 1e-6 * std::cos(0.3 * t) + 1e-8 * noise(random));
    }
    // Spikes, a few hundred in 800 000 points: the points just before each one stand far below
    // their window's mean, so the outlier removal deletes some 3000 points.
    for (int k = 0; k < points * 3 / 8000; ++k) {
        out.e[static_cast<std::size_t>(where(random))] *= 100.0;
        out.i[static_cast<std::size_t>(where(random))] *= -100.0;
    }
    return out;
}

const Series &series()
{
    static const Series s = makeSeries(Points);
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

/// The moving average over 100 points of a step of state.range(0) points, rounds alternating
/// with the replica's; a short step is smoothed many times a round, so that a round lasts long
/// enough for its clock.
void BM_MovingAverage(benchmark::State &state)
{
    constexpr int Width = 100;
    const auto points = static_cast<int>(state.range(0));
    const int repeat = std::max(1, 1'000'000 / points);
    const Series x = makeSeries(points);
    data::StepRecord original;
    for (std::size_t k = 0; k < x.t.size(); ++k)
        original.appendDcPoint(x.t[k], x.e[k], x.i[k]);
    const NoFit none;
    const bench::ReplicaArrays arrays({{"e", x.e}, {"i", x.i}});
    bench::FastestReplica replica = bench::bothAllocators("numpy running sum (cumsum)",
            arrays.load() + test::MovingAverageReplica,
            bench::repeated("a = moving_average(inp['e'], " + std::to_string(Width)
                            + ")\nb = moving_average(inp['i'], " + std::to_string(Width) + ")",
                    repeat));
    std::vector<data::StepRecord> steps;
    auto ours = [&] {
        steps.assign(static_cast<std::size_t>(repeat), original);
        const auto start = std::chrono::steady_clock::now();
        for (data::StepRecord &s : steps)
            processing::tools::SmoothStep(
                    s, Width, SmoothingMethod::MovingAverage, none.source, 1, 1, 1);
        const std::chrono::duration<double, std::milli> ms =
                std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(steps.data());
        return ms.count();
    };
    std::string label = std::to_string(points);
    for (auto at = static_cast<int>(label.size()) - 3; at > 0; at -= 3)
        label.insert(static_cast<std::size_t>(at), " ");
    bench::alternateWithReplica(state, replica, ours, repeat,
            "moving average, " + label + " points, N = 100", "", ">= 1x");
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
    bench::FastestReplica replica = bench::bothAllocators("numpy, vectorised tests",
            arrays.load()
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
    bench::alternateWithReplica(
            state, replica, ours, 1, "outlier removal, 800 000 points, N = 5", "", ">= 1x replica");
}

void BM_WaveletSmoothing(benchmark::State &state)
{
    const Series &x = series();
    const data::StepRecord original = step();
    const bench::ReplicaArrays arrays({{"e", x.e}, {"i", x.i}});
    bench::FastestReplica replica = bench::bothAllocators("numpy, the program's filter alignment",
            arrays.load() + test::WaveletSmoothingReplica,
            "e2 = smooth(inp['e'])\ni2 = smooth(inp['i'])");
    auto ours = [&] { return smoothedCopyMs(original, 6, SmoothingMethod::Wavelet); };
    bench::alternateWithReplica(state, replica, ours, 1,
            "wavelet smoothing, 800 000 points, order 4, 5 levels", "", ">= 1x");
}

} // namespace

BENCHMARK(BM_MovingAverage)
        ->Arg(10'000)
        ->Arg(100'000)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(11)
        ->UseManualTime();
BENCHMARK(BM_OutlierRemoval)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
BENCHMARK(BM_WaveletSmoothing)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
