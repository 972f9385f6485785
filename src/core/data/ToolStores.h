#pragma once

#include <cstdint>
#include <map>
#include <string>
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

/// What the processing window's report keeps of one step, in SI units. The import sets the
/// technique and the control kind; the report engine copies and computes every field whenever
/// the step has DC points, and leaves the record as it was otherwise.
struct StepReportRecord
{
    std::string CompletionText; ///< the instrument's text on how the step ended ("Завершение")
    std::int32_t DcCount = 0;
    std::int32_t AcCount = 0;
    double OcpBefore = 0.0; ///< V, 0 = not measured
    double OcpAfter = 0.0; ///< V
    double SettlingPotential = 0.0; ///< V
    double SettlingCurrent = 0.0; ///< A
    double ScanRate = 0.0; ///< V/s or A/s
    std::uint8_t InstrumentMode = 0; ///< the control kind 0..3
    double TimeFromStart = 0.0; ///< s, the step's time from the start of the experiment
    double WorkingCharge = 0.0; ///< C, trapezoids of I over the time window
    double SettlingCharge = 0.0; ///< C
    std::int32_t PhysicalCycle = 0;
    double WorkTime = 0.0; ///< s, the time of the step's last point
    std::uint8_t Technique = 0; ///< the technique kind
    double PolarisationResistance = 0.0; ///< Ohm, least-squares slope of E over I
    double RangeRatio = 0.0; ///< Ohm, potential range / current range
    double PotentialMax = 0.0; ///< V
    double PotentialMin = 0.0;
    double PotentialMean = 0.0;
    double PotentialRange = 0.0;
    double PotentialSlope = 0.0; ///< V/s
    double CurrentMax = 0.0; ///< A
    double CurrentMin = 0.0;
    double CurrentMean = 0.0;
    double CurrentRange = 0.0;
    double CurrentSlope = 0.0; ///< A/s
    double Energy = 0.0; ///< J, left rectangles of E I over the time window
    double StationaryPotential = 0.0; ///< V, mean over the step's last second
    double StationaryCurrent = 0.0; ///< A
    double StationaryPower = 0.0; ///< W
    double SpecialParameter = 0.0; ///< in SI units of its quantity (times s, or per s)
};

using SpectrumStore = StepResultStore<SpectrumEntry>;
using ReportValueStore = StepResultStore<StepReportRecord>;
using ChebyshevCurveStore = StepResultStore<ChebyshevCurve>;

} // namespace ovalis::data
