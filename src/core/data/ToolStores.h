#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace ovalis::data {

/// The spectrum the processing tools computed for one step: X and F used from index 1.
struct SpectrumEntry
{
    std::vector<double> X{0.0, 0.0};
    std::vector<double> F{0.0, 0.0};
    std::int32_t PointCount = 0;
};

/// The fitted curve the processing tools keep for one step.
struct ChebyshevCurve
{
    std::vector<double> Curve;
};

/// Results the processing tools keep beside the open data, one entry per block, cycle and step.
/// An entry takes memory only once written; one never written, or cleared with its block,
/// reads as the empty entry.
template <typename Entry> class StepResultStore
{
public:
    const Entry &at(int block, int cycle, int step) const
    {
        static const Entry empty{};
        auto it = m_entries.find({block, cycle, step});
        return it == m_entries.end() ? empty : it->second;
    }

    Entry &entry(int block, int cycle, int step) { return m_entries[{block, cycle, step}]; }

    /// Forgets every entry of the block, as clearing the block requires.
    void clearBlock(int block)
    {
        m_entries.erase(
                m_entries.lower_bound({block, 0, 0}), m_entries.lower_bound({block + 1, 0, 0}));
    }

private:
    std::map<std::tuple<int, int, int>, Entry> m_entries;
};

using SpectrumStore = StepResultStore<SpectrumEntry>;
using ChebyshevCurveStore = StepResultStore<ChebyshevCurve>;

} // namespace ovalis::data
