#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ovalis::instrument {

/// One internal test equivalent of the instrument.
struct ReferenceResistor
{
    double Resistance = 0.0; ///< ohm; entry 1 is the self-test's potential-check resistor
    std::string Label; ///< UTF-8, e.g. "5 Ом"
};

/// One current range; the finest range is last.
struct CurrentRangeSpec
{
    double FullScale = 0.0; ///< A
    std::string Label; ///< UTF-8
    double Resolution = 0.0; ///< A
    double SweepRateMax = 0.0; ///< A/s
    double SweepRateMin = 0.0; ///< A/s
    double PulseRateMax = 0.0; ///< A/s
    double PulseRateMin = 0.0; ///< A/s
    double AccuracyPercent = 0.0;
    std::int32_t TestEquivalent = 0; ///< 1-based entry of ReferenceResistors
    double TestCurrent = 0.0; ///< A
    double AcAmplitudeMax = 0.0; ///< A
    double AcAmplitudeMin = 0.0; ///< A
    double FrequencyMax = 0.0; ///< Hz
    std::string ImpedanceLabel; ///< UTF-8
};

/// One potential range; the widest range is first.
struct PotentialRangeSpec
{
    double FullScale = 0.0; ///< V
    std::string Label; ///< UTF-8
    double Resolution = 0.0; ///< V
    double SweepRateMax = 0.0; ///< V/s
    double SweepRateMin = 0.0; ///< V/s
    double PulseRateMax = 0.0; ///< V/s
    double PulseRateMin = 0.0; ///< V/s
    double AccuracyPercent = 0.0;
    double AcAmplitudeMax = 0.0; ///< V
    double AcAmplitudeMin = 0.0; ///< V
    double FrequencyMax = 0.0; ///< Hz
};

/// The instrument the program works with: the connected one or the chosen virtual model.
/// Written by the user-interface thread only, and only while the device thread is not running
/// (connection, virtual-model choice); the device thread reads it without locks.
/// Range and resistor tables are 1-based through the accessors; entries beyond the counts keep
/// whatever an earlier model left there and are never read.
struct DeviceConfig
{
    static constexpr int MaxCurrentRanges = 10;
    static constexpr int MaxPotentialRanges = 10;
    static constexpr int MaxReferenceResistors = 5;
    static constexpr int MaxTechniqueIndex = 50;

    std::string DisplayName;
    std::string ModelName;
    std::string SerialText;
    /// The serial number the connection read from the instrument's constants; unset when no
    /// constants reply came at this connection, so that a number never read is never compared.
    std::optional<std::int32_t> SerialNumber;
    std::int32_t ChassisTypeCode = 0;
    std::int32_t ModelCode = 0;
    std::uint8_t NoiseMeter = 0;
    double MaxCurrent = 0.0; ///< A
    double MaxTimeSetting = 0.0; ///< s
    std::uint8_t SchedulerOption = 0;
    double MinRegistrationPeriod = 0.0; ///< ms
    double MaxRegistrationRate = 0.0; ///< points/s
    std::int32_t ChannelCount = 0;
    std::array<std::int32_t, MaxTechniqueIndex + 1> TechniqueAvailable{}; ///< by ModeKind 0..50
    std::int32_t CurrentRangeCount = 0;
    std::int32_t ImpedanceRangeCount = 0;
    std::int32_t PotentialRangeCount = 0;
    std::int32_t ReferenceResistorCount = 0;
    std::uint8_t AmplifierModeSelectable = 0;
    std::uint8_t IrCompensationAvailable = 0;
    std::uint8_t ImpedanceModulePresent = 0;
    std::uint8_t VoltageSourceAvailable = 0;
    std::int32_t SweepSynthesisRate = 0; ///< steps/s
    double MinChronoStep = 0.0; ///< ms
    std::int32_t MinPulseStep = 0; ///< µs
    std::uint8_t InstrumentFamily = 0; ///< 1 or 2
    std::int32_t BaudMultiplier = 0; ///< port speed = BaudMultiplier x 115200
    double MinImpedanceFrequency = 0.0; ///< Hz
    double MaxFrequencyWithIr = 0.0; ///< Hz
    std::uint8_t SelfTestCurrentRange = 0;
    std::uint8_t OnTheFlyControl = 0;
    std::uint8_t AutoRangeFloorSelectable = 0;
    double ImpedanceScaleFactor = 0.0;
    std::array<ReferenceResistor, MaxReferenceResistors> ReferenceResistors{};
    std::array<CurrentRangeSpec, MaxCurrentRanges> CurrentRanges{};
    std::array<PotentialRangeSpec, MaxPotentialRanges> PotentialRanges{};

    /// Range n, 1-based; n must lie in 1..MaxCurrentRanges.
    CurrentRangeSpec &currentRange(int n);
    const CurrentRangeSpec &currentRange(int n) const;
    PotentialRangeSpec &potentialRange(int n);
    const PotentialRangeSpec &potentialRange(int n) const;
    ReferenceResistor &referenceResistor(int n);
    const ReferenceResistor &referenceResistor(int n) const;

    /// True when n is a range of the loaded model (1..count), the only ones a reader may use.
    bool hasCurrentRange(int n) const
    {
        return n >= 1 && n <= CurrentRangeCount && n <= MaxCurrentRanges;
    }

    bool hasPotentialRange(int n) const
    {
        return n >= 1 && n <= PotentialRangeCount && n <= MaxPotentialRanges;
    }
};

/// How the connection identifies an instrument in DeviceConfig::SerialText: its chassis type code,
/// the board type of channel 1 and the serial number of its constants, in decimal, joined by "-";
/// a serial number that was not read shows as "?".
std::string serialText(std::int32_t chassisTypeCode, std::int32_t boardType,
        std::optional<std::int32_t> serialNumber);

} // namespace ovalis::instrument
