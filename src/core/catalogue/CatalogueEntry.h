#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace ovalis::catalogue {

/// A dash of the model tables: loading the entry leaves that field as it was.
inline constexpr std::nullopt_t Keep = std::nullopt;

/// The 23 entries; several instruments of one model differ by type code or board type.
enum class EntryId : std::uint8_t {
    Maple4,
    Maple18,
    Maple25,
    Larch9,
    Larch19,
    Larch27,
    Larch30,
    Rowan12,
    Birch10,
    Birch20,
    Willow5,
    Willow15,
    Hazel6,
    Hazel14,
    Alder11,
    Spruce24,
    Cedar32,
    PoplarBoard3,
    PoplarBoard16,
    JuniperBoard28,
    Catalpa22,
    Magnolia23,
    Sumac26,
};

inline constexpr int EntryCount = 23;

enum class Layout : std::uint8_t { SingleChannel, MultiChannel };

/// How the serial number of the connected instrument adjusts an entry.
enum class SerialOverride : std::uint8_t {
    None,
    /// Serial number 23 carries an impedance scale of 0.993.
    ImpedanceScaleOfSerial23,
    /// Later analyser boards: a larger AC amplitude on potential range 1, and 2 MHz for
    /// serial number 20.
    BirchAnalyserBoards,
};

/// Divisors of the values derived from a current range's full scale and sweep rate.
struct DerivedRangeRule
{
    double ResolutionDivisorRange1 = 0.0;
    double ResolutionDivisorOthers = 0.0;
    double SweepRateMinDivisor = 0.0;
};

/// One current range as listed; Resolution and SweepRateMin are derived unless fixed here.
struct CurrentRangeRow
{
    double FullScale = 0.0; ///< A
    std::string_view Label{};
    double SweepRateMax = 0.0; ///< A/s
    std::optional<double> PulseRateMax{}; ///< A/s
    std::optional<double> PulseRateMin{}; ///< A/s
    double AccuracyPercent = 0.0;
    std::int32_t TestEquivalent = 0;
    double TestCurrent = 0.0; ///< A
    std::optional<double> FixedResolution{}; ///< A
    std::optional<double> FixedSweepRateMin{}; ///< A/s
};

/// The impedance columns of one current range; AcAmplitudeMin is AcAmplitudeMax / 1000.
struct CurrentAcRow
{
    double AcAmplitudeMax = 0.0; ///< A
    double FrequencyMax = 0.0; ///< Hz
    std::string_view ImpedanceLabel{};
};

/// One potential range. Where AcAmplitudeMax is given and no fixed minimum, the minimum is
/// AcAmplitudeMax / 1000.
struct PotentialRangeRow
{
    double FullScale = 0.0; ///< V
    std::string_view Label{};
    std::optional<double> Resolution{}; ///< V
    double SweepRateMax = 0.0; ///< V/s
    double SweepRateMin = 0.0; ///< V/s
    std::optional<double> PulseRateMax{}; ///< V/s
    std::optional<double> PulseRateMin{}; ///< V/s
    double AccuracyPercent = 0.0;
    std::optional<double> AcAmplitudeMax{}; ///< V
    std::optional<double> FrequencyMax{}; ///< Hz
    std::optional<double> FixedAcAmplitudeMin{}; ///< V
};

struct ResistorRow
{
    double Resistance = 0.0; ///< ohm
    std::string_view Label{};
};

/// Everything one entry loads into the capability record; an empty optional is a field the
/// entry leaves as it was.
struct CatalogueEntry
{
    std::string_view Name{}; ///< "Maple (18)", for messages and tests
    Layout MainLayout = Layout::SingleChannel;
    std::string_view Description{};
    std::string_view ModelName{};
    std::string_view Hint{}; ///< hint of the instrument caption
    std::int32_t ModelCode = 0;
    std::uint8_t NoiseMeter = 0;
    std::int32_t ChannelCount = 0;

    double MaxCurrent = 0.0; ///< A
    double MinRegistrationPeriod = 0.0; ///< ms
    double MaxRegistrationRate = 0.0; ///< points/s
    double MinChronoStep = 0.0; ///< ms
    std::int32_t MinPulseStep = 0; ///< µs
    /// Bit k set: technique (ModeKind) k is offered, k = 1..9.
    std::uint16_t Techniques = 0;
    /// Impedance (ModeKind 8) is offered only when the analyser is marked at load time.
    bool ImpedanceOnlyWithAnalyser = false;
    std::int32_t TechniqueEntry0 = 0;

    std::uint8_t AmplifierModeSelectable = 0;
    std::optional<std::uint8_t> IrCompensationAvailable{};
    std::optional<std::uint8_t> ImpedanceModulePresent{};
    std::uint8_t SelfTestCurrentRange = 0;
    std::uint8_t OnTheFlyControl = 0;
    std::uint8_t AutoRangeFloorSelectable = 0;
    std::optional<double> MinImpedanceFrequency{}; ///< Hz
    /// Hz; stored last of all, after the capability text and the service access code.
    std::optional<double> FinalMinImpedanceFrequency{};
    std::optional<double> MaxFrequencyWithIr{}; ///< Hz
    std::optional<double> ImpedanceScaleFactor{};
    std::optional<std::int32_t> AnalyserVariant{};

    std::optional<std::int32_t> ImpedanceRangeCount{};
    std::int32_t ReferenceResistorCount = 0;
    DerivedRangeRule Derived;
    std::span<const CurrentRangeRow> CurrentRanges{};
    std::span<const CurrentAcRow> CurrentAc{};
    std::span<const PotentialRangeRow> PotentialRanges{};
    std::span<const ResistorRow> ReferenceResistors{};

    /// How many of the main window's current-range indicators show range labels; the rest are
    /// cleared. Empty: the indicators are left as they are.
    std::optional<int> RangeIndicators{};
    SerialOverride Serial = SerialOverride::None;
};

/// Bit mask of the listed techniques.
constexpr std::uint16_t techniques(std::initializer_list<int> kinds)
{
    std::uint16_t mask = 0;
    for (int kind : kinds)
        mask = static_cast<std::uint16_t>(mask | (1u << kind));
    return mask;
}

/// The entry; every EntryId has one.
const CatalogueEntry &catalogueEntry(EntryId id);
/// All entries, in EntryId order.
std::span<const CatalogueEntry> catalogueEntries();

} // namespace ovalis::catalogue
