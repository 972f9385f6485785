#pragma once

#include "core/catalogue/CatalogueEntry.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The values each catalogue entry must leave in the capability record, written out in full with
// every derived value computed beforehand. An empty optional: the entry leaves the field as it was.

struct ExpectedCurrentRange
{
    double FullScale = 0.0;
    std::string_view Label{};
    double Resolution = 0.0;
    double SweepRateMax = 0.0;
    double SweepRateMin = 0.0;
    std::optional<double> PulseRateMax{};
    std::optional<double> PulseRateMin{};
    double AccuracyPercent = 0.0;
    std::int32_t TestEquivalent = 0;
    double TestCurrent = 0.0;
    std::optional<double> AcAmplitudeMax{};
    std::optional<double> AcAmplitudeMin{};
    std::optional<double> FrequencyMax{};
    std::optional<std::string_view> ImpedanceLabel{};
};

struct ExpectedPotentialRange
{
    double FullScale = 0.0;
    std::string_view Label{};
    std::optional<double> Resolution{};
    double SweepRateMax = 0.0;
    double SweepRateMin = 0.0;
    std::optional<double> PulseRateMax{};
    std::optional<double> PulseRateMin{};
    double AccuracyPercent = 0.0;
    std::optional<double> AcAmplitudeMax{};
    std::optional<double> AcAmplitudeMin{};
    std::optional<double> FrequencyMax{};
};

struct ExpectedResistor
{
    double Resistance = 0.0;
    std::string_view Label{};
};

struct ExpectedModel
{
    ovalis::catalogue::EntryId Id{};
    std::string_view DisplayName{}; ///< as loaded without an instrument
    std::string_view ModelName{};
    std::string_view Hint{};
    std::int32_t ModelCode = 0;
    std::uint8_t NoiseMeter = 0;
    std::int32_t ChannelCount = 0;
    bool MultiChannelLayout = false;
    double MaxCurrent = 0.0;
    double MinRegistrationPeriod = 0.0;
    double MaxRegistrationRate = 0.0;
    double MinChronoStep = 0.0;
    std::int32_t MinPulseStep = 0;
    std::vector<int> Techniques{};
    bool ImpedanceOnlyWithAnalyser = false; ///< technique 8 needs the analyser mark
    std::int32_t TechniqueEntry0 = 0;
    std::int32_t CurrentRangeCount = 0;
    std::optional<std::int32_t> ImpedanceRangeCount{};
    std::int32_t PotentialRangeCount = 0;
    std::int32_t ReferenceResistorCount = 0;
    std::optional<std::uint8_t> AmplifierModeSelectable{};
    std::optional<std::uint8_t> IrCompensationAvailable{};
    std::optional<std::uint8_t> ImpedanceModulePresent{};
    std::optional<std::uint8_t> SelfTestCurrentRange{};
    std::optional<std::uint8_t> OnTheFlyControl{};
    std::optional<std::uint8_t> AutoRangeFloorSelectable{};
    std::optional<double> MinImpedanceFrequency{};
    std::optional<double> MaxFrequencyWithIr{};
    std::optional<double> ImpedanceScaleFactor{};
    std::optional<std::int32_t> AnalyserVariant{};
    std::vector<ExpectedResistor> ReferenceResistors{};
    std::vector<ExpectedCurrentRange> CurrentRanges{};
    std::vector<ExpectedPotentialRange> PotentialRanges{};
    std::optional<int> RangeIndicators{}; ///< empty: the indicators are left alone
};

/// One per catalogue entry, in the order the entries are listed.
const std::vector<ExpectedModel> &expectedModels();
