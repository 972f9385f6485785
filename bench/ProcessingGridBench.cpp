// The data table's first paint on a step of 800 000 points (the model refilled from an empty
// table, then one paint of the visible rows, offscreen), against the same paint of a step whose
// 20 points all fit in view, measured in the same run: a long step should cost what its visible
// rows cost.

#include "core/data/OpenDataStore.h"
#include "support/Samples.h"
#include "ui/processing/DataTable.h"
#include "ui/widgets/TPopupform.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

using namespace ovalis;

namespace {

constexpr int LongStep = 800'000;
constexpr int ShortStep = 20;

/// A table beside its open data: step 1 of cycle 1 holds 800 000 points, step 2 holds 20,
/// step 3 none.
struct Scene
{
    data::OpenDataStore store;
    processing::SelectionPanel panel;
    ui::TColorBox palette;
    ui::TColorBox background;
    ui::TPopupform popup;
    std::unique_ptr<ui::DataTable> table;

    Scene()
    {
        data::DataBlock block;
        for (auto [s, n] : {std::pair{1, LongStep}, {2, ShortStep}}) {
            data::StepRecord &step = block.step(1, s);
            for (int k = 1; k <= n; ++k)
                step.appendDcPoint(0.001 * k, 0.1 + 1e-6 * k, 1e-3 * k);
            step.Shown = 1;
        }
        store.appendBlock(std::move(block));
        ui::FillColourPalette(palette);
        ui::FillColourPalette(background);
        table = std::make_unique<ui::DataTable>(store, panel, ui::stepColours(palette, background));
        table->setColumnPopup(&popup);
        table->resize(215, 900);
        table->show();
        QApplication::processEvents();
    }

    /// Milliseconds from an empty table to the painted table of step `s`, the active point
    /// in its middle.
    double firstPaintMs(int s, int points)
    {
        store.Selection = {1, 1, 3, 1, 1, 0};
        table->fill(processing::DataTableForm::Dc, {}, ',');
        table->viewport()->grab();
        store.Selection = {1, 1, s, points / 2, 1, 0};
        const auto start = std::chrono::steady_clock::now();
        table->fill(processing::DataTableForm::Dc, {}, ',');
        benchmark::DoNotOptimize(table->viewport()->grab());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
};

} // namespace

static void BM_DataTableFirstPaint(benchmark::State &state)
{
    Scene scene;
    std::vector<double> longMs;
    std::vector<double> shortMs;
    std::vector<double> ratios;
    for (auto _ : state) {
        // The two steps take turns to go first.
        const bool longFirst = longMs.size() % 2 == 0;
        const double shortFirstMs = longFirst ? 0.0 : scene.firstPaintMs(2, ShortStep);
        const double ms = scene.firstPaintMs(1, LongStep);
        const double shortOneMs = longFirst ? scene.firstPaintMs(2, ShortStep) : shortFirstMs;
        state.SetIterationTime(ms / 1e3);
        longMs.push_back(ms);
        shortMs.push_back(shortOneMs);
        ratios.push_back(ms / shortOneMs);
    }
    // Medians of the rounds, with the lowest and highest.
    ovalis::bench::reportSpread(state, "long_ms", longMs);
    state.counters["short_ms"] = ovalis::bench::median(shortMs);
    ovalis::bench::reportSpread(state, "x_short", ratios);
}

BENCHMARK(BM_DataTableFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
