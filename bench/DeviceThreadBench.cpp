#include "e2e/ThreadRig.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ovalis;
using test::ThreadRig;

namespace {

constexpr double LinkRecordsPerSecond = 921600.0 / 10.0 / 5.0;
constexpr auto Window = std::chrono::seconds(5);

/// CPU seconds the device thread has used, from its entry under /proc; 0 when it is not found.
double deviceThreadCpuSeconds()
{
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "ovalis-device")
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // After the name in parentheses come the fields from the third on; utime and stime are
        // the 14th and 15th, in clock ticks.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::vector<double> values;
        std::string field;
        while (fields >> field)
            values.push_back(std::atof(field.c_str()));
        return (values.at(11) + values.at(12)) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return 0.0;
}

std::int64_t decodedPoints(ThreadRig &rig)
{
    std::int64_t points = 0;
    for (int ch = 1; ch <= rig.config.ChannelCount; ++ch)
        points += rig.store.step(ch, 1, 1).DcPointCount;
    return points;
}

/// Every channel of `setup` runs a stationary job of 1000 points a second at `speed` times the
/// instrument's own pace, so the instrument writes faster than the link can carry; after all
/// have started, the points decoded in a window of the run are counted.
void streamRun(benchmark::State &state, const sim::InstrumentSetup &setup, double speed)
{
    for (auto _ : state) {
        ThreadRig rig(setup);
        rig.instrument.setRunSpeed(speed);
        rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3600, 1000));
        rig.startThread();
        for (int ch = 1; ch <= rig.config.ChannelCount; ++ch) {
            if (!rig.post(ch, device::Action::StartWork, 30000) || !rig.waitWorking(ch, 30000)) {
                state.SkipWithError("a channel did not start");
                return;
            }
        }
        const std::int64_t points = decodedPoints(rig);
        const double cpu = deviceThreadCpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(Window);
        const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const auto decoded = static_cast<double>(decodedPoints(rig) - points);
        state.SetIterationTime(seconds);
        state.counters["points_per_s"] = decoded / seconds;
        state.counters["link_ratio"] = decoded / seconds / LinkRecordsPerSecond;
        state.counters["thread_cpu_per_s"] = (deviceThreadCpuSeconds() - cpu) / seconds;
    }
}

} // namespace

// The eight-channel chassis of the paced family streams at most 220 bytes a request, each
// request byte followed by its pause; `link_ratio` compares the points decoded a second with the
// 18 432 records a second the link carries at 921 600 baud, `thread_cpu_per_s` is the device
// thread's CPU time per second of run.
static void BM_EightChannelRun(benchmark::State &state)
{
    streamRun(state, sim::InstrumentSetup::eightChannel(), 3.0);
}

BENCHMARK(BM_EightChannelRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The one-channel instrument, whose requests are not paced, for comparison.
static void BM_OneChannelRun(benchmark::State &state)
{
    streamRun(state, sim::InstrumentSetup::oneChannel(), 30.0);
}

BENCHMARK(BM_OneChannelRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
