#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace ovalis::bench {

/// The median of the samples, 0 when there are none.
inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
}

/// Sets the counter `name` to the median of the samples and `name_min`, `name_max` to the
/// lowest and highest, so the closing table can print a figure with its spread.
inline void reportSpread(
        benchmark::State &state, const std::string &name, const std::vector<double> &samples)
{
    state.counters[name] = median(samples);
    state.counters[name + "_min"] =
            samples.empty() ? 0.0 : *std::min_element(samples.begin(), samples.end());
    state.counters[name + "_max"] =
            samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
}

} // namespace ovalis::bench
