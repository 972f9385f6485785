#pragma once

#include "core/techniques/ModeKind.h"

#include <array>
#include <cstdint>

namespace ovalis::techniques {

// Every physical value is in SI units: set values in V, or in A under ControlKind::Galvanostat,
// sweep rates in V/s or A/s, times in s, frequencies in Hz. Integer fields hold what the file
// holds (list positions, 0/1 flags, counts); the editor decides how to show values outside its
// lists.

/// Open-circuit potential measured before or after the mode.
struct OcpMeasurement
{
    std::int32_t enabled = 0;
    double holdTime = 0.0; ///< s before measuring
    double measuringTime = 0.0; ///< s of averaging

    bool operator==(const OcpMeasurement &) const = default;
};

/// End the mode when a measured value passes `value`.
struct StopCondition
{
    double value = 0.0; ///< V, A or C
    std::int32_t comparison = 0; ///< 0 ">", 1 "<"
    std::int32_t enabled = 0;

    bool operator==(const StopCondition &) const = default;
};

/// One row of an arbitrary chrono or arbitrary pulse table.
struct TableRow
{
    double duration = 0.0; ///< in the table's own time unit, as typed
    double value = 0.0; ///< V or A
    /// A row with an empty cell in the editor; it is stored as two integer zeros, and a zero
    /// duration ends the technique on the instrument.
    bool empty = false;

    bool operator==(const TableRow &) const = default;
};

struct StationaryBlock
{
    double setValue = 0.0;
    double workTime = 0.0; ///< s
    ReferenceChoice reference = ReferenceChoice::Absolute;

    bool operator==(const StationaryBlock &) const = default;
};

struct StepsBlock
{
    double startValue = 0.0;
    double endValue = 0.0;
    double stepCount = 0.0; ///< as typed
    double stepDuration = 0.0; ///< s
    ReferenceChoice startReference = ReferenceChoice::Absolute;
    ReferenceChoice endReference = ReferenceChoice::Absolute;

    bool operator==(const StepsBlock &) const = default;
};

struct LinearSweepBlock
{
    double startValue = 0.0;
    double endValue = 0.0;
    double upperLimit = 0.0;
    double lowerLimit = 0.0;
    double sweepRate = 0.0; ///< its sign gives the first direction
    double endPasses = 0.0; ///< how many times the sweep passes the end value, as typed
    ReferenceChoice startReference = ReferenceChoice::Absolute;
    ReferenceChoice endReference = ReferenceChoice::Absolute;
    ReferenceChoice upperReference = ReferenceChoice::Absolute;
    ReferenceChoice lowerReference = ReferenceChoice::Absolute;

    bool operator==(const LinearSweepBlock &) const = default;
};

/// Cyclic sweep and multicycle cyclic sweep share one layout.
struct CyclicSweepBlock
{
    double startValue = 0.0; ///< also where the sweep ends
    double upperLimit = 0.0;
    double lowerLimit = 0.0;
    double sweepRate = 0.0; ///< signed
    std::int32_t cycles = 0;
    /// Cyclic sweep: idle cycles run before the recorded ones; multicycle sweep: cycles skipped
    /// between two stored ones.
    std::int32_t idleOrSkippedCycles = 0;
    ReferenceChoice startReference = ReferenceChoice::Absolute;
    ReferenceChoice upperReference = ReferenceChoice::Absolute;
    ReferenceChoice lowerReference = ReferenceChoice::Absolute;

    bool operator==(const CyclicSweepBlock &) const = default;
};

struct ChronoBlock
{
    static constexpr int RowCount = 30;

    std::int32_t timeUnit = 0; ///< 0 seconds, 1 milliseconds
    std::array<TableRow, RowCount> rows{};
    ReferenceChoice reference = ReferenceChoice::Absolute;

    bool operator==(const ChronoBlock &) const = default;
};

struct PulseSweepBlock
{
    double startValue = 0.0;
    double upperLimit = 0.0;
    double lowerLimit = 0.0;
    double sweepRate = 0.0; ///< signed
    std::int32_t cycles = 0; ///< a hidden field: the editor always shows 1
    std::int32_t idleCycles = 0; ///< a hidden field: the editor always shows 0
    std::int32_t pulseCount = 0; ///< pulses the instrument applies
    std::int32_t keepEvery = 0; ///< keep the first pulse of every this many
    ReferenceChoice startReference = ReferenceChoice::Absolute;
    ReferenceChoice upperReference = ReferenceChoice::Absolute;
    ReferenceChoice lowerReference = ReferenceChoice::Absolute;

    bool operator==(const PulseSweepBlock &) const = default;
};

struct ArbitraryPulseBlock
{
    static constexpr int RowCount = 28;

    std::int32_t timeUnit = 0; ///< 0 milliseconds, 1 microseconds
    std::array<TableRow, RowCount> rows{};
    std::int32_t pulseCount = 0;
    std::int32_t keepEvery = 0;
    ReferenceChoice reference = ReferenceChoice::Absolute;

    bool operator==(const ArbitraryPulseBlock &) const = default;
};

struct ImpedanceBlock
{
    double dcValue = 0.0;
    double startFrequency = 0.0; ///< Hz
    double endFrequency = 0.0; ///< Hz
    double frequencyCount = 0.0; ///< as typed
    double amplitude = 0.0; ///< zero to peak, V or A
    ReferenceChoice dcReference = ReferenceChoice::Absolute;
    std::int32_t startFrequencyUnit = 0; ///< editor list: 0 "МГц", 1 "КГц", 2 "Гц", 3 "мГц"
    std::int32_t endFrequencyUnit = 0;
    /// The current-range choice the instrument takes for the sweep, 0 manual, 1 automatic. The
    /// writer always repeats the common currentRangeChoice here, so only a file changed
    /// elsewhere holds another value.
    std::int32_t currentRangeChoice = 0;
    std::int32_t switchCellOff = 0; ///< at the end of the run
    std::int32_t accuracy = 0; ///< 0 speed, 1 accuracy
    std::int32_t reversePass = 0;

    bool operator==(const ImpedanceBlock &) const = default;
};

/// One row of the analytical pulse table.
struct PulseRow
{
    double height = 0.0; ///< V or A
    double duration = 0.0; ///< as typed
    double growth = 0.0; ///< of each next pulse, V or A

    bool operator==(const PulseRow &) const = default;
};

struct AnalyticalPulseBlock
{
    static constexpr int RowCount = 10;

    double startValue = 0.0;
    double endValue = 0.0;
    double sweepRate = 0.0;
    double pulseCount = 0.0; ///< as typed
    ReferenceChoice startReference = ReferenceChoice::Absolute;
    ReferenceChoice endReference = ReferenceChoice::Absolute;
    std::array<PulseRow, RowCount> rows{};
    std::int32_t technique = 0; ///< 0 user amplitudes .. 5 square wave
    double skipPoints = 0.0; ///< after the last pulse edge, as typed
    double averagePoints = 0.0; ///< after the skip, as typed
    std::int32_t firstPulse = 0; ///< 0..9 for pulse 1..10
    std::int32_t operation = 0; ///< 0 minus, 1 plus, 2 one pulse only, 3 no calculation
    std::int32_t secondPulse = 0; ///< 0..9

    bool operator==(const AnalyticalPulseBlock &) const = default;
};

/// One technique with all its settings: what a mode parameter file holds. Only the block of
/// `kind` is stored; the other blocks are left as they are.
struct ModeParameters
{
    ModeKind kind = ModeKind::None;
    ControlKind control = ControlKind::Potentiostat;
    std::int32_t potentialRange = 1; ///< 1-based
    std::int32_t registrationRateChoice = 0; ///< 0 manual, 1 automatic
    std::int32_t currentRange = 1; ///< 1-based
    std::int32_t currentRangeChoice = 0; ///< 0 manual, 1 automatic
    double registrationRate = 0.0; ///< points per second
    std::int32_t analogSpeed = 0; ///< 0 speed, 1 stability
    std::int32_t irCompensation = 0;
    double irResistance = 0.0; ///< ohm
    OcpMeasurement ocpBefore;
    OcpMeasurement ocpAfter;
    StopCondition stopPotential; ///< V
    StopCondition stopCurrent; ///< A
    StopCondition stopCharge; ///< C
    double settlingTime = 0.0; ///< s
    std::int32_t finestAutoCurrentRange = 1; ///< 1-based, the finest allowed in automatic mode

    StationaryBlock stationary;
    StepsBlock steps;
    LinearSweepBlock linearSweep;
    CyclicSweepBlock cyclicSweep; ///< kinds CyclicSweep and MulticycleSweep
    ChronoBlock chrono;
    PulseSweepBlock pulseSweep;
    ArbitraryPulseBlock arbitraryPulse;
    ImpedanceBlock impedance;
    AnalyticalPulseBlock analyticalPulse;

    double ForecastDuration = 0.0; ///< s
    double ForecastMemoryPercent = 0.0;
    std::int32_t ModelCode = 0; ///< the instrument model the file was written for

    bool operator==(const ModeParameters &) const = default;
};

} // namespace ovalis::techniques
