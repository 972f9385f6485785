#include "core/device/LiveDataStore.h"
#include "support/Samples.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using ovalis::device::DcPoint;
using ovalis::device::LiveDataStore;
namespace bench = ovalis::bench;

// The link delivers at most 921600 baud / 10 bits / 5 bytes = 18 432 records a second; filing
// the points of one channel must stay far ahead of that. Only the filing is timed; `link_ratio`
// is the plain ratio of the points filed a second to that rate.
static void BM_AppendPoints(benchmark::State &state)
{
    constexpr double LinkRecordsPerSecond = 921600.0 / 10.0 / 5.0;
    constexpr int BlockRecords = 90;
    const auto points = static_cast<int>(state.range(0));
    std::vector<double> ratios;
    for (auto _ : state) {
        auto store = std::make_unique<LiveDataStore>();
        const auto start = std::chrono::steady_clock::now();
        for (int n = 1; n <= points;) {
            // One lock per streamed block, as the decoder files it.
            auto channel = store->channel(1);
            auto *step = channel->step(1, 1);
            for (int record = 0; record < BlockRecords && n <= points; ++record, ++n) {
                auto x = static_cast<float>(n);
                step->setDcPointCount(n);
                step->setDcPoint(n, DcPoint{x, -x, x});
                channel->PointRing.append(static_cast<double>(x), -static_cast<double>(x));
            }
        }
        benchmark::DoNotOptimize(store->currentCycle(1));
        const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        ratios.push_back(static_cast<double>(points) / elapsed / LinkRecordsPerSecond);
    }
    // The median of the rounds, with the lowest and highest.
    bench::reportSpread(state, "link_ratio", ratios);
}

BENCHMARK(BM_AppendPoints)
        ->Arg(100'000)
        ->Arg(820'000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
