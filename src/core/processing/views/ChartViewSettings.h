#pragma once

#include "core/common/Result.h"
#include "core/processing/views/ProcessingUnits.h"
#include "core/processing/views/StepReport.h"

#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// The three charts of the processing window.
enum class ProcessingChart { Chart1, Chart2, Chart3 };

/// One axis as the view-settings panel styles it ("ОсьX" or "ОсьY").
struct AxisControls
{
    bool Visible = true; ///< CheckBox9 / CheckBox5
    int LabelFontSize = 8; ///< ComboBox7 / ComboBox1
    std::string Increment = "1"; ///< ComboBox8 / ComboBox2
    bool Grid = true; ///< CheckBox10 / CheckBox6
    int LabelAngle = 0; ///< ComboBox9 / ComboBox3
    bool TitleVisible = true; ///< CheckBox11 / CheckBox7
    int TitleFontSize = 8; ///< ComboBox10 / ComboBox4
    int TitleAngle = 0; ///< ComboBox11 / ComboBox5
    bool Labels = true; ///< CheckBox15 / CheckBox14
    int Thickness = 4; ///< ComboBoxEx3 / ComboBoxEx4 item index
};

/// The panel's controls, read as the window holds them.
struct ChartViewControls
{
    AxisControls Horizontal;
    AxisControls Vertical;
    unsigned Background = 0xFFFFFF; ///< ColorBox2, RGB
    unsigned GridColour = 0xC0C0C0; ///< ColorBox3
    unsigned AxisColour = 0x000000; ///< ColorBox4
    std::string Edit1 = "10"; ///< margin, px
    int FrameThickness = 0; ///< ComboBoxEx5 item index
    bool CheckBox13 = true; ///< title shown
    int TitleFontSize = 10; ///< ComboBox13
    int HorizontalOffset = 0; ///< ProcessingAxisOffsets, px
    int VerticalOffset = 0;
    int Panel17Width = 0; ///< Chart1's quick panel
    int Panel18Width = 0; ///< Chart3's quick panel
    int ActiveToolPage = -1; ///< PageControl2's page
    bool CheckBox54 = false; ///< manual processing
};

/// An axis of one chart after the settings are applied; an optional is left as the chart has it.
struct AxisAppearance
{
    bool Visible = true;
    int LabelFontSize = 8;
    std::optional<double> Increment;
    std::optional<bool> Grid;
    int LabelAngle = 0;
    bool TitleVisible = true;
    int TitleFontSize = 8;
    int TitleAngle = 0;
    std::optional<bool> Labels;
    int LineWidth = 0;
    std::optional<int> TickWidth;
    std::optional<int> TickLength;
    std::optional<int> Offset; ///< both ends, px

    friend bool operator==(const AxisAppearance &, const AxisAppearance &) = default;
};

struct Margins
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool KeepTop = false; ///< Chart2 keeps its top margin

    friend bool operator==(const Margins &, const Margins &) = default;
};

/// One chart after ApplyChartSettings.
struct ChartAppearance
{
    AxisAppearance Horizontal;
    AxisAppearance Vertical;
    unsigned Background = 0xFFFFFF;
    unsigned GridColour = 0;
    unsigned AxisColour = 0;
    std::optional<bool> FrameVisible;
    std::optional<int> FrameWidth;
    int TitleFontSize = 10;
    std::optional<bool> TitleVisible;
    std::optional<Margins> Margin; ///< none while Edit1 is no integer: the margins stay

    friend bool operator==(const ChartAppearance &, const ChartAppearance &) = default;
};

/// The settings for one chart, and the Tafel buttons' visibility.
struct AppliedChartSettings
{
    ChartAppearance Chart1;
    ChartAppearance Chart2;
    ChartAppearance Chart3;
    bool TafelButtonsVisible = false; ///< BitBtn77, BitBtn75
    std::string MarginMessage; ///< the conversion message of Edit1, when it is no integer
};

/// The tick length of an axis line of thickness item k.
inline int axisTickLength(int k)
{
    return 4 * k + 3;
}

/// The frame of item k: item "1" (k = 0) draws none.
inline bool frameVisible(int k)
{
    return k != 0;
}

/// Strict integer conversion of Edit1: digits with an optional sign, nothing else.
Result<int> strictMarginValue(const std::string &text);

AppliedChartSettings ApplyChartSettings(const ChartViewControls &controls, char separator);

/// SpeedButton9 (up) and SpeedButton10 (down): the new Edit1 value, or the conversion message.
Result<int> marginUp(const std::string &edit1, char separator);
Result<int> marginDown(const std::string &edit1, char separator);

/// The offset ladder of the chart buttons: 4 px steps below 6 (up) or 12 (down), else 20 px,
/// within 0..200.
int offsetIncrease(int offset);
int offsetDecrease(int offset);

/// The typed values of the special parameter and the factors they are expressed in.
struct SpecialParameterEdits
{
    std::string Edit8;
    std::string Edit9;
    std::string Edit10;
    double CurrentFactor = 1.0;
    double PotentialFactor = 1.0;
    double TimeFactor = 1.0;
};

/// What a unit change did: the edits and factors, and the conversion messages of texts that
/// were left as they stood.
struct UnitRescale
{
    SpecialParameterEdits Edits;
    std::vector<std::string> Messages;
};

/// The unit boxes' rescale of Edit8..Edit10 to a new unit item of `box` (Current, Potential or
/// Time; the others rescale nothing). The stored factor always takes the new unit's, so a later
/// change never rescales with a stale factor.
UnitRescale rescaleSpecialEdits(const SpecialParameterEdits &edits, UnitBox box, int newItem,
        SpecialOperand operand, BoundQuantity bound, char separator);

} // namespace ovalis::processing
