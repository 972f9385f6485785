/*
 * Computes the geometry of the processing window as plain integers, without touching any control.
 * Chart widths are settled first, by display mode, resize or split button, and the positions of
 * the controls on the charts are then derived from those widths. The remaining controls are placed
 * from the sizes of their panels, mostly at fixed distances from the right edge. Every function
 * returns a new value and keeps no state, so a caller has to feed the resulting widths back in as
 * the current ones.
 */
#include "core/processing/views/ProcessingLayout.h"

#include <algorithm>

namespace ovalis::processing {

namespace {

    int size(int value)
    {
        return std::max(value, 0);
    }

} // namespace

int availableChartWidth(
        int clientWidth, int panel6Width, int panel10Width, int panel7Width, int panel11Width)
{
    // Not clamped: the result is negative when the panels are wider than the window. The functions
    // that halve it clamp it first.
    return clientWidth - panel6Width - panel10Width - panel7Width - panel11Width;
}

ChartWidths chartWidthsForMode(DisplayMode mode, ChartWidths current, int available)
{
    ChartWidths w = current;
    switch (mode) {
    case DisplayMode::Dc:
        // Widths that already suit the mode are kept, so {300, 50, 1} survives, while {1, 50, 50}
        // from the impedance mode is reset to {50, 50, 1}.
        if (w.Chart1 < 2 || w.Chart3 > 1)
            w = {50, 50, 1};
        break;
    case DisplayMode::Ac:
        if (w.Chart3 < 10 || w.Chart1 > 1)
            w = {1, 50, 50};
        break;
    case DisplayMode::AcDc:
        // A width of 1 marks a chart collapsed by a single-chart mode. From {600, 50, 1} with 801
        // available, both charts get 400; integer division drops the odd pixel.
        if (w.Chart1 == 1 || w.Chart3 == 1) {
            w.Chart1 = size(available) / 2;
            w.Chart3 = size(available) / 2;
        }
        if (w.Chart2 == 1)
            w.Chart2 = 50;
        break;
    }
    return w;
}

ChartWidths sideBySideWidths(ChartWidths current, int available)
{
    ChartWidths w = current;
    // Raises one narrow chart and gives the other the rest: 150 with 900 available becomes 200 and
    // 700. Because more than 400 is available, the rest is above 200 too. If both charts already
    // have 200 or more, neither width changes and their sum is not fitted to the available width.
    if (w.Chart1 < 200 && available > 400) {
        w.Chart1 = 200;
        w.Chart3 = available - w.Chart1;
    }
    if (w.Chart3 < 200 && available > 400) {
        w.Chart3 = 200;
        w.Chart1 = available - w.Chart3;
    }
    // After the two steps above, this is reached only with 400 or less available: 300 gives 150
    // each, and a negative width gives 0 each.
    if (w.Chart1 < 200 || w.Chart3 < 200 || available <= 400) {
        w.Chart1 = size(available) / 2;
        w.Chart3 = size(available) / 2;
    }
    return w;
}

ChartWidths splitCharts(ChartWidths current, bool pressedOnChart1, int available)
{
    ChartWidths w = current;
    int &pressed = pressedOnChart1 ? w.Chart1 : w.Chart3;
    int &other = pressedOnChart1 ? w.Chart3 : w.Chart1;
    // Above 230, giving away 30 still leaves more than 200, so the step below does not undo the
    // move. Widths of 500 and 400 with 900 available become 470 and 430.
    if (pressed > 230) {
        pressed -= 30;
        other += 30;
    }
    w = sideBySideWidths(w, available);
    int &pressedAfter = pressedOnChart1 ? w.Chart1 : w.Chart3;
    // Also applies after an even split: with 300 available, 150 and 150 become 200 for the pressed
    // chart and 150 for the other.
    pressedAfter = std::max(pressedAfter, 200);
    return w;
}

LayoutPlacement layoutProcessingWindow(const LayoutInput &in)
{
    LayoutPlacement p;
    p.PageControl2Width = size(in.Panel12Width);
    p.Charts = in.Charts;
    if (in.Mode == DisplayMode::AcDc) {
        p.Charts = sideBySideWidths(in.Charts,
                availableChartWidth(in.ClientWidth, in.Panel6Width, in.Panel10Width, in.Panel7Width,
                        in.Panel11Width));
    }
    p.StringGrid2Height = size(in.Panel6Height - 34);
    p.StringGrid1Height = size(in.Panel7Height - 34);
    p.PageControl1Height = size(in.Panel10Height - 32);

    // Widths and heights are clamped at 0, but left positions are not and can be negative in a
    // very narrow window.
    p.StringGrid3Width = size(in.Panel12Width - 41);
    p.BitBtn10Left = in.Panel12Width - 29;
    p.Panel13Left = (p.StringGrid3Width - in.Panel13Width) / 2 + in.StringGrid3Left;
    p.Label36Left = (p.StringGrid3Width - in.Label36Width) / 2;

    // Taken from the placement, not the input, so the buttons follow widths just adjusted for
    // side-by-side mode.
    const int chart1 = p.Charts.Chart1;
    const int chart3 = p.Charts.Chart3;
    // Room is left for Panel17 at the chart's right, with 2 pixels between neighbours. For a chart
    // of 600, buttons of 25 and a panel of 40, button 6 starts at 533 and button 5 at 506.
    p.SpeedButton6Left = chart1 - in.SpeedButton6Width - in.Panel17Width - 2;
    p.SpeedButton5Left = chart1 - in.SpeedButton6Width - in.SpeedButton5Width - in.Panel17Width - 4;
    p.SpeedButton6Top = in.Chart1Height - in.SpeedButton6Height - 2;
    p.SpeedButton5Top = in.Chart1Height - in.SpeedButton5Height - 2;
    p.SpeedButton8Left = chart3 - in.SpeedButton8Width - in.Panel18Width - 2;
    p.SpeedButton7Left = chart3 - 2 * in.SpeedButton8Width - in.Panel18Width - 4;
    p.SpeedButton8Top = in.Chart3Height - in.SpeedButton8Height - 2;
    p.SpeedButton7Top = in.Chart3Height - in.SpeedButton7Height - 2;
    p.SpeedButton11Left = chart1 - in.SpeedButton6Width - in.Panel17Width - 2;
    // A chart height of 200 and a panel height of 190 give a top of 10; a panel taller than its
    // chart starts at 0.
    p.Panel17Top = std::max(0, std::min(30, in.Chart1Height - in.Panel17Height));
    p.Panel18Top = std::max(0, std::min(30, in.Chart3Height - in.Panel18Height));
    p.BitBtn17Left = in.Panel15Width - 27;

    const int tabs = p.PageControl2Width;
    p.ToolCloseLeft = tabs - in.BitBtn43Width - 8;
    p.ScopeGroupLeft = tabs - in.GroupBox1Width - 8;
    p.ToolRedrawLeft = p.ToolCloseLeft - in.BitBtn43Width - 4;
    // The memo ends 12 pixels before the group box's width is counted off, and the box starts 8
    // before it, which leaves a gap of 4 between them.
    p.Memo1Width = size(tabs - in.Memo1Left - in.GroupBox3Width - 12);
    p.Memo2Width = size(tabs - in.Memo2Left - in.GroupBox7Width - 12);
    p.Memo3Width = size(tabs - in.Memo3Left - 8);
    p.BitBtn75Left = tabs - in.BitBtn75Width - 8;
    p.BitBtn77Left = p.BitBtn75Left - in.BitBtn75Width - 8;
    p.GroupBox3Left = tabs - in.GroupBox3Width - 8;
    p.GroupBox7Left = tabs - in.GroupBox7Width - 8;
    p.GroupBox9Left = tabs - in.GroupBox9Width - 8;
    p.GroupBox10Left = tabs - in.GroupBox10Width - 8;
    p.GroupBox8Width = size(tabs - in.GroupBox8Left - 8);
    p.Label97Left = in.GroupBox8Left + 8;
    // Insets the bevels equally on both sides, so GroupBox8Width must be computed first.
    p.BevelWidth = size(p.GroupBox8Width - 2 * in.Bevel28Left);
    return p;
}

TopBarLefts topBarLefts(
        int panel19Width, int panel2Width, int panel4Width, int panel5Width, int panel9Width)
{
    // Each left is the previous left plus the previous panel's width, so the order of these lines
    // matters. Widths 100, 50, 0, 30 and 20 give 100, 150, 150, 180 and 200.
    TopBarLefts l;
    l.Panel2 = panel19Width;
    l.Panel4 = l.Panel2 + panel2Width;
    l.Panel5 = l.Panel4 + panel4Width;
    l.Panel9 = l.Panel5 + panel5Width;
    l.Panel8 = l.Panel9 + panel9Width;
    return l;
}

} // namespace ovalis::processing
