#pragma once

#include "support/PythonWorker.h"
#include "support/Samples.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ovalis::bench {

/// Arrays written as float64 files for a PythonWorker, removed with the object. `load()` is
/// the Python that reads them into the dict `inp` by name, for the start of the worker's setup.
class ReplicaArrays
{
public:
    explicit ReplicaArrays(const std::map<std::string, std::vector<double>> &arrays)
    {
        namespace fs = std::filesystem;
        static std::mt19937_64 names{std::random_device{}()};
        m_dir = fs::temp_directory_path() / ("ovalis-arrays-" + std::to_string(names()));
        fs::create_directories(m_dir);
        m_load = "inp = {}\n";
        for (const auto &[name, values] : arrays) {
            const fs::path file = m_dir / (name + ".f8");
            std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char *>(values.data()),
                            static_cast<std::streamsize>(values.size() * sizeof(double)));
            m_load += "inp['" + name + "'] = np.fromfile('" + file.string() + "', dtype='<f8')\n";
        }
    }

    ReplicaArrays(const ReplicaArrays &) = delete;
    ReplicaArrays &operator=(const ReplicaArrays &) = delete;

    ~ReplicaArrays()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    const std::string &load() const { return m_load; }

private:
    std::filesystem::path m_dir;
    std::string m_load;
};

/// The timed statement run `repeat` times in one round, so that a round of a short computation
/// lasts long enough for its clock.
inline std::string repeated(const std::string &timed, int repeat)
{
    if (repeat <= 1)
        return timed;
    std::string body = "for _round in range(" + std::to_string(repeat) + "):\n    ";
    for (char c : timed) {
        body += c;
        if (c == '\n')
            body += "    ";
    }
    return body;
}

/// Rounds of ours and of the Python replica one after the other, the replica first every other
/// round, after one round of each that warms caches and plans and is not counted. `ours()` runs
/// our computation `repeat` times and returns its own milliseconds (what it prepares is outside
/// its clock); the replica's statement is repeated as often (see repeated()). Sets what the
/// closing table of scripts/bench prints: the label "hot path|reference|target", the medians
/// ours_ms and replica_ms of one run, and x_replica, the median of the rounds' ratios, with its
/// lowest and highest round. The replica is a PythonWorker, or any reference whose round()
/// runs it once and returns its milliseconds, negative when it failed.
template <typename Ours, typename Replica = PythonWorker>
void alternateWithReplica(benchmark::State &state, Replica &replica, Ours ours, int repeat,
        const std::string &hotPath, const std::string &reference, const std::string &target)
{
    std::vector<double> oursMs, replicaMs, ratios;
    ours();
    if (replica.round() < 0.0) {
        state.SkipWithError("the Python replica did not run (python3-numpy, python3-scipy)");
        return;
    }
    for (auto _ : state) {
        const bool replicaFirst = ratios.size() % 2 == 1;
        double r = replicaFirst ? replica.round() : 0.0;
        const double o = ours();
        if (!replicaFirst)
            r = replica.round();
        if (r < 0.0) {
            state.SkipWithError("the Python replica failed");
            return;
        }
        state.SetIterationTime(o / 1e3);
        oursMs.push_back(o / repeat);
        replicaMs.push_back(r / repeat);
        ratios.push_back(r / o);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["replica_ms"] = median(replicaMs);
    reportSpread(state, "x_replica", ratios);
    state.counters["rounds"] = static_cast<double>(ratios.size());
    state.SetLabel(hotPath + "|" + reference + "|" + target);
}

} // namespace ovalis::bench
