#include "core/device/DecoderRig.h"
#include "support/Samples.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <span>
#include <vector>

using ovalis::test::DecoderRig;
using ovalis::test::RecordStream;
namespace bench = ovalis::bench;

namespace {

constexpr double LinkRecordsPerSecond = 921600.0 / 10.0 / 5.0;

/// A programmer run as the instrument records it: 10 cycles of 10 stationary steps, each with
/// its ranges, interval, open-circuit potentials, 1000 points at 1 ms, work time and end reason.
RecordStream programmerRun(int &records)
{
    RecordStream run;
    records = 0;
    auto add = [&records](RecordStream &stream) -> RecordStream & {
        ++records;
        return stream;
    };
    for (std::uint32_t cycle = 1; cycle <= 10; ++cycle) {
        add(run).cycle(cycle);
        for (std::uint8_t step = 1; step <= 10; ++step) {
            add(run).step(step, cycle);
            add(run).add(5, 1, 1);
            add(run).add(4, 1, 2);
            add(run).word(7, 1);
            add(run).words(2, 31000, 0);
            for (int k = 0; k < 1000; ++k)
                add(run).words(6, static_cast<std::uint16_t>(40000 + k % 7),
                        static_cast<std::uint16_t>(31000 + k % 50));
            add(run).word(57, 1000);
            add(run).add(13);
            add(run).words(3, 31500, 0);
        }
    }
    return run;
}

} // namespace

// Decoding must stay far ahead of the link: at most 921600 baud / 10 bits / 5 bytes = 18 432
// records a second. The run is handed over in streamed blocks of 90 records; only the decoding
// is timed. `records_per_s` are the records decoded a second on one core, `link_ratio` the plain
// ratio of that to the link's rate: medians of the rounds, the ratio with its lowest and highest.
static void BM_DecodeProgrammerRun(benchmark::State &state)
{
    int records = 0;
    const RecordStream run = programmerRun(records);
    const std::span<const std::uint8_t> bytes(run.bytes());
    constexpr std::size_t Block = 450;
    std::vector<double> rates;
    for (auto _ : state) {
        auto rig = std::make_unique<DecoderRig>();
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < bytes.size(); at += Block)
            rig->decoder.DecodeDataRecords(
                    1, bytes.subspan(at, std::min(Block, bytes.size() - at)));
        benchmark::DoNotOptimize(rig->store.currentCycle(1));
        const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        rates.push_back(static_cast<double>(records) / elapsed);
    }
    state.counters["records_per_s"] = bench::median(rates);
    for (double &rate : rates)
        rate /= LinkRecordsPerSecond;
    bench::reportSpread(state, "link_ratio", rates);
}

BENCHMARK(BM_DecodeProgrammerRun)->UseManualTime()->Unit(benchmark::kMillisecond);
