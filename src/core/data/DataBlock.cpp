/*
 * Keeps the cycles and steps of one data block in memory and hashes the content a data file keeps.
 * Callers count cycles and steps from 1, and two index helpers turn these numbers into array
 * positions or throw. A cycle record is allocated by the first non-const access, while const
 * access and the hash leave the slots as they are. Points enter through the append methods, which
 * keep counts and series lengths in step.
 */
#include "core/data/DataBlock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace ovalis::data {

namespace {

    // Growing by one element at a time would copy a long series once per point: resize keeps
    // the length at count + 1 while the capacity grows geometrically.
    void setPoint(std::vector<double> &series, std::size_t index, double value)
    {
        // resize also shortens: after StepRecord::clear the first append cuts a series of 500
        // stale values to length 2, so none of them lies behind the new point.
        series.resize(index + 1);
        series[index] = value;
    }

} // namespace

void StepRecord::appendDcPoint(double t, double e, double i)
{
    // The count rises first, so the first point lands at index 1 and resize fills index 0 of an
    // empty series with 0.0.
    ++DcCount;
    auto k = static_cast<std::size_t>(DcCount);
    setPoint(T, k, t);
    setPoint(E, k, e);
    setPoint(I, k, i);
}

void StepRecord::appendAcPoint(double f, double re, double im)
{
    ++AcCount;
    auto k = static_cast<std::size_t>(AcCount);
    setPoint(F, k, f);
    setPoint(Re, k, re);
    setPoint(Im, k, im);
}

void StepRecord::clear()
{
    ColourIndex = 0;
    UserComment.clear();
    DeviceComment.clear();
    StepNode = 0;
    DcCount = 0;
    AcCount = 0;
    Shown = 0;
    StepNodeCopy = 0;
    OcpBefore = 0.0;
    OcpAfter = 0.0;
    SettlingPotential = 0.0;
    SettlingCurrent = 0.0;
    SettlingCharge = 0.0;
    ScanRate = 0.0;
    Control = 0;
    TechniqueCode = 0;
    WorkTime = 0.0;
}

std::size_t CycleRecord::stepIndex(int s)
{
    if (!isStep(s))
        throw std::out_of_range("step " + std::to_string(s));
    return static_cast<std::size_t>(s - 1);
}

StepRecord &CycleRecord::step(int s)
{
    return Steps[stepIndex(s)];
}

const StepRecord &CycleRecord::step(int s) const
{
    return Steps[stepIndex(s)];
}

std::size_t DataBlock::cycleIndex(int c)
{
    if (!isCycle(c))
        throw std::out_of_range("cycle " + std::to_string(c));
    return static_cast<std::size_t>(c - 1);
}

// Taking a reference here allocates the record even if the caller only reads, and hasCycle(c) is
// true from then on.
CycleRecord &DataBlock::cycle(int c)
{
    auto &slot = m_cycles[cycleIndex(c)];
    if (!slot)
        slot = std::make_unique<CycleRecord>();
    return *slot;
}

const CycleRecord &DataBlock::cycle(int c) const
{
    // One empty record serves the unused cycles of all blocks, so a reference to it does not show
    // what is written into the cycle later.
    static const CycleRecord empty;
    const auto &slot = m_cycles[cycleIndex(c)];
    return slot ? *slot : empty;
}

bool DataBlock::hasCycle(int c) const
{
    return m_cycles[cycleIndex(c)] != nullptr;
}

void DataBlock::removeCycleSlot(int c)
{
    auto first = m_cycles.begin() + static_cast<std::ptrdiff_t>(cycleIndex(c));
    // Only the pointers move: with c = 3, slot 4 goes to 3 and slot 100 to 99, and the old record
    // of cycle 3 is freed. References to the moved records stay valid. With c = 100 nothing moves
    // and the reset alone frees the record.
    std::move(first + 1, m_cycles.end(), first);
    m_cycles.back().reset();
}

void DataBlock::clear()
{
    Header = DataBlockHeader{};
    // Cycle records stay allocated, so hasCycle remains true; with both counts at 0 their steps no
    // longer enter ContentFingerprint.
    for (auto &cycle : m_cycles) {
        if (cycle) {
            for (auto &step : cycle->Steps)
                step.clear();
        }
    }
}

namespace {

    /// A 64-bit mix of words, fast enough to take over a whole block at every read.
    class Fingerprint
    {
    public:
        static std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
        {
            hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
            return hash ^ (hash >> 31);
        }

        void add(std::uint64_t word) { m_hash = mix(m_hash, word); }

        void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }

        void add(std::int64_t value) { add(static_cast<std::uint64_t>(value)); }

        void add(const std::string &text)
        {
            // The length goes in first, so "ab" followed by "c" hashes other words than "a"
            // followed by "bc". A text of 11 bytes gives its length, one full word and a word of 3
            // bytes padded with zeros.
            add(static_cast<std::uint64_t>(text.size()));
            for (std::size_t k = 0; k < text.size(); k += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, text.data() + k, std::min<std::size_t>(8, text.size() - k));
                add(word);
            }
        }

        /// Points 1..count of a series; a count beyond the series takes what it holds.
        void add(const std::vector<double> &series, std::int32_t count)
        {
            const std::size_t held = series.empty() ? 0 : series.size() - 1;
            const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), held);
            add(static_cast<std::uint64_t>(n));
            // Four mixes side by side, joined at the end: one mix waits for the last word's
            // multiply at every word, and a channel file's block holds millions of them.
            std::uint64_t lanes[4] = {m_hash, m_hash + 1, m_hash + 2, m_hash + 3};
            std::size_t k = 1;
            // With n = 10 the loop takes points 1..4 and 5..8, then the tail below takes 9 and 10
            // one by one.
            for (; k + 3 <= n; k += 4)
                for (std::size_t l = 0; l < 4; ++l)
                    lanes[l] = mix(lanes[l], std::bit_cast<std::uint64_t>(series[k + l]));
            for (const std::uint64_t lane : lanes)
                add(lane);
            for (; k <= n; ++k)
                add(series[k]);
        }

        std::uint64_t value() const { return m_hash; }

    private:
        std::uint64_t m_hash = 0xCBF29CE484222325ULL;
    };

} // namespace

std::uint64_t ContentFingerprint(const DataBlock &block)
{
    Fingerprint f;
    const DataBlockHeader &h = block.Header;
    for (const std::string *text :
            {&h.Name, &h.StartDate, &h.StartTime, &h.Description, &h.Instrument})
        f.add(*text);
    f.add(std::int64_t{h.Channel});
    for (int c = 1; c <= MaxCycles; ++c) {
        if (!block.hasCycle(c))
            continue;
        const CycleRecord &cycle = block.cycle(c);
        for (int s = 1; s <= MaxSteps; ++s) {
            const StepRecord &st = cycle.step(s);
            if (st.DcCount <= 0 && st.AcCount <= 0)
                continue;
            // Cycle 1 step 10 gives 20 and cycle 2 step 1 gives 21, so each step of the block has
            // a number of its own in the hash.
            f.add(std::int64_t{c * MaxSteps + s});
            f.add(std::int64_t{cycle.PhysicalCycle});
            f.add(st.UserComment);
            f.add(st.DeviceComment);
            f.add(std::int64_t{st.Control});
            f.add(std::int64_t{st.TechniqueCode});
            for (const double value : {st.OcpBefore, st.OcpAfter, st.SettlingPotential,
                         st.SettlingCurrent, st.SettlingCharge, st.ScanRate, st.WorkTime})
                f.add(value);
            for (const std::vector<double> *series : {&st.T, &st.E, &st.I})
                f.add(*series, st.DcCount);
            for (const std::vector<double> *series : {&st.F, &st.Re, &st.Im})
                f.add(*series, st.AcCount);
        }
    }
    return f.value();
}

} // namespace ovalis::data
