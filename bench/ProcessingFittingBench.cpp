// The fits a user waits for on a long step, each against a reference timed in the same run.
#include "core/processing/numerics/CurveFitting.h"
#include "support/AlternatingReplica.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <string>

namespace {

using namespace ovalis;
using Clock = std::chrono::steady_clock;

constexpr std::size_t StepPoints = 800000;

/// An 800 000-point step sampled every millisecond: a slow drift with noise, indexed from 1.
struct StepSeries
{
    std::vector<double> t, e;
};

const StepSeries &longStep()
{
    static const StepSeries series = [] {
        StepSeries s{
                std::vector<double>(StepPoints + 1, 0.0), std::vector<double>(StepPoints + 1, 0.0)};
        std::mt19937_64 random(1);
        std::normal_distribution<double> noise(0.0, 1e-3);
        for (std::size_t i = 1; i <= StepPoints; ++i) {
            const double t = 1e-3 * static_cast<double>(i - 1);
            s.t[i] = t;
            s.e[i] = 0.2 + 0.05 * std::sin(t / 60.0) + 1e-4 * t + noise(random);
        }
        return s;
    }();
    return series;
}

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_PolynomialDegree10(benchmark::State &state)
{
    const StepSeries &s = longStep();
    const bench::ReplicaArrays arrays({{"t", s.t}, {"e", s.e}});
    bench::FastestReplica replica = bench::bothAllocators("numpy.polyfit degree 10",
            arrays.load() + "x = inp['t'][1:]\ny = inp['e'][1:]", "np.polyfit(x, y, 10)");
    bool solved = true;
    auto ours = [&] {
        processing::FitResults fit;
        const auto start = Clock::now();
        solved = processing::tools::FitPolynomialLeastSquares(
                         s.t, s.e, 10, static_cast<int>(StepPoints), 1, fit, true)
                && solved;
        const double ms = elapsedMs(start);
        benchmark::DoNotOptimize(fit.RSquared);
        return ms;
    };
    bench::alternateWithReplica(state, replica, ours, 1,
            "least-squares polynomial, degree 10, 800 000 points", "", ">= 1x");
    if (!solved)
        state.SkipWithError("the fit found no solution");
}

BENCHMARK(BM_PolynomialDegree10)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

/// The same fit in numpy: the three-term recurrence of the polynomials orthogonal over the
/// points, each degree one vectorised pass, then the series summed again at every point, with
/// R² and the largest deviation, as the fit reports them.
const char *const OrthogonalReplica = R"(
x = inp['t'][1:]; y = inp['e'][1:]; n = len(x)
)";

const char *const OrthogonalFit = R"(
shift = (x[0] + x[-1]) / 2; end = x[-1] - shift; xt = (x - shift) * (1 / end if end else 1.0)
mean = xt.mean(); c = np.zeros(m + 1); norms = np.zeros(m + 1); alpha = np.zeros(m + 1)
norms[0] = n; c[0] = y.sum() / n
p2 = np.ones(n); p1 = xt - mean; pp = p1 * p1
norms[1] = pp.sum(); sxx = pp @ xt; c[1] = (y @ p1) / norms[1]
for k in range(2, m + 1):
    alpha[k] = sxx / norms[k - 1]
    p = (xt - alpha[k]) * p1 - (norms[k - 1] / norms[k - 2]) * p2
    pp = p * p; norms[k] = pp.sum(); sxx = pp @ xt; c[k] = (y @ p) / norms[k]; p2, p1 = p1, p
q2 = np.ones(n); q1 = xt - mean; v = c[0] + c[1] * q1
for k in range(2, m + 1):
    q = (xt - alpha[k]) * q1 - (norms[k - 1] / norms[k - 2]) * q2; v += c[k] * q; q2, q1 = q1, q
r = y - v; rsq = 1 - (r @ r) / (y @ y - y.sum() ** 2 / n); worst = np.abs(r).max()
)";

/// The orthogonal-polynomial fit of degree `m` as the approximation tool runs it: its working
/// memory kept from call to call, its results (the fitted curve over the step) in a result made
/// for each run, as the tool makes one, so their memory is taken and touched afresh each call as
/// numpy's arrays are.
void orthogonalFit(benchmark::State &state, int m)
{
    const StepSeries &s = longStep();
    const bench::ReplicaArrays arrays({{"t", s.t}, {"e", s.e}});
    const std::string degree = std::to_string(m);
    bench::FastestReplica replica =
            bench::bothAllocators("numpy, the same recurrence, degree " + degree,
                    arrays.load() + OrthogonalReplica + "m = " + degree + "\n", OrthogonalFit);
    processing::tools::ChebyshevWorkspace workspace;
    bool solved = true;
    auto ours = [&] {
        processing::FitResults fit;
        const auto start = Clock::now();
        solved = processing::tools::FitChebyshev(
                         s.t, s.e, m, 1, static_cast<int>(StepPoints), fit, true, &workspace)
                && solved;
        const double ms = elapsedMs(start);
        benchmark::DoNotOptimize(fit.ChebyshevValues.data());
        return ms;
    };
    bench::alternateWithReplica(state, replica, ours, 1,
            "orthogonal-polynomial fit, degree " + degree
                    + ", 800 000 points, its working memory kept, a fresh result each call",
            "", ">= 1x");
    if (!solved)
        state.SkipWithError("the fit found no solution");
}

void BM_OrthogonalDegree10(benchmark::State &state)
{
    orthogonalFit(state, 10);
}

BENCHMARK(BM_OrthogonalDegree10)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_OrthogonalDegree50(benchmark::State &state)
{
    orthogonalFit(state, 50);
}

BENCHMARK(BM_OrthogonalDegree50)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

} // namespace
