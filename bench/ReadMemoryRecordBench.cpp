#include "core/common/AtomicFile.h"
#include "core/device/DeviceCommands.h"
#include "core/device/ReadMemoryRecord.h"
#include "support/Samples.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using ovalis::device::DeviceCommands;
using ovalis::device::MemoryBlockMark;
using ovalis::device::ReadMemory;
using ovalis::device::ReadMemoryRecord;
namespace bench = ovalis::bench;

// The record of the memories read is read on the window's thread at every connection, once per
// idle channel with data; years of use on many instruments leave it long. Each round reads the
// whole record as a connection does, paired with a round of its reference, the two alternating
// which goes first: `plain` reads the same file whole and splits it into lines, the least any
// reader of it does. `x_plain` is the median over the rounds of each round's ratio of our time
// to the reference's, with its lowest and highest; `ours_ms` and `plain_ms` are the medians.
static void BM_ReadMemoryRecord(benchmark::State &state)
{
    namespace fs = std::filesystem;
    const auto lines = static_cast<int>(state.range(0));
    static std::mt19937_64 names{std::random_device{}()};
    const fs::path base = fs::temp_directory_path() / ("ovalis-record-" + std::to_string(names()));
    const fs::path file = ReadMemoryRecord::path(base.string());
    fs::create_directories(file.parent_path());
    std::string text;
    ReadMemory m{25, 0, 1, 2000,
            MemoryBlockMark{DeviceCommands::DataBlockCommand, 0, 900, 900, 0x8877665544332211ULL},
            MemoryBlockMark{
                    DeviceCommands::DataBlockCommand, 1800, 900, 200, 0xfedcba9876543210ULL}};
    for (int k = 0; k < lines; ++k) {
        m.SerialNumber = k / 8;
        m.Channel = k % 8 + 1;
        text += ReadMemoryRecord::lineOf(m) + "\n";
    }
    if (!ovalis::common::writeFileAtomically(file, text).ok()) {
        state.SkipWithError("the record was not written");
        return;
    }

    auto timed = [](auto &&read) {
        const auto start = std::chrono::steady_clock::now();
        read();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    };
    auto ours = [&] {
        const auto loaded = ReadMemoryRecord().load(base.string());
        if (!loaded || loaded->size() != static_cast<std::size_t>(lines))
            std::abort();
        benchmark::DoNotOptimize(loaded->data());
    };
    auto plain = [&] {
        const auto whole = ovalis::common::readWholeFile(file);
        if (!whole)
            std::abort();
        std::vector<std::string_view> split;
        std::string_view rest = *whole;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            split.push_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        if (split.size() != static_cast<std::size_t>(lines))
            std::abort();
        benchmark::DoNotOptimize(split.data());
    };

    std::vector<double> oursMs;
    std::vector<double> plainMs;
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0.0;
        double p = 0.0;
        if (oursFirst) {
            o = timed(ours);
            p = timed(plain);
        } else {
            p = timed(plain);
            o = timed(ours);
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(o / 1000.0);
        oursMs.push_back(o);
        plainMs.push_back(p);
        ratios.push_back(o / p);
    }
    state.counters["ours_ms"] = bench::median(oursMs);
    state.counters["plain_ms"] = bench::median(plainMs);
    bench::reportSpread(state, "x_plain", ratios);
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

BENCHMARK(BM_ReadMemoryRecord)
        ->Arg(80'000)
        ->Iterations(15)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
