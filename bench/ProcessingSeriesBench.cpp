// One DC diagram of a block of 100 cycles x 10 steps holding 745 000 points: the series of every
// step in single precision, thinned by the shown total (every 10th point but the active step's),
// under the charge type Q(t), which sums every interval whatever the thinning, and under E(t).
// The numpy replica builds the same thinned arrays from the same points, rounds of the two
// alternating.

#include "core/processing/views/ProcessingPass.h"
#include "core/processing/views/ProcessingSeries.h"
#include "support/AlternatingReplica.h"
#include "support/ProcessingBlock.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace ovalis;

const char *const ReplicaSetup = R"PY(
n = inp['n'].astype(int); t = inp['t']; e = inp['e']; i = inp['i']
bounds = np.concatenate([[0], np.cumsum(n)])
thin = int(min(max(n.sum() // 20000, 1), 10))
kt = 1.0; kq = 1.0; ke = 1.0
)PY";

const char *const ChargeReplica = R"PY(off = 0.0
series = []
for k in range(len(n)):
    ts = t[bounds[k]:bounds[k + 1]]; cs = i[bounds[k]:bounds[k + 1]]
    step = 1 if k == 0 else thin
    q = np.cumsum((ts[1:] - ts[:-1]) * cs[:-1]); q = np.append(q, q[-1])
    xs = np.append(ts[:-1], ts[-2])
    x = ((xs[::step] + off).astype(np.float32).astype(np.float64) * kt).astype(np.float32)
    series.append((x, (q[::step] * kq).astype(np.float32)))
    off += ts[-1])PY";

const char *const PotentialReplica = R"PY(off = 0.0
series = []
for k in range(len(n)):
    ts = t[bounds[k]:bounds[k + 1]]; es = e[bounds[k]:bounds[k + 1]]
    step = 1 if k == 0 else thin
    x = ((ts[::step] + off).astype(np.float32).astype(np.float64) * kt).astype(np.float32)
    series.append((x, (es[::step] * ke).astype(np.float32)))
    off += ts[-1])PY";

void seriesBench(benchmark::State &state, processing::DcDiagramType type, const char *replica,
        const char *hotPath)
{
    static const bench::ProcessingBlock block = bench::makeProcessingBlock();
    processing::DcDiagramSettings settings;
    settings.Type = type;
    settings.Separation = processing::TimeSeparation::AllData;
    settings.CheckBox3 = true;
    std::size_t points = 0;
    auto ours = [&] {
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t total = processing::shownDcPointTotal(block.store);
        processing::DcDiagramPlan plan =
                processing::buildDcDiagram(block.store, block.store.Selection, settings, total, 0);
        const auto stop = std::chrono::steady_clock::now();
        points = 0;
        for (const auto &s : plan.Series)
            points += s.points().X.size();
        benchmark::DoNotOptimize(plan);
        return std::chrono::duration<double, std::milli>(stop - start).count();
    };
    const bench::ReplicaArrays arrays(block.arrays);
    bench::FastestReplica python =
            bench::bothAllocators("numpy", arrays.load() + ReplicaSetup, replica);
    bench::alternateWithReplica(state, python, ours, 1, hotPath, "", ">= 2x, < 50 ms");
    state.counters["points_drawn"] = static_cast<double>(points);
}

void BM_ChargeSeries(benchmark::State &state)
{
    seriesBench(state, processing::DcDiagramType::Qt, ChargeReplica, "Q(t) series, 745 000 points");
}

void BM_PotentialSeries(benchmark::State &state)
{
    seriesBench(
            state, processing::DcDiagramType::Et, PotentialReplica, "E(t) series, 745 000 points");
}

} // namespace

BENCHMARK(BM_ChargeSeries)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
BENCHMARK(BM_PotentialSeries)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
