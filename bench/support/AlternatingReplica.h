#pragma once

#include "support/PythonWorker.h"
#include "support/Samples.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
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

/// Python replicas of one computation that a user could pick between (numpy.fft and scipy.fft,
/// say), each run once a round, the one to go first changing every round, the fastest of the
/// round counting: the reference is what a user who tried each would keep, and which that is
/// can change with the size. The first round warms them all and is not counted.
class FastestReplica
{
public:
    void add(const std::string &name, std::unique_ptr<PythonWorker> replica)
    {
        add(name, false, std::move(replica));
    }

    /// `name` run two ways: in an interpreter as it starts, and in one whose C library keeps
    /// the memory it frees (`KeptFreedMemory`), so that the reference is never the slower for
    /// its allocator giving memory back and faulting it in again.
    void addBothAllocators(const std::string &name, const std::string &setup,
            const std::string &timed, const std::vector<std::string> &args = {})
    {
        add(name, false, std::make_unique<PythonWorker>(setup, timed, args));
        add(name, true,
                std::make_unique<PythonWorker>(
                        setup, timed, args, std::vector<std::string>{KeptFreedMemory}));
    }

    /// One round of each; the fastest one's milliseconds, negative when any failed.
    double round()
    {
        const std::size_t n = m_replicas.size();
        double best = -1.0;
        std::size_t fastest = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t which = (k + m_rounds) % n;
            const double ms = m_replicas[which].worker->round();
            if (ms < 0.0)
                return -1.0;
            if (best < 0.0 || ms < best) {
                best = ms;
                fastest = which;
            }
        }
        if (m_rounds++ > 0)
            ++m_replicas[fastest].fastest;
        return best;
    }

    /// The replicas' names, each with the rounds it was fastest in, the most first, and how
    /// often the fastest kept its freed memory: "scipy.fft fastest in 9 of 9 rounds, numpy.fft
    /// in 0 (the fastest keeping freed memory in 9 of 9 rounds)".
    std::string name() const
    {
        std::vector<std::pair<std::string, int>> names;
        int kept = 0;
        bool bothWays = false;
        for (const Replica &r : m_replicas) {
            auto found = std::find_if(names.begin(), names.end(),
                    [&r](const auto &named) { return named.first == r.name; });
            if (found == names.end())
                found = names.insert(names.end(), {r.name, 0});
            found->second += r.fastest;
            kept += r.keepsFreedMemory ? r.fastest : 0;
            bothWays = bothWays || r.keepsFreedMemory;
        }
        std::stable_sort(names.begin(), names.end(),
                [](const auto &a, const auto &b) { return a.second > b.second; });
        const std::string of = " of " + std::to_string(m_rounds > 0 ? m_rounds - 1 : 0) + " rounds";
        std::string text;
        for (std::size_t k = 0; k < names.size(); ++k) {
            const auto &[name, fastest] = names[k];
            if (names.size() == 1)
                text = name;
            else
                text += k == 0 ? name + " fastest in " + std::to_string(fastest) + of
                               : ", " + name + " in " + std::to_string(fastest);
        }
        if (bothWays)
            text += " (the fastest keeping freed memory in " + std::to_string(kept) + of + ")";
        return text;
    }

private:
    struct Replica
    {
        std::string name;
        bool keepsFreedMemory = false;
        std::unique_ptr<PythonWorker> worker;
        int fastest = 0;
    };

    void add(const std::string &name, bool keepsFreedMemory, std::unique_ptr<PythonWorker> worker)
    {
        m_replicas.push_back({name, keepsFreedMemory, std::move(worker), 0});
    }

    std::vector<Replica> m_replicas;
    std::size_t m_rounds = 0;
};

/// A Python reference as a FastestReplica of itself run both ways (see addBothAllocators).
inline FastestReplica bothAllocators(const std::string &name, const std::string &setup,
        const std::string &timed, const std::vector<std::string> &args = {})
{
    FastestReplica replica;
    replica.addBothAllocators(name, setup, timed, args);
    return replica;
}

/// The label the closing table of scripts/bench reads a processing tool's row from.
inline void labelRow(benchmark::State &state, const std::string &hotPath,
        const std::string &reference, const std::string &target)
{
    state.SetLabel(hotPath + "|" + reference + "|" + target);
}

/// Rounds of ours and of the Python replica one after the other, the replica first every other
/// round, after one round of each that warms caches and plans and is not counted. `ours()` runs
/// our computation `repeat` times and returns its own milliseconds (what it prepares is outside
/// its clock); the replica's statement is repeated as often (see repeated()). Sets what the
/// closing table of scripts/bench prints: the label "hot path|reference|target", the medians
/// ours_ms and replica_ms of one run, and x_replica, the median of the rounds' ratios, with its
/// lowest and highest round. The replica is a PythonWorker, or any reference whose round()
/// runs it once and returns its milliseconds, negative when it failed; one that names itself
/// (a FastestReplica) is named so in the label when `reference` is empty.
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
    if constexpr (requires { replica.name(); })
        labelRow(state, hotPath, reference.empty() ? replica.name() : reference, target);
    else
        labelRow(state, hotPath, reference, target);
}

} // namespace ovalis::bench
