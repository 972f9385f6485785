// One redraw of the measurement window with eight channels of 745 000 points each (planning
// under each channel's lock, handing the series to the charts, the replots, offscreen), with
// one diagram and with both showing the same view: the time a person waits for each picture,
// against a target of its own; and the device thread's record decoding with and without
// redraws at every poll of 633 ms, decoding into the store the redraw reads, in alternated
// samples.

#include "app/ProgramCore.h"
#include "app/ProgramWindows.h"
#include "core/device/DecoderRig.h"
#include "core/device/RecordDecoder.h"
#include "support/DesktopScreen.h"
#include "support/QtBenchmarkMain.h"
#include "support/Samples.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ovalis;

namespace {

constexpr auto PollPeriod = std::chrono::milliseconds(633);
constexpr int PointsPerChannel = 745'000;

struct SweepPoint
{
    double E = 0.0;
    double I = 0.0;
};

/// Point k of channel ch's cyclic sweep, as a potentiostat records it: E runs between -0.5 and
/// 1.0 V and back, 25 sweeps in the step, and the current answers with a wave at each sweep's
/// turn; the redraw adds noise on both, as measured data carry.
SweepPoint sweepPoint(int ch, int k)
{
    constexpr double Sweep = PointsPerChannel / 25.0;
    const double phase = std::fmod(k / Sweep, 2.0);
    const double e = -0.5 + 1.5 * (phase < 1.0 ? phase : 2.0 - phase);
    const double direction = phase < 1.0 ? 1.0 : -1.0;
    const double i =
            1e-5 * ch * (0.2 * direction + std::exp(-50.0 * (e - 0.3) * (e - 0.3)) * direction);
    return {e, i};
}

/// The program's core and windows with eight full channels of a noisy cyclic sweep and the
/// measurement window shown.
struct Scene
{
    ui::ProgramCore core;
    ui::ProgramWindows windows{core.objects()};

    Scene()
    {
        core.Config.ChannelCount = 8;
        std::mt19937 random(8);
        std::normal_distribution<float> noise(0.0F, 1.0F);
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            auto channel = core.Live.channel(ch);
            device::StepData *step = channel->step(1, 1);
            step->setDcPointCount(PointsPerChannel);
            for (int k = 1; k <= PointsPerChannel; ++k) {
                const SweepPoint p = sweepPoint(ch, k);
                step->setDcPoint(k,
                        {static_cast<float>(p.E) + 2e-3F * noise(random),
                                static_cast<float>(p.I) + 2e-6F * noise(random),
                                static_cast<float>(1e-3 * k)});
            }
            channel->setCycleUsed(1);
            channel->CurrentCycle = 1;
        }
        ui::Tdiagramform &window = *windows.diagramform;
        window.show();
        for (int pass = 0; pass < 10; ++pass)
            QApplication::processEvents();
    }
};

std::unique_ptr<Scene> theScene;

/// Built at first use and destroyed before the application object.
Scene &scene()
{
    if (!theScene)
        theScene = std::make_unique<Scene>();
    return *theScene;
}

/// A programmer run of 10 cycles of 10 steps of 1000 points, as the instrument records it.
test::RecordStream programmerRun(std::int64_t &records)
{
    test::RecordStream run;
    records = 0;
    for (std::uint32_t cycle = 1; cycle <= 10; ++cycle) {
        run.cycle(cycle);
        ++records;
        for (std::uint8_t step = 1; step <= 10; ++step) {
            run.step(step, cycle).add(5, 1, 1).add(4, 1, 2).word(7, 1);
            records += 4;
            for (int k = 0; k < 1000; ++k)
                run.words(6, static_cast<std::uint16_t>(40000 + k % 7),
                        static_cast<std::uint16_t>(31000 + k % 50));
            records += 1000;
        }
    }
    return run;
}

/// Records decoded per second into channel 1 of the scene's store over two poll periods, with
/// the measurement window redrawing at the start of each meanwhile when `redraw` is set.
double decodeRate(bool redraw)
{
    Scene &s = scene();
    test::DecoderRig rig;
    device::RecordDecoder decoder(
            s.core.Live, rig.shared, rig.config, rig.constants, rig.analyser, rig.blocks);
    std::int64_t records = 0;
    const test::RecordStream run = programmerRun(records);
    const std::span<const std::uint8_t> bytes(run.bytes());
    std::atomic<bool> done{false};
    std::int64_t decoded = 0;
    double seconds = 0.0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 2 * PollPeriod) {
            s.core.Live.clearRunData(1);
            for (std::size_t at = 0; at < bytes.size(); at += 450)
                decoder.DecodeDataRecords(
                        1, bytes.subspan(at, std::min<std::size_t>(450, bytes.size() - at)));
            decoded += records;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        done = true;
    });
    while (!done) {
        if (redraw)
            s.windows.diagramform->RedrawDiagram();
        const auto next = std::chrono::steady_clock::now() + PollPeriod;
        while (!done && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return static_cast<double>(decoded) / seconds;
}

} // namespace

// Diagram 1 alone (one replot), or with diagram 2 showing the same view (two); `ms` is the
// median redraw, with the fastest and slowest (`ms_min`, `ms_max`).
static void BM_RedrawEightChannels(benchmark::State &state)
{
    ui::Tdiagramform &window = *scene().windows.diagramform;
    window.CheckBox28->setChecked(state.range(0) == 2);
    window.ArrangePanels();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.RedrawDiagram();
        times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
    }
    bench::reportSpread(state, "ms", times);
    state.counters["target_ms"] = state.range(0) == 2 ? 25.0 : 15.0;
    state.counters["width"] = window.width();
    state.counters["height"] = window.height();
}

BENCHMARK(BM_RedrawEightChannels)
        ->ArgName("diagrams")
        ->Arg(1)
        ->Arg(2)
        ->Iterations(100)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

// The planning alone, under each channel's lock: what the device thread can wait for.
static void BM_PlanEightChannels(benchmark::State &state)
{
    Scene &s = scene();
    live::PassInputs inputs;
    inputs.View = {"1", "1", false, false, live::DiagramType::PotentialTime};
    inputs.ChannelCount = 8;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        inputs.ChannelTicked[ch] = true;
    live::DiagramCounters counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(live::planFirstDiagram(s.core.Live, inputs, counters));
}

BENCHMARK(BM_PlanEightChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Samples of two poll periods each, alone and beside the redraws in turn; `slowdown` is the
// median over the pairs of the rate alone over the rate beside, with its lowest and highest.
static void BM_DecodeBesideRedraws(benchmark::State &state)
{
    std::vector<double> alone;
    std::vector<double> beside;
    std::vector<double> slowdowns;
    for (auto _ : state) {
        for (int pair = 0; pair < 12; ++pair) {
            // The order within a pair alternates too, so neither side always runs first.
            const bool redrawFirst = pair % 2 == 1;
            const double first = decodeRate(redrawFirst);
            const double second = decodeRate(!redrawFirst);
            alone.push_back(redrawFirst ? second : first);
            beside.push_back(redrawFirst ? first : second);
            slowdowns.push_back(alone.back() / beside.back());
        }
    }
    state.counters["records_per_s_alone"] = bench::median(alone);
    state.counters["records_per_s_redrawing"] = bench::median(beside);
    bench::reportSpread(state, "slowdown", slowdowns);
    state.counters["samples"] = static_cast<double>(slowdowns.size());
}

BENCHMARK(BM_DecodeBesideRedraws)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    // The window at the size it opens at, which the offscreen platform's own screen is too
    // small for.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
            / ("ovalis-live-redraw-bench-" + std::to_string(::getpid()));
    if (!bench::useDesktopScreen(folder))
        return 1;
    const int result = bench::runQtBenchmarks(argc, argv, [] { theScene.reset(); });
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
