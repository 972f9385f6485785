/*
 * Gives the catalogue tests a capability record, a shared state and a catalogue whose window calls
 * end up in a recorder. A load writes its values into the record and reports to the sink, which
 * notes each command in Calls and keeps the values passed along. Tests set the password and serial
 * number beforehand and read the rest afterwards.
 */
#pragma once

#include "core/catalogue/ModelCatalogue.h"
#include "core/catalogue/ModelLoadSink.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

/// Stands in for the main window: records what a load asks of the windows, in order.
class RecordingSink : public ovalis::catalogue::ModelLoadSink
{
public:
    // Keeps a reference, so the record must outlive the sink and later changes to it are visible
    // here.
    explicit RecordingSink(const ovalis::instrument::DeviceConfig &config) : m_config(config) { }

    std::vector<std::string> Calls;
    std::string Hint;
    double MinChronoStepCaption = 0.0;
    // The nine different letters let a test tell an indicator that was left alone from one that
    // was cleared.
    ovalis::catalogue::RangeIndicatorTexts Indicators{
            "a", "b", "c", "d", "e", "f", "g", "h", "i"}; // what the window showed before
    // Stays empty until a load reports a variant, which tells no report from a report of 0.
    std::optional<std::int32_t> AnalyserVariant;
    double MinImpedanceFrequencyAtText = 0.0; ///< as the capability text saw it
    // This and SerialNumber are inputs: the two getters return them, and their use is not noted in
    // Calls.
    std::string Password;
    std::int32_t SerialNumber = 0;

    void LayoutSingleChannel() override { Calls.emplace_back("LayoutSingleChannel"); }

    void LayoutMultiChannel() override { Calls.emplace_back("LayoutMultiChannel"); }

    void ArrangeMainLayout() override { Calls.emplace_back("ArrangeMainLayout"); }

    void setInstrumentCaptionHint(std::string_view hint) override
    {
        Calls.emplace_back("hint");
        Hint = std::string(hint);
    }

    void setInstrumentCaptionColour(ovalis::catalogue::CaptionColour colour) override
    {
        Calls.emplace_back(colour == ovalis::catalogue::CaptionColour::Blue ? "caption blue"
                                                                            : "caption black");
    }

    void setMinChronoStepCaption(double milliseconds) override
    {
        Calls.emplace_back("chrono step");
        MinChronoStepCaption = milliseconds;
    }

    void setCurrentRangeIndicators(const ovalis::catalogue::RangeIndicatorTexts &texts) override
    {
        Calls.emplace_back("indicators");
        Indicators = texts;
    }

    void setAnalyserVariant(std::int32_t variant) override
    {
        Calls.emplace_back("analyser variant");
        AnalyserVariant = variant;
    }

    void ShowDeviceConfig() override
    {
        Calls.emplace_back("ShowDeviceConfig");
        // Copied at the moment of the call, because a load may still change the frequency
        // afterwards.
        MinImpedanceFrequencyAtText = m_config.MinImpedanceFrequency;
    }

    void ApplyDeviceConfig() override { Calls.emplace_back("ApplyDeviceConfig"); }

    void closeJobEditors() override { Calls.emplace_back("closeJobEditors"); }

    void showCapabilitiesWindow() override { Calls.emplace_back("showCapabilitiesWindow"); }

    std::string servicePasswordText() const override { return Password; }

    std::int32_t instrumentSerialNumber() const override { return SerialNumber; }

private:
    const ovalis::instrument::DeviceConfig &m_config;
};

/// A capability record, the shared state and a recording main window around one catalogue.
class CatalogueTest : public ::testing::Test
{
protected:
    // The order of these members matters: the sink and the catalogue are built from the ones above
    // them.
    ovalis::instrument::DeviceConfig config;
    ovalis::device::SharedState state;
    RecordingSink sink{config};
    ovalis::catalogue::ModelCatalogue catalogue{config, state, sink};
};
