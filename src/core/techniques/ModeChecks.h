#pragma once

#include "core/common/Result.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/techniques/EditorFields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::instrument {
struct DeviceConfig;
struct DeviceConstants;
} // namespace ovalis::instrument

namespace ovalis::techniques {

/// A line for the editor's warning strip: 0 neutral, 1 warning, 2 error, 3 notice.
struct EditorWarning
{
    std::string text;
    int level = 0;

    bool operator==(const EditorWarning &) const = default;
};

/// The colour a check gives a component of the editor, named by its component name. The window
/// applies the list in order, so a later entry for a component wins.
struct FieldColour
{
    enum class Colour : std::uint8_t {
        White,
        Red,
        Orange,
        Lime,
        SkyBlue,
        ButtonFace, ///< the standard face of check boxes and radio buttons
        Black, ///< label fonts
        Green,
        Blue
    };

    std::string component;
    Colour colour = Colour::White;

    bool operator==(const FieldColour &) const = default;
};

/// What the checks read besides the fields.
struct CheckContext
{
    const instrument::DeviceConfig &config;
    /// The user's protective limits as "Def.txt" gave them, or why it gave none.
    Result<instrument::ProtectiveLimits> protectiveLimits;
    double ocpValue = 0.0; ///< V, the last measured open-circuit potential
    bool ocpCheck = false; ///< "Включить проверку E РЦ"
    bool ocpMeasured = false; ///< the label beside "E РЦ:" holds a measurement
    bool activeChannelIdle = false;
    bool programmerMode = false;
    int editedStep = 0;
    char separator = '.';
    /// Channel 1's converter gains for the sweep step label; none counts as zero words.
    const instrument::DeviceConstants *constants = nullptr;
    /// The iR-compensation limit of the chosen range pair, ohm; 0 or less when not known.
    double rangeLimit = 0.0;
    bool workOnly = false; ///< "Показ." ticked: the forecast draws the work signal alone
    bool messageWindowHidden = false;
};

/// Red and orange marks of the value/duration table, [row 0..29][column 0..1].
struct TableCellMarks
{
    std::array<std::array<bool, 2>, ChronoTableRows> red{};
    std::array<std::array<bool, 2>, ChronoTableRows> orange{};

    bool operator==(const TableCellMarks &) const = default;
};

/// A label whose text, font colour and hint a check sets.
struct LabelText
{
    std::string component;
    std::string text;
    FieldColour::Colour colour = FieldColour::Colour::Black;
    std::string hint;
};

/// One series of the forecast chart: whole vectors of (time in the editor time unit, value in
/// the editor unit of the controlled quantity), in drawing order.
struct ForecastSeries
{
    std::vector<double> x;
    std::vector<double> y;

    void add(double px, double py)
    {
        x.push_back(px);
        y.push_back(py);
    }
};

/// What a forecast found; when `estimated` is false the job keeps its last estimate and the
/// status bar its texts.
struct ForecastReport
{
    bool estimated = false;
    double duration = 0.0; ///< s, JobDuration of the edited step
    double memoryPercent = 0.0; ///< JobMemoryPercent of the edited step
    std::array<std::string, 3> statusTexts{}; ///< memory, points, duration
    std::optional<EditorWarning> warning;
    std::vector<FieldColour> colours;
    std::vector<LabelText> labels; ///< sweep step, pulse and frequency-ratio labels

    /// Series1 work, Series2 OCP measured before, Series3 OCP hold before, Series4 OCP measured
    /// after, Series5 OCP hold after, Series6 settling.
    std::array<ForecastSeries, 6> series{};
    FieldColour::Colour workColour = FieldColour::Colour::Blue;
    int markSize = 2; ///< point marks and line width of Series1 and Series6
    std::string bottomTitle;
    std::string leftTitle;
    std::optional<std::string> chartTitle; ///< shown in the work colour when set
    std::string chartHint;
    /// The amplitude against the range's largest, 0..100: linear for a current, on a square-root
    /// scale for a potential.
    std::optional<int> amplitudeShare;
    bool cellLeftOn = false; ///< the cell stays polarised after the run: nothing switches it off
    bool precisionAdvised = false; ///< a small amplitude asks for precision over speed
    std::optional<std::string> error; ///< a text no number ended the forecast there
};

/// What a validation found: corrected fields are corrected in place. The forecast it ends with
/// is in `forecast`; its warning, when it raised one, is the line's last word.
struct CheckReport
{
    std::optional<EditorWarning> warning; ///< the last problem found; none leaves the line
    std::vector<FieldColour> colours;
    TableCellMarks marks;
    /// A relative set value turned the open-circuit measurement before the run on, or lengthened
    /// its too short measuring time.
    bool ocpBeforeRequired = false;
    bool ocpCheckAdvised = false; ///< the open-circuit check is off where it would help
    bool ocpUnmeasured = false; ///< the check is on but no Apply has measured the potential yet
    bool startFinishCorrected = false; ///< a start-and-finish field was corrected: show them all
    /// The compensated resistance against the range pair's limit, 0..100 on a square-root scale.
    std::optional<int> irResistanceShare;
    std::optional<double> rangeLimitDefault; ///< the limit the unknown range pair now has
    std::optional<LabelText> stepHeight; ///< Label8, with the unit caption as its hint
    bool clearMessageWindow = false;
    /// A text that is no number stopped the validation (its field stays red) and with it the
    /// write or read that called it.
    std::optional<std::string> error;
    ForecastReport forecast;
};

/// The protective limits a validation holds set values to when "Def.txt" cannot be read: those
/// of "Отключить".
inline constexpr double UnsetPotentialLimit = 100.0; ///< V, either sign
inline constexpr double UnsetCurrentLimit = 100.0; ///< A, either sign

/// Checks and corrects the fields against the instrument and the protective limits, then
/// forecasts.
CheckReport Validate(EditorFields &fields, const CheckContext &context);

/// Estimates the duration and memory of the technique the fields describe and draws its
/// signal; writes back the rate in use and, for pulses, the corrected counts.
ForecastReport Forecast(EditorFields &fields, const CheckContext &context);

/// Seconds one impedance point takes at `frequency` Hz in the fast and the precise settings,
/// with the DC points and averaging repetitions of that frequency.
struct ImpedancePointTime
{
    double seconds = 0.0;
    int dcPoints = 1;
    int averaging = 1;
};

ImpedancePointTime ImpedancePointTimeFast(double frequency);
ImpedancePointTime ImpedancePointTimePrecise(double frequency);

} // namespace ovalis::techniques
