#pragma once

#include "core/common/Result.h"
#include "core/device/DeviceEventLog.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace ovalis::device {

inline constexpr std::size_t WorkProgramSize = 361;

/// One step of a job as the instrument executes it: the common header in bytes 0-53, the
/// technique block in bytes 54-350 and the reference flags in byte 358, big-endian. Bytes no
/// technique uses are 0.
using WorkProgramImage = std::array<std::uint8_t, WorkProgramSize>;

/// The instrument's sweep clock, Hz.
inline constexpr double SweepClockHz = 58'982'400.0;

/// The decimal form of a rate: Mantissa in (1e4, 1e5] for rates in (1e-15, 1e5], and the
/// decade Exponent 1..20 that places it.
struct RateMantissaCode
{
    std::int64_t Mantissa = 0;
    std::uint8_t Exponent = 0;
};

/// The RateMantissa of a >= 0; refused when the mantissa has no 64-bit integer.
Result<RateMantissaCode> RateMantissa(double a);

/// A sweep rate in clock ticks per DAC step.
struct SweepRate
{
    double Ticks = 0.0; ///< t before rounding, as the trace file shows it
    std::int64_t RoundedTicks = 0; ///< the signed tick count the wire carries, offset-64
    std::int64_t StepMultiplier = 1; ///< N: DAC steps taken at once
};

/// The SweepRateCode of rate v (V/s or A/s, not 0) with DAC step g (V or A, not 0) and
/// threshold T: a sweep faster than T ticks per step takes N steps at once. `pulse` gives the
/// pulse-sweep variant (N at least 1, t signed as v).
Result<SweepRate> SweepRateCode(double v, double g, double threshold, bool pulse);

/// The sampling of one pulse of a pulse technique.
struct PulseSamplingCode
{
    std::uint16_t PointsPerPulse = 0;
    std::uint16_t Interval = 0; ///< 22 x the sampling interval
};

/// The PulseSampling of a pulse x µs long.
PulseSamplingCode PulseSampling(double x);

/// The impedance amplitude as the DAC code of byte 80 and the fine-amplitude switch of byte 81.
struct AmplitudeBytes
{
    std::uint8_t DacCode = 0;
    std::uint8_t Fine = 0;
};

/// The AmplitudeCode of y, the amplitude as a fraction of the range's largest.
AmplitudeBytes AmplitudeCode(double y, std::int32_t chassisTypeCode);

/// Reads the mode file `modeFile` (logging its opening and reading), encodes it as step `step`
/// and, for a cyclic sweep with ticks, replaces `baseFolder`/t.txt. A file that cannot be read or
/// encoded, or a trace that cannot be written, refuses the build with the message to show.
Result<WorkProgramImage> BuildWorkProgramImage(const std::filesystem::path &modeFile,
        std::uint8_t step, const instrument::DeviceConfig &config,
        const instrument::DeviceConstants &constants, const std::filesystem::path &baseFolder,
        DeviceEventLog &log);

} // namespace ovalis::device
