#include "core/common/AtomicFile.h"
#include "core/common/FixedNotation.h"
#include "core/data/DataFilePieces.h"
#include "core/data/ExperimentDataFile.h"
#include "core/device/LiveDataStore.h"
#include "support/ChannelFile.h"
#include "support/HeldToProcessor.h"
#include "support/PythonWorker.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <charconv>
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
// Each round of an operation is paired with a round of its reference, the two alternating
// which goes first: `plain_write` writes the same bytes with the same care, `plain_read` reads
// the file's bytes through one buffer used again for every piece, as the reader does, `numpy` is
// numpy.loadtxt reading the points of the same file in a Python kept running beside.
// `x_<reference>` is the median over the rounds of each round's ratio of our time to the
// reference's, with its lowest and highest (`_min`, `_max`), since the disk's pace varies from
// round to round; `<reference>_ms` is the reference's median time. Bytes per second is the file's
// size; `peak_x_points` is the most memory the operation held at once, as a multiple of its points
// stored as doubles (three per point), `peak_x_file` the same for a read as a multiple of the
// file's size, the highest round's with the lowest and highest (`_min`, `_max`).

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

// The replacements stay out of line: inlined, the compiler would see malloc's memory reach
// operator delete and take it for a mismatch.
[[gnu::noinline]] void *operator new(std::size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    counted(p);
    return p;
}

[[gnu::noinline]] void *operator new[](std::size_t size)
{
    return operator new(size);
}

[[gnu::noinline]] void operator delete(void *p) noexcept
{
    if (p) {
        liveBytes -= malloc_usable_size(p);
        std::free(p);
    }
}

[[gnu::noinline]] void operator delete[](void *p) noexcept
{
    operator delete(p);
}

[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

[[gnu::noinline]] void operator delete[](void *p, std::size_t) noexcept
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

/// `held` bytes as a multiple of the points in doubles.
double peakMultiple(std::size_t held, int cycles)
{
    const double points = cycles == 1 ? SingleStepPoints : cycles * data::MaxSteps * StepPoints;
    return static_cast<double>(held) / (points * 3 * sizeof(double));
}

/// `held` is the most memory the operation held at once.
void report(benchmark::State &state, const fs::path &file, std::size_t held, int cycles)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
            * static_cast<std::int64_t>(fs::file_size(file)));
    state.counters["peak_x_points"] = peakMultiple(held, cycles);
}

/// Seconds since `start`.
double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The plain write of a file's bytes with the same care as ours (a temporary file, fsync,
/// rename); milliseconds, negative when it failed.
double plainWriteMs(const fs::path &file, std::string_view bytes)
{
    const auto start = std::chrono::steady_clock::now();
    if (!common::writeFileAtomically(file, bytes))
        return -1.0;
    return since(start) * 1e3;
}

/// The reference of a read: the file's bytes read with read(2) into one buffer of the reader's
/// size, used again for every piece as the reader uses its own, `repeats` times; milliseconds
/// of one.
double plainReadMs(const fs::path &file, int repeats)
{
    std::vector<char> buffer(std::size_t{1} << 20);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < repeats; ++k) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0)
            benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
    return since(start) / repeats * 1e3;
}

/// Our rounds against a reference's, round by round.
class Rounds
{
public:
    void add(double oursMs, double referenceMs)
    {
        m_ours.push_back(oursMs);
        m_reference.push_back(referenceMs);
        m_ratios.push_back(referenceMs > 0 ? oursMs / referenceMs : 0.0);
    }

    /// Sets `<name>_ms`, `x_<name>` and its `_min` and `_max` (see the top of the file).
    void report(benchmark::State &state, const std::string &name) const
    {
        state.counters["ours_ms"] = bench::median(m_ours);
        state.counters[name + "_ms"] = bench::median(m_reference);
        bench::reportSpread(state, "x_" + name, m_ratios);
        state.counters["rounds"] = static_cast<double>(m_ratios.size());
    }

private:
    std::vector<double> m_ours;
    std::vector<double> m_reference;
    std::vector<double> m_ratios;
};

/// Times `write` (which writes `file`) round by round against the plain write of the same
/// bytes, the two taking turns to go first.
template <typename Write>
void writeAgainstPlain(benchmark::State &state, const fs::path &file, int cycles, Write write)
{
    const fs::path plainFile = file.string() + ".plain";
    if (!write()) {
        state.SkipWithError("write failed");
        return;
    }
    const auto bytes = common::readWholeFile(file);
    if (!bytes) {
        state.SkipWithError("write failed");
        return;
    }
    Rounds rounds;
    const std::size_t baseline = liveBytes;
    peakBytes = baseline;
    bool oursFirst = true;
    for (auto _ : state) {
        double plainMs = 0;
        state.PauseTiming();
        if (!oursFirst)
            plainMs = plainWriteMs(plainFile, *bytes);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!write())
            state.SkipWithError("write failed");
        const double oursMs = since(start) * 1e3;
        state.PauseTiming();
        if (oursFirst)
            plainMs = plainWriteMs(plainFile, *bytes);
        if (plainMs < 0)
            state.SkipWithError("plain write failed");
        rounds.add(oursMs, plainMs);
        oursFirst = !oursFirst;
        state.ResumeTiming();
    }
    report(state, file, peakBytes - baseline, cycles);
    rounds.report(state, "plain_write");
    fs::remove(plainFile);
}

void BM_WriteOpenData(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const data::OpenDataStore store = openData(cycles);
    const fs::path file = benchFile("open-data");
    writeAgainstPlain(
            state, file, cycles, [&] { return bool(data::WriteOpenDataFile(store, file)); });
    fs::remove(file);
}

/// Reads `file` as the navigator does, against a plain read of its bytes, and, given a
/// worker, against numpy reading its points, round by round.
void readFile(benchmark::State &state, const fs::path &file, int cycles,
        bench::PythonWorker *numpy = nullptr)
{
    Rounds plain;
    Rounds reference;
    // The most memory each of our reads held at once, from what was held before it.
    std::vector<double> held;
    // The references' memory is not ours: the peak is kept as our reads leave it.
    auto plainRead = [&] {
        const std::size_t peak = peakBytes;
        const double ms = plainReadMs(file, 1);
        peakBytes = peak;
        return ms;
    };
    auto numpyRead = [&] {
        const double ms = numpy->round();
        if (ms < 0)
            state.SkipWithError("python3-numpy did not read the file");
        return ms;
    };
    bool oursFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        const double plainMs = oursFirst ? 0.0 : plainRead();
        const double numpyMs = oursFirst || !numpy ? 0.0 : numpyRead();
        const std::size_t before = liveBytes;
        peakBytes = before;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        data::OpenDataStore store;
        if (!data::ReadDataFile(store, file))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(store.BlockCount());
        const double oursMs = since(start) * 1e3;
        state.PauseTiming();
        held.push_back(static_cast<double>(peakBytes - before));
        plain.add(oursMs, oursFirst ? plainRead() : plainMs);
        if (numpy)
            reference.add(oursMs, oursFirst ? numpyRead() : numpyMs);
        oursFirst = !oursFirst;
        state.ResumeTiming();
    }
    if (held.empty())
        return;
    const double size = static_cast<double>(fs::file_size(file));
    report(state, file, static_cast<std::size_t>(*std::max_element(held.begin(), held.end())),
            cycles);
    // A memory figure is the highest round's, with the lowest and highest.
    for (double &bytes : held)
        bytes /= size;
    bench::reportSpread(state, "peak_x_file", held);
    state.counters["peak_x_file"] = state.counters["peak_x_file_max"];
    plain.report(state, "plain_read");
    if (numpy)
        reference.report(state, "numpy");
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

void BM_WriteChannelFile(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    auto live = std::make_unique<device::LiveDataStore>();
    fillLive(*live, cycles);
    const fs::path file = benchFile("channel");
    writeAgainstPlain(state, file, cycles, [&] { return bench::saveChannelFile(file, *live); });
    fs::remove(file);
}

/// The navigator opening what the autosave wrote, and for the one-step run numpy.loadtxt
/// reading the same points in the same rounds. With OVALIS_BENCH_CHANNEL_FILE set, the file of
/// the one-step run is written there and kept.
void readChannelFile(benchmark::State &state, int cycles)
{
    const char *keep = cycles == 1 ? std::getenv("OVALIS_BENCH_CHANNEL_FILE") : nullptr;
    const fs::path file = keep ? fs::path(keep) : benchFile("channel-read");
    {
        auto live = std::make_unique<device::LiveDataStore>();
        fillLive(*live, cycles);
        if (!bench::saveChannelFile(file, *live))
            state.SkipWithError("write failed");
    }
    std::error_code error;
    state.counters["reading_threads"] =
            static_cast<double>(data::readingThreads(fs::file_size(file, error)));
    if (cycles == 1) {
        // The point lines ("dp") are read by numpy as the columns of a table.
        bench::PythonWorker numpy("skip = rows = 0\n"
                                  "with open(args[0], 'rb') as f:\n"
                                  "    for line in f:\n"
                                  "        if line.startswith(b'dp'):\n"
                                  "            rows += 1\n"
                                  "        elif rows == 0:\n"
                                  "            skip += 1\n"
                                  "        else:\n"
                                  "            break",
                "np.loadtxt(args[0], usecols=(1, 2, 3), skiprows=skip, max_rows=rows, "
                "encoding='latin-1')",
                {file.string()});
        readFile(state, file, cycles, &numpy);
    } else {
        readFile(state, file, cycles);
    }
    if (!keep)
        fs::remove(file);
}

/// The reader on every core this process may run on: its helper threads read the point lines
/// beside the calling thread (up to six threads in all), against numpy.loadtxt on one.
void BM_ReadChannelFile(benchmark::State &state)
{
    readChannelFile(state, static_cast<int>(state.range(0)));
}

/// The same with the benchmark held to one processor for the whole run, ours, the plain read
/// and numpy's rounds alike: the reader then reads on its calling thread alone, thread for
/// thread against numpy.loadtxt, as on a machine with no core to spare.
void BM_ReadChannelFileOneCore(benchmark::State &state)
{
    const bench::HeldToProcessor held;
    if (!held.held()) {
        state.SkipWithError("the benchmark could not be held to one processor");
        return;
    }
    readChannelFile(state, static_cast<int>(state.range(0)));
}

/// The values of the one-step run's file as its lines hold them: single-precision readings
/// widened to double.
std::vector<double> channelFileValues()
{
    std::vector<double> values;
    values.reserve(3 * SingleStepPoints);
    for (int k = 1; k <= SingleStepPoints; ++k) {
        const auto x = static_cast<float>(k);
        values.push_back(static_cast<double>(x * 1e-3F));
        values.push_back(static_cast<double>(0.5F + x * 1e-6F));
        values.push_back(static_cast<double>(-1.25e-6F + x * 1e-11F));
    }
    return values;
}

/// Formats every value of the one-step run's file with 12 decimals, as a point line does,
/// round by round against std::to_chars formatting the same values into the same buffer, the
/// two taking turns to go first; `x_to_chars` is the median over the rounds of our time over
/// to_chars', with its lowest and highest, as every `x_` of this file.
void BM_FormatChannelFileNumbers(benchmark::State &state)
{
    const std::vector<double> values = channelFileValues();
    std::vector<char> text(values.size() * 24);
    auto timed = [&](auto format) {
        const auto start = std::chrono::steady_clock::now();
        char *p = text.data();
        for (double x : values)
            p = format(p, x);
        benchmark::DoNotOptimize(p);
        return since(start) * 1e3;
    };
    auto ours = [&] {
        return timed([](char *p, double x) { return common::toFixedChars(p, x, 12); });
    };
    auto standard = [&] {
        return timed([](char *p, double x) {
            return std::to_chars(p, p + 64, x, std::chars_format::fixed, 12).ptr;
        });
    };
    Rounds rounds;
    bool oursFirst = true;
    for (auto _ : state) {
        const double firstMs = oursFirst ? ours() : standard();
        const double secondMs = oursFirst ? standard() : ours();
        const double oursMs = oursFirst ? firstMs : secondMs;
        rounds.add(oursMs, oursFirst ? secondMs : firstMs);
        state.SetIterationTime(oursMs / 1e3);
        oursFirst = !oursFirst;
    }
    rounds.report(state, "to_chars");
    const double n = static_cast<double>(values.size());
    state.counters["ns_per_number"] = state.counters["ours_ms"] * 1e6 / n;
    state.counters["to_chars_ns_per_number"] = state.counters["to_chars_ms"] * 1e6 / n;
}

} // namespace

// Rounds enough for a stable median of ratios through the disk.
BENCHMARK(BM_WriteOpenData)
        ->Arg(1)
        ->Arg(100)
        ->Iterations(9)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOpenData)
        ->Arg(1)
        ->Arg(100)
        ->Iterations(7)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteChannelFile)
        ->Arg(1)
        ->Arg(100)
        ->Iterations(15)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChannelFile)
        ->Arg(1)
        ->Arg(100)
        ->Iterations(9)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChannelFileOneCore)
        ->Arg(1)
        ->Iterations(9)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatChannelFileNumbers)
        ->Iterations(9)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
