#include "device/LiveDataStore.h"

#include <benchmark/benchmark.h>

using ovalis::device::DcPoint;
using ovalis::device::LiveDataStore;

// The link delivers at most 921600 baud / 10 bits / 5 bytes = 18 432 records a second; filing
// the points of one channel must stay far ahead of that. The counter `link_ratio` is the
// points filed per second divided by that rate.
static void BM_AppendPoints(benchmark::State &state)
{
    constexpr double LinkRecordsPerSecond = 921600.0 / 10.0 / 5.0;
    constexpr int BlockRecords = 90;
    const auto points = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<LiveDataStore>();
        state.ResumeTiming();
        for (int n = 1; n <= points;) {
            // One lock per streamed block, as the decoder files it.
            auto channel = store->channel(1);
            auto *step = channel->step(1, 1);
            for (int record = 0; record < BlockRecords && n <= points; ++record, ++n) {
                auto x = static_cast<float>(n);
                step->setDcPointCount(n);
                step->setDcPoint(n, DcPoint{x, -x, x});
                channel->PointRing.append(x, -x);
            }
        }
        benchmark::DoNotOptimize(store->currentCycle(1));
    }
    state.counters["link_ratio"] =
            benchmark::Counter(static_cast<double>(points) / LinkRecordsPerSecond,
                    benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_AppendPoints)->Arg(100'000)->Arg(820'000)->Unit(benchmark::kMillisecond);
