// One whole redraw pass of the processing window, offscreen: series building with thinning, the
// hand-over to the chart and one replot, on a block of 100 cycles x 10 steps holding 745 000 DC
// points, against the 77 ms period of the poll that runs it and the 500 ms after which the window
// advises the user to thin the lines. The series building alone is timed against its numpy
// replica by bench_processing_series.

#include "support/ProcessingBlock.h"
#include "support/PythonReplica.h"
#include "support/QtBenchmarkMain.h"
#include "ui/processing/TDiagramForm2.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace ovalis;

constexpr double PollPeriodMs = 77.0;
constexpr double SlowPassMs = 500.0;

void BM_ProcessingRedrawPass(benchmark::State &state)
{
    static bench::ProcessingBlock block = bench::makeProcessingBlock();
    data::OpenDataStore &store = block.store;
    ui::TDiagramForm2 window(store);
    window.setProgramLinks(
            {[] { return true; }, [] { return QString(); }, [](const QString &) {}, [] {}});
    window.resize(1600, 1000);
    window.show();
    window.RadioButton6->setChecked(true);
    window.Timer1->stop();
    double best = 1e300;
    for (auto _ : state) {
        store.Selection.ProcessingRedrawRequest = 1;
        const auto start = std::chrono::steady_clock::now();
        window.Timer1Timer();
        const auto stop = std::chrono::steady_clock::now();
        window.Timer1->stop();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    state.counters["x_slow_hint"] = SlowPassMs / best;
    bench::reportAgainstReplica(state, best, PollPeriodMs, "processing redraw pass, 745 000 points",
            "77 ms poll period", "< 50 ms");
}

} // namespace

BENCHMARK(BM_ProcessingRedrawPass)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    return ovalis::bench::runQtBenchmarks(argc, argv);
}
