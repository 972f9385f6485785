/*
 * Picks the catalogue entry that matches an instrument's identity and copies it into the shared
 * capability record, telling the windows about it through the sink. SelectModelByChassisCode turns
 * the chassis code, and for some chassis the board of channel 1, into an entry id and passes it to
 * FillModelCapabilities, which can also be called directly with an id. Loading is an ordered
 * sequence: scalars come before techniques, ranges before the serial number corrections and
 * indicator labels, and the impedance frequency limit is settled at the very end. Optional values
 * that an entry leaves empty are skipped, so the record still holds what the previous load put
 * there.
 */
#include "core/catalogue/ModelCatalogue.h"

#include "core/common/NumericHelpers.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>
#include <span>
#include <string>

namespace ovalis::catalogue {

namespace {

    // Every model allows the same longest time setting and synthesises sweeps at the same rate.
    constexpr double CommonMaxTimeSetting = 4.1e8; // s
    constexpr std::int32_t CommonSweepSynthesisRate = 4000; // steps/s
    // Serves both as a bit number in CatalogueEntry::Techniques and as an index into
    // TechniqueAvailable.
    constexpr int ImpedanceModeKind = 8;
    // Gives the smallest AC amplitude from the largest: 0.06 A becomes 6e-5 A. A potential range
    // with a fixed minimum bypasses it.
    constexpr double AcAmplitudeMinDivisor = 1000;

    // One row of a lookup table. Key is a chassis type code in the first table and a board type in
    // the second, so equal numbers in the two tables are unrelated.
    struct Selector
    {
        std::int32_t Key;
        EntryId Entry;
    };

    // Codes 8 and 17 are absent because entryForChassis sends them to the board table. The first
    // match wins, so a key must appear once; the order of rows does not matter.
    constexpr Selector ByChassisTypeCode[] = {
            {4, EntryId::Maple4},
            {18, EntryId::Maple18},
            {25, EntryId::Maple25},
            {9, EntryId::Larch9},
            {19, EntryId::Larch19},
            {27, EntryId::Larch27},
            {30, EntryId::Larch30},
            {12, EntryId::Rowan12},
            {10, EntryId::Birch10},
            {20, EntryId::Birch20},
            {5, EntryId::Willow5},
            {15, EntryId::Willow15},
            {6, EntryId::Hazel6},
            {14, EntryId::Hazel14},
            {11, EntryId::Alder11},
            {24, EntryId::Spruce24},
            {32, EntryId::Cedar32},
            {22, EntryId::Catalpa22},
            {23, EntryId::Magnolia23},
            {26, EntryId::Sumac26},
    };

    // The eight-channel chassis (codes 8 and 17) carries different boards.
    constexpr Selector ByChannel1Board[] = {
            {3, EntryId::PoplarBoard3},
            {16, EntryId::PoplarBoard16},
            {28, EntryId::JuniperBoard28},
    };

    // Leaves the field untouched when the value is empty, which is how Keep takes effect. The cast
    // lets the record's field type differ from the entry's.
    template <typename T, typename U> void setIfGiven(T &field, const std::optional<U> &value)
    {
        if (value)
            field = static_cast<T>(*value);
    }

} // namespace

// The whole text must match, so a surrounding space defeats it. The function only writes the lower
// limit; a higher one returns when an entry with its own MinImpedanceFrequency is loaded.
void applyServiceAccessCode(instrument::DeviceConfig &config, std::string_view passwordText)
{
    if (passwordText == ServiceAccessCode)
        config.MinImpedanceFrequency = ServiceMinImpedanceFrequency;
}

// Chassis 17 with board 28 gives JuniperBoard28. Chassis 28 gives nothing, because 28 is a key of
// the board table alone.
std::optional<EntryId> entryForChassis(std::int32_t chassisTypeCode, std::uint8_t channel1Board)
{
    const bool eightChannel = chassisTypeCode == 8 || chassisTypeCode == 17;
    const std::span<const Selector> table = eightChannel
            ? std::span<const Selector>(ByChannel1Board)
            : std::span<const Selector>(ByChassisTypeCode);
    const std::int32_t key = eightChannel ? channel1Board : chassisTypeCode;
    for (const Selector &selector : table) {
        if (selector.Key == key)
            return selector.Entry;
    }
    return std::nullopt;
}

// Keeps references, so the record, the state and the sink must outlive the catalogue.
ModelCatalogue::ModelCatalogue(
        instrument::DeviceConfig &config, device::SharedState &state, ModelLoadSink &sink)
    : m_config(config),
      m_state(state),
      m_sink(sink)
{ }

// Returns the loaded id, or empty when nothing matched; the record then still describes the model
// loaded before.
std::optional<EntryId> ModelCatalogue::SelectModelByChassisCode()
{
    const std::int32_t code = m_config.ChassisTypeCode;
    const std::uint8_t board = m_state.ChannelBoardType[1].load();
    // The board is read once into a local, so the lookup and the log message use the same value.
    // For a chassis other than 8 and 17 it has no effect.
    const std::optional<EntryId> id = entryForChassis(code, board);
    if (id) {
        FillModelCapabilities(*id);
    } else if (code == 8 || code == 17) {
        m_state.Log.AddLogLine("Неизвестный тип платы канала 1: " + std::to_string(board)
                        + ". Параметры прибора не загружены",
                1);
    } else {
        m_state.Log.AddLogLine("Неизвестный тип прибора: " + std::to_string(code)
                        + ". Параметры прибора не загружены",
                1);
    }
    m_sink.ArrangeMainLayout();
    m_sink.setInstrumentCaptionColour(CaptionColour::Blue);
    return id;
}

// The order of the steps matters, since later ones read or overwrite what earlier ones stored.
void ModelCatalogue::FillModelCapabilities(EntryId id)
{
    const CatalogueEntry &entry = catalogueEntry(id);
    applyLayout(entry);

    m_config.ModelCode = entry.ModelCode;
    m_config.NoiseMeter = entry.NoiseMeter;
    // The link state is sampled here, so the name does not follow a later connect or disconnect
    // until a model is loaded again.
    m_config.DisplayName = std::string(entry.Description)
            + (m_state.LinkUp.load() ? ", SN " + m_config.SerialText : std::string(", ВИРТУАЛЬНО"));
    m_config.ModelName = std::string(entry.ModelName);
    m_sink.setInstrumentCaptionHint(entry.Hint);

    setScalars(entry);
    // Again, now that the layout can see the new channel count and run-control option.
    applyLayout(entry);
    m_sink.setMinChronoStepCaption(m_config.MinChronoStep);
    // Must follow setScalars, which may have just changed ImpedanceModulePresent.
    setTechniques(entry);
    fillRanges(entry);
    // Must follow setScalars and fillRanges, which would otherwise overwrite the corrected values.
    applySerialOverride(entry);
    labelRangeIndicators(entry);
    if (entry.AnalyserVariant)
        m_sink.setAnalyserVariant(*entry.AnalyserVariant);

    // Must follow setScalars, which may store the entry's ordinary limit in the same field.
    applyServiceAccessCode(m_config, m_sink.servicePasswordText());
    m_sink.ShowDeviceConfig();
    // Maple (25) is the entry that fills this, with 2e-5 Hz, so it ends at that limit whether or
    // not the access code was entered.
    setIfGiven(m_config.MinImpedanceFrequency, entry.FinalMinImpedanceFrequency);
}

void ModelCatalogue::applyLayout(const CatalogueEntry &entry)
{
    if (entry.MainLayout == Layout::MultiChannel)
        m_sink.LayoutMultiChannel();
    else
        m_sink.LayoutSingleChannel();
}

// Plain assignments replace the previous model's value, while setIfGiven may keep it.
void ModelCatalogue::setScalars(const CatalogueEntry &entry)
{
    instrument::DeviceConfig &c = m_config;
    c.MaxRegistrationRate = entry.MaxRegistrationRate;
    c.MinRegistrationPeriod = entry.MinRegistrationPeriod;
    c.ChannelCount = entry.ChannelCount;
    c.MaxTimeSetting = CommonMaxTimeSetting;
    c.MinChronoStep = entry.MinChronoStep;
    c.MinPulseStep = entry.MinPulseStep;
    c.SweepSynthesisRate = CommonSweepSynthesisRate;
    c.VoltageSourceAvailable = 0;
    c.AmplifierModeSelectable = entry.AmplifierModeSelectable;
    setIfGiven(c.IrCompensationAvailable, entry.IrCompensationAvailable);
    setIfGiven(c.ImpedanceModulePresent, entry.ImpedanceModulePresent);
    c.SelfTestCurrentRange = entry.SelfTestCurrentRange;
    c.OnTheFlyControl = entry.OnTheFlyControl;
    c.AutoRangeFloorSelectable = entry.AutoRangeFloorSelectable;
    setIfGiven(c.MinImpedanceFrequency, entry.MinImpedanceFrequency);
    setIfGiven(c.MaxFrequencyWithIr, entry.MaxFrequencyWithIr);
    setIfGiven(c.ImpedanceScaleFactor, entry.ImpedanceScaleFactor);
    // Element 0 holds a number from the entry, such as 4 or 10, rather than an on/off flag.
    // setTechniques starts at 1 and so preserves it.
    c.TechniqueAvailable[0] = entry.TechniqueEntry0;
}

// Clears the flags first, so a technique of the previous model cannot linger. A mask of 62 (bits 1
// to 5) then switches on kinds 1 to 5.
void ModelCatalogue::setTechniques(const CatalogueEntry &entry)
{
    for (std::size_t kind = 1; kind < m_config.TechniqueAvailable.size(); ++kind)
        m_config.TechniqueAvailable[kind] = 0;
    for (int kind = 1; kind <= 15; ++kind) {
        if ((entry.Techniques & (1u << kind)) == 0)
            continue;
        // Models whose analyser is optional offer impedance only when this instrument (or the
        // one before it) was marked as having one.
        if (kind == ImpedanceModeKind && entry.ImpedanceOnlyWithAnalyser
                && m_config.ImpedanceModulePresent != 1)
            continue;
        m_config.TechniqueAvailable[static_cast<std::size_t>(kind)] = 1;
    }
}

// Ranges are numbered from 1, and table row order decides the number. Slots beyond the new count
// are not cleared, so readers must respect the stored counts.
void ModelCatalogue::fillRanges(const CatalogueEntry &entry)
{
    int n = 0;
    for (const CurrentRangeRow &row : entry.CurrentRanges) {
        ++n;
        instrument::CurrentRangeSpec &range = m_config.currentRange(n);
        range.FullScale = row.FullScale;
        range.Label = std::string(row.Label);
        const double divisor = n == 1 ? entry.Derived.ResolutionDivisorRange1
                                      : entry.Derived.ResolutionDivisorOthers;
        // For Maple, range 1 gets 3 / 10000 = 0.0003 A and range 2 gets 0.2 / 20000 = 1e-5 A. A
        // fixed resolution is stored without rounding.
        range.Resolution =
                row.FixedResolution.value_or(common::RoundSignificant5(row.FullScale / divisor));
        range.SweepRateMax = row.SweepRateMax;
        range.SweepRateMin = row.FixedSweepRateMin.value_or(
                row.SweepRateMax / entry.Derived.SweepRateMinDivisor);
        setIfGiven(range.PulseRateMax, row.PulseRateMax);
        setIfGiven(range.PulseRateMin, row.PulseRateMin);
        range.AccuracyPercent = row.AccuracyPercent;
        range.TestEquivalent = row.TestEquivalent;
        range.TestCurrent = row.TestCurrent;
    }
    m_config.CurrentRangeCount = n;

    n = 0;
    // This table may be shorter than the current ranges; Maple (18) has six rows for nine ranges,
    // and the AC fields of ranges 7 to 9 stay as they were.
    for (const CurrentAcRow &row : entry.CurrentAc) {
        instrument::CurrentRangeSpec &range = m_config.currentRange(++n);
        range.AcAmplitudeMax = row.AcAmplitudeMax;
        range.AcAmplitudeMin = row.AcAmplitudeMax / AcAmplitudeMinDivisor;
        range.FrequencyMax = row.FrequencyMax;
        range.ImpedanceLabel = std::string(row.ImpedanceLabel);
    }
    setIfGiven(m_config.ImpedanceRangeCount, entry.ImpedanceRangeCount);

    n = 0;
    for (const PotentialRangeRow &row : entry.PotentialRanges) {
        instrument::PotentialRangeSpec &range = m_config.potentialRange(++n);
        range.FullScale = row.FullScale;
        range.Label = std::string(row.Label);
        setIfGiven(range.Resolution, row.Resolution);
        range.SweepRateMax = row.SweepRateMax;
        range.SweepRateMin = row.SweepRateMin;
        setIfGiven(range.PulseRateMax, row.PulseRateMax);
        setIfGiven(range.PulseRateMin, row.PulseRateMin);
        range.AccuracyPercent = row.AccuracyPercent;
        // With no maximum given, the minimum is left alone too, so the pair stays consistent.
        // Maple (25) has 0.8 V with a fixed minimum of 0.0005 V instead of the derived 0.0008 V.
        if (row.AcAmplitudeMax) {
            range.AcAmplitudeMax = *row.AcAmplitudeMax;
            range.AcAmplitudeMin =
                    row.FixedAcAmplitudeMin.value_or(*row.AcAmplitudeMax / AcAmplitudeMinDivisor);
        }
        setIfGiven(range.FrequencyMax, row.FrequencyMax);
    }
    m_config.PotentialRangeCount = n;

    m_config.MaxCurrent = entry.MaxCurrent;
    n = 0;
    for (const ResistorRow &row : entry.ReferenceResistors) {
        instrument::ReferenceResistor &resistor = m_config.referenceResistor(++n);
        resistor.Resistance = row.Resistance;
        resistor.Label = std::string(row.Label);
    }
    m_config.ReferenceResistorCount = entry.ReferenceResistorCount;
}

void ModelCatalogue::applySerialOverride(const CatalogueEntry &entry)
{
    const std::int32_t serial = m_sink.instrumentSerialNumber();
    switch (entry.Serial) {
    case SerialOverride::None:
        break;
    case SerialOverride::ImpedanceScaleOfSerial23:
        if (serial == 23)
            m_config.ImpedanceScaleFactor = 0.993;
        break;
    case SerialOverride::BirchAnalyserBoards:
        // The minimum is written along with the maximum because fillRanges has already derived
        // 0.001 V from the table's 1 V.
        if (serial >= 20 || serial == 3 || serial == 8 || serial == 9) {
            m_config.potentialRange(1).AcAmplitudeMax = 0.5;
            m_config.potentialRange(1).AcAmplitudeMin = 0.0005;
        }
        // Serial number 20 also meets the condition above, so it receives both the new amplitude
        // and 2 MHz.
        if (serial == 20) {
            constexpr double TwoMegahertz = 2e6;
            m_config.potentialRange(1).FrequencyMax = TwoMegahertz;
            for (int n = 1; n <= 6; ++n)
                m_config.currentRange(n).FrequencyMax = TwoMegahertz;
        }
        break;
    }
}

// Empty sends nothing to the window, while 0 sends nine blank texts. A value of 8 labels eight
// indicators and blanks the ninth.
void ModelCatalogue::labelRangeIndicators(const CatalogueEntry &entry)
{
    if (!entry.RangeIndicators)
        return;
    RangeIndicatorTexts texts;
    // A model without current ranges (the noise meter Catalpa) labels none: range 1 would
    // still hold the label of the model loaded before it.
    const int labelled = std::min(*entry.RangeIndicators, m_config.CurrentRangeCount);
    for (int k = 1; k <= labelled; ++k)
        texts[static_cast<std::size_t>(k - 1)] = m_config.currentRange(k).Label;
    m_sink.setCurrentRangeIndicators(texts);
}

} // namespace ovalis::catalogue
