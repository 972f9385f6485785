/*
 * Turns the special parameter's settings and computed figure into the texts, colours, line widths
 * and chart points the processing window shows. The settings side builds captions and units,
 * normalises the typed bounds and forces the selections an operator needs; the drawing side places
 * points of one step on the current DC diagram. There, specialParameterFigure uses
 * resultCoordinates to find each point and, for the integral, goes through DrawResultOverlay to
 * hatchStrokes. Step data and computed values stay in SI units until a factor of ProcessingUnits
 * scales them for the chart. Results are returned to the caller and no state is kept between
 * calls.
 */
#include "core/processing/views/ParameterResultView.h"

#include "core/common/NumericHelpers.h"

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace ovalis::processing {

namespace {

    // Indexed by the numeric value of SpecialOperator without a range check, as is OperatorItems
    // below, so both tables must follow the enum's order. Each word ends in a blank because the
    // operand letter is appended directly.
    constexpr std::array<std::string_view, 6> OperatorWords{
            "Интеграл ", "Наклон ", "Среднее ", "Максимум ", "Минимум ", "Размах "};
    constexpr std::array<std::string_view, 3> OperandLetters{"E", "I", "P"};
    // OperatorItems and OperandItems hold the list texts, while the two tables above hold the
    // short forms used to compose the parameter's name.
    constexpr std::array<std::string_view, 6> OperatorItems{"Интеграл по времени",
            "Наклон во времени", "Среднее", "Максимум", "Минимум", "Макс. размах"};
    constexpr std::array<std::string_view, 3> OperandItems{"Потенциал", "Ток", "Мощность"};

    std::size_t typeIndex(DcDiagramType t)
    {
        return static_cast<std::size_t>(t);
    }

    /// The types that can show the result, by operator and operand.
    std::vector<DcDiagramType> resultTypes(SpecialOperator op, SpecialOperand operand)
    {
        using T = DcDiagramType;
        // Power has no diagram over current, so its choices are P(t) and P(E); a slope in time
        // leaves P(t) alone.
        if (operand == SpecialOperand::Power)
            return op == SpecialOperator::TimeSlope ? std::vector{T::Pt}
                                                    : std::vector{T::Pt, T::PE};
        const bool e = operand == SpecialOperand::Potential;
        // A slope in time is a straight line only over a time axis, so a single type remains.
        if (op == SpecialOperator::TimeSlope)
            return {e ? T::Et : T::It};
        if (op == SpecialOperator::MaximumRange)
            return {e ? T::Et : T::It, T::EI, T::IE};
        return e ? std::vector{T::Et, T::EI} : std::vector{T::It, T::IE};
    }

    std::string typesCaption(const std::vector<DcDiagramType> &types)
    {
        std::string caption;
        // The separator goes in front of every caption but the first: Et and EI give "E(t), E(I)",
        // and an empty list gives an empty text.
        for (const DcDiagramType t : types)
            caption += (caption.empty() ? "" : ", ") + std::string(dcAxes(t).Caption);
        return caption;
    }

    /// Points 1..n of a step whose arrays carry them.
    bool validPoint(const data::StepRecord &step, int p)
    {
        // A negative p wraps to a huge index here, which is harmless because the p >= 1 test fails
        // before the index is compared, and nothing is read. Element 0 of the arrays is not a
        // point.
        const auto at = static_cast<std::size_t>(p);
        return p >= 1 && p <= step.DcCount && at < step.T.size() && at < step.E.size()
                && at < step.I.size();
    }

    // Scales an SI value to the vertical axis. P(t) and P(E) fall to the current factor on
    // purpose, since power is drawn in watts times that factor. Charge and log types would get it
    // too, but DrawResultOverlay has already returned for them.
    double verticalFactor(DcDiagramType diagram, const ProcessingUnits &u)
    {
        return diagram == DcDiagramType::Et || diagram == DcDiagramType::EI ? u.Potential
                                                                            : u.Current;
    }

} // namespace

std::string specialOperatorItem(SpecialOperator op)
{
    return std::string(OperatorItems[static_cast<std::size_t>(op)]);
}

std::string specialOperandItem(SpecialOperand operand)
{
    return std::string(OperandItems[static_cast<std::size_t>(operand)]);
}

std::string specialParameterName(SpecialOperand operand, SpecialOperator op)
{
    return std::string(OperatorWords[static_cast<std::size_t>(op)])
            + std::string(OperandLetters[static_cast<std::size_t>(operand)]);
}

std::string specialOperandUnit(SpecialOperand operand, const UnitChoice &units)
{
    const ProcessingUnits u = processingUnits(units);
    if (operand == SpecialOperand::Potential)
        return u.PotentialName;
    return operand == SpecialOperand::Current ? u.CurrentName : u.PowerName;
}

ResultLegend UpdateResultLegend(bool pageControl2Visible, SpecialOperand operand,
        SpecialOperator op, BoundQuantity bound, SpecialSelection selection,
        SpecialBaseline baseline, const UnitChoice &units)
{
    // An index of -1 or one past the list gives an empty caption instead of an out-of-range read.
    auto item = [](UnitBox box, int index) {
        const std::vector<std::string> &items = unitBoxItems(box);
        return index >= 0 && static_cast<std::size_t>(index) < items.size()
                ? items[static_cast<std::size_t>(index)]
                : std::string();
    };
    ResultLegend legend;
    legend.Label78 = item(UnitBox::Current, units.ComboBox15);
    legend.Label79 = item(UnitBox::Potential, units.ComboBox16);
    legend.Label77 = item(UnitBox::Impedance, units.ComboBox21);
    // Copies the potential unit, so it has to follow the assignment of Label79; the bound's unit
    // below likewise reuses Label78 and Label79.
    legend.Label112 = legend.Label79;
    legend.Label69Visible = !pageControl2Visible;
    legend.Label58 = pageControl2Visible ? "Результаты ручной обработки:" : "Специальный параметр:";
    legend.Label54 = specialParameterName(operand, op);
    legend.Label51 = "(" + legend.Label54 + ")";
    switch (bound) {
    case BoundQuantity::Potential:
        legend.Label59 = legend.Label79;
        break;
    case BoundQuantity::Current:
        legend.Label59 = legend.Label78;
        break;
    case BoundQuantity::Time:
        legend.Label59 = item(UnitBox::Time, units.ComboBox18);
        break;
    }
    legend.Label61 = specialOperandUnit(operand, units);
    legend.Forced = forcedSpecialSettings(op, bound, selection, baseline);
    return legend;
}

BoundQuantity SetBoundsQuantity(DcDiagramType diagram)
{
    // The bounds of E(log(I)) are given as current, not as its logarithm. No row of DcAxisTable
    // has charge or power on the horizontal axis; those cases merely complete the switch and share
    // the fallback to time.
    switch (dcAxes(diagram).Horizontal) {
    case DcQuantity::Potential:
        return BoundQuantity::Potential;
    case DcQuantity::Current:
    case DcQuantity::LogCurrent:
        return BoundQuantity::Current;
    case DcQuantity::Time:
    case DcQuantity::Charge:
    case DcQuantity::Power:
        break;
    }
    return BoundQuantity::Time;
}

ForcedSpecialSettings forcedSpecialSettings(SpecialOperator op, BoundQuantity bound,
        SpecialSelection selection, SpecialBaseline baseline)
{
    ForcedSpecialSettings forced;
    // The order of the two steps decides the precedence: a slope with bounds in time first gets
    // FromEnd and then WholeStep. Bounds in time alone change the selection but leave its buttons
    // enabled.
    forced.Selection = bound == BoundQuantity::Time ? SpecialSelection::FromEnd : selection;
    if (op == SpecialOperator::TimeSlope) {
        forced.Selection = SpecialSelection::WholeStep;
        forced.SelectionEnabled = false;
    }
    forced.Baseline = baseline;
    // Only the integral measures against a baseline, so the others get zero and the baseline
    // controls are disabled.
    if (op != SpecialOperator::TimeIntegral) {
        forced.Baseline = SpecialBaseline::Zero;
        forced.BaselineEnabled = false;
    }
    return forced;
}

ResultAxes ShowResultAxes(const ResultAxesInputs &in)
{
    ResultAxes out;
    out.Edit8 = in.Edit8;
    out.Edit9 = in.Edit9;
    // Unless all three conditions hold, Label55 keeps "---" and no type is red. Otherwise every
    // type starts red and those able to show the result are cleared.
    if (in.CheckBox53 && in.CheckBox16 && in.Panel3Visible) {
        const std::vector<DcDiagramType> types = resultTypes(in.Operator, in.Operand);
        out.Label55 = typesCaption(types);
        out.RedTypes.fill(true);
        for (const DcDiagramType t : types)
            out.RedTypes[typeIndex(t)] = false;
    }
    try {
        // Both texts are converted before anything is changed, so one bad bound leaves both edits
        // as typed.
        const double low = common::TypedStrToFloat(in.Edit8, in.Separator);
        const double high = common::TypedStrToFloat(in.Edit9, in.Separator);
        if (in.Bound == BoundQuantity::Time) {
            out.ForceFromEnd = true;
            // Bounds in time are put in ascending order: "30" and "10" become "10" and "30", both
            // lime to show the exchange. Bounds in potential or current keep the order typed.
            if (low > high) {
                out.Edit8 = common::FloatToText(high, in.Separator);
                out.Edit9 = common::FloatToText(low, in.Separator);
                out.Edit8Colour = EditColour::Lime;
                out.Edit9Colour = EditColour::Lime;
            }
        }
        // Equal bounds enclose no interval and are marked red for any quantity. This cannot
        // override the lime of an exchange, which needs low > high.
        if (low == high) {
            out.Edit8Colour = EditColour::Red;
            out.Edit9Colour = EditColour::Red;
        }
    } catch (const common::ConversionError &error) {
        out.BoundsValid = false;
        out.Message = error.what();
        // A failed conversion jumps past the assignment in the try block, so the flag is set here
        // as well.
        out.ForceFromEnd = in.Bound == BoundQuantity::Time;
    }
    // Highlighting the active step widens its line from 1 to 3, and the result is drawn wider
    // still. With CheckBox3 set, ComboBoxEx2 = 1 and ComboBoxEx1 = 2, w is 3 and h is 2, giving a
    // width of 5 and point sizes of 7 and 8.
    const int w = in.CheckBox3 ? 3 : 1;
    const int h = in.ComboBoxEx2 + 1;
    out.Series6Width = h + w;
    out.Series7PointSize = h + w + in.ComboBoxEx1;
    out.Series9PointSize = h + w + 1 + in.ComboBoxEx1;
    return out;
}

// Returns false and leaves out untouched when the point is invalid or either axis has no value for
// a single point, as on Q(t), Q(E) and E(log(I)).
bool resultCoordinates(const data::StepRecord &step, int p, DcDiagramType diagram,
        const ProcessingUnits &u, PlotPoint &out)
{
    if (!validPoint(step, p))
        return false;
    const auto at = static_cast<std::size_t>(p);
    const double t = step.T[at];
    const double e = step.E[at];
    const double i = step.I[at];
    // The charge and log |I| are no quantity of a single point.
    const auto value = [&](DcQuantity q) -> std::optional<double> {
        switch (q) {
        case DcQuantity::Time:
            return t * dcFactor(q, u);
        case DcQuantity::Potential:
            return e * dcFactor(q, u);
        case DcQuantity::Current:
            return i * dcFactor(q, u);
        case DcQuantity::Power:
            return e * i * dcFactor(q, u);
        case DcQuantity::Charge:
        case DcQuantity::LogCurrent:
            break;
        }
        return std::nullopt;
    };
    const std::optional<double> x = value(dcAxes(diagram).Horizontal);
    const std::optional<double> y = value(dcAxes(diagram).Vertical);
    if (!x || !y)
        return false;
    out = {*x, *y};
    return true;
}

bool isMatchingPair(DcDiagramType diagram, SpecialOperand operand)
{
    switch (operand) {
    case SpecialOperand::Potential:
        return diagram == DcDiagramType::Et || diagram == DcDiagramType::EI;
    case SpecialOperand::Current:
        return diagram == DcDiagramType::It || diagram == DcDiagramType::IE;
    case SpecialOperand::Power:
        return diagram == DcDiagramType::Pt || diagram == DcDiagramType::PE;
    }
    return false;
}

std::vector<PlotPoint> hatchStrokes(PlotPoint atI, PlotPoint atJ, double baseI, double baseJ,
        const PixelOf &pixelOf, int penWidth)
{
    std::vector<PlotPoint> points{{atJ.X, atJ.Y}, {atJ.X, baseJ}};
    // A width below 1 would divide by zero or give a negative count. For points 10 px apart and a
    // pen of 3, m is (10 + 2) / 3 + 1 = 5; points closer than the pen can give m = 1, where the
    // single stroke at j is enough.
    const int p = penWidth < 1 ? 1 : penWidth;
    const int m = (std::abs(pixelOf(atJ.X) - pixelOf(atI.X)) + 2) / p + 1;
    const double span = atI.X - atJ.X;
    // Two points at one abscissa leave no width to hatch, and their ratio would be 0 / 0.
    if (m <= 1 || span == 0.0)
        return points;
    // span is signed, so the strokes run from j to i whether i lies left or right. r grows from
    // 1/m to 1, and the last pair ends on atI and baseI.
    const double delta = span / m;
    for (int q = 1; q <= m; ++q) {
        const double x = atJ.X + q * delta;
        const double r = q * delta / span;
        // Data line and baseline are interpolated separately, so a sloping baseline is followed
        // too. Halfway, with data from 2 at j to 6 at i and a base from 1 to 3, the stroke joins 4
        // and 2.
        points.push_back({x, atJ.Y + (atI.Y - atJ.Y) * r});
        points.push_back({x, baseJ - (baseJ - baseI) * r});
    }
    return points;
}

std::vector<PlotPoint> DrawResultOverlay(const data::StepRecord &step, int i, int j, double baseI,
        double baseJ, DcDiagramType diagram, const ProcessingUnits &units, const PixelOf &pixelOf,
        int penWidth)
{
    PlotPoint pi;
    PlotPoint pj;
    if (!resultCoordinates(step, i, diagram, units, pi)
            || !resultCoordinates(step, j, diagram, units, pj))
        return {};
    // The points are already in display units but the bases are still SI, so only the bases are
    // scaled.
    const double f = verticalFactor(diagram, units);
    return hatchStrokes(pi, pj, baseI * f, baseJ * f, pixelOf, penWidth);
}

ResultFigure specialParameterFigure(const data::StepRecord &step,
        const SpecialParameterFigure &figure, const SpecialParameterSettings &settings,
        DcDiagramType diagram, const ProcessingUnits &units, const PixelOf &pixelOf, int penWidth)
{
    ResultFigure out;
    if (!figure.Computed)
        return out;
    // The used points are marked before the pairing test, so they also appear on diagrams whose
    // vertical axis is not the operand. Points without coordinates are skipped.
    for (const int p : figure.SelectedPoints) {
        PlotPoint pt;
        if (resultCoordinates(step, p, diagram, units, pt))
            out.Series7.push_back(pt);
    }
    if (!isMatchingPair(diagram, settings.Operand))
        return out;
    // Power takes the current factor, matching resultCoordinates; another factor would set the
    // figure off the data.
    const double f =
            settings.Operand == SpecialOperand::Potential ? units.Potential : units.Current;
    // Yields nothing for a point that cannot be placed, and add then drops that vertex instead of
    // drawing it at zero.
    auto x = [&](int p) {
        PlotPoint pt;
        return resultCoordinates(step, p, diagram, units, pt) ? std::optional<double>(pt.X)
                                                              : std::nullopt;
    };
    auto add = [&out](std::optional<double> px, double y) {
        if (px)
            out.Series6.push_back({*px, y});
    };
    switch (settings.Operator) {
    case SpecialOperator::TimeIntegral:
        // Segments not marked Added are left out of the drawing.
        for (const HatchSegment &s : figure.Hatch) {
            if (!s.Added)
                continue;
            const std::vector<PlotPoint> hatch = DrawResultOverlay(step, s.Index, s.Neighbour,
                    s.Base, s.NeighbourBase, diagram, units, pixelOf, penWidth);
            out.Series6.insert(out.Series6.end(), hatch.begin(), hatch.end());
        }
        break;
    case SpecialOperator::TimeSlope:
        // The fitted line is a function of time, so E(I), I(E) and P(E) get no line even though
        // they pass the pairing test.
        if (diagram == DcDiagramType::Et || diagram == DcDiagramType::It
                || diagram == DcDiagramType::Pt) {
            for (const int p : {figure.First, figure.Last}) {
                if (validPoint(step, p)) {
                    const double t = step.T[static_cast<std::size_t>(p)];
                    // The line is evaluated with t in SI units and only then scaled. Slope 2,
                    // intercept 1 and t = 3 give 7 times f, drawn at 3 times the time factor.
                    out.Series6.push_back(
                            {t * units.Time, (figure.Slope * t + figure.Intercept) * f});
                }
            }
        }
        break;
    case SpecialOperator::Mean:
        // Two vertices at one height make a level line from the first to the last point.
        add(x(figure.First), figure.Value * f);
        add(x(figure.Last), figure.Value * f);
        break;
    case SpecialOperator::Maximum:
    case SpecialOperator::Minimum: {
        const bool maximum = settings.Operator == SpecialOperator::Maximum;
        const int e = maximum ? figure.MaxIndex : figure.MinIndex;
        const double v = (maximum ? figure.Maximum : figure.Minimum) * f;
        // The path returns to the extremum between the two ends, so the level line reaches all
        // three points even when the extremum lies outside them. With abscissas 1 and 3 for the
        // ends and 5 for the extremum, it runs 5, 1, 5, 3 and covers 1 to 5.
        add(x(e), v);
        add(x(figure.First), v);
        add(x(e), v);
        add(x(figure.Last), v);
        break;
    }
    case SpecialOperator::MaximumRange:
        // The line joins the two extremes themselves, so its vertical extent is the range.
        add(x(figure.MaxIndex), figure.Maximum * f);
        add(x(figure.MinIndex), figure.Minimum * f);
        break;
    }
    return out;
}

PickMarker pickMarker(
        int pickMode, int pointerX, int pointerY, int chartWidth, int chartHeight, int comboBoxEx2)
{
    // Item 0 gives a bar 2 px thick. It keeps 20 px from both ends of the chart, hence the 40
    // taken off: a chart 500 px wide gets a horizontal bar from 20 to 480.
    const int thickness = comboBoxEx2 + 2;
    if (pickMode == 3)
        return {20, pointerY, chartWidth - 40, thickness};
    return {pointerX, 20, thickness, chartHeight - 40};
}

std::string pickedValueText(double axisValue, char separator)
{
    return common::FloatToText(common::RoundForDisplay(axisValue), separator);
}

std::string histogramSpecialItem(SpecialOperator op)
{
    return "Спец.П." + specialOperatorItem(op);
}

bool typedValueRequestsRedraw(const std::string &text, char separator)
{
    // Compared as whole texts. "0" is a number but is held back because it may be the start of a
    // fraction; other unfinished texts are caught by the conversion below.
    for (const std::string_view partial : {"0", "", "  ", ".", ",", "-"}) {
        if (text == partial)
            return false;
    }
    try {
        (void)common::TypedStrToFloat(text, separator);
        return true;
    } catch (const common::ConversionError &) {
        return false;
    }
}

} // namespace ovalis::processing
