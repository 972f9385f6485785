#pragma once

#include "core/common/Result.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/service/ConstantsBlock.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ovalis::service {

/// The converters' middle code: the zero calibration's first guess of every offset.
constexpr std::int64_t MidCode = 32768;
/// The set value above the DAC offset that the potential calibration applies, in codes.
constexpr std::int64_t PotentialGainStep = 16000;
/// Range of the shift-offset track bars; their middle stands for the offset 32768.
constexpr int TrackBarMax = 1500;
/// The most points a test spectrum takes.
constexpr int TestSpectrumMaxPoints = 1000;

/// The current set above the DAC current offset during the gain calibration of current range
/// k: 5000 codes on range 1, 20000 on every other.
std::int64_t currentGainStep(int k);

/// The DAC offset that should give the ADC offset, from set code x, the ADC offset stored in
/// the instrument and the raw count read at x. A higher code raises the count on instrument
/// family 1 (the 240-byte form) and lowers it on the others.
std::int64_t zeroDacCorrection(
        BlockForm form, std::int64_t x, std::int64_t storedAdcOffset, std::int64_t raw);

/// ADC and DAC gains of one range, rounded to the nearest integer.
struct GainPair
{
    std::int64_t Adc = 0;
    std::int64_t Dac = 0;

    friend bool operator==(const GainPair &, const GainPair &) = default;
};

/// Gains of a potential range in 1e-10 V per count, from the voltage measured outside (V), the
/// raw count read and the stored ADC offset. A count equal to the offset is refused.
Result<GainPair> potentialGains(double volts, std::int64_t raw, std::int64_t storedAdcOffset);

/// Gains of current range k (units 10^(2-k) pA per count), from the current measured outside
/// (A), the raw count and the stored ADC current offset. A count equal to the offset is
/// refused.
Result<GainPair> currentGains(
        int k, double amperes, std::int64_t raw, std::int64_t storedAdcOffset);

/// The divisor of the reference value's prefix box: item 0 (no prefix) 1, "м" 1e3, "мк" 1e6,
/// "н" 1e9.
double referencePrefixDivisor(int itemIndex);

/// The shift-offset track bars: offset = position + 32768 - 750.
std::int64_t shiftOffsetFromTrackBar(int position);
int trackBarFromShiftOffset(std::int64_t offset);
/// The backup file's shift offsets are centred on 2048 instead.
int trackBarFromBackupOffset(std::int64_t offset);

/// The gain steppers: "\/" gives gain x M / 1000, "/\" gain x 1000 / M, each rounded; M = 0
/// is refused for "/\".
Result<std::int64_t> gainStepDown(std::int64_t gain, std::int64_t m);
Result<std::int64_t> gainStepUp(std::int64_t gain, std::int64_t m);

/// Ohms per unit of the analyser's count ratio for potential range j and current range k, from
/// channel 1's ADC gains. On chassis 25 the numerator is the gain of potential range 4 and
/// range j = 1 doubles the result. A current gain of 0 gives 10^k.
double rangeScale(const instrument::DeviceConstants &constants,
        const instrument::DeviceConfig &config, int j, int k);

/// The correction variant: 1 above the model's analyser variant, else 2.
int correctionVariant(int k, int analyserVariant);

/// The frequencies of a sweep from `fmaxHz` down by factor `step` while above 100 Hz, at most
/// TestSpectrumMaxPoints of them. A step at or below 1 would never end and is refused.
Result<std::vector<double>> sweepFrequencies(double fmaxHz, double step);

/// The analyser grid's typical values: rows 1..6 of columns 1..4.
extern const std::array<std::array<double, 4>, 6> TypicalAnalyserValues;
constexpr std::int64_t TypicalShiftOffset = 2048;
constexpr std::int64_t TypicalShiftGain = 3200;

} // namespace ovalis::service
