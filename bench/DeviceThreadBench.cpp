#include "e2e/ThreadRig.h"
#include "support/Samples.h"

#include <algorithm>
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

constexpr int Baud = 921'600;
/// Records of 5 bytes of 10 bits each that the line carries in a second: 18 432.
constexpr double LinkRecordsPerSecond = Baud / 10.0 / 5.0;
/// One byte on the line, in milliseconds: 10.85 us.
constexpr double ByteMs = 10.0 / Baud * 1e3;

// The most the protocol lets through while every channel works and more than 1000 bytes wait
// in each, at 921 600 baud: a bound no run can pass. A pass lasts at least its pauses, since
// each is a sleep of at least its length; a reply adds its bytes on the line only where it is
// read at once after the request, and an instrument's reply that follows a pause of ours may
// come within that pause, so it adds nothing to the bound.
//
// One-channel instrument (requests of 450 bytes, no pacing of request bytes); one pass:
//   full status: command 18, 6 ms pause, key; read at once: 43 bytes and checksum
//                                                                       6 ms + 44 bytes
//   nine stream requests (one after the status, eight more while more than 1000 bytes wait),
//   each a 1 ms pause and 8 request bytes, read at once: 450 data bytes and checksum
//                                                                 9 x (1 ms + 451 bytes)
//   pauses: 20 ms after the first request, 4 + 9 ms at the pass's end             33 ms
//   = 48 ms + 4103 bytes (44.5 ms) = 92.5 ms for 9 x 90 = 810 records:
//   8 755 records a second, 0.475 of the line's record rate. (Our request bytes are not
//   counted: a port may take them faster than the line carries them.)
constexpr double OneChannelPassMs = 6 + 9 * 1 + 20 + 4 + 9 + (44 + 9 * 451) * ByteMs;
constexpr double OneChannelCeiling = 9 * 90 / (OneChannelPassMs / 1e3);
//
// Eight-channel chassis (paced family: requests of 220 bytes, each request byte followed by
// its pause); one turn per channel:
//   full status: 6 ms, command 33, 6 ms, frame [key, channel] and checksum, 5 ms, within
//   which the 43 bytes and checksum may come                                     17 ms
//   selection of the channel to stream: command 20, 6 ms, frame [channel, key] and
//   checksum, 5 ms (the 4 bytes of the acknowledgement within it), 1 ms           12 ms
//   nine stream requests, each 6 ms, 8 bytes followed by 6, 5, 6, 5, 6, 5, 6, 5 ms, the
//   220 data bytes and checksum (2.4 ms) within the last                       9 x 50 ms
//   20 ms after the first request                                                 20 ms
//   = 499 ms a channel; the pass ends with 9 + 9 ms: 4 010 ms for 8 x 9 x 44 = 3 168
//   records: 790 records a second, 0.043 of the line's rate.
constexpr double EightChannelTurnMs = 17 + 12 + 9 * 50 + 20;
constexpr double EightChannelCeiling = 8 * 9 * 44 / ((8 * EightChannelTurnMs + 18) / 1e3);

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

/// Waits until the device thread has begun `passes` more passes after `from`; false when it
/// stalls for ten seconds.
bool waitPasses(ThreadRig &rig, std::uint64_t from, std::uint64_t passes)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10) * passes;
    while (rig.thread->passCount() < from + passes) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

/// Every channel of `setup` runs a stationary job of 1000 points a second at `speed` times the
/// instrument's own pace, so the instrument writes faster than the link can carry; after all
/// have started, the points decoded are counted in `samples` samples of `passesPerSample`
/// whole passes over the channels each, from one pass's start to another's, so that every
/// sample gives each channel its turns alike. The simulator sends at the baud rate of the
/// benchmark's argument (0: as fast as the terminal goes). The figures are the medians over
/// the samples, the ratios to the line and to the ceiling with their lowest and highest sample.
void streamRun(benchmark::State &state, const sim::InstrumentSetup &setup, double speed,
        double ceiling, double ceilingPassMs, int samples, std::uint64_t passesPerSample)
{
    for (auto _ : state) {
        ThreadRig rig(setup);
        rig.sim().setBaudRate(static_cast<int>(state.range(0)));
        rig.instrument.setRunSpeed(speed);
        rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3600, 1000));
        rig.startThread();
        for (int ch = 1; ch <= rig.config.ChannelCount; ++ch) {
            if (!rig.post(ch, device::Action::StartWork, 30000) || !rig.waitWorking(ch, 30000)) {
                state.SkipWithError("a channel did not start");
                return;
            }
        }
        // The first whole pass after every channel works starts the count.
        if (!waitPasses(rig, rig.thread->passCount(), 1)) {
            state.SkipWithError("the device thread stalled");
            return;
        }
        std::vector<double> rates;
        std::vector<double> passMs;
        double seconds = 0.0;
        const double cpu = deviceThreadCpuSeconds();
        for (int sample = 0; sample < samples; ++sample) {
            const std::uint64_t passes = rig.thread->passCount();
            const std::int64_t points = decodedPoints(rig);
            const auto begin = std::chrono::steady_clock::now();
            if (!waitPasses(rig, passes, passesPerSample)) {
                state.SkipWithError("the device thread stalled");
                return;
            }
            const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            seconds += elapsed;
            rates.push_back(static_cast<double>(decodedPoints(rig) - points) / elapsed);
            passMs.push_back(elapsed * 1e3 / static_cast<double>(passesPerSample));
        }
        state.SetIterationTime(seconds);
        const double rate = bench::median(rates);
        state.counters["pass_ms"] = bench::median(passMs);
        state.counters["points_per_s"] = rate;
        state.counters["ceiling_points_per_s"] = ceiling;
        state.counters["ceiling_pass_ms"] = ceilingPassMs;
        std::vector<double> ratios;
        for (double r : rates)
            ratios.push_back(r / LinkRecordsPerSecond);
        bench::reportSpread(state, "link_ratio", ratios);
        ratios.clear();
        for (double r : rates)
            ratios.push_back(r / ceiling);
        bench::reportSpread(state, "ceiling_ratio", ratios);
        state.counters["samples"] = static_cast<double>(samples);
        state.counters["thread_cpu_per_s"] = (deviceThreadCpuSeconds() - cpu) / seconds;
    }
}

} // namespace

// `points_per_s` are the points decoded a second; `link_ratio` compares them with the 18 432
// records a second the line carries at 921 600 baud, `ceiling_ratio` with what the protocol
// lets through (above), which assumes an instrument that answers every request at once (no
// turnaround beyond the pauses the protocol itself makes) and a pass of `ceiling_pass_ms`;
// `pass_ms` is the measured pass; `thread_cpu_per_s` is the device thread's CPU time per second
// of run.
static void BM_OneChannelRun(benchmark::State &state)
{
    // Seven samples of ten passes of about 93 ms.
    streamRun(state, sim::InstrumentSetup::oneChannel(), 30.0, OneChannelCeiling, OneChannelPassMs,
            7, 10);
}

BENCHMARK(BM_OneChannelRun)->Arg(Baud)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A pass over the chassis takes about four seconds: seven samples of one whole pass each.
static void BM_EightChannelRun(benchmark::State &state)
{
    streamRun(state, sim::InstrumentSetup::eightChannel(), 3.0, EightChannelCeiling,
            8 * EightChannelTurnMs + 18, 7, 1);
}

BENCHMARK(BM_EightChannelRun)->Arg(Baud)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
