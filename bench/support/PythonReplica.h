#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ovalis::bench {

/// Times a Python replica of a computation on the same arrays, in Debian's interpreter, so a
/// benchmark prints our time against it from one run. `setup` runs once (numpy is `np`, the
/// inputs are float64 arrays in the dict `inp`); `timed` is the statement timed, `rounds` times;
/// returns the fastest round in ms, or a negative value when the script failed.
inline double timePythonReplica(const std::string &setup, const std::string &timed,
        const std::map<std::string, std::vector<double>> &inputs, int rounds = 3)
{
    namespace fs = std::filesystem;
    static std::mt19937_64 names{std::random_device{}()};
    const fs::path dir = fs::temp_directory_path() / ("ovalis-replica-" + std::to_string(names()));
    fs::create_directories(dir);
    std::ofstream script(dir / "replica.py");
    script << "import numpy as np, os, sys, time\n_ovalis_dir = sys.argv[1]\ninp = {}\n";
    for (const auto &[name, values] : inputs) {
        std::ofstream f(dir / (name + ".in"), std::ios::binary);
        f.write(reinterpret_cast<const char *>(values.data()),
                static_cast<std::streamsize>(values.size() * sizeof(double)));
        script << "inp['" << name << "'] = np.fromfile(os.path.join(_ovalis_dir, '" << name
               << ".in'), dtype='<f8')\n";
    }
    script << setup << "\nbest = float('inf')\nfor _ in range(" << rounds << "):\n"
           << "    start = time.perf_counter()\n";
    std::string line;
    for (char c : timed + "\n") {
        if (c == '\n') {
            script << "    " << line << "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    script << "    best = min(best, time.perf_counter() - start)\n"
           << "open(os.path.join(_ovalis_dir, 'ms'), 'w').write(repr(best * 1e3))\n";
    script.close();
    const std::string command =
            "/usr/bin/python3 '" + (dir / "replica.py").string() + "' '" + dir.string() + "'";
    double ms = -1.0;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(dir / "ms");
        in >> ms;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return ms;
}

/// Sets the counters and label the closing table of scripts/bench prints for a processing tool:
/// our time per iteration against the replica's.
inline void reportAgainstReplica(benchmark::State &state, double oursMs, double replicaMs,
        const std::string &hotPath, const std::string &reference, const std::string &target)
{
    state.counters["ours_ms"] = oursMs;
    state.counters["replica_ms"] = replicaMs;
    state.counters["x_replica"] = oursMs > 0.0 ? replicaMs / oursMs : 0.0;
    state.SetLabel(hotPath + "|" + reference + "|" + target);
}

} // namespace ovalis::bench
