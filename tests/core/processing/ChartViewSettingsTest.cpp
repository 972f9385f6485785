/*
 * Toolbar state is turned into chart settings here, and the tests pin the arithmetic of each
 * conversion. Single-value steppers move an offset or a margin, one call spreads all the controls
 * over three charts, and another rescales typed values when a unit changes. Bad text is reported
 * through a message, and the settings or fields that do not depend on it still go through.
 */
#include "core/processing/views/ChartViewSettings.h"

#include <gtest/gtest.h>

namespace ovalis::processing {

TEST(ChartViewSettings, OffsetAndMarginLadders)
{
    // Offsets move by 4 up to 8 and by 20 beyond it; going down retraces the same values and rests
    // at 0.
    const std::vector<int> up{0, 4, 8, 28, 48};
    for (std::size_t k = 0; k + 1 < up.size(); ++k)
        EXPECT_EQ(offsetIncrease(up[k]), up[k + 1]) << up[k];
    const std::vector<int> down{48, 28, 8, 4, 0, 0};
    for (std::size_t k = 0; k + 1 < down.size(); ++k)
        EXPECT_EQ(offsetDecrease(down[k]), down[k + 1]) << down[k];
    // The top is 200: 188 plus 20 would be 208 and is cut back.
    EXPECT_EQ(offsetIncrease(190), 200);
    EXPECT_EQ(offsetIncrease(188), 200);
    // A value between the rungs steps down by the large amount: 12 less 20 is negative, so it
    // stops at 0.
    EXPECT_EQ(offsetDecrease(12), 0);

    struct Case
    {
        const char *text;
        bool up;
        int result;
    };

    // Margins stay within 1 to 100, and a fraction moves only to the next whole number: 2,5 goes
    // up to 3 and 3,5 goes down to 3. The value -4 comes back as the lower limit.
    const Case cases[] = {{"100", true, 100}, {"1", false, 1}, {"2,5", true, 3}, {"3,5", false, 3},
            {"7", false, 6}, {"-4", false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Result<int> n = c.up ? marginUp(c.text, ',') : marginDown(c.text, ',');
        ASSERT_TRUE(n) << n.message();
        EXPECT_EQ(*n, c.result);
    }
    // 1e400 is too large for a double, so it has to be refused rather than clamped to 100.
    EXPECT_FALSE(marginUp("1e400", ','));
    for (const char *text : {"abc", ""})
        EXPECT_EQ(marginUp(text, ',').message(), "«" + std::string(text) + "» не является числом");
    // Unlike the steppers, the strict reader takes a whole integer and nothing else: no fraction,
    // no leading space, no trailing unit. A minus sign is accepted.
    for (const char *text : {"12,5", "abc", " 12", "", "12px"})
        EXPECT_FALSE(strictMarginValue(text)) << text;
    EXPECT_EQ(*strictMarginValue("-3"), -3);
}

TEST(ChartViewSettings, EachSettingReachesItsCharts)
{
    ChartViewControls c;
    c.Horizontal.Grid = false;
    c.Horizontal.Thickness = 4;
    c.Vertical.Thickness = 0;
    c.FrameThickness = 1;
    c.Edit1 = "12";
    c.Panel17Width = 30;
    c.Panel18Width = 40;
    c.HorizontalOffset = 8;
    c.VerticalOffset = 28;
    c.ActiveToolPage = 8;
    c.CheckBox54 = true;
    const AppliedChartSettings s = ApplyChartSettings(c, ',');
    // An empty optional means the control does not concern that chart, which is different from an
    // explicit false. Chart 2 takes the vertical grid setting but not the horizontal one.
    EXPECT_EQ(s.Chart1.Horizontal.Grid, std::optional<bool>(false));
    EXPECT_EQ(s.Chart2.Horizontal.Grid, std::nullopt);
    EXPECT_EQ(s.Chart2.Vertical.Grid, std::optional<bool>(true));
    // Thickness 4 gives a tick length of 19, and thickness 0 on the other axis still leaves 3.
    EXPECT_EQ(s.Chart3.Horizontal.TickLength, std::optional<int>(19));
    EXPECT_EQ(s.Chart1.Vertical.TickLength, std::optional<int>(3));
    EXPECT_EQ(s.Chart2.Horizontal.TickLength, std::nullopt);
    EXPECT_EQ(s.Chart1.FrameVisible, std::optional<bool>(true));
    EXPECT_EQ(s.Chart1.FrameWidth, std::optional<int>(1));
    EXPECT_EQ(s.Chart2.FrameVisible, std::nullopt);
    EXPECT_EQ(s.Chart3.Horizontal.Offset, std::optional<int>(8));
    EXPECT_EQ(s.Chart3.Vertical.Offset, std::optional<int>(28));
    EXPECT_EQ(s.Chart2.Vertical.Offset, std::nullopt);
    ASSERT_TRUE(s.Chart1.Margin && s.Chart2.Margin && s.Chart3.Margin);
    // The typed margin of 12 grows by the width of the panel beside the chart: 12 + 30 for chart
    // 1, 12 + 40 for chart 3, nothing for chart 2.
    EXPECT_EQ(s.Chart1.Margin->Right, 42);
    EXPECT_EQ(s.Chart3.Margin->Right, 52);
    EXPECT_EQ(s.Chart2.Margin->Right, 12);
    EXPECT_TRUE(s.Chart2.Margin->KeepTop);
    EXPECT_TRUE(s.TafelButtonsVisible);

    // Zero thickness hides the frame explicitly. The fractional margin fails the strict reader, so
    // chart 1 gets no margin at all instead of a rounded one.
    c.FrameThickness = 0;
    c.Edit1 = "12,5";
    const AppliedChartSettings bad = ApplyChartSettings(c, ',');
    EXPECT_EQ(bad.Chart3.FrameVisible, std::optional<bool>(false));
    EXPECT_FALSE(bad.Chart1.Margin);
    EXPECT_FALSE(bad.MarginMessage.empty());
    // The rest of the settings are still applied.
    EXPECT_TRUE(bad.TafelButtonsVisible);
    EXPECT_EQ(bad.Chart1.Horizontal.Offset, std::optional<int>(8));
}

TEST(ChartViewSettings, UnitBoxesRescaleTheTypedSpecialValues)
{
    struct Case
    {
        const char *name;
        SpecialOperand operand;
        BoundQuantity bound;
        UnitBox box;
        int item;
        SpecialParameterEdits before;
        std::array<const char *, 3> after; ///< Edit10, Edit8, Edit9
    };

    // The initialisers run Edit8, Edit9, Edit10, whereas the expected results below start with
    // Edit10. Edit10 is the operand and the other two are its bounds.
    SpecialParameterEdits amps{"1", "3", "2"};
    SpecialParameterEdits millivolts{"1", "2", "5"};
    // The old factor matters because values are rescaled by new over old: from 1e3 to 1e9, 5 mV
    // becomes 5000000 nV.
    millivolts.PotentialFactor = 1e3;
    const Case cases[] = {
            {"current to mA", SpecialOperand::Current, BoundQuantity::Current, UnitBox::Current, 1,
                    amps, {"2000", "1000", "3000"}},
            {"potential to nV", SpecialOperand::Potential, BoundQuantity::Potential,
                    UnitBox::Potential, 3, millivolts, {"5000000", "1000000", "2000000"}},
            {"power takes the current factor", SpecialOperand::Power, BoundQuantity::Time,
                    UnitBox::Current, 1, amps, {"2000", "1", "3"}},
            {"power ignores the potential", SpecialOperand::Power, BoundQuantity::Time,
                    UnitBox::Potential, 1, amps, {"2", "1", "3"}},
            {"time only with time bounds", SpecialOperand::Current, BoundQuantity::Time,
                    UnitBox::Time, 4, amps, {"2", "1000", "3000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UnitRescale r = rescaleSpecialEdits(c.before, c.box, c.item, c.operand, c.bound, ',');
        EXPECT_EQ(r.Edits.Edit10, c.after[0]);
        EXPECT_EQ(r.Edits.Edit8, c.after[1]);
        EXPECT_EQ(r.Edits.Edit9, c.after[2]);
        EXPECT_TRUE(r.Messages.empty());
    }
    // The factor follows the unit even when nothing was rescaled, so a later change is exact.
    const UnitRescale quiet = rescaleSpecialEdits(
            amps, UnitBox::Current, 1, SpecialOperand::Potential, BoundQuantity::Time, ',');
    EXPECT_EQ(quiet.Edits.CurrentFactor, 1e3);
    // Each field is parsed on its own, so the unreadable one keeps its text and adds one message
    // while its neighbour still goes from 3 to 3000.
    SpecialParameterEdits typo = amps;
    typo.Edit8 = "1-2";
    const UnitRescale kept = rescaleSpecialEdits(
            typo, UnitBox::Current, 1, SpecialOperand::Current, BoundQuantity::Current, ',');
    EXPECT_EQ(kept.Edits.Edit8, "1-2");
    EXPECT_EQ(kept.Edits.Edit9, "3000");
    EXPECT_EQ(kept.Messages.size(), 1u);
}

} // namespace ovalis::processing
