// The report records of a block of 100 cycles x 10 steps holding 745 000 points, recomputed as
// every redraw with the report table on does: window statistics over the whole step, three
// least-squares slopes, charge, energy, stationary values and the special parameter (an integral
// over time bounds). The numpy replica computes the same statistics on the same arrays, rounds
// of the two alternating.

#include "core/processing/views/StepReport.h"
#include "support/AlternatingReplica.h"
#include "support/ProcessingBlock.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace ovalis;

const char *const ReplicaSetup = R"PY(
n = inp['n'].astype(int); t = inp['t']; e = inp['e']; i = inp['i']
bounds = np.concatenate([[0], np.cumsum(n)])
t1, t2 = 0.0, 999999999.0
lo, hi = 5.0, 30.0
)PY";

const char *const Replica = R"PY(records = []
for k in range(len(n)):
    ts = t[bounds[k]:bounds[k + 1]]; es = e[bounds[k]:bounds[k + 1]]; cs = i[bounds[k]:bounds[k + 1]]
    w = (ts >= t1) & (ts <= t2)
    idx = np.flatnonzero(w); m = len(idx)
    ew = es[w]; iw = cs[w]
    sl = slice(idx[0], idx[0] + m)
    x = ts[sl]; y = es[sl]; z = cs[sl]
    sx = x.sum(); sy = y.sum(); sz = z.sum(); den = sx * sx - m * (x * x).sum()
    eslope = (sx * sy - m * (x * y).sum()) / den
    islope = (sx * sz - m * (x * z).sum()) / den
    rpol = (sz * sy - m * (z * y).sum()) / (sz * sz - m * (z * z).sum())
    pair = w[:-1] & w[1:]; dt = ts[1:] - ts[:-1]
    charge = (((cs[:-1] + cs[1:]) * dt / 2.0)[pair]).sum()
    energy = ((es[:-1] * cs[:-1] * dt)[pair]).sum()
    j = np.searchsorted(ts, ts[-1] - 1.0)
    stat = (es[j:].mean(), cs[j:].mean(), (es[j:] * cs[j:]).mean())
    sel = np.flatnonzero((ts >= lo) & (ts <= hi))
    r = slice(sel[0], min(sel[-1] + 1, len(ts) - 1))
    special = (es[r] * (ts[r.start + 1:r.stop + 1] - ts[r])).sum()
    records.append((ew.max(), ew.min(), ew.mean(), iw.max(), iw.min(), iw.mean(), eslope, islope,
                    rpol, charge, energy, stat, special)))PY";

void BM_BlockReports(benchmark::State &state)
{
    static bench::ProcessingBlock block = bench::makeProcessingBlock();
    processing::StepReportSettings settings;
    settings.Special.Operand = processing::SpecialOperand::Potential;
    settings.Special.Operator = processing::SpecialOperator::TimeIntegral;
    settings.Special.Bound = processing::BoundQuantity::Time;
    settings.Special.Low = 5.0;
    settings.Special.High = 30.0;
    settings.Special.Selection = processing::SpecialSelection::FromStart;
    processing::SpecialParameterFigure figure;
    auto ours = [&] {
        const auto start = std::chrono::steady_clock::now();
        processing::ComputeBlockReports(block.store, 1, settings, block.store.Selection, &figure);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(block.store.ReportValues.at(1, 100, 10));
        return std::chrono::duration<double, std::milli>(stop - start).count();
    };
    const bench::ReplicaArrays arrays(block.arrays);
    bench::FastestReplica replica =
            bench::bothAllocators("numpy", arrays.load() + ReplicaSetup, Replica);
    bench::alternateWithReplica(
            state, replica, ours, 1, "step report records, 745 000 points", "", ">= 2x, < 50 ms");
}

} // namespace

BENCHMARK(BM_BlockReports)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
