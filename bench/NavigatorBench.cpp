// The navigator's reading of a large run against the data-file reader alone, in the same run:
// listing a work folder of 100 files, then choosing the one of 745 000 points and reading it into
// the tree with the wait panel and line count. The window's share is what the navigator adds to
// the reader; it should stay below 10 %.

#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/data/ExperimentDataFile.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/widgets/NamedControls.h"

#include <QApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace ovalis;
namespace fs = std::filesystem;

constexpr int Points = 745'000;
constexpr int FolderFiles = 100;

/// A work folder of 99 small data files and one of 745 000 points, named "большой".
fs::path workFolder()
{
    fs::path folder =
            fs::temp_directory_path() / ("ovalis-nav-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    data::OpenDataStore small;
    data::DataBlock blk;
    blk.step(1, 1).appendDcPoint(0.0, 0.1, 1e-6);
    small.appendBlock(std::move(blk));
    for (int k = 1; k < FolderFiles; ++k) {
        if (!data::WriteOpenDataFile(small, folder / ("малый " + std::to_string(k) + ".vdf")))
            std::abort();
    }
    data::OpenDataStore large;
    data::DataBlock big;
    data::StepRecord &st = big.step(1, 1);
    for (int k = 0; k < Points; ++k)
        st.appendDcPoint(k * 1e-3, 0.5 + k * 1e-6, -1.25e-6 + k * 1e-11);
    large.appendBlock(std::move(big));
    if (!data::WriteOpenDataFile(large, folder / "большой.vdf"))
        std::abort();
    return folder;
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
}

void BM_NavigatorReadsLargeFile(benchmark::State &state)
{
    const fs::path folder = workFolder();
    ui::ProgramCore core;
    ui::ProgramWindows windows(core.objects());
    ui::TNavigatorForm &navigator = *windows.NavigatorForm;
    navigator.setWorkFolder(folder);
    navigator.show();
    // The machine's other load comes and goes: the fastest of several interleaved runs of each
    // is the fair comparison.
    double readerMs = 1e300;
    double navigatorMs = 1e300;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            data::OpenDataStore alone;
            if (!data::ReadDataFile(alone, folder / "большой.vdf"))
                state.SkipWithError("read failed");
        }
        double reader = elapsedMs(start);

        start = std::chrono::steady_clock::now();
        navigator.ListWorkFolder();
        auto items = navigator.ListBox1->findItems(QStringLiteral("большой"), Qt::MatchExactly);
        if (items.size() != 1)
            state.SkipWithError("file not listed");
        navigator.ListBox1->setCurrentItem(items.front());
        navigator.BitBtn3Click();
        double window = elapsedMs(start);
        if (core.OpenData.BlockCount() != 1)
            state.SkipWithError("navigator read failed");
        navigator.BitBtn8Click();

        state.SetIterationTime(window / 1e3);
        readerMs = std::min(readerMs, reader);
        navigatorMs = std::min(navigatorMs, window);
    }
    state.counters["reader_ms"] = readerMs;
    state.counters["navigator_ms"] = navigatorMs;
    state.counters["window_share"] = (navigatorMs - readerMs) / navigatorMs;
    fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_NavigatorReadsLargeFile)
        ->UseManualTime()
        ->Iterations(6)
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
