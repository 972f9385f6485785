#pragma once

#include "core/catalogue/ModelLoadSink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ovalis::test {

/// Stands in for the windows a model load arranges, doing nothing: a test overrides what it
/// looks at.
class QuietModelWindows : public catalogue::ModelLoadSink
{
public:
    void LayoutSingleChannel() override { }

    void LayoutMultiChannel() override { }

    void ArrangeMainLayout() override { }

    void ShowDeviceConfig() override { }

    void ApplyDeviceConfig() override { }

    void setInstrumentCaptionHint(std::string_view) override { }

    void setInstrumentCaptionColour(catalogue::CaptionColour) override { }

    void setMinChronoStepCaption(double) override { }

    void setCurrentRangeIndicators(const catalogue::RangeIndicatorTexts &) override { }

    void setAnalyserVariant(std::int32_t) override { }

    void closeJobEditors() override { }

    void showCapabilitiesWindow() override { }

    std::string servicePasswordText() const override { return {}; }

    std::int32_t instrumentSerialNumber() const override { return 0; }
};

} // namespace ovalis::test
