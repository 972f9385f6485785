#include "core/common/AtomicFile.h"
#include "core/data/ChannelDataFileWriter.h"
#include "core/data/ExperimentDataFile.h"
#include "core/device/DeviceEventLog.h"
#include "core/device/LiveDataStore.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <unistd.h>

// The navigator reads a finished run's file in one go, and every run is written twice when it
// ends: both must keep pace with the disk for the largest runs an instrument holds (745 000
// points in one step, or 100 cycles of 10 steps). Writes count wall time, their fsync included.
// Each operation is paired with its reference, timed in the same iteration or right after the
// loop: `plain_write_ms` writes the same bytes with the same care, `plain_read_ms` reads the
// file's bytes whole; `x_plain_write` and `x_plain_read` are the plain ratios of the two times.
// Bytes per second is the file's size; `peak_x_points` is the most memory the operation held at
// once, as a multiple of its points stored as doubles (three per point), `peak_x_file` the same
// as a multiple of the file's size.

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

/// Seconds since `start`.
double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The reference of a write: the same bytes written plainly with the same care (a temporary
/// file, fsync, rename). Timed outside the benchmark's clock, once per iteration, so that both
/// meet the disk in the same state.
class PlainWrite
{
public:
    explicit PlainWrite(const fs::path &file) : m_file(file.string() + ".plain") { }

    void operator()(benchmark::State &state, const fs::path &written)
    {
        state.PauseTiming();
        auto bytes = common::readWholeFile(written);
        const auto start = std::chrono::steady_clock::now();
        if (!bytes || !common::writeFileAtomically(m_file, *bytes))
            state.SkipWithError("plain write failed");
        m_seconds += since(start);
        ++m_count;
        state.ResumeTiming();
    }

    /// Milliseconds of one plain write.
    double ms() const { return m_count == 0 ? 0.0 : m_seconds / m_count * 1e3; }

    ~PlainWrite() { fs::remove(m_file); }

private:
    fs::path m_file;
    double m_seconds = 0.0;
    int m_count = 0;
};

/// The reference of a read: the file's bytes read whole into memory with read(2), `repeats`
/// times.
double plainReadMs(const fs::path &file, int repeats)
{
    std::string bytes(fs::file_size(file), '\0');
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < repeats; ++k) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t done = 0;
        for (ssize_t n = 1; fd >= 0 && n > 0 && done < bytes.size();
                done += static_cast<std::size_t>(n))
            n = std::max<ssize_t>(::read(fd, bytes.data() + done, bytes.size() - done), 0);
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    return since(start) / repeats * 1e3;
}

/// The wall time of the operation alone, for its ratio against the reference.
class IterationClock
{
public:
    void start() { m_start = std::chrono::steady_clock::now(); }

    void stop()
    {
        m_seconds += since(m_start);
        ++m_count;
    }

    double ms() const { return m_count == 0 ? 0.0 : m_seconds / m_count * 1e3; }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_seconds = 0.0;
    int m_count = 0;
};

/// Plain ratios of the operation's time against its reference.
void compare(benchmark::State &state, const char *name, double ms, double referenceMs)
{
    state.counters[std::string(name) + "_ms"] = referenceMs;
    state.counters[std::string("x_") + name] = referenceMs > 0 ? ms / referenceMs : 0.0;
}

void BM_WriteOpenData(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const data::OpenDataStore store = openData(cycles);
    const fs::path file = benchFile("open-data");
    PlainWrite plain(file);
    IterationClock clock;
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    for (auto _ : state) {
        clock.start();
        if (!data::WriteOpenDataFile(store, file))
            state.SkipWithError("write failed");
        clock.stop();
        plain(state, file);
    }
    report(state, file, baseline, cycles);
    compare(state, "plain_write", clock.ms(), plain.ms());
    fs::remove(file);
}

/// Reads `file` as the navigator does, against a plain read of its bytes.
void readFile(benchmark::State &state, const fs::path &file, int cycles)
{
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    IterationClock clock;
    for (auto _ : state) {
        clock.start();
        data::OpenDataStore store;
        if (!data::ReadDataFile(store, file))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(store.BlockCount());
        clock.stop();
    }
    report(state, file, baseline, cycles);
    state.counters["peak_x_file"] =
            static_cast<double>(peakBytes - baseline) / static_cast<double>(fs::file_size(file));
    compare(state, "plain_read", clock.ms(), plainReadMs(file, 5));
}

void BM_ReadOpenData(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const fs::path file = benchFile("open-data-read");
    if (!data::WriteOpenDataFile(openData(cycles), file))
        state.SkipWithError("write failed");
    readFile(state, file, cycles);
    fs::remove(file);
}

/// A channel's run as the autosave writes it, into `file`.
bool saveChannelFile(const fs::path &file, const device::LiveDataStore &live)
{
    instrument::DeviceConfig config;
    config.ChannelCount = 1;
    std::atomic<std::int32_t> waiting{0};
    device::DeviceEventLog log(waiting);
    data::ChannelSaveRequest request;
    request.SaveMode = data::SaveModes::ManualSave;
    request.SavePath = fs::path(file).replace_extension().string();
    request.AutosaveFolder = file.parent_path().string();
    return data::SaveChannelDataFile(1, request, live, config, log).Saved;
}

void BM_WriteChannelFile(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    auto live = std::make_unique<device::LiveDataStore>();
    fillLive(*live, cycles);
    const fs::path file = benchFile("channel");
    PlainWrite plain(file);
    IterationClock clock;
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    for (auto _ : state) {
        clock.start();
        if (!saveChannelFile(file, *live))
            state.SkipWithError("write failed");
        clock.stop();
        plain(state, file);
    }
    report(state, file, baseline, cycles);
    compare(state, "plain_write", clock.ms(), plain.ms());
    fs::remove(file);
}

/// The navigator opening what the autosave wrote. With OVALIS_BENCH_CHANNEL_FILE set, the file
/// of the one-step run is written there and kept, so that another reader can be timed on it.
void BM_ReadChannelFile(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const char *keep = cycles == 1 ? std::getenv("OVALIS_BENCH_CHANNEL_FILE") : nullptr;
    const fs::path file = keep ? fs::path(keep) : benchFile("channel-read");
    {
        auto live = std::make_unique<device::LiveDataStore>();
        fillLive(*live, cycles);
        if (!saveChannelFile(file, *live))
            state.SkipWithError("write failed");
    }
    readFile(state, file, cycles);
    if (!keep)
        fs::remove(file);
}

} // namespace

BENCHMARK(BM_WriteOpenData)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOpenData)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteChannelFile)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChannelFile)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
