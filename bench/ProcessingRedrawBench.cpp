// The processing window's redraw against the measurement window's redraw of the same points,
// offscreen, both windows 1600 x 1000 in one program: a run of one step of 745 000 points and
// one of 100 cycles x 10 steps of 745 points, each saved as a channel file and read back into
// the open data with every step ticked shown, while the live store holds the run itself and the
// measurement window shows it in one diagram. Each round times one pass of each window, the two
// taking turns to go first; `x_live` is the median of the rounds' ratios of the processing pass
// to the live redraw, with its lowest and highest:
// - after a request: the windows drawn before, the processing pass asked for by the window's
//   own request, as a setting of the view, a tab or a panel makes it;
// - after an edit: the same, the step of the one-step run edited before each round as a tool
//   writes it (a moving average of the potential, and back), the pass asked for as the tool
//   asks for it;
// - after a noisy edit: the same over a one-step run whose potential and current carry
//   measurement noise, the step edited as "Сглаживание" writes a 100-point moving average of
//   E and I, and back; `x_live` is of the rounds after the undo, whose pass draws the noise;
// - first: a fresh program each round, the first pass of each window after the data arrived.
// And opening the one-step file with its step shown in the processing window as a person does
// it (reading it in the navigator, showing the processing window, its first pass and paint),
// each round in a fresh program of its own, against reading the same file alone in that
// program; `beyond_ms` is the median of what the opening costs beyond the reading.

#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/data/ExperimentDataFile.h"
#include "core/processing/tools/Smoothing.h"
#include "core/settings/SetupFile.h"
#include "support/ChannelFile.h"
#include "support/ChildRound.h"
#include "support/DesktopScreen.h"
#include "support/FirstPaintWatch.h"
#include "support/QtBenchmarkMain.h"
#include "support/Samples.h"
#include "ui/data/TNavigatorForm.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"
#include "ui/processing/TDiagramForm2.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace ovalis;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct RunShape
{
    int Cycles;
    int Steps;
    int Points;
    /// The potential and the current carry measurement noise beside their ripple.
    bool Noisy = false;
};

constexpr RunShape OneStep{1, 1, 745'000};
constexpr RunShape ThousandSteps{100, 10, 745};
constexpr RunShape NoisyStep{1, 1, 745'000, true};

RunShape shapeOf(const benchmark::State &state)
{
    return state.range(0) == 1 ? OneStep : ThousandSteps;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Fills channel 1 of `live` with a run of `shape`: in each step a sweep of the potential with
/// ripple and a current with noise, at 1 ms (one step) or 50 ms a point; a noisy run adds
/// normal noise of 20 mV to the potential and of 30 uA to the current, whose swing is 100 uA.
void fillLive(device::LiveDataStore &live, const RunShape &shape)
{
    auto channel = live.channel(1);
    const double period = shape.Points / 3.0;
    const double dt = shape.Points > 1000 ? 1e-3 : 0.05;
    std::mt19937 random(69);
    std::normal_distribution<double> normal(0.0, 1.0);
    const auto noise = [&](double sigma) { return shape.Noisy ? sigma * normal(random) : 0.0; };
    for (int c = 1; c <= shape.Cycles; ++c) {
        channel->setCycleUsed(c);
        for (int s = 1; s <= shape.Steps; ++s) {
            device::StepData &step = *channel->step(c, s);
            step.setDcPointCount(shape.Points);
            for (int k = 1; k <= shape.Points; ++k) {
                const double phase = 2.0 * M_PI * k / period + s;
                const double e = 0.2 + 0.8 * std::sin(phase) + 1e-3 * ((k * 31) % 17);
                const double i = 1e-4 * std::cos(phase + c) + 1e-7 * ((k * 57) % 11);
                step.setDcPoint(k,
                        {static_cast<float>(e + noise(2e-2)), static_cast<float>(i + noise(3e-5)),
                                static_cast<float>(dt * k)});
            }
        }
    }
    channel->CurrentCycle = shape.Cycles;
}

/// The folder of the runs' channel files, of this process alone.
fs::path benchFolder()
{
    return fs::temp_directory_path() / ("ovalis-redraw-bench-" + std::to_string(::getpid()));
}

/// The channel file of a run of `shape`, written at its first use.
fs::path channelFile(const RunShape &shape)
{
    const fs::path file = benchFolder()
            / ("run-" + std::to_string(shape.Cycles) + (shape.Noisy ? "-noisy" : "") + ".vdf");
    if (!fs::exists(file)) {
        fs::create_directories(file.parent_path());
        auto live = std::make_unique<device::LiveDataStore>();
        fillLive(*live, shape);
        if (!bench::saveChannelFile(file, *live))
            std::abort();
    }
    return file;
}

/// Marks every step of the open data shown, as the user ticks them: a channel file keeps its
/// steps hidden until then, and the processing window draws only shown steps.
void showEveryStep(data::OpenDataStore &open)
{
    for (int b = 1; b <= open.BlockCount(); ++b)
        for (int c = 1; c <= data::MaxCycles; ++c)
            if (open.block(b).hasCycle(c))
                for (data::StepRecord &step : open.block(b).cycle(c).Steps)
                    step.Shown = step.DcCount > 0 ? 1 : 0;
}

/// The channel file of a run of `shape` read and saved again with its steps shown, as the
/// navigator saves it after the user ticked them.
fs::path shownFile(const RunShape &shape)
{
    const fs::path file = benchFolder() / ("run-" + std::to_string(shape.Cycles) + " показан.vdf");
    if (!fs::exists(file)) {
        data::OpenDataStore open;
        if (!data::ReadDataFile(open, channelFile(shape)))
            std::abort();
        showEveryStep(open);
        if (!data::WriteOpenDataFile(open, file))
            std::abort();
    }
    return file;
}

/// The program with its run in both stores, both windows shown at the same size.
struct Scene
{
    ui::ProgramCore core;
    ui::ProgramWindows windows{core.objects()};

    explicit Scene(const RunShape &shape)
    {
        core.Config.ChannelCount = 1;
        fillLive(core.Live, shape);
        if (!data::ReadDataFile(core.OpenData, channelFile(shape)))
            std::abort();
        showEveryStep(core.OpenData);
        core.OpenData.Selection = {1, 1, 1, 1, 0, 0};
        windows.MainForm->StartupComplete = 1;

        ui::TDiagramForm2 &processing = *windows.DiagramForm2;
        processing.resize(1600, 1000);
        processing.show();
        processing.RadioButton6->setChecked(true); // every step on one time axis
        processing.Timer1->stop();

        ui::Tdiagramform &live = *windows.diagramform;
        for (int ch = 2; ch <= instrument::MaxChannels; ++ch)
            live.CheckBox[ch]->setChecked(false);
        live.CheckBox28->setChecked(false); // one diagram, as the processing window's one chart
        live.ArrangePanels();
        live.CheckBox9->setChecked(shape.Steps > 1);
        live.CheckBox10->setChecked(shape.Cycles > 1);
        live.resize(1600, 1000);
        live.show();
        for (int pass = 0; pass < 10; ++pass)
            QApplication::processEvents();
        processing.Timer1->stop();
        // At other sizes than these two the passes would not be the same work, nor the work
        // this benchmark says it times.
        if (processing.size() != QSize(1600, 1000) || live.size() != QSize(1600, 1000)) {
            std::fprintf(stderr, "the windows are %dx%d and %dx%d, not 1600x1000\n",
                    processing.width(), processing.height(), live.width(), live.height());
            std::abort();
        }
    }

    /// The pass that follows a request of `cause`, the request itself included.
    double processingPass(data::RedrawCause cause = data::RedrawCause::View)
    {
        ui::TDiagramForm2 &window = *windows.DiagramForm2;
        const auto start = Clock::now();
        window.requestRedraw(cause);
        window.Timer1Timer();
        const double ms = msSince(start);
        window.Timer1->stop();
        if (core.OpenData.Selection.ProcessingRedrawRequest != 0)
            std::abort(); // no pass was drawn
        return ms;
    }

    double liveRedraw()
    {
        const auto start = Clock::now();
        windows.diagramform->RedrawDiagram();
        return msSince(start);
    }
};

/// The processing pass and the live redraw, round by round, and their ratios.
class Rounds
{
public:
    void add(double processingMs, double liveMs)
    {
        m_processing.push_back(processingMs);
        m_live.push_back(liveMs);
        m_ratios.push_back(processingMs / liveMs);
    }

    void add(const Rounds &other)
    {
        for (std::size_t k = 0; k < other.m_ratios.size(); ++k)
            add(other.m_processing[k], other.m_live[k]);
    }

    double medianRatio() const { return bench::median(m_ratios); }

    void report(benchmark::State &state) const
    {
        state.counters["processing_ms"] = bench::median(m_processing);
        state.counters["live_ms"] = bench::median(m_live);
        bench::reportSpread(state, "x_live", m_ratios);
        state.counters["rounds"] = static_cast<double>(m_ratios.size());
    }

private:
    std::vector<double> m_processing;
    std::vector<double> m_live;
    std::vector<double> m_ratios;
};

/// One round of both, the order given, the processing pass after a request of `cause`.
void round(Scene &scene, Rounds &rounds, bool processingFirst,
        data::RedrawCause cause = data::RedrawCause::View)
{
    double processingMs = processingFirst ? scene.processingPass(cause) : 0.0;
    const double liveMs = scene.liveRedraw();
    if (!processingFirst)
        processingMs = scene.processingPass(cause);
    rounds.add(processingMs, liveMs);
}

void BM_RedrawAfterRequest(benchmark::State &state)
{
    auto scene = std::make_unique<Scene>(shapeOf(state));
    scene->processingPass();
    scene->liveRedraw();
    Rounds rounds;
    bool processingFirst = true;
    for (auto _ : state) {
        round(*scene, rounds, processingFirst);
        processingFirst = !processingFirst;
    }
    rounds.report(state);
}

/// A centred moving average of `values[1..]` over 2 half + 1 points, shorter at the ends.
std::vector<double> movingAverage(const std::vector<double> &values, std::size_t half)
{
    std::vector<double> out(values.size());
    const std::size_t n = values.size() - 1;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t first = k > half ? k - half : 1;
        const std::size_t last = std::min(n, k + half);
        double sum = 0.0;
        for (std::size_t j = first; j <= last; ++j)
            sum += values[j];
        out[k] = sum / static_cast<double>(last - first + 1);
    }
    return out;
}

/// Which rounds after edits a row is judged on.
enum class Judged {
    Every,
    /// Those after the undo, whose pass draws the step as read again.
    Undone,
};

/// Rounds after an edit: before each, the one-step run's step becomes `edited` and the step as
/// read in turn, as a tool and its undo write them, and the pass is asked for as a tool asks.
/// Which window goes first alternates within each kind of round as well. `x_live_edited` and
/// `x_live_undone` are the medians of each kind apart, which draw other points.
void redrawAfterEdits(benchmark::State &state, const RunShape &shape,
        const std::function<void(data::StepRecord &)> &edit, Judged judged)
{
    auto scene = std::make_unique<Scene>(shape);
    scene->processingPass();
    scene->liveRedraw();
    const data::StepRecord read = std::as_const(scene->core.OpenData).block(1).step(1, 1);
    data::StepRecord edited = read;
    edit(edited);
    // Only the arrays the edit changed are written, as the tool writes them.
    const bool current = edited.I != read.I;
    Rounds every;
    std::array<Rounds, 2> byKind; // after the edit, after the undo
    std::size_t k = 0;
    for (auto _ : state) {
        const std::size_t kind = k % 2;
        const bool processingFirst = (k / 2) % 2 == 0;
        ++k;
        state.PauseTiming();
        const data::StepRecord &written = kind == 0 ? edited : read;
        data::StepRecord &step = scene->core.OpenData.block(1).step(1, 1);
        step.E = written.E;
        if (current)
            step.I = written.I;
        step.DcCount = written.DcCount;
        state.ResumeTiming();
        Rounds one;
        round(*scene, one, processingFirst, data::RedrawCause::Data);
        every.add(one);
        byKind[kind].add(one);
    }
    (judged == Judged::Every ? every : byKind[1]).report(state);
    state.counters["x_live_edited"] = byKind[0].medianRatio();
    state.counters["x_live_undone"] = byKind[1].medianRatio();
}

void BM_RedrawAfterEdit(benchmark::State &state)
{
    redrawAfterEdits(
            state, shapeOf(state),
            [](data::StepRecord &step) { step.E = movingAverage(step.E, 5); }, Judged::Every);
}

// Judged on the rounds that draw the noise: after the average itself the pass draws a smooth
// curve, and a median over both kinds would fall between them, the slower one unseen.
void BM_RedrawAfterNoisyEdit(benchmark::State &state)
{
    redrawAfterEdits(
            state, NoisyStep,
            [](data::StepRecord &step) {
                if (processing::tools::SmoothStepMovingAverage(step, 100)
                        != processing::tools::StepOutcome::Changed)
                    std::abort();
            },
            Judged::Undone);
}

void BM_RedrawFirst(benchmark::State &state)
{
    Rounds rounds;
    bool processingFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(shapeOf(state));
        state.ResumeTiming();
        round(*scene, rounds, processingFirst);
        processingFirst = !processingFirst;
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    rounds.report(state);
}

BENCHMARK(BM_RedrawAfterRequest)
        ->ArgName("steps")
        ->Arg(1)
        ->Arg(1000)
        ->Iterations(200)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(BM_RedrawAfterEdit)
        ->ArgName("steps")
        ->Arg(1)
        ->Iterations(200)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(BM_RedrawAfterNoisyEdit)
        ->ArgName("steps")
        ->Arg(1)
        ->Iterations(200)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(BM_RedrawFirst)
        ->ArgName("steps")
        ->Arg(1)
        ->Arg(1000)
        ->Iterations(9)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

// Opening the one-step channel file, in a child program started for the round.

std::string selfPath;

/// In the child: the program as a person has it when processing data (the main window's start
/// over, the navigator open on the file's folder), then the reading alone and the opening in
/// the order asked; writes "<read ms> <open ms>" into the pipe.
int openInChild(const char *file, int pipeFd, bool readFirst)
{
    int argc = 1;
    char name[] = "bench_processing_redraw";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto core = std::make_unique<ui::ProgramCore>();
    auto windows = std::make_unique<ui::ProgramWindows>(
            core->objects(), ui::ProgramWindows::MainWindowFirst{});
    windows->showMainWindowFirst();
    while (windows->MainForm->StartupComplete != 1)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ui::TNavigatorForm &navigator = *windows->NavigatorForm;
    navigator.setWorkFolder(fs::path(file).parent_path());
    navigator.show();
    navigator.ListWorkFolder();
    const auto items = navigator.ListBox1->findItems(
            QString::fromStdString(fs::path(file).stem().string()), Qt::MatchExactly);
    if (items.size() != 1)
        return 4;
    navigator.ListBox1->setCurrentItem(items.front());
    ui::TDiagramForm2 &processing = *windows->DiagramForm2;
    processing.resize(1600, 1000);
    for (int pass = 0; pass < 10; ++pass)
        QApplication::processEvents();

    auto readAlone = [&] {
        const auto start = Clock::now();
        data::OpenDataStore alone;
        if (!data::ReadDataFile(alone, file))
            std::_Exit(5);
        return msSince(start);
    };
    const double readMs = readFirst ? readAlone() : 0.0;

    // Done when the event loop comes back after a paint of the chart that follows the pass.
    struct Watch : QObject
    {
        ui::TDiagramForm2 *window;
        data::OpenDataStore *open;
        bool painted = false;

        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && watched == window->Chart1
                    && open->BlockCount() == 1 && open->Selection.ProcessingRedrawRequest == 0)
                painted = true;
            return false;
        }
    } watch;

    watch.window = &processing;
    watch.open = &core->OpenData;
    processing.Chart1->installEventFilter(&watch);

    const auto start = Clock::now();
    navigator.BitBtn3Click();
    navigator.BitBtn10Click();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    const double openMs = msSince(start);
    if (core->OpenData.BlockCount() != 1)
        return 6;
    const double afterMs = readFirst ? 0.0 : readAlone();
    const std::string text =
            std::to_string(readFirst ? readMs : afterMs) + " " + std::to_string(openMs);
    if (::write(pipeFd, text.data(), text.size()) < 0)
        return 3;
    ::close(pipeFd);
    // The windows go while the application still exists.
    windows.reset();
    return 0;
}

/// Runs one child round; false when it failed.
bool openRound(const fs::path &file, bool readFirst, double &readMs, double &openMs)
{
    const std::optional<std::string> written =
            bench::childRound(selfPath, {"--open", file.string(), readFirst ? "1" : "0"});
    return written && std::sscanf(written->c_str(), "%lf %lf", &readMs, &openMs) == 2;
}

void BM_OpenToFirstPaint(benchmark::State &state)
{
    const fs::path file = shownFile(OneStep);
    std::vector<double> reads;
    std::vector<double> opens;
    std::vector<double> beyond;
    std::vector<double> ratios;
    for (auto _ : state) {
        double readMs = 0.0;
        double openMs = 0.0;
        if (!openRound(file, reads.size() % 2 == 1, readMs, openMs)) {
            state.SkipWithError("the child did not open the file");
            return;
        }
        state.SetIterationTime(openMs / 1e3);
        reads.push_back(readMs);
        opens.push_back(openMs);
        beyond.push_back(openMs - readMs);
        ratios.push_back(openMs / readMs);
    }
    state.counters["read_ms"] = bench::median(reads);
    state.counters["open_ms"] = bench::median(opens);
    bench::reportSpread(state, "beyond_ms", beyond);
    bench::reportSpread(state, "x_read", ratios);
    state.counters["rounds"] = static_cast<double>(ratios.size());
}

BENCHMARK(BM_OpenToFirstPaint)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Both windows at the 1600 x 1000 they are given, which the offscreen platform's own
    // screen is too small for. The children inherit the screen.
    if (!ovalis::bench::useDesktopScreen(benchFolder()))
        return 1;
    if (argc == 5 && std::strcmp(argv[1], "--open") == 0)
        return openInChild(argv[2], std::atoi(argv[4]), std::strcmp(argv[3], "1") == 0);
    selfPath = fs::canonical("/proc/self/exe").string();
    // The children start in a program folder of their own, with its settings file.
    fs::create_directories(benchFolder() / "program");
    if (!settings::WriteSetupFile(
                settings::setupFilePath(benchFolder() / "program"), settings::InitialSetupLines))
        return 1;
    fs::current_path(benchFolder() / "program");
    const int result = ovalis::bench::runQtBenchmarks(argc, argv);
    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(benchFolder(), ignored);
    return result;
}
