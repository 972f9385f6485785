/*
 * Translates the values of the settings controls into the appearance of the three charts, and
 * computes the results of the margin, offset and unit controls. ApplyChartSettings parses the
 * margin once and builds each chart from the same controls, with Chart2 taking fewer of them than
 * the two framed charts. Text that is not a number is reported in the result or leaves its setting
 * out, so one bad field does not hold back the rest. The functions keep no state: they work on
 * copies and return new values.
 */
#include "core/processing/views/ChartViewSettings.h"

#include "core/common/NumericHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ovalis::processing {

namespace {

    AxisAppearance axisFor(const AxisControls &c, bool horizontal, ProcessingChart chart,
            int offset, char separator)
    {
        const bool framed = chart != ProcessingChart::Chart2;
        AxisAppearance a;
        a.Visible = c.Visible;
        a.LabelFontSize = c.LabelFontSize;
        a.LabelAngle = c.LabelAngle;
        a.TitleVisible = c.TitleVisible;
        a.TitleFontSize = c.TitleFontSize;
        a.TitleAngle = c.TitleAngle;
        // One thickness control drives the axis line here and, on the framed charts, the width and
        // length of the ticks below.
        a.LineWidth = c.Thickness;
        // The histogram keeps its own increment, grid and labels along the cycles.
        if (framed || !horizontal) {
            // The conversion throws on text that is not a number. Catching it here keeps the rest
            // of the axis settings, which a thrown error would lose.
            try {
                a.Increment = common::TypedStrToFloat(c.Increment, separator);
            } catch (const common::ConversionError &) {
                // the lists hold only numbers; a foreign text leaves the increment
            }
            a.Grid = c.Grid;
            a.Labels = c.Labels;
        }
        if (framed) {
            a.TickWidth = c.Thickness;
            a.TickLength = axisTickLength(c.Thickness);
            a.Offset = offset;
        }
        return a;
    }

    ChartAppearance chartFor(const ChartViewControls &c, ProcessingChart chart,
            const std::optional<int> &margin, char separator)
    {
        const bool framed = chart != ProcessingChart::Chart2;
        ChartAppearance out;
        out.Horizontal = axisFor(c.Horizontal, true, chart, c.HorizontalOffset, separator);
        out.Vertical = axisFor(c.Vertical, false, chart, c.VerticalOffset, separator);
        out.Background = c.Background;
        out.GridColour = c.GridColour;
        out.AxisColour = c.AxisColour;
        out.TitleFontSize = c.TitleFontSize;
        if (framed) {
            out.FrameVisible = frameVisible(c.FrameThickness);
            out.FrameWidth = c.FrameThickness;
            out.TitleVisible = c.CheckBox13;
        }
        // Without a valid margin this part is skipped and Margin keeps its initial state, while
        // the fonts, colours and axes above still apply.
        if (margin) {
            const int m = *margin;
            if (chart == ProcessingChart::Chart2)
                out.Margin = Margins{m, 0, m, m, true};
            else
                out.Margin = Margins{m, m,
                        m + (chart == ProcessingChart::Chart1 ? c.Panel17Width : c.Panel18Width), m,
                        false};
        }
        return out;
    }

    /// TypedStrToFloat rounded to the nearest integer, ties to even.
    Result<long long> roundedMargin(const std::string &text, char separator)
    {
        try {
            const double v = common::TypedStrToFloat(text, separator);
            // Negated so that NaN fails as well. The bound also keeps the value well inside the
            // range of long long, without which the cast below would be undefined.
            if (!(std::fabs(v) < 1e15))
                return Error{"\"" + text + "\" не является целым числом"};
            return static_cast<long long>(std::nearbyint(v));
        } catch (const common::ConversionError &error) {
            return Error{error.what()};
        }
    }

} // namespace

// Takes whole numbers only: "12" and "+12" give 12, while "12.5", " 12", an empty text and a
// number too large for int give the error.
Result<int> strictMarginValue(const std::string &text)
{
    int value = 0;
    const char *begin = text.data();
    const char *end = text.data() + text.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over first.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Parsing stops quietly at the first foreign character, so stop must equal end to prove that
    // the whole text was used.
    if (text.empty() || error != std::errc() || stop != end)
        return Error{"\"" + text + "\" не является целым числом"};
    return value;
}

AppliedChartSettings ApplyChartSettings(const ChartViewControls &controls, char separator)
{
    AppliedChartSettings out;
    const Result<int> margin = strictMarginValue(controls.Edit1);
    std::optional<int> m;
    // A margin error becomes a message beside the settings instead of ending the call, and m stays
    // empty for all three charts.
    if (margin)
        m = *margin;
    else
        out.MarginMessage = margin.message();
    out.Chart1 = chartFor(controls, ProcessingChart::Chart1, m, separator);
    out.Chart2 = chartFor(controls, ProcessingChart::Chart2, m, separator);
    out.Chart3 = chartFor(controls, ProcessingChart::Chart3, m, separator);
    out.TafelButtonsVisible = controls.ActiveToolPage == 8 && controls.CheckBox54;
    return out;
}

// Accepts fractions, which strictMarginValue refuses: "2.5" rounds to 2 and gives 3. From 100
// upwards the result stays at 100.
Result<int> marginUp(const std::string &edit1, char separator)
{
    const Result<long long> v = roundedMargin(edit1, separator);
    if (!v)
        return Error{v.message()};
    return static_cast<int>(std::min<long long>(*v + 1, 100));
}

Result<int> marginDown(const std::string &edit1, char separator)
{
    const Result<long long> v = roundedMargin(edit1, separator);
    if (!v)
        return Error{v.message()};
    // Anything that rounds below 2 gives 1, the lowest margin this step can reach; a typed 250
    // drops straight to 100.
    return *v >= 2 ? static_cast<int>(std::min<long long>(*v - 1, 100)) : 1;
}

int offsetIncrease(int offset)
{
    // Small offsets grow in fine steps and larger ones in coarse steps: 0, 4, 8, 28, 48, and so on
    // up to 200.
    return std::min(offset + (offset < 6 ? 4 : 20), 200);
}

int offsetDecrease(int offset)
{
    // The threshold is 12 rather than 6 so that the way down meets the same low values: 48, 28, 8,
    // 4, 0.
    return std::max(offset - (offset < 12 ? 4 : 20), 0);
}

// Converts the typed numbers that belong to the changed unit from the old factor to the new one.
// Edit10 follows the operand and Edit8 and Edit9 follow the bound quantity, so a change of the
// current unit leaves potential limits alone.
UnitRescale rescaleSpecialEdits(const SpecialParameterEdits &edits, UnitBox box, int newItem,
        SpecialOperand operand, BoundQuantity bound, char separator)
{
    UnitRescale out{edits, {}};
    UnitChoice choice;
    // Points into the copy held by out, so the caller's edits are not changed.
    double *stored = nullptr;
    bool level = false;
    bool bounds = false;
    switch (box) {
    case UnitBox::Current:
        choice.ComboBox15 = newItem;
        stored = &out.Edits.CurrentFactor;
        level = operand != SpecialOperand::Potential;
        bounds = bound == BoundQuantity::Current;
        break;
    case UnitBox::Potential:
        choice.ComboBox16 = newItem;
        stored = &out.Edits.PotentialFactor;
        level = operand == SpecialOperand::Potential;
        bounds = bound == BoundQuantity::Potential;
        break;
    case UnitBox::Time:
        // Time matters only to the bounds. With another bound quantity neither the texts nor the
        // stored time factor change.
        if (bound != BoundQuantity::Time)
            return out;
        choice.ComboBox18 = newItem;
        stored = &out.Edits.TimeFactor;
        bounds = true;
        break;
    case UnitBox::Charge:
    case UnitBox::Impedance:
        // These units have no factor among the edits, and returning here keeps the null pointer
        // from being dereferenced below.
        return out;
    }
    const ProcessingUnits u = processingUnits(choice);
    // Only the item of the changed box was set in choice, so only the factor of that box may be
    // read from u.
    const double f = box == UnitBox::Current ? u.Current
                                             : (box == UnitBox::Potential ? u.Potential : u.Time);
    // Copied before the stored factor is replaced, since each text is still expressed in the old
    // unit.
    const double old = *stored;
    auto rescale = [&](std::string &text) {
        try {
            const double v = common::TypedStrToFloat(text, separator);
            // Dividing by the old factor returns to the base unit and multiplying by the new one
            // leaves it again: "0.5" with factors 1 and 1000 becomes 500. A text that does not
            // parse stays as typed and adds a message.
            text = common::FloatToText(v * f / old, separator);
        } catch (const common::ConversionError &error) {
            out.Messages.emplace_back(error.what());
        }
    };
    if (level)
        rescale(out.Edits.Edit10);
    if (bounds) {
        rescale(out.Edits.Edit8);
        rescale(out.Edits.Edit9);
    }
    *stored = f;
    return out;
}

} // namespace ovalis::processing
