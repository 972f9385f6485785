/*
 * Loads every catalogue entry into a record full of marker values and compares the result, field
 * by field, with the row written out for that entry in expectedModels. A field the row gives must
 * hold the row's value, and a field it leaves empty must still hold its marker. Table rows past
 * the end of the entry's own ranges are held to the same rule, and the order of the window calls
 * is checked last.
 */
#include "CatalogueFixture.h"
#include "ExpectedModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace ovalis;
using catalogue::EntryId;

namespace {

// Every field of the record holds one of these before the load, so a field the entry does not
// set is seen to keep its value. The analyser mark is 1, so optional impedance is offered.
constexpr double OldNumber = -777.0;
// A marker only works while no entry sets a field to that same value; otherwise a field that was
// written could not be told from one that was left alone.
constexpr std::int32_t OldInt = -7;
constexpr std::uint8_t OldByte = 77;
const std::string OldText = "прежнее значение";

// Has to cover each field the test compares with a marker, so a new field of the record needs a
// value here before its check can mean anything.
instrument::DeviceConfig recordFullOfOldValues()
{
    instrument::DeviceConfig c;
    c.DisplayName = c.ModelName = c.SerialText = OldText;
    c.ChassisTypeCode = c.ModelCode = c.ChannelCount = OldInt;
    c.CurrentRangeCount = c.ImpedanceRangeCount = c.PotentialRangeCount = OldInt;
    c.ReferenceResistorCount = c.SweepSynthesisRate = c.MinPulseStep = c.BaudMultiplier = OldInt;
    c.NoiseMeter = c.SchedulerOption = c.AmplifierModeSelectable = OldByte;
    c.IrCompensationAvailable = c.VoltageSourceAvailable = c.InstrumentFamily = OldByte;
    c.SelfTestCurrentRange = c.OnTheFlyControl = c.AutoRangeFloorSelectable = OldByte;
    // The exception among the markers: 1 instead of 77, so the check of this field has to pass 1
    // as the old value.
    c.ImpedanceModulePresent = 1;
    c.MaxCurrent = c.MaxTimeSetting = c.MinRegistrationPeriod = c.MaxRegistrationRate = OldNumber;
    c.MinChronoStep = c.MinImpedanceFrequency = c.MaxFrequencyWithIr = OldNumber;
    c.ImpedanceScaleFactor = OldNumber;
    c.TechniqueAvailable.fill(OldInt);
    for (auto &r : c.ReferenceResistors)
        r = {OldNumber, OldText};
    // The values go to the members by position, so this list must follow the order in which the
    // range declares them. OldInt in the ninth place is TestEquivalent, and the last text is
    // ImpedanceLabel.
    for (auto &r : c.CurrentRanges)
        r = {OldNumber, OldText, OldNumber, OldNumber, OldNumber, OldNumber, OldNumber, OldNumber,
                OldInt, OldNumber, OldNumber, OldNumber, OldNumber, OldText};
    for (auto &r : c.PotentialRanges)
        r = {OldNumber, OldText, OldNumber, OldNumber, OldNumber, OldNumber, OldNumber, OldNumber,
                OldNumber, OldNumber, OldNumber};
    return c;
}

// Values are written with ten significant digits; derived ones must agree to 1e-9 relative.
void expectNumber(const char *field, double actual, std::optional<double> expected)
{
    SCOPED_TRACE(field);
    // The tolerance scales with the expected value: 50000 may be off by 5e-5, and an expected 0
    // must match exactly. With no expected value the marker must be there unchanged.
    if (expected)
        EXPECT_NEAR(actual, *expected, std::abs(*expected) * 1e-9);
    else
        EXPECT_EQ(actual, OldNumber);
}

// The old value is an argument because integer fields do not share one marker. It must have the
// same type as the field, since both decide T, while the expected value may be of another type.
template <typename T, typename U>
void expectInteger(const char *field, T actual, std::optional<U> expected, T old)
{
    SCOPED_TRACE(field);
    EXPECT_EQ(actual, expected ? static_cast<T>(*expected) : old);
}

void expectText(
        const char *field, const std::string &actual, std::optional<std::string_view> expected)
{
    SCOPED_TRACE(field);
    EXPECT_EQ(actual, expected ? std::string(*expected) : OldText);
}

// Reads a field from a row that may be missing. A null row gives an empty optional, which the
// expect functions take as \"still holds the old value\".
template <typename E, typename T> std::optional<T> value(const E *e, T E::*field)
{
    return e ? std::optional<T>(e->*field) : std::nullopt;
}

// Chosen for fields that are already optional, so the result is not an optional inside an
// optional. A missing row and an empty field come out the same, as both mean that the entry leaves
// the value alone.
template <typename E, typename T> std::optional<T> value(const E *e, std::optional<T> E::*field)
{
    return e ? e->*field : std::nullopt;
}

// A null expectation: a range beyond the entry's table, which must keep every old value.
template <typename Spec, typename Expected> void expectRange(const Spec &a, const Expected *e)
{
    // The same lines serve current and potential ranges because the shared fields have the same
    // names. Where a field is plain in one row type and optional in the other, as Resolution is,
    // the matching overload of value is picked.
    expectNumber("FullScale", a.FullScale, value(e, &Expected::FullScale));
    expectText("Label", a.Label, value(e, &Expected::Label));
    expectNumber("Resolution", a.Resolution, value(e, &Expected::Resolution));
    expectNumber("SweepRateMax", a.SweepRateMax, value(e, &Expected::SweepRateMax));
    expectNumber("SweepRateMin", a.SweepRateMin, value(e, &Expected::SweepRateMin));
    expectNumber("PulseRateMax", a.PulseRateMax, value(e, &Expected::PulseRateMax));
    expectNumber("PulseRateMin", a.PulseRateMin, value(e, &Expected::PulseRateMin));
    expectNumber("AccuracyPercent", a.AccuracyPercent, value(e, &Expected::AccuracyPercent));
    expectNumber("AcAmplitudeMax", a.AcAmplitudeMax, value(e, &Expected::AcAmplitudeMax));
    expectNumber("AcAmplitudeMin", a.AcAmplitudeMin, value(e, &Expected::AcAmplitudeMin));
    expectNumber("FrequencyMax", a.FrequencyMax, value(e, &Expected::FrequencyMax));
    // Potential ranges have none of these three fields, so the block must be dropped at compile
    // time; an ordinary if would not compile for them.
    if constexpr (std::is_same_v<Expected, ExpectedCurrentRange>) {
        expectInteger(
                "TestEquivalent", a.TestEquivalent, value(e, &Expected::TestEquivalent), OldInt);
        expectNumber("TestCurrent", a.TestCurrent, value(e, &Expected::TestCurrent));
        expectText("ImpedanceLabel", a.ImpedanceLabel, value(e, &Expected::ImpedanceLabel));
    }
}

// Takes a row number that starts at 1 and gives null past the end: with 8 rows, 8 gives index 7
// and 9 gives null. The number must be at least 1, and the pointer is valid only as long as the
// rows are.
template <typename Rows> auto rowAt(const Rows &rows, int n) -> decltype(&rows[0])
{
    return n <= static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(n - 1)] : nullptr;
}

} // namespace

TEST(ModelTables, EveryEntryLoadsTheValuesOfItsModel)
{
    // A catalogue entry added without a row of expected values fails here, before any entry is
    // loaded.
    ASSERT_EQ(expectedModels().size(), static_cast<std::size_t>(catalogue::EntryCount));
    for (const ExpectedModel &m : expectedModels()) {
        SCOPED_TRACE(std::string(catalogue::catalogueEntry(m.Id).Name));
        // Filled anew for each entry, so nothing from the entry before can pass for a value of
        // this one.
        instrument::DeviceConfig config = recordFullOfOldValues();
        device::SharedState state;
        RecordingSink sink{config};
        catalogue::ModelCatalogue catalogue{config, state, sink};
        catalogue.FillModelCapabilities(m.Id);

        const instrument::DeviceConfig &c = config;
        EXPECT_EQ(c.DisplayName, m.DisplayName);
        EXPECT_EQ(c.ModelName, m.ModelName);
        EXPECT_EQ(c.ModelCode, m.ModelCode);
        EXPECT_EQ(c.NoiseMeter, m.NoiseMeter);
        EXPECT_EQ(c.ChannelCount, m.ChannelCount);
        // Set by the connection, never by a model.
        EXPECT_EQ(c.SerialText, OldText);
        EXPECT_EQ(c.ChassisTypeCode, OldInt);
        EXPECT_EQ(c.InstrumentFamily, OldByte);
        EXPECT_EQ(c.SchedulerOption, OldByte);
        EXPECT_EQ(c.BaudMultiplier, OldInt);

        EXPECT_EQ(c.MaxCurrent, m.MaxCurrent);
        // Compared with a fixed number, as are the synthesis rate and the voltage source below,
        // because every entry must set the same value.
        EXPECT_EQ(c.MaxTimeSetting, 4.1e8);
        EXPECT_EQ(c.MinRegistrationPeriod, m.MinRegistrationPeriod);
        EXPECT_EQ(c.MaxRegistrationRate, m.MaxRegistrationRate);
        EXPECT_EQ(c.MinChronoStep, m.MinChronoStep);
        EXPECT_EQ(c.MinPulseStep, m.MinPulseStep);
        EXPECT_EQ(c.SweepSynthesisRate, 4000);
        EXPECT_EQ(c.VoltageSourceAvailable, 0);

        // Entry 0 is compared with a number of its own, so the loop over the 0 or 1 flags starts
        // at 1.
        EXPECT_EQ(c.TechniqueAvailable[0], m.TechniqueEntry0);
        for (int kind = 1; kind <= instrument::DeviceConfig::MaxTechniqueIndex; ++kind) {
            SCOPED_TRACE(kind);
            const bool listed = std::ranges::find(m.Techniques, kind) != m.Techniques.end();
            // A technique that is not listed must be 0, not the marker, so a load has to write
            // every one of these flags. Technique 8 is expected wherever the row lists it, because
            // the analyser mark is 1 here.
            EXPECT_EQ(c.TechniqueAvailable[static_cast<std::size_t>(kind)], listed ? 1 : 0);
        }

        EXPECT_EQ(c.CurrentRangeCount, m.CurrentRangeCount);
        expectInteger("ImpedanceRangeCount", c.ImpedanceRangeCount, m.ImpedanceRangeCount, OldInt);
        EXPECT_EQ(c.PotentialRangeCount, m.PotentialRangeCount);
        EXPECT_EQ(c.ReferenceResistorCount, m.ReferenceResistorCount);
        expectInteger("AmplifierModeSelectable", c.AmplifierModeSelectable,
                m.AmplifierModeSelectable, OldByte);
        expectInteger("IrCompensationAvailable", c.IrCompensationAvailable,
                m.IrCompensationAvailable, OldByte);
        expectInteger("ImpedanceModulePresent", c.ImpedanceModulePresent, m.ImpedanceModulePresent,
                std::uint8_t{1});
        expectInteger(
                "SelfTestCurrentRange", c.SelfTestCurrentRange, m.SelfTestCurrentRange, OldByte);
        expectInteger("OnTheFlyControl", c.OnTheFlyControl, m.OnTheFlyControl, OldByte);
        expectInteger("AutoRangeFloorSelectable", c.AutoRangeFloorSelectable,
                m.AutoRangeFloorSelectable, OldByte);
        expectNumber("MinImpedanceFrequency", c.MinImpedanceFrequency, m.MinImpedanceFrequency);
        expectNumber("MaxFrequencyWithIr", c.MaxFrequencyWithIr, m.MaxFrequencyWithIr);
        expectNumber("ImpedanceScaleFactor", c.ImpedanceScaleFactor, m.ImpedanceScaleFactor);

        // Runs to the size of the table, not to the count of the model, so that writes beyond the
        // entry's own rows are noticed too.
        for (int n = 1; n <= instrument::DeviceConfig::MaxReferenceResistors; ++n) {
            SCOPED_TRACE("equivalent " + std::to_string(n));
            const ExpectedResistor *e = rowAt(m.ReferenceResistors, n);
            expectNumber("Resistance", c.referenceResistor(n).Resistance,
                    value(e, &ExpectedResistor::Resistance));
            expectText("Label", c.referenceResistor(n).Label, value(e, &ExpectedResistor::Label));
        }
        for (int n = 1; n <= instrument::DeviceConfig::MaxCurrentRanges; ++n) {
            SCOPED_TRACE("current range " + std::to_string(n));
            expectRange(c.currentRange(n), rowAt(m.CurrentRanges, n));
        }
        for (int n = 1; n <= instrument::DeviceConfig::MaxPotentialRanges; ++n) {
            SCOPED_TRACE("potential range " + std::to_string(n));
            expectRange(c.potentialRange(n), rowAt(m.PotentialRanges, n));
        }

        // What the windows were told, in order.
        const std::string layout =
                m.MultiChannelLayout ? "LayoutMultiChannel" : "LayoutSingleChannel";
        // The layout call is expected twice, before and after the hint. The list is compared as a
        // whole, so an additional call or a changed order fails as well.
        std::vector<std::string> calls{layout, "hint", layout, "chrono step"};
        if (m.RangeIndicators)
            calls.emplace_back("indicators");
        if (m.AnalyserVariant)
            calls.emplace_back("analyser variant");
        calls.emplace_back("ShowDeviceConfig");
        EXPECT_EQ(sink.Calls, calls);
        EXPECT_EQ(sink.Hint, m.Hint);
        EXPECT_EQ(sink.MinChronoStepCaption, m.MinChronoStep);
        // Two empty optionals are equal, so an entry without a variant passes only if none was
        // reported.
        EXPECT_EQ(sink.AnalyserVariant, m.AnalyserVariant);
        for (int k = 1; k <= 9; ++k) {
            SCOPED_TRACE("indicator " + std::to_string(k));
            const std::string &shown = sink.Indicators[static_cast<std::size_t>(k - 1)];
            // An entry that leaves the indicators alone must show the letters the sink started
            // with, so indicator 3 is still \"c\". Otherwise an indicator shows a label only if
            // its number is within RangeIndicators and the entry has that range; with 8 current
            // ranges, indicator 9 must be blank.
            if (!m.RangeIndicators)
                EXPECT_EQ(shown, std::string(1, static_cast<char>('a' + k - 1)));
            else if (const ExpectedCurrentRange *range = rowAt(m.CurrentRanges, k);
                     range != nullptr && k <= *m.RangeIndicators)
                EXPECT_EQ(shown, range->Label);
            else
                EXPECT_EQ(shown, ""); // also for a model without current ranges
        }
    }
}
