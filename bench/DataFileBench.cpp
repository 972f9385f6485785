#include "data/ChannelDataFileWriter.h"
#include "data/ExperimentDataFile.h"
#include "device/DeviceEventLog.h"
#include "device/LiveDataStore.h"
#include "instrument/DeviceConfig.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <unistd.h>

// The navigator reads a finished run's file in one go, and every run is written twice when it
// ends: both must keep pace with the disk for the largest runs an instrument holds (745 000
// points in one step, or 100 cycles of 10 steps). Bytes per second is the file's size; the
// counter `peak_x_points` is the most memory the operation held at once, as a multiple of its
// points stored as doubles (three per point).

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void counted(void *p)
{
    std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) { }
}

} // namespace

void *operator new(std::size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    counted(p);
    return p;
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void *p) noexcept
{
    if (p) {
        liveBytes -= malloc_usable_size(p);
        std::free(p);
    }
}

void operator delete[](void *p) noexcept
{
    operator delete(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

using namespace ovalis;
namespace fs = std::filesystem;

constexpr int SingleStepPoints = 745'000;
constexpr int StepPoints = 745;

fs::path benchFile(const char *name)
{
    return fs::temp_directory_path()
            / (std::string(name) + "-" + std::to_string(::getpid()) + ".vdf");
}

/// One step of `points` points when `cycles` is 1, else cycles x 10 steps of 745 points.
data::OpenDataStore openData(int cycles)
{
    data::DataBlock blk;
    blk.Header.Name = "Опыт";
    const int points = cycles == 1 ? SingleStepPoints : StepPoints;
    for (int c = 1; c <= cycles; ++c) {
        for (int s = 1; s <= (cycles == 1 ? 1 : data::MaxSteps); ++s) {
            data::StepRecord &st = blk.step(c, s);
            for (int k = 0; k < points; ++k)
                st.appendDcPoint(k * 1e-3, 0.5 + k * 1e-6, -1.25e-6 + k * 1e-11);
        }
    }
    data::OpenDataStore store;
    store.appendBlock(std::move(blk));
    return store;
}

void fillLive(device::LiveDataStore &live, int cycles)
{
    auto ch = live.channel(1);
    ch->CurrentCycle = cycles;
    const int points = cycles == 1 ? SingleStepPoints : StepPoints;
    for (int c = 1; c <= cycles; ++c) {
        ch->setCycleUsed(c);
        for (int s = 1; s <= (cycles == 1 ? 1 : data::MaxSteps); ++s) {
            device::StepData &st = *ch->step(c, s);
            st.setDcPointCount(points);
            for (int k = 1; k <= points; ++k) {
                auto x = static_cast<float>(k);
                st.setDcPoint(k, {0.5F + x * 1e-6F, -1.25e-6F + x * 1e-11F, x * 1e-3F});
            }
        }
    }
}

/// The most memory held since `baseline` was taken, as a multiple of the points in doubles.
double peakMultiple(std::size_t baseline, int cycles)
{
    const double points = cycles == 1 ? SingleStepPoints : cycles * data::MaxSteps * StepPoints;
    return static_cast<double>(peakBytes - baseline) / (points * 3 * sizeof(double));
}

void report(benchmark::State &state, const fs::path &file, std::size_t baseline, int cycles)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
            * static_cast<std::int64_t>(fs::file_size(file)));
    state.counters["peak_x_points"] = peakMultiple(baseline, cycles);
}

void BM_WriteOpenData(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const data::OpenDataStore store = openData(cycles);
    const fs::path file = benchFile("open-data");
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    for (auto _ : state) {
        if (!data::WriteOpenDataFile(store, file))
            state.SkipWithError("write failed");
    }
    report(state, file, baseline, cycles);
    fs::remove(file);
}

void BM_ReadOpenData(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const fs::path file = benchFile("open-data-read");
    if (!data::WriteOpenDataFile(openData(cycles), file))
        state.SkipWithError("write failed");
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    for (auto _ : state) {
        data::OpenDataStore store;
        if (!data::ReadDataFile(store, file))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(store.BlockCount());
    }
    report(state, file, baseline, cycles);
    fs::remove(file);
}

void BM_WriteChannelFile(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    auto live = std::make_unique<device::LiveDataStore>();
    fillLive(*live, cycles);
    instrument::DeviceConfig config;
    config.ChannelCount = 1;
    std::atomic<std::int32_t> waiting{0};
    device::DeviceEventLog log(waiting);
    const fs::path file = benchFile("channel");
    data::ChannelSaveRequest request;
    request.SaveMode = data::SaveModes::ManualSave;
    request.SavePath = fs::path(file).replace_extension().string();
    request.AutosaveFolder = fs::temp_directory_path().string();
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    for (auto _ : state) {
        if (!data::SaveChannelDataFile(1, request, *live, config, log).Saved)
            state.SkipWithError("write failed");
        log.drain();
    }
    report(state, file, baseline, cycles);

    // The navigator's reading of what the autosave wrote.
    const std::size_t readBaseline = liveBytes;
    peakBytes = readBaseline;
    data::OpenDataStore store;
    if (!data::ReadDataFile(store, file))
        state.SkipWithError("read failed");
    state.counters["read_peak_x_points"] = peakMultiple(readBaseline, cycles);
    fs::remove(file);
}

} // namespace

BENCHMARK(BM_WriteOpenData)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOpenData)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteChannelFile)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
