// The navigator's reading of a run against the data-file reader alone, in the same run: listing
// a work folder of 100 files (98 of one point, one of 1 000 points, one of 745 000), choosing a
// file and reading it into the tree with the wait panel and line count. Each round reads each of
// the two files three times through the reader alone and three times through the navigator, the
// two taking turns to go first, and keeps the fastest of each: the machine's other load only
// adds time, and what the navigator adds is its time less the reader's of the same round, so
// both come from the same moments. Every other round runs its steps in the opposite order.
// - `per_point_share`: what the navigator adds on the large file beyond what it adds on the
//   small one, as a share of the reader's time on the large file (median of the rounds, with
//   the lowest and highest). It is the navigator's own work that grows with the file, as a
//   count label set every thousand lines did. It measures about 3.5 % here, with a spread of
//   several per cent between rounds on a loaded machine, since the reader's own time varies by
//   a fifth there; it should stay below 10 % of the reading, while a label painted every
//   thousand lines makes it 0.9.
// - `fixed_ms`: what the navigator adds on the small file (median of the rounds, with the
//   lowest and highest), the wait beyond the reading whatever the file: listing the folder with
//   its "too many files" message, choosing the list item, painting the wait panel, filling the
//   tree and one pass of events and painting, about 3 ms here. The bound is 10 ms: a tenth of
//   the 100 ms within which a click still feels answered at once, so that a machine three times
//   slower stays inside it, while a listing or a paint that went wrong (a folder read per
//   file, a wait panel painted per line) exceeds it.
// - `window_share`: the navigator's whole addition on the large file as a share of its time, the
//   figure this row used to be judged by, printed for information only: a fixed part in a
//   denominator that shrinks as the reader gets faster says nothing of the navigator's own work.

#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/data/ExperimentDataFile.h"
#include "support/QtBenchmarkMain.h"
#include "support/Samples.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/widgets/NamedControls.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ovalis;
namespace fs = std::filesystem;

constexpr int LargePoints = 745'000;
constexpr int SmallPoints = 1'000;
constexpr int FolderFiles = 100;
constexpr int Takes = 3;
const std::string LargeName = "большой";
const std::string SmallName = "тысяча точек";

data::OpenDataStore run(int points)
{
    data::OpenDataStore store;
    data::DataBlock block;
    data::StepRecord &st = block.step(1, 1);
    for (int k = 0; k < points; ++k)
        st.appendDcPoint(k * 1e-3, 0.5 + k * 1e-6, -1.25e-6 + k * 1e-11);
    store.appendBlock(std::move(block));
    return store;
}

/// A work folder of 98 data files of one point, one of 1 000 points and one of 745 000.
fs::path workFolder()
{
    fs::path folder =
            fs::temp_directory_path() / ("ovalis-nav-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const data::OpenDataStore onePoint = run(1);
    for (int k = 1; k <= FolderFiles - 2; ++k) {
        if (!data::WriteOpenDataFile(onePoint, folder / ("малый " + std::to_string(k) + ".vdf")))
            std::abort();
    }
    if (!data::WriteOpenDataFile(run(SmallPoints), folder / (SmallName + ".vdf"))
            || !data::WriteOpenDataFile(run(LargePoints), folder / (LargeName + ".vdf")))
        std::abort();
    return folder;
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
}

/// A file's fastest readings of one round, by the reader alone and by the navigator.
struct Pair
{
    double readerMs = 0.0;
    double navigatorMs = 0.0;

    double extraMs() const { return navigatorMs - readerMs; }
};

class Reading
{
public:
    Reading(const fs::path &folder, ui::ProgramCore &core, ui::TNavigatorForm &navigator)
        : m_folder(folder),
          m_core(core),
          m_navigator(navigator)
    { }

    /// Each way `Takes` times, the two ways taking turns to go first, the lowest of each kept:
    /// the machine's other load only ever adds time, and seldom to every take. Empty when a
    /// reading failed.
    std::string pair(const std::string &name, bool readerFirst, Pair &times)
    {
        times = {1e300, 1e300};
        for (int k = 0; k < Takes; ++k) {
            double reader = 0.0;
            double inNavigator = 0.0;
            const bool readerNow = readerFirst == (k % 2 == 0);
            std::string failed =
                    readerNow ? readAlone(name, reader) : readInNavigator(name, inNavigator);
            if (failed.empty())
                failed = readerNow ? readInNavigator(name, inNavigator) : readAlone(name, reader);
            if (!failed.empty())
                return failed;
            times.readerMs = std::min(times.readerMs, reader);
            times.navigatorMs = std::min(times.navigatorMs, inNavigator);
        }
        return {};
    }

private:
    std::string readAlone(const std::string &name, double &ms)
    {
        const auto start = std::chrono::steady_clock::now();
        data::OpenDataStore alone;
        const bool read = static_cast<bool>(data::ReadDataFile(alone, m_folder / (name + ".vdf")));
        ms = elapsedMs(start);
        return read ? std::string() : "reader failed on " + name;
    }

    std::string readInNavigator(const std::string &name, double &ms)
    {
        const auto start = std::chrono::steady_clock::now();
        m_navigator.ListWorkFolder();
        auto items =
                m_navigator.ListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
        if (items.size() != 1)
            return name + " not listed";
        m_navigator.ListBox1->setCurrentItem(items.front());
        m_navigator.BitBtn3Click();
        ms = elapsedMs(start);
        const bool read = m_core.OpenData.BlockCount() == 1;
        m_navigator.BitBtn8Click();
        return read ? std::string() : "navigator failed on " + name;
    }

    fs::path m_folder;
    ui::ProgramCore &m_core;
    ui::TNavigatorForm &m_navigator;
};

void BM_NavigatorReadsLargeFile(benchmark::State &state)
{
    const fs::path folder = workFolder();
    ui::ProgramCore core;
    ui::ProgramWindows windows(core.objects());
    ui::TNavigatorForm &navigator = *windows.NavigatorForm;
    navigator.setWorkFolder(folder);
    navigator.show();
    Reading reading(folder, core, navigator);
    // A round of each that warms the caches, the fonts and the tree is not counted.
    Pair large;
    Pair small;
    std::string failed = reading.pair(LargeName, true, large);
    if (failed.empty())
        failed = reading.pair(SmallName, true, small);
    if (!failed.empty())
        state.SkipWithError(failed.c_str());
    std::vector<double> readerMs, navigatorMs, smallReaderMs, smallNavigatorMs;
    std::vector<double> fixedMs, largeExtraMs, perPointShares, windowShares;
    for (auto _ : state) {
        // Every other round runs the same steps backwards: the navigator first, the small file
        // first.
        const bool forwards = readerMs.size() % 2 == 0;
        if (forwards)
            failed = reading.pair(LargeName, true, large);
        if (failed.empty())
            failed = reading.pair(SmallName, forwards, small);
        if (failed.empty() && !forwards)
            failed = reading.pair(LargeName, false, large);
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        state.SetIterationTime(large.navigatorMs / 1e3);
        readerMs.push_back(large.readerMs);
        navigatorMs.push_back(large.navigatorMs);
        smallReaderMs.push_back(small.readerMs);
        smallNavigatorMs.push_back(small.navigatorMs);
        fixedMs.push_back(small.extraMs());
        largeExtraMs.push_back(large.extraMs());
        perPointShares.push_back((large.extraMs() - small.extraMs()) / large.readerMs);
        windowShares.push_back(large.extraMs() / large.navigatorMs);
    }
    fs::remove_all(folder);
    if (!failed.empty())
        return;
    state.counters["reader_ms"] = bench::median(readerMs);
    state.counters["navigator_ms"] = bench::median(navigatorMs);
    state.counters["small_reader_ms"] = bench::median(smallReaderMs);
    state.counters["small_navigator_ms"] = bench::median(smallNavigatorMs);
    state.counters["large_extra_ms"] = bench::median(largeExtraMs);
    bench::reportSpread(state, "fixed_ms", fixedMs);
    bench::reportSpread(state, "per_point_share", perPointShares);
    bench::reportSpread(state, "window_share", windowShares);
    state.counters["rounds"] = static_cast<double>(readerMs.size());
}

} // namespace

BENCHMARK(BM_NavigatorReadsLargeFile)
        ->UseManualTime()
        ->Iterations(27)
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return ovalis::bench::runQtBenchmarks(argc, argv);
}
