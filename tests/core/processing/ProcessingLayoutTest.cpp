/*
 * Checks the pixel arithmetic that places the charts, panels and buttons of the processing window.
 * sideBySideWidths, chartWidthsForMode and splitCharts each take the present chart widths and
 * return new ones, while layoutProcessingWindow combines chart widths with the measured control
 * sizes and returns the whole placement. windowOf supplies a consistent set of such sizes, from
 * which the tests change a few. The expected values are mostly written as sums, so that each shows
 * which widths and gaps it is made of.
 */
#include "core/processing/views/ProcessingLayout.h"

#include <gtest/gtest.h>

namespace ovalis::processing {
namespace {

    TEST(ProcessingLayout, SideBySideChartsKeepTwoHundredPixelsOrHalve)
    {
        struct Case
        {
            ChartWidths before;
            int available;
            int chart1, chart3;
        };

        // When one chart is raised to 200, the other takes the rest: 1100 - 200 = 900. Charts that
        // are both wide enough are kept even if they do not add up to the space, as 300 and 300 in
        // 401 pixels show. A negative space counts as 0.
        const Case cases[] = {
                {{600, 50, 500}, 1100, 600, 500}, // both wide enough: kept
                {{150, 50, 900}, 1100, 200, 900}, // the DC chart falls under 200
                {{900, 50, 120}, 1100, 900, 200}, // the impedance chart does
                {{150, 50, 150}, 1100, 200, 900}, // the DC chart is raised first
                {{300, 50, 300}, 400, 200, 200}, // 400 or less: halves
                {{300, 50, 300}, 401, 300, 300},
                {{300, 50, 300}, -35, 0, 0}, // side panels wider than the window
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.available);
            const ChartWidths w = sideBySideWidths(c.before, c.available);
            EXPECT_EQ(w.Chart1, c.chart1);
            EXPECT_EQ(w.Chart3, c.chart3);
        }
    }

    TEST(ProcessingLayout, ModesAndSplitButtons)
    {
        // The chart a mode shows is raised to 50 only from the collapsed width 1, which is why 12
        // stays 12, and the other chart collapses to 1. With both shown the space is halved in
        // whole pixels, 901 div 2 = 450, and the part between them returns to 50.
        EXPECT_EQ(chartWidthsForMode(DisplayMode::Dc, {1, 50, 700}, 900), (ChartWidths{50, 50, 1}));
        EXPECT_EQ(
                chartWidthsForMode(DisplayMode::Dc, {800, 50, 1}, 900), (ChartWidths{800, 50, 1}));
        EXPECT_EQ(chartWidthsForMode(DisplayMode::Ac, {800, 50, 1}, 900), (ChartWidths{1, 50, 50}));
        EXPECT_EQ(chartWidthsForMode(DisplayMode::Ac, {1, 50, 12}, 900), (ChartWidths{1, 50, 12}));
        EXPECT_EQ(chartWidthsForMode(DisplayMode::AcDc, {1, 1, 800}, 901),
                (ChartWidths{450, 50, 450}));

        // A split pressed on a chart of 230 pixels or less changes nothing.
        EXPECT_EQ(splitCharts({230, 50, 670}, true, 900), (ChartWidths{230, 50, 670}));
        // One press moves 30 pixels from one chart to the other, so the two still add up to 900;
        // the flag chooses the direction. From 231 the chart shrinks to 201, from 230 it no longer
        // moves.
        EXPECT_EQ(splitCharts({400, 50, 500}, true, 900), (ChartWidths{370, 50, 530}));
        EXPECT_EQ(splitCharts({400, 50, 500}, false, 900), (ChartWidths{430, 50, 470}));
        EXPECT_EQ(splitCharts({231, 50, 669}, true, 900), (ChartWidths{201, 50, 699}));

        // Each left edge is the sum of the widths before it. The width 0 puts Panel4 and Panel5
        // both at 120 + 175 = 295.
        const TopBarLefts l = topBarLefts(120, 175, 0, 300, 200);
        EXPECT_EQ(l.Panel2, 120);
        EXPECT_EQ(l.Panel4, 295);
        EXPECT_EQ(l.Panel5, 295);
        EXPECT_EQ(l.Panel9, 595);
        EXPECT_EQ(l.Panel8, 795);
    }

    LayoutInput windowOf(int width, int height, DisplayMode mode)
    {
        LayoutInput in;
        in.Mode = mode;
        in.ClientWidth = width;
        // The fixed parts take 407 pixels of the height, which leaves 593 of 1000 and 113 of 520.
        const int middle = height - 105 - 227 - 55 - 20;
        in.Panel6Width = 205;
        in.Panel6Height = middle;
        in.Panel10Width = 1;
        in.Panel10Height = middle;
        in.Panel7Width = 215;
        in.Panel7Height = middle;
        in.Panel11Width = 2;
        in.Panel12Width = width;
        in.Charts = {300, 50, 300};
        in.Chart1Height = middle;
        in.Chart3Height = middle;
        in.StringGrid3Left = 4;
        in.Panel13Width = 700;
        in.Label36Width = 300;
        in.Panel15Width = 1000;
        in.Panel17Width = 28;
        in.Panel18Width = 28;
        in.Panel17Height = in.Panel18Height = 90;
        in.SpeedButton5Width = in.SpeedButton6Width = in.SpeedButton7Width = 23;
        in.SpeedButton8Width = 23;
        in.SpeedButton5Height = in.SpeedButton6Height = in.SpeedButton7Height = 22;
        in.SpeedButton8Height = 22;
        in.BitBtn43Width = 25;
        in.GroupBox1Width = 180;
        in.Memo1Left = 420;
        in.GroupBox3Width = 240;
        in.Memo2Left = 380;
        in.GroupBox7Width = 240;
        in.Memo3Left = 600;
        in.BitBtn75Width = 90;
        in.GroupBox9Width = 200;
        in.GroupBox10Width = 200;
        in.GroupBox8Left = 700;
        in.Bevel28Left = 6;
        return in;
    }

    TEST(ProcessingLayout, TheWindowPlacesItsControlsFromThePanelSizes)
    {
        const LayoutPlacement p = layoutProcessingWindow(windowOf(1600, 1000, DisplayMode::AcDc));
        // 1600 - 205 - 1 - 215 - 2 = 1177 shared by charts that are both above 200.
        EXPECT_EQ(p.Charts, (ChartWidths{300, 50, 300}));
        EXPECT_EQ(p.PageControl2Width, 1600);
        EXPECT_EQ(p.StringGrid2Height, 593 - 34);
        EXPECT_EQ(p.PageControl1Height, 593 - 32);
        EXPECT_EQ(p.StringGrid3Width, 1559);
        EXPECT_EQ(p.BitBtn10Left, 1571);
        // Centring uses whole pixels: (1559 - 700) / 2 is 429, and the grid's own left edge of 4
        // is added.
        EXPECT_EQ(p.Panel13Left, (1559 - 700) / 2 + 4);
        EXPECT_EQ(p.Label36Left, (1559 - 300) / 2);
        // These buttons are measured back from the right edge of the 300-pixel chart, past the
        // 28-pixel quick panel and a gap of 2 per button: 300 - 23 - 28 - 2 = 247.
        EXPECT_EQ(p.SpeedButton6Left, 300 - 23 - 28 - 2);
        EXPECT_EQ(p.SpeedButton5Left, 300 - 23 - 23 - 28 - 4);
        EXPECT_EQ(p.SpeedButton6Top, 593 - 22 - 2);
        EXPECT_EQ(p.SpeedButton7Left, 300 - 2 * 23 - 28 - 4);
        EXPECT_EQ(p.SpeedButton11Left, p.SpeedButton6Left);
        EXPECT_EQ(p.Panel17Top, 30);
        EXPECT_EQ(p.BitBtn17Left, 973);
        EXPECT_EQ(p.ToolCloseLeft, 1600 - 25 - 8);
        // The redraw button stands left of the close button, a button width and 4 pixels further
        // in.
        EXPECT_EQ(p.ToolRedrawLeft, 1600 - 25 - 8 - 25 - 4);
        EXPECT_EQ(p.ScopeGroupLeft, 1600 - 180 - 8);
        EXPECT_EQ(p.Memo1Width, 1600 - 420 - 240 - 12);
        EXPECT_EQ(p.BitBtn77Left, 1600 - 90 - 8 - 90 - 8);
        EXPECT_EQ(p.GroupBox8Width, 1600 - 700 - 8);
        EXPECT_EQ(p.Label97Left, 708);
        EXPECT_EQ(p.BevelWidth, 892 - 12);

        // At the minimum size, with the side panels open, no width or height goes negative.
        for (DisplayMode mode : {DisplayMode::Dc, DisplayMode::Ac, DisplayMode::AcDc}) {
            LayoutInput small = windowOf(1000, 520, mode);
            // StringGrid3 came out 41 pixels narrower than Panel12Width above, so a panel of 30
            // would give it a negative width if nothing held it at 0.
            small.Panel12Width = 30;
            small.Panel10Width = 250;
            const LayoutPlacement q = layoutProcessingWindow(small);
            for (int size : {q.PageControl2Width, q.Charts.Chart1, q.Charts.Chart3,
                         q.StringGrid2Height, q.StringGrid1Height, q.PageControl1Height,
                         q.StringGrid3Width, q.Memo1Width, q.Memo2Width, q.Memo3Width,
                         q.GroupBox8Width, q.BevelWidth})
                EXPECT_GE(size, 0);
            // Charts of 520 - 407 = 113 pixels: the quick panels rise to end at the bottom.
            EXPECT_EQ(q.Panel17Top, 113 - 90);
            // At the usual top of 30 a panel 90 high would end at 120, below the 113 pixels of the
            // chart, so the top becomes 23.
            EXPECT_EQ(q.Panel18Top, 113 - 90);
            // The panels take 205 + 250 + 215 + 2 = 672 pixels, which leaves 328. That is not
            // above 400, so charts side by side are halved, while a single shown chart keeps its
            // width.
            if (mode == DisplayMode::AcDc)
                EXPECT_EQ(q.Charts, (ChartWidths{164, 50, 164})); // (1000 - 672) / 2
            else
                EXPECT_EQ(q.Charts, (ChartWidths{300, 50, 300}));
        }
    }

} // namespace
} // namespace ovalis::processing
