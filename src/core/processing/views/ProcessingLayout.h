#pragma once

#include "core/processing/views/DiagramTypes.h"

namespace ovalis::processing {

/// The width the two charts share side by side: the client width less the side panels.
int availableChartWidth(
        int clientWidth, int panel6Width, int panel10Width, int panel7Width, int panel11Width);

struct ChartWidths
{
    int Chart1 = 0;
    int Chart2 = 0;
    int Chart3 = 0;

    friend bool operator==(const ChartWidths &, const ChartWidths &) = default;
};

/// The chart widths a display mode starts from when the previous mode had collapsed them (the
/// aligned charts then fill the rest): DC only, impedance only, or both side by side, each half
/// of the available width.
ChartWidths chartWidthsForMode(DisplayMode mode, ChartWidths current, int available);

/// Side-by-side widths of the DC and impedance charts after a resize: each keeps at least 200
/// pixels while more than 400 are available, else both take half. Never negative.
ChartWidths sideBySideWidths(ChartWidths current, int available);

/// A split button pressed in side-by-side mode: the pressed chart, when wider than 230, gives 30
/// pixels to the other; a chart of the pressed side narrower than 200 is then raised to 200.
ChartWidths splitCharts(ChartWidths current, bool pressedOnChart1, int available);

/// The sizes `LayoutProcessingWindow` reads.
struct LayoutInput
{
    DisplayMode Mode = DisplayMode::Dc;
    int ClientWidth = 0;
    int Panel6Width = 0, Panel6Height = 0; ///< navigation grid panel
    int Panel10Width = 0, Panel10Height = 0; ///< view settings panel
    int Panel7Width = 0, Panel7Height = 0; ///< data table panel
    int Panel11Width = 0;
    int Panel12Width = 0; ///< bottom panel
    ChartWidths Charts;
    int Chart1Height = 0, Chart3Height = 0;
    int StringGrid3Left = 0, Panel13Width = 0, Label36Width = 0;
    int Panel15Width = 0, Panel17Width = 0, Panel18Width = 0;
    int Panel17Height = 0, Panel18Height = 0; ///< the charts' quick panels
    int SpeedButton5Width = 0, SpeedButton5Height = 0;
    int SpeedButton6Width = 0, SpeedButton6Height = 0;
    int SpeedButton7Width = 0, SpeedButton7Height = 0;
    int SpeedButton8Width = 0, SpeedButton8Height = 0;
    int BitBtn43Width = 0; ///< the tool tabs' close buttons share its width
    int GroupBox1Width = 0; ///< the scope groups share its width
    int Memo1Left = 0, GroupBox3Width = 0;
    int Memo2Left = 0, GroupBox7Width = 0;
    int Memo3Left = 0;
    int BitBtn75Width = 0;
    int GroupBox9Width = 0, GroupBox10Width = 0;
    int GroupBox8Left = 0, Bevel28Left = 0;
};

/// Where `LayoutProcessingWindow` puts each dependent control. Widths and heights are never
/// negative, however small the window.
struct LayoutPlacement
{
    int PageControl2Width = 0;
    ChartWidths Charts; ///< changed only side by side
    int StringGrid2Height = 0, StringGrid1Height = 0, PageControl1Height = 0;
    int StringGrid3Width = 0;
    int BitBtn10Left = 0; ///< BitBtn11 and BitBtn16 take the same left
    int Panel13Left = 0, Label36Left = 0;
    int SpeedButton5Left = 0, SpeedButton5Top = 0;
    int SpeedButton6Left = 0, SpeedButton6Top = 0;
    int SpeedButton7Left = 0, SpeedButton7Top = 0;
    int SpeedButton8Left = 0, SpeedButton8Top = 0;
    int SpeedButton11Left = 0;
    /// The quick panels sit 30 pixels below their chart's top, higher on a chart too short for
    /// that (the smallest window with both bottom panels), so their lowest button stays whole.
    int Panel17Top = 0, Panel18Top = 0;
    int BitBtn17Left = 0;
    int ToolCloseLeft = 0; ///< BitBtn43, 42, 41, 40, 39, 38, 72, 70
    int ScopeGroupLeft = 0; ///< GroupBox1, 2, 4, 5, 6
    int ToolRedrawLeft = 0; ///< BitBtn50, 56, 51, 57, 58, 59, 71, 73
    int Memo1Width = 0, Memo2Width = 0, Memo3Width = 0;
    int BitBtn75Left = 0, BitBtn77Left = 0;
    int GroupBox3Left = 0, GroupBox7Left = 0, GroupBox9Left = 0, GroupBox10Left = 0;
    int GroupBox8Width = 0, Label97Left = 0;
    int BevelWidth = 0; ///< Bevel28 and Bevel29
};

LayoutPlacement layoutProcessingWindow(const LayoutInput &in);

/// The top bar's panels follow each other: Panel2 after Panel19, then Panel4, Panel5, Panel9
/// and Panel8 (a panel of width 0 takes no room).
struct TopBarLefts
{
    int Panel2 = 0, Panel4 = 0, Panel5 = 0, Panel9 = 0, Panel8 = 0;
};

TopBarLefts topBarLefts(
        int panel19Width, int panel2Width, int panel4Width, int panel5Width, int panel9Width);

} // namespace ovalis::processing
