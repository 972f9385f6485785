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

    /// Calls `visit(block, cycle, step, entry)` for every entry ever written, in block, cycle,
    /// step order.
    template <typename Visit> void forEachEntry(Visit &&visit) const
    {
        for (const auto &[key, value] : m_entries)
            visit(std::get<0>(key), std::get<1>(key), std::get<2>(key), value);
    }

    /// Forgets every entry of the block, as clearing the block requires.
    void clearBlock(int block)
    {
        m_entries.erase(
                m_entries.lower_bound({block, 0, 0}), m_entries.lower_bound({block + 1, 0, 0}));
    }

    /// Forgets block b's entries and moves the entries of the blocks behind it down by one.
    void removeBlock(int block)
    {
        removeSlot([block](Key k) { return std::get<0>(k) == block; },
                [block](Key &k) {
                    if (std::get<0>(k) > block)
                        --std::get<0>(k);
                });
    }

    /// Forgets cycle c of block b and moves the entries of the block's later cycles down by one.
    void removeCycle(int block, int cycle)
    {
        removeSlot([=](Key k) { return std::get<0>(k) == block && std::get<1>(k) == cycle; },
                [=](Key &k) {
                    if (std::get<0>(k) == block && std::get<1>(k) > cycle)
                        --std::get<1>(k);
                });
    }

private:
    using Key = std::tuple<int, int, int>;

    template <typename Drop, typename Renumber> void removeSlot(Drop drop, Renumber renumber)
    {
        std::map<Key, Entry> kept;
        for (auto &[key, value] : m_entries) {
            if (drop(key))
                continue;
            Key k = key;
            renumber(k);
            kept.emplace(k, std::move(value));
        }
        m_entries = std::move(kept);
    }

    std::map<std::tuple<int, int, int>, Entry> m_entries;
};

/// What the processing window's report keeps of one step; the import sets these two bytes and
/// the report engine computes the rest.
struct StepReportRecord
{
    std::uint8_t Technique = 0;
    std::uint8_t InstrumentMode = 0;
};

using SpectrumStore = StepResultStore<SpectrumEntry>;
using ReportValueStore = StepResultStore<StepReportRecord>;
using ChebyshevCurveStore = StepResultStore<ChebyshevCurve>;

} // namespace ovalis::data
