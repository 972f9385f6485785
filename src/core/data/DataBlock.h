#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovalis::data {

constexpr int MaxCycles = 100;
constexpr int MaxSteps = 10;
constexpr int BlockValueCount = 11;

/// True for the cycle numbers 1..100 that a block holds.
constexpr bool isCycle(int c)
{
    return c >= 1 && c <= MaxCycles;
}

/// True for the step numbers 1..10 of a cycle.
constexpr bool isStep(int s)
{
    return s >= 1 && s <= MaxSteps;
}

/// One step of opened data. Point k of a series is at index k; index 0 carries no point, so a
/// series of n points has length n + 1. Values are in SI units; 0 marks a value not measured.
struct StepRecord
{
    std::uint8_t ColourIndex = 0; ///< position in the colour palette
    std::string UserComment;
    std::string DeviceComment; ///< the instrument's text on how the step ended
    std::vector<double> T; ///< s
    std::vector<double> E; ///< V
    std::vector<double> I; ///< A
    std::vector<double> F; ///< Hz
    std::vector<double> Re; ///< Ohm
    std::vector<double> Im; ///< Ohm
    std::int32_t StepNode = 0;
    std::int32_t DcCount = 0;
    std::int32_t AcCount = 0;
    std::uint8_t Shown = 0;
    std::int32_t StepNodeCopy = 0;
    double OcpBefore = 0.0; ///< V
    double OcpAfter = 0.0; ///< V
    double SettlingPotential = 0.0; ///< V
    double SettlingCurrent = 0.0; ///< A
    double SettlingCharge = 0.0; ///< C
    double ScanRate = 0.0; ///< V/s, or A/s under galvanostatic control
    std::uint8_t Control = 0; ///< 0 voltmeter, 1 potentiostat, 2 galvanostat, 3 voltage source
    std::uint8_t TechniqueCode = 0;
    double WorkTime = 0.0; ///< s from the start of the experiment

    /// A step is present, and written to data files, when it holds DC points.
    bool isPresent() const { return DcCount > 0; }

    void appendDcPoint(double t, double e, double i);
    void appendAcPoint(double f, double re, double im);
    /// Resets what clearing a block resets; the series keep their memory and stale values.
    void clear();
};

struct CycleRecord
{
    std::int32_t CycleNumber = 0;
    std::int32_t PhysicalCycle = 0;
    std::int32_t CycleNode = 0;
    std::array<StepRecord, MaxSteps> Steps;

    /// Step 1..10; any other number throws std::out_of_range.
    StepRecord &step(int s);
    const StepRecord &step(int s) const;

private:
    static std::size_t stepIndex(int s);
};

/// The identity of a block. Texts are UTF-8.
struct DataBlockHeader
{
    std::string Name;
    std::string StartDate;
    std::string StartTime;
    std::uint8_t Channel = 0;
    std::string Description;
    std::string Instrument;
    std::int32_t InfoNode = 0;
};

/// The data of one opened file block: up to 100 cycles of 10 steps. A cycle takes memory only
/// once something is written into it, so an empty block costs almost nothing.
class DataBlock
{
public:
    DataBlock() = default;
    DataBlock(DataBlock &&) noexcept = default;
    DataBlock &operator=(DataBlock &&) noexcept = default;

    std::int32_t BlockNode = 0;
    DataBlockHeader Header;
    std::array<double, BlockValueCount + 1> BlockValues{}; ///< entries 1..11
    std::int32_t DataNode = 0;
    /// ContentFingerprint of the block as it was read, imported or last saved.
    std::uint64_t SavedContent = 0;

    /// Cycle 1..100, taken into use on first access; any other number throws std::out_of_range.
    CycleRecord &cycle(int c);
    /// Cycle 1..100; a cycle never written reads as an empty record.
    const CycleRecord &cycle(int c) const;
    /// True when cycle c (1..100) has been written into since the block was created.
    bool hasCycle(int c) const;

    StepRecord &step(int c, int s) { return cycle(c).step(s); }

    const StepRecord &step(int c, int s) const { return cycle(c).step(s); }

    /// Drops cycle slot c (1..100) and moves the cycles behind it down by one slot, whole;
    /// slot 100 becomes unused. Numbers and tree positions are the caller's to renumber.
    void removeCycleSlot(int c);

    /// Resets the header and every step as clearing a block does; cycle numbers, tree
    /// positions of the block, its data node and cycles, block values and series stay.
    void clear();

private:
    static std::size_t cycleIndex(int c);

    std::array<std::unique_ptr<CycleRecord>, MaxCycles> m_cycles;
};

/// A fingerprint of what a data file keeps of the block: its header, and of each step with
/// points its attributes, comments and points 1..count, bit for bit. The shown flags and the
/// colours, which only say how the data are looked at, are left out.
std::uint64_t ContentFingerprint(const DataBlock &block);

} // namespace ovalis::data
