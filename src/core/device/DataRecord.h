#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovalis::device {

constexpr int DataRecordSize = 5;
/// A channel's data memory in the instrument.
constexpr std::int32_t DataMemoryBytes = 4'100'000;
constexpr std::int32_t DataMemoryRecords = DataMemoryBytes / DataRecordSize;
/// The run header's records (40-45, 50-56) that open the memory of a run on a board that writes
/// one.
constexpr std::int32_t RunHeaderBytes = 13 * DataRecordSize;

/// Tags of the data records. A tag not named here is accepted and has no effect.
namespace RecordTag {
    // Cycles, steps and set-up.
    constexpr std::uint8_t StepStart = 1; ///< B1 step, B2..B4 physical cycle
    constexpr std::uint8_t RecordedCycle = 32; ///< B2..B4 recorded cycle
    constexpr std::uint8_t StepMode = 5; ///< B1 ModeKind, B2 ControlKind
    constexpr std::uint8_t Ranges = 4; ///< B1 potential range, B2 current range
    constexpr std::uint8_t PulseSetup = 109; ///< B2 points to skip, B3 points to average

    // Time base.
    constexpr std::uint8_t SampleTicks = 37; ///< B1,B2: interval in ticks of 2 / 44 MHz
    constexpr std::uint8_t SampleMilliseconds = 7; ///< signed interval in ms
    constexpr std::uint8_t PauseMilliseconds = 20;
    constexpr std::uint8_t TimeStep = 65; ///< ms, for the points 66 that follow
    constexpr std::uint8_t AbsoluteTime = 89; ///< ms, for the points 90 that follow
    constexpr std::uint8_t TimeRestart = 23;

    // DC points.
    constexpr std::uint8_t Point = 6; ///< B1,B2 raw potential, B3,B4 raw current
    constexpr std::uint8_t ChargedPoint = 36;
    constexpr std::uint8_t SteppedPoint = 66;
    constexpr std::uint8_t TimedPoint = 90;
    constexpr std::uint8_t PotentialPointFast = 113; ///< 32-bit raw potential, time + 0.1 ms
    constexpr std::uint8_t PotentialPoint = 111; ///< 32-bit raw potential, time + interval
    constexpr std::uint8_t PointCurrentFast = 114; ///< 32-bit raw current of the last 113
    constexpr std::uint8_t PointCurrent = 112; ///< 32-bit raw current of the last 111
    constexpr std::uint8_t PulseAverage = 108; ///< B1 derived series number

    // Step values.
    constexpr std::uint8_t OcpBefore = 2;
    constexpr std::uint8_t OcpAfter = 3;
    constexpr std::uint8_t Settling = 15;
    constexpr std::uint8_t ScanRateHigh = 33;
    constexpr std::uint8_t ScanRateLow = 34;
    constexpr std::uint8_t ScanRateMicro = 35; ///< mantissa in millionths, decade code
    constexpr std::uint8_t ScanRateMantissa = 38; ///< mantissa, decade code
    constexpr std::uint8_t WorkTime = 57;
    constexpr std::uint8_t ChargeHigh = 81;
    constexpr std::uint8_t ChargeLow = 82;

    // Impedance.
    constexpr std::uint8_t FrequencyHigh = 62;
    constexpr std::uint8_t FrequencyLow = 63;
    constexpr std::uint8_t FrequencyReserved = 76; ///< accepted, no effect
    constexpr std::uint8_t VoltageInPhase = 58;
    constexpr std::uint8_t VoltageQuadrature = 59;
    constexpr std::uint8_t CurrentInPhase = 60;
    constexpr std::uint8_t CurrentQuadrature = 61;
    constexpr std::uint8_t VoltageInPhaseAlt = 72;
    constexpr std::uint8_t VoltageQuadratureAlt = 73;
    constexpr std::uint8_t CurrentInPhaseAlt = 74;
    constexpr std::uint8_t CurrentQuadratureAlt = 75;
    constexpr std::uint8_t RepeatReading = 77;
    constexpr std::uint8_t AnalyserError = 67; ///< B1 code, B2,B3 frequency number
    constexpr std::uint8_t AnalyserAction = 71; ///< B1 code, B2,B3 frequency number, B4 range

    // Run header (40-45, 50-56) and scheduler blocks.
    constexpr std::uint8_t HeaderLast = 56; ///< completes the header
    constexpr std::uint8_t BlockStart = 100; ///< B1 scheduler row
    constexpr std::uint8_t BlockNameLast = 106; ///< completes the block name (101-106)

    // Accepted without effect.
    constexpr std::uint8_t Reserved21 = 21;
    constexpr std::uint8_t Reserved22 = 22;

    constexpr std::uint8_t EndOfData = 255;
} // namespace RecordTag

/// One 5-byte record of a channel's data memory: a tag and four payload bytes B1..B4, whose
/// meaning depends on the tag. Multi-byte values are big-endian.
struct DataRecord
{
    std::uint8_t Tag = 0;
    std::uint8_t B1 = 0;
    std::uint8_t B2 = 0;
    std::uint8_t B3 = 0;
    std::uint8_t B4 = 0;

    /// The record at `bytes[0..4]`.
    static DataRecord fromBytes(const std::uint8_t *bytes)
    {
        return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
    }

    std::uint16_t highWord() const { return static_cast<std::uint16_t>(B1 << 8 | B2); } ///< B1,B2

    std::uint16_t middleWord() const { return static_cast<std::uint16_t>(B2 << 8 | B3); } ///< B2,B3

    std::uint16_t lowWord() const { return static_cast<std::uint16_t>(B3 << 8 | B4); } ///< B3,B4

    /// B2..B4, as records 1 and 32 carry cycle numbers.
    std::uint32_t low24() const { return std::uint32_t{B2} << 16 | std::uint32_t{B3} << 8 | B4; }

    /// B1..B3, as records 35 and 38 carry a sweep-rate mantissa.
    std::uint32_t high24() const { return std::uint32_t{B1} << 16 | std::uint32_t{B2} << 8 | B3; }

    std::uint32_t word32() const { return std::uint32_t{B1} << 24 | low24(); }

    std::int32_t signed32() const { return static_cast<std::int32_t>(word32()); }

    /// The 32-bit value less 1 000 000 000, as the analyser components travel.
    std::int64_t offset32() const { return std::int64_t{word32()} - 1'000'000'000; }

    /// The four payload bytes as characters, for the run header and the block name.
    std::array<char, 4> chars() const
    {
        return {static_cast<char>(B1), static_cast<char>(B2), static_cast<char>(B3),
                static_cast<char>(B4)};
    }
};

/// A 64-bit value sent as a high-part record and the low-part record that follows it.
constexpr std::uint64_t UnsignedPairValue(std::uint32_t high, std::uint32_t low)
{
    return std::uint64_t{high} << 32 | low;
}

/// The same for signed quantities, which travel with 4e18 added. The difference is taken
/// modulo 2^64, so every 64-bit pattern decodes without overflow.
constexpr std::int64_t SignedPairValue(std::uint32_t high, std::uint32_t low)
{
    return static_cast<std::int64_t>(UnsignedPairValue(high, low) - 4'000'000'000'000'000'000ULL);
}

/// Sample interval of record 37 in seconds: ticks of 2 / 44 000 000 s.
double SampleIntervalFromTicks(std::uint16_t ticks);

/// Sweep rate of record 35 (mantissa in millionths) or 38 (plain mantissa): the mantissa
/// divided by 10^(d-1) for decade codes d = 1..20; other codes leave the mantissa.
double SweepRateFromMantissa(const DataRecord &record);

/// Frequency of the pair 62/63 in Hz: units of 1e-12 Hz.
double FrequencyFromPair(std::uint64_t value);

/// First character position (1-based) of the run header that a record 40-45 or 50-56 carries,
/// or 0 for any other tag.
int ExperimentInfoPosition(std::uint8_t tag);
/// First character position (1-based) of the scheduler block name that a record 101-106
/// carries, or 0 for any other tag.
int BlockNamePosition(std::uint8_t tag);

/// Why a step ended: the long text kept with the step, the short text of the report, and the
/// advice added to the channel's last-step text.
struct StepEndReason
{
    std::uint8_t Tag = 0;
    std::string_view LongText;
    std::string_view ShortText;
    std::string_view Advice;
    /// The last-step text opens with "Причина завершения: " rather than "Последний ".
    bool ShownAsCause = false;
};

/// The end reason of a step-end record, or nullptr when the tag ends no step.
const StepEndReason *FindStepEndReason(std::uint8_t tag);

/// The channel's last-step text for `reason`: prefix, long text and advice.
std::string LastStepEndText(const StepEndReason &reason);

} // namespace ovalis::device
