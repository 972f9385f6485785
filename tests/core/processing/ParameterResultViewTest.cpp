/*
 * Checks the values behind the display of manually computed results: the hatch and figures laid
 * over a DC diagram, the bound edits with their colours, the legend texts and the bar that marks a
 * picked value. The functions under test return plain values, so no window is needed. hatchStrokes
 * is tried alone first, then its strokes are met again through DrawResultOverlay and
 * specialParameterFigure, which turn step data, units and a pen width into chart points.
 * unitPixels makes one axis unit one pixel, which keeps the stroke counts easy to work out by
 * hand.
 */
#include "core/processing/views/ParameterResultView.h"

#include "support/PlotPointChecks.h"
#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovalis::processing {
namespace {

    using test::expectPoint;
    using test::expectPoints;
    using test::unitPixels;

    using processing::DcDiagramType;

} // namespace

TEST(ParameterResultView, HatchIsASawToothOfStrokesAboutOnePenWidthApart)
{
    struct Case
    {
        double xi;
        int pen;
        int strokes; ///< m: pairs after the first two points, 0 for none
    };

    // m = (|px(xj) - px(xi)| + 2) div p + 1, and no saw-tooth when m <= 1 or the segment
    // has no width.
    const Case cases[] = {{10.0, 2, 7}, {10.0, 3, 5}, {1.0, 4, 0}, {0.0, 1, 0}};
    // With xi 10 and pen 2 the count is (10 + 2) div 2 + 1 = 7. With xi 1 and pen 4 it is 3 div 4
    // + 1 = 1, too few for a saw-tooth. With xi 0 the formula gives 3, but the segment has no
    // width.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "xi " << c.xi << " pen " << c.pen);
        // The first two arguments are the curve points at xi and xj, the next two the base heights
        // there, 2 and 0. The strokes start at xj and run towards xi.
        const std::vector<PlotPoint> points =
                hatchStrokes({c.xi, 5.0}, {0.0, 1.0}, 2.0, 0.0, unitPixels, c.pen);
        ASSERT_EQ(points.size(), 2u + 2u * static_cast<std::size_t>(c.strokes));
        expectPoint(points[0], {0.0, 1.0});
        expectPoint(points[1], {0.0, 0.0});
        for (int q = 1; q <= c.strokes; ++q) {
            // Pair q lies the fraction q / m of the way from xj to xi, so the curve height climbs
            // from 1 to 5 and the base from 0 to 2.
            const double r = static_cast<double>(q) / c.strokes;
            const PlotPoint data = points[static_cast<std::size_t>(2 * q)];
            const PlotPoint base = points[static_cast<std::size_t>(2 * q + 1)];
            EXPECT_DOUBLE_EQ(data.X, c.xi * r);
            EXPECT_DOUBLE_EQ(base.X, data.X);
            EXPECT_DOUBLE_EQ(data.Y, 1.0 + 4.0 * r);
            EXPECT_DOUBLE_EQ(base.Y, 2.0 * r);
        }
    }
    const data::StepRecord step = test::dcStep({0.1, 0.2}, {1e-3, 2e-3}, {0.0, 10.0});
    // Point 3 does not exist in a step of two points, and Q(t) has no hatch even between valid
    // points; both give an empty series.
    EXPECT_TRUE(DrawResultOverlay(step, 3, 1, 0, 0, DcDiagramType::Et, {}, unitPixels, 2).empty());
    EXPECT_TRUE(DrawResultOverlay(step, 2, 1, 0, 0, DcDiagramType::Qt, {}, unitPixels, 2).empty());
    ProcessingUnits milli;
    milli.Current = 1e3;
    // The unit factor scales the base as well: 0.5e-3 A at point 1 becomes 0.5 and 1e-3 A at point
    // 2 becomes 1. A width of 10 s with pen 5 gives 12 div 5 + 1 = 3 strokes, hence 2 + 6 = 8
    // points.
    const auto hatch =
            DrawResultOverlay(step, 2, 1, 1e-3, 0.5e-3, DcDiagramType::It, milli, unitPixels, 5);
    ASSERT_EQ(hatch.size(), 8u);
    expectPoint(hatch[1], {0.0, 0.5});
    EXPECT_DOUBLE_EQ(hatch[7].Y, 1.0);
}

TEST(ParameterResultView, ResultAxesSwapTimeBoundsAndColourThem)
{
    struct Case
    {
        BoundQuantity bound;
        const char *low;
        const char *high;
        const char *edit8;
        const char *edit9;
        EditColour colour;
    };

    // Time bounds typed in falling order are swapped and turn Lime, while potential bounds stay as
    // typed. Equal bounds turn Red and still count as valid. Comma and point both read as the
    // decimal sign, so 2,5 equals 2.5, yet each edit keeps its own text.
    const Case cases[] = {
            {BoundQuantity::Time, "10", "5", "5", "10", EditColour::Lime},
            {BoundQuantity::Potential, "10", "5", "10", "5", EditColour::White},
            {BoundQuantity::Time, "5", "10", "5", "10", EditColour::White},
            {BoundQuantity::Current, "2,5", "2.5", "2,5", "2.5", EditColour::Red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
        ResultAxesInputs in;
        in.Bound = c.bound;
        in.Edit8 = c.low;
        in.Edit9 = c.high;
        const ResultAxes out = ShowResultAxes(in);
        EXPECT_TRUE(out.BoundsValid);
        EXPECT_EQ(out.Edit8, c.edit8);
        EXPECT_EQ(out.Edit9, c.edit9);
        EXPECT_EQ(out.Edit8Colour, c.colour);
        EXPECT_EQ(out.Edit9Colour, c.colour);
        EXPECT_EQ(out.ForceFromEnd, c.bound == BoundQuantity::Time);
    }
    ResultAxesInputs in;
    in.Edit8 = "1";
    in.Edit9 = "1-2";
    const ResultAxes bad = ShowResultAxes(in);
    EXPECT_FALSE(bad.BoundsValid);
    EXPECT_FALSE(bad.Message.empty());
    EXPECT_EQ(bad.Edit9, "1-2");

    in = {};
    in.CheckBox53 = in.CheckBox16 = in.Panel3Visible = true;
    in.Operand = SpecialOperand::Current;
    in.Operator = SpecialOperator::MaximumRange;
    in.CheckBox3 = true;
    in.ComboBoxEx2 = 1;
    in.ComboBoxEx1 = 2;
    const ResultAxes shown = ShowResultAxes(in);
    EXPECT_EQ(shown.Label55, "I(t), E(I), I(E)");
    const std::array<bool, 9> red{true, false, true, true, false, false, true, true, true};
    EXPECT_EQ(shown.RedTypes, red);
    EXPECT_EQ(shown.Series6Width, 5);
    EXPECT_EQ(shown.Series7PointSize, 7);
    EXPECT_EQ(shown.Series9PointSize, 8);
    in.Panel3Visible = false;
    EXPECT_EQ(ShowResultAxes(in).Label55, "---");
}

TEST(ParameterResultView, ForcedSettingsNamesAndBoundQuantity)
{
    // TimeSlope replaces the chosen selection and baseline and locks both. TimeIntegral over time
    // bounds changes only the selection, to FromEnd, and leaves the baseline open.
    const ForcedSpecialSettings slope = forcedSpecialSettings(SpecialOperator::TimeSlope,
            BoundQuantity::Time, SpecialSelection::FromStart, SpecialBaseline::Level);
    EXPECT_EQ(slope.Selection, SpecialSelection::WholeStep);
    EXPECT_FALSE(slope.SelectionEnabled);
    EXPECT_EQ(slope.Baseline, SpecialBaseline::Zero);
    EXPECT_FALSE(slope.BaselineEnabled);
    const ForcedSpecialSettings integral = forcedSpecialSettings(SpecialOperator::TimeIntegral,
            BoundQuantity::Time, SpecialSelection::FromStart, SpecialBaseline::Level);
    EXPECT_EQ(integral.Selection, SpecialSelection::FromEnd);
    EXPECT_EQ(integral.Baseline, SpecialBaseline::Level);
    EXPECT_TRUE(integral.BaselineEnabled);

    UnitChoice units;
    units.ComboBox18 = 2;
    const ResultLegend legend = UpdateResultLegend(true, SpecialOperand::Current,
            SpecialOperator::Minimum, BoundQuantity::Time, SpecialSelection::FromStart,
            SpecialBaseline::Level, units);
    EXPECT_EQ(legend.Label58, "Результаты ручной обработки:");
    EXPECT_FALSE(legend.Label69Visible);
    EXPECT_EQ(legend.Label51, "(Минимум I)");
    EXPECT_EQ(legend.Label59, "Мин.");
    EXPECT_EQ(legend.Label61, "А");
    EXPECT_EQ(legend.Forced.Baseline, SpecialBaseline::Zero);

    // In these diagrams the bounds apply to the quantity on the horizontal axis.
    EXPECT_EQ(SetBoundsQuantity(DcDiagramType::Qt), BoundQuantity::Time);
    EXPECT_EQ(SetBoundsQuantity(DcDiagramType::PE), BoundQuantity::Potential);
    EXPECT_EQ(SetBoundsQuantity(DcDiagramType::ELogI), BoundQuantity::Current);
    UnitChoice micro;
    micro.ComboBox15 = 2;
    EXPECT_EQ(specialOperandUnit(SpecialOperand::Power, micro), "мкВт");
    EXPECT_EQ(
            specialParameterName(SpecialOperand::Power, SpecialOperator::MaximumRange), "Размах P");
    EXPECT_EQ(histogramSpecialItem(SpecialOperator::Mean), "Спец.П.Среднее");
    EXPECT_EQ(pickedValueText(12.34567, ','), "12,35");
    EXPECT_EQ(pickedValueText(1234.567, ','), "1235");
    // Marker 1 is an upright bar at x = 300, marker 3 a level one at y = 40. The last argument
    // widens the bar: 2 gives 4 pixels, 0 gives 2.
    const PickMarker bar = pickMarker(1, 300, 40, 800, 600, 2);
    EXPECT_EQ(bar.Left, 300);
    EXPECT_EQ(bar.Width, 4);
    EXPECT_EQ(bar.Height, 560);
    const PickMarker level = pickMarker(3, 300, 40, 800, 600, 0);
    EXPECT_EQ(level.Top, 40);
    EXPECT_EQ(level.Width, 760);
    EXPECT_EQ(level.Height, 2);
    // A text that may be the start of a longer number, such as 0 on the way to 0,5, must not cause
    // a redraw.
    for (const char *partial : {"0", "", "  ", ".", ",", "-", "1-2"})
        EXPECT_FALSE(typedValueRequestsRedraw(partial, ',')) << partial;
    EXPECT_TRUE(typedValueRequestsRedraw("0,5", ','));
}

TEST(ParameterResultView, EachOperatorDrawsItsFigureFromTheEngine)
{
    // Points are counted from one, so points 2 to 4 used below lie at 1, 2 and 3 s with E = 0.4,
    // 0.3 and 0.2 V.
    const data::StepRecord step = test::dcStep(
            {0.1, 0.4, 0.3, 0.2, 0.5}, {1e-3, 2e-3, 3e-3, 4e-3, 5e-3}, {0.0, 1.0, 2.0, 3.0, 4.0});

    struct Case
    {
        SpecialOperator op;
        DcDiagramType diagram;
        std::vector<PlotPoint> series6;
    };

    // An extreme is drawn through four points: the extreme, the first selected point, the extreme
    // again and the last selected point. A slope needs a time axis, and a mean of potentials has
    // no place on I(t), so those two series stay empty.
    const Case cases[] = {
            {SpecialOperator::Mean, DcDiagramType::Et, {{1.0, 0.3}, {3.0, 0.3}}},
            {SpecialOperator::Maximum, DcDiagramType::Et,
                    {{1.0, 0.4}, {1.0, 0.4}, {1.0, 0.4}, {3.0, 0.4}}},
            {SpecialOperator::Minimum, DcDiagramType::EI,
                    {{4e-3, 0.2}, {2e-3, 0.2}, {4e-3, 0.2}, {4e-3, 0.2}}},
            {SpecialOperator::MaximumRange, DcDiagramType::Et, {{1.0, 0.4}, {3.0, 0.2}}},
            {SpecialOperator::TimeSlope, DcDiagramType::Et, {{1.0, 0.5}, {3.0, 0.1}}},
            {SpecialOperator::TimeSlope, DcDiagramType::EI, {}},
            {SpecialOperator::Mean, DcDiagramType::It, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                << static_cast<int>(c.op) << " on " << static_cast<int>(c.diagram));
        SpecialParameterFigure f;
        f.Computed = true;
        f.SelectedPoints = {2, 3, 4};
        f.First = 2;
        f.Last = 4;
        f.MaxIndex = 2;
        f.MinIndex = 4;
        f.Maximum = 0.4;
        f.Minimum = 0.2;
        f.Value = 0.3;
        // The line comes from these values and is not fitted anew: 0.7 - 0.2 t gives 0.5 at 1 s
        // and 0.1 at 3 s, whereas the three points themselves would fit a slope of -0.1.
        f.Slope = -0.2;
        f.Intercept = 0.7;
        SpecialParameterSettings settings;
        settings.Operator = c.op;
        const ResultFigure out =
                specialParameterFigure(step, f, settings, c.diagram, {}, unitPixels, 2);
        ASSERT_EQ(out.Series7.size(), 3u);
        EXPECT_EQ(out.Series7[0].X, c.diagram == DcDiagramType::EI ? 2e-3 : 1.0);
        ASSERT_EQ(out.Series6.size(), c.series6.size());
        for (std::size_t k = 0; k < c.series6.size(); ++k) {
            EXPECT_NEAR(out.Series6[k].X, c.series6[k].X, 1e-12) << k;
            EXPECT_NEAR(out.Series6[k].Y, c.series6[k].Y, 1e-12) << k;
        }
    }
    // The integral hatches only the intervals the chosen side added.
    SpecialParameterFigure f;
    f.Computed = true;
    // The second interval is marked false and adds nothing. Pen 100 gives 3 div 100 + 1 = 1, so
    // the first one yields just its two opening points, beginning at point 2.
    f.Hatch = {{1, 2, 0.0, 0.0, true}, {2, 3, 0.0, 0.0, false}};
    SpecialParameterSettings settings;
    const ResultFigure integral =
            specialParameterFigure(step, f, settings, DcDiagramType::Et, {}, unitPixels, 100);
    ASSERT_EQ(integral.Series6.size(), 2u);
    expectPoint(integral.Series6[0], {1.0, 0.4});
}

} // namespace ovalis::processing
