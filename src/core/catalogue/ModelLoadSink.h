#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovalis::catalogue {

/// The colour of the main window's instrument caption: blue once an instrument is recognised,
/// black while the user steps through the virtual models.
enum class CaptionColour : std::uint8_t { Blue, Black };

/// The main window's nine current-range indicators, Label51..Label59.
using RangeIndicatorTexts = std::array<std::string, 9>;

/// What loading a model does to the windows, and the two things it reads from them. The main
/// window implements it; every call comes from the user-interface thread.
class ModelLoadSink
{
public:
    virtual ~ModelLoadSink() = default;

    virtual void LayoutSingleChannel() = 0;
    virtual void LayoutMultiChannel() = 0;
    virtual void ArrangeMainLayout() = 0;
    virtual void setInstrumentCaptionHint(std::string_view hint) = 0;
    virtual void setInstrumentCaptionColour(CaptionColour colour) = 0;
    /// TWorkForm.Label76: the value by the general number conversion, followed by " мс".
    virtual void setMinChronoStepCaption(double milliseconds) = 0;
    virtual void setCurrentRangeIndicators(const RangeIndicatorTexts &texts) = 0;
    /// The analyser's correction switch: current ranges above it use correction variant 1.
    virtual void setAnalyserVariant(std::int32_t variant) = 0;
    /// The capability text; the service access code has already been applied.
    virtual void ShowDeviceConfig() = 0;
    virtual void ApplyDeviceConfig() = 0;
    /// Closes the single-mode editor and the programmer windows.
    virtual void closeJobEditors() = 0;
    /// Shows the capabilities window, centred on the screen and non-modal.
    virtual void showCapabilitiesWindow() = 0;

    /// The text of the settings window's password field, read afresh at every load.
    virtual std::string servicePasswordText() const = 0;
    /// Word 0 of the instrument constants as last read from an instrument; 0 when none was read.
    virtual std::int32_t instrumentSerialNumber() const = 0;
};

} // namespace ovalis::catalogue
