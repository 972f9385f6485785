/*
 * Places the panels, charts and tool tab controls of the processing window and handles the buttons
 * and boxes that fold panels or change the display mode. Handlers change panel widths, check boxes
 * or the mode. The regions are then aligned, their sizes are passed to a layout calculation, and
 * its results are applied to the controls. The display mode, the two stored chart widths and the
 * current panel widths are the shared state, so they must be set before a layout runs. Redraws are
 * requested, not performed here.
 */
#include "core/processing/views/ProcessingLayout.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/ArraysTab.h"
#include "ui/processing/IntegrationTab.h"
#include "ui/processing/MultiplyDivideTab.h"
#include "ui/processing/OhmicDropTab.h"
#include "ui/processing/PointDeletionTab.h"
#include "ui/processing/ShiftTab.h"
#include "ui/processing/SmoothingTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TafelTab.h"
#include "ui/processing/TransformationsTab.h"
#include "ui/widgets/ChartSeries.h"

#include <QCursor>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

using processing::DisplayMode;

namespace {

    // A panel aligned to a side may be 0 or 1 pixel wide and still keep its place in the chain.
    void place(QWidget *widget, int left, int top, int width, int height)
    {
        widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    }

} // namespace

// The regions follow each other as aligned panels do: the top bar, then the bottom panels from
// the bottom edge up, then the side panels from each side inwards, and the charts in what is left.
void TDiagramForm2::alignRegions()
{
    const int w = width();
    const int statusHeight = StatusBar1->sizeHint().height();
    place(Panel1, 0, 0, w, 105);
    int bottom = height() - statusHeight;
    place(StatusBar1, 0, bottom, w, statusHeight);
    // isVisibleTo(this) tells whether the panel would show once the window does, so the layout
    // also works before the window is on screen.
    if (Panel22->isVisibleTo(this)) {
        bottom -= 55;
        place(Panel22, 0, bottom, w, 55);
    }
    if (Panel12->isVisibleTo(this)) {
        bottom -= 227;
        place(Panel12, 0, bottom, w, 227);
    }
    const int top = 105;
    // With a height of 800, a 20-pixel status bar and only Panel12 open, bottom is 800 - 20 - 227
    // = 553 and middle is 553 - 105 = 448. In a very low window bottom can rise above top, and the
    // limit then gives 0.
    const int middle = std::max(bottom - top, 0);
    int left = 0;
    place(Panel6, left, top, Panel6->width(), middle);
    left += Panel6->width();
    place(Panel10, left, top, Panel10->width(), middle);
    left += Panel10->width();
    int right = w;
    right -= Panel7->width();
    place(Panel7, right, top, Panel7->width(), middle);
    right -= Panel11->width();
    place(Panel11, right, top, Panel11->width(), middle);
    // For a 1200-pixel window with side panels 205 and 1 on the left and 215 and 2 on the right,
    // left is 206, right is 983 and the charts share 777 pixels.
    const int client = std::max(right - left, 0);
    switch (static_cast<DisplayMode>(ProcessingDisplayMode)) {
    case DisplayMode::Dc: {
        // In DC mode Chart3 keeps its stored width, cut to the room there is, and Chart1 takes the
        // rest. Chart2 gets the same rectangle as Chart1. With 777 pixels and a stored width of 1,
        // Chart1 is 776 wide.
        const int chart3 = std::min(m_chart3Width, client);
        place(Chart3, right - chart3, top, chart3, middle);
        place(Chart1, left, top, client - chart3, middle);
        place(Chart2, left, top, client - chart3, middle);
        break;
    }
    case DisplayMode::Ac:
    case DisplayMode::AcDc: {
        // Here Chart1 keeps the stored width and Chart3 takes the rest, so m_chart3Width has no
        // effect on the placement. Chart2 shares Chart3's rectangle in these modes.
        const int chart1 = std::min(m_chart1Width, client);
        place(Chart1, left, top, chart1, middle);
        place(Chart3, left + chart1, top, client - chart1, middle);
        place(Chart2, left + chart1, top, client - chart1, middle);
        break;
    }
    }
    // Chart2 lies on the same rectangle as another chart and must be above it to be seen. Panel12
    // is raised last so that it stays on top of Chart2 too.
    Chart2->raise();
    Panel12->raise();
}

// This changes only the panel itself. Its neighbours and the charts move when alignRegions next
// runs, so the callers follow it with LayoutProcessingWindow.
void TDiagramForm2::setPanelWidth(QWidget *panel, int width)
{
    panel->resize(width, panel->height());
}

processing::ChartWidths TDiagramForm2::chartWidths() const
{
    return {Chart1->width(), Chart2->width(), Chart3->width()};
}

// Only the widths of Chart1 and Chart3 are stored. The Chart2 value is not used, because
// alignRegions gives Chart2 the width of the chart it covers.
void TDiagramForm2::applyChartWidths(const processing::ChartWidths &widths)
{
    m_chart1Width = widths.Chart1;
    m_chart3Width = widths.Chart3;
    alignRegions();
}

int TDiagramForm2::availableWidth() const
{
    return processing::availableChartWidth(
            width(), Panel6->width(), Panel10->width(), Panel7->width(), Panel11->width());
}

// Brings the panels, charts and mode buttons into line with ProcessingDisplayMode, then settles
// which content Panel12 shows. It ends with a full layout and a redraw request, so callers need
// neither.
void TDiagramForm2::ArrangePanelsForMode()
{
    const auto mode = static_cast<DisplayMode>(ProcessingDisplayMode);
    const processing::ChartWidths widths =
            processing::chartWidthsForMode(mode, chartWidths(), availableWidth());
    switch (mode) {
    case DisplayMode::Dc:
        Panel2->resize(175, Panel2->height());
        Panel4->resize(0, Panel4->height());
        BitBtn18->show();
        BitBtn19->hide();
        applyChartWidths(widths);
        // Chart2 can be open only in DC mode, and only while RadioButton30 is off. The other two
        // modes hide it and tick RadioButton30 again.
        Chart2->setVisible(!RadioButton30->isChecked());
        if (Chart2->isVisibleTo(this))
            Panel15->resize(1000, Panel15->height());
        RadioButton32->setChecked(true);
        break;
    case DisplayMode::Ac:
        Panel2->resize(0, Panel2->height());
        Panel4->resize(175, Panel4->height());
        BitBtn19->show();
        BitBtn18->hide();
        Chart2->hide();
        RadioButton30->setChecked(true);
        applyChartWidths(widths);
        RadioButton33->setChecked(true);
        break;
    case DisplayMode::AcDc:
        Panel2->resize(175, Panel2->height());
        Panel4->resize(175, Panel4->height());
        BitBtn18->hide();
        BitBtn19->hide();
        Chart2->hide();
        RadioButton30->setChecked(true);
        applyChartWidths(widths);
        RadioButton34->setChecked(true);
        break;
    }

    const processing::TopBarLefts lefts = processing::topBarLefts(
            Panel19->width(), Panel2->width(), Panel4->width(), Panel5->width(), Panel9->width());
    Panel2->move(lefts.Panel2, 0);
    Panel4->move(lefts.Panel4, 0);
    Panel5->move(lefts.Panel5, 0);
    Panel9->move(lefts.Panel9, 0);
    Panel8->move(lefts.Panel8, 0);
    // These moves need the chart widths applied above, since each panel is set against the right
    // edge of its chart. LayoutProcessingWindow repeats them later with calculated top positions.
    Panel17->move(Chart1->width() - Panel17->width(), Panel17->y());
    Panel18->move(Chart3->width() - Panel18->width(), Panel18->y());

    // CheckBox16 and CheckBox54 choose between two contents of Panel12 and exclude each other. If
    // both are ticked, CheckBox16 wins, because this block runs first and clears the other. With
    // neither ticked, Panel12 is hidden.
    if (CheckBox16->isChecked()) {
        Panel12->show();
        PageControl2->hide();
        CheckBox54->setChecked(false);
        Label58->setStyleSheet(u"color: rgb(255, 0, 0)"_s);
        Label69->setStyleSheet(u"color: rgb(255, 0, 0)"_s);
        Label58->setToolTip(
                u"Специальный расчетный параметр, можно выбрать в настройках отчетной таблицы"_s);
    } else if (!CheckBox54->isChecked()) {
        Panel12->hide();
    }
    if (CheckBox54->isChecked()) {
        Panel12->show();
        PageControl2->show();
        CheckBox16->setChecked(false);
        Panel3->hide();
        SpeedButton13->hide();
        Panel13->hide();
        Label58->setStyleSheet(u"color: rgb(0, 0, 0)"_s);
        Label69->setStyleSheet(u"color: rgb(0, 0, 0)"_s);
        Label58->setToolTip(u"Результат ручной обработки данных"_s);
    } else if (!CheckBox16->isChecked()) {
        Panel12->hide();
    }

    // These are the two Chart1 series that the processing overlay appends to. They are emptied so
    // that marks from the previous arrangement do not stay; a position with no series is skipped.
    for (int position : {2, 3})
        if (QCPCurve *overlay = orderedSeries(*Chart1, position))
            overlay->data()->clear();
    updateApproximationEnabling();
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::updateApproximationEnabling()
{
    const data::StepRecord *step = processing::selectedStep(m_store, m_store.Selection);
    // The flag needs both the AC choice and a selected step with at least one AC point. The null
    // test comes before AcCount is read, as there may be no selected step.
    const bool circle = RadioButton33->isChecked() && step != nullptr && step->AcCount > 0;
    m_approximationTab->allowMethods(circle);
}

// Works in three stages: align the regions, collect the resulting sizes into one input, and apply
// the calculated placement. The controls are not moved while the input is being collected, so the
// calculation works from one consistent set of sizes.
void TDiagramForm2::LayoutProcessingWindow()
{
    // This must come first, because the panel and chart sizes read below are the ones it sets.
    alignRegions();
    processing::LayoutInput in;
    in.Mode = static_cast<DisplayMode>(ProcessingDisplayMode);
    in.ClientWidth = width();
    in.Panel6Width = Panel6->width();
    in.Panel6Height = Panel6->height();
    in.Panel10Width = Panel10->width();
    in.Panel10Height = Panel10->height();
    in.Panel7Width = Panel7->width();
    in.Panel7Height = Panel7->height();
    in.Panel11Width = Panel11->width();
    in.Panel12Width = Panel12->width();
    in.Charts = chartWidths();
    in.Chart1Height = Chart1->height();
    in.Chart3Height = Chart3->height();
    in.StringGrid3Left = StringGrid3->x();
    in.Panel13Width = Panel13->width();
    in.Label36Width = Label36->width();
    in.Panel15Width = Panel15->width();
    in.Panel17Width = Panel17->width();
    in.Panel18Width = Panel18->width();
    in.Panel17Height = Panel17->height();
    in.Panel18Height = Panel18->height();
    in.SpeedButton5Width = SpeedButton5->width();
    in.SpeedButton5Height = SpeedButton5->height();
    in.SpeedButton6Width = SpeedButton6->width();
    in.SpeedButton6Height = SpeedButton6->height();
    in.SpeedButton7Width = SpeedButton7->width();
    in.SpeedButton7Height = SpeedButton7->height();
    in.SpeedButton8Width = SpeedButton8->width();
    in.SpeedButton8Height = SpeedButton8->height();
    const ApproximationTab &approximation = *m_approximationTab;
    const AnalysisTab &analysis = *m_analysisTab;
    const IntegrationTab &integration = *m_integrationTab;
    const TafelTab &tafel = *m_tafelTab;
    in.BitBtn43Width = m_shiftTab->BitBtn43->width();
    in.GroupBox1Width = m_multiplyDivideTab->GroupBox1->width();
    in.Memo1Left = approximation.Memo1->x();
    in.GroupBox3Width = approximation.GroupBox3->width();
    in.Memo2Left = analysis.Memo2->x();
    in.GroupBox7Width = analysis.GroupBox7->width();
    in.Memo3Left = tafel.Memo3->x();
    in.BitBtn75Width = tafel.BitBtn75->width();
    in.GroupBox9Width = m_transformationsTab->GroupBox9->width();
    in.GroupBox10Width = m_arraysTab->GroupBox10->width();
    in.GroupBox8Left = integration.GroupBox8->x();
    in.Bevel28Left = integration.Bevel28->x();
    const processing::LayoutPlacement out = processing::layoutProcessingWindow(in);

    PageControl2->resize(out.PageControl2Width, Panel12->height());
    // Only the combined mode lets the calculation correct the chart split. The correction has to
    // be applied before Panel17 and Panel18 are moved further down, since their left positions use
    // the current chart widths.
    if (in.Mode == DisplayMode::AcDc && out.Charts != in.Charts)
        applyChartWidths(out.Charts);
    // The grids are 4 pixels narrower than the panels whose width they follow: a Panel6 width of
    // 205 gives a grid of 201.
    StringGrid2->resize(Panel6->width() - 4, out.StringGrid2Height);
    StringGrid1->resize(Panel7->width() - 4, out.StringGrid1Height);
    PageControl1->resize(Panel10->width() - 4, out.PageControl1Height);
    StringGrid3->resize(out.StringGrid3Width, 160);
    // The columns are sized again after StringGrid3 has received its new width.
    ResizeReportColumns();
    for (QPushButton *button : {BitBtn10, BitBtn11, BitBtn16})
        button->move(out.BitBtn10Left, button->y());
    Panel13->move(out.Panel13Left, Panel13->y());
    Label36->move(out.Label36Left, Label36->y());
    SpeedButton5->move(out.SpeedButton5Left, out.SpeedButton5Top);
    SpeedButton6->move(out.SpeedButton6Left, out.SpeedButton6Top);
    SpeedButton7->move(out.SpeedButton7Left, out.SpeedButton7Top);
    SpeedButton8->move(out.SpeedButton8Left, out.SpeedButton8Top);
    SpeedButton11->move(out.SpeedButton11Left, SpeedButton11->y());
    Panel17->move(Chart1->width() - Panel17->width(), out.Panel17Top);
    Panel18->move(Chart3->width() - Panel18->width(), out.Panel18Top);
    BitBtn17->move(out.BitBtn17Left, BitBtn17->y());
    // In each pair the first button takes the close position and the second the redraw position,
    // so a swapped pair would swap their places on that tab. Only the left positions change, and
    // each button keeps its own top.
    const std::array<std::pair<QPushButton *, QPushButton *>, 8> panelButtons{{
            {m_shiftTab->BitBtn43, m_shiftTab->BitBtn59},
            {m_ohmicDropTab->BitBtn42, m_ohmicDropTab->BitBtn58},
            {m_pointDeletionTab->BitBtn41, m_pointDeletionTab->BitBtn57},
            {approximation.BitBtn40, approximation.BitBtn51},
            {m_smoothingTab->BitBtn39, m_smoothingTab->BitBtn56},
            {m_multiplyDivideTab->BitBtn38, m_multiplyDivideTab->BitBtn50},
            {m_transformationsTab->BitBtn72, m_transformationsTab->BitBtn73},
            {analysis.BitBtn70, analysis.BitBtn71},
    }};
    for (const auto &[close, redraw] : panelButtons) {
        close->move(out.ToolCloseLeft, close->y());
        redraw->move(out.ToolRedrawLeft, redraw->y());
    }
    for (QFrame *scope : {m_multiplyDivideTab->GroupBox1, m_smoothingTab->GroupBox2,
                 m_pointDeletionTab->GroupBox4, m_ohmicDropTab->GroupBox5, m_shiftTab->GroupBox6})
        scope->move(out.ScopeGroupLeft, scope->y());
    approximation.Memo1->resize(out.Memo1Width, approximation.Memo1->height());
    analysis.Memo2->resize(out.Memo2Width, analysis.Memo2->height());
    tafel.Memo3->resize(out.Memo3Width, tafel.Memo3->height());
    tafel.BitBtn75->move(out.BitBtn75Left, tafel.BitBtn75->y());
    tafel.BitBtn77->move(out.BitBtn77Left, tafel.BitBtn77->y());
    approximation.GroupBox3->move(out.GroupBox3Left, approximation.GroupBox3->y());
    analysis.GroupBox7->move(out.GroupBox7Left, analysis.GroupBox7->y());
    QFrame *transformationsScope = m_transformationsTab->GroupBox9;
    transformationsScope->move(out.GroupBox9Left, transformationsScope->y());
    QFrame *arraysScope = m_arraysTab->GroupBox10;
    arraysScope->move(out.GroupBox10Left, arraysScope->y());
    integration.GroupBox8->resize(out.GroupBox8Width, integration.GroupBox8->height());
    integration.Label97->move(out.Label97Left, integration.Label97->y());
    integration.Bevel28->resize(out.BevelWidth, integration.Bevel28->height());
    integration.Bevel29->resize(out.BevelWidth, integration.Bevel29->height());
}

void TDiagramForm2::UpdateTimeWindowControls()
{
    // The time window controls appear only when Panel13, Panel3 and PageControl2 are all hidden;
    // any one of them hides the whole group.
    const bool shown = !Panel13->isVisibleTo(this) && !Panel3->isVisibleTo(this)
            && !PageControl2->isVisibleTo(this);
    for (QWidget *control : std::initializer_list<QWidget *>{
                 Edit25, Edit26, Label62, Label64, Label67, CheckBox61, Label68, ComboBox25})
        control->setVisible(shown);
}

void TDiagramForm2::DisplayModeClick(DisplayMode mode)
{
    Fit.apply(processing::tools::FitEvent::DisplayModeClicked);
    disableFittedPolynomialChoices();
    NyquistEqualiseRequest = 1;
    // The mode has to be stored before applyChartWidths runs, because alignRegions chooses its
    // branch from it.
    ProcessingDisplayMode = static_cast<std::uint8_t>(mode);
    if (mode == DisplayMode::AcDc) {
        // The combined mode starts with an even split. Of 777 available pixels half is 388, and
        // alignRegions gives Chart3 whatever Chart1 leaves, so the odd pixel is not lost. A
        // negative available width counts as 0.
        const int half = std::max(availableWidth(), 0) / 2;
        applyChartWidths({half, Chart2->width(), half});
    }
    requestRedraw(data::RedrawCause::View);
}

// Switches from DC to AC. ArrangePanelsForMode shows this button only in DC mode, and shows
// BitBtn19, which leads back, only in AC mode.
void TDiagramForm2::BitBtn18Click()
{
    Fit.apply(processing::tools::FitEvent::DisplayModeClicked);
    NyquistEqualiseRequest = 1;
    ProcessingDisplayMode = static_cast<std::uint8_t>(DisplayMode::Ac);
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::BitBtn19Click()
{
    Fit.apply(processing::tools::FitEvent::DisplayModeClicked);
    NyquistEqualiseRequest = 1;
    ProcessingDisplayMode = static_cast<std::uint8_t>(DisplayMode::Dc);
    requestRedraw(data::RedrawCause::View);
}

// Panel6 and Panel10 are never both opened by these boxes: ticking one folds the other panel to 1
// pixel and unticks its box. If the untick runs the other box's handler, that handler takes its
// fold branch, which changes no box, so the two do not call each other endlessly.
void TDiagramForm2::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        setPanelWidth(Panel10, 1);
        setPanelWidth(Panel6, 205);
        CheckBox4->setChecked(false);
    } else {
        setPanelWidth(Panel6, 1);
    }
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::CheckBox4Click()
{
    if (CheckBox4->isChecked()) {
        setPanelWidth(Panel6, 1);
        setPanelWidth(Panel10, 250);
        CheckBox1->setChecked(false);
    } else {
        setPanelWidth(Panel10, 1);
    }
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

// The width is 215 when open and 1 when folded. The redraw request matters on opening, because the
// data table is not filled while the box is clear.
void TDiagramForm2::CheckBox2Click()
{
    setPanelWidth(Panel7, CheckBox2->isChecked() ? 215 : 1);
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::BitBtn4Click()
{
    CheckBox1->setChecked(false);
    setPanelWidth(Panel6, 1);
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::BitBtn5Click()
{
    // The box is cleared before the width is set, because its handler folds Panel10 to 1 and would
    // otherwise overwrite the 0 wanted here.
    CheckBox4->setChecked(false);
    setPanelWidth(Panel10, 0);
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::BitBtn6Click()
{
    CheckBox2->setChecked(false);
    setPanelWidth(Panel7, 1);
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::BitBtn23Click()
{
    // The box's own handler sets the widths, lays out and asks for a redraw.
    CheckBox4->setChecked(!CheckBox4->isChecked());
}

void TDiagramForm2::BitBtn24Click()
{
    CheckBox16->setChecked(!CheckBox16->isChecked());
    Panel12->setVisible(CheckBox16->isChecked());
    LayoutProcessingWindow();
}

void TDiagramForm2::BitBtn26Click()
{
    // Leaving RadioButton30 also selects DC mode, the only one in which ArrangePanelsForMode lets
    // Chart2 show. In another mode it would tick RadioButton30 again. Going back leaves the mode
    // as it is.
    if (RadioButton30->isChecked()) {
        RadioButton31->setChecked(true);
        RadioButton32->setChecked(true);
        ProcessingDisplayMode = static_cast<std::uint8_t>(DisplayMode::Dc);
    } else {
        RadioButton30->setChecked(true);
    }
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::BitBtn32Click()
{
    // Unlike BitBtn26Click, this switches the choice without touching the display mode.
    if (RadioButton30->isChecked())
        RadioButton31->setChecked(true);
    else
        RadioButton30->setChecked(true);
    requestRedraw(data::RedrawCause::View);
}

void TDiagramForm2::CheckBox16Click()
{
    if (CheckBox16->isChecked())
        CheckBox54->setChecked(false);
    ArrangePanelsForMode();
}

void TDiagramForm2::CheckBox54Click()
{
    // The other box is cleared before arranging. ArrangePanelsForMode tests CheckBox16 first, so
    // if it were still ticked it would win and untick the box just clicked.
    if (CheckBox54->isChecked())
        CheckBox16->setChecked(false);
    ArrangePanelsForMode();
}

void TDiagramForm2::BitBtn38Click()
{
    PageControl2->hide();
    CheckBox54->setChecked(false);
    Panel12->hide();
    LayoutProcessingWindow();
    requestRedraw(data::RedrawCause::View);
}

// Moves the border between the two charts, which only the combined mode allows. When splitCharts
// returns the widths unchanged, no layout or redraw is started, but the pointer is still centred
// on the button.
void TDiagramForm2::splitChart(bool pressedOnChart1, QPushButton *button)
{
    if (static_cast<DisplayMode>(ProcessingDisplayMode) == DisplayMode::AcDc) {
        const processing::ChartWidths before = chartWidths();
        const processing::ChartWidths after =
                processing::splitCharts(before, pressedOnChart1, availableWidth());
        if (after != before) {
            applyChartWidths(after);
            LayoutProcessingWindow();
            requestRedraw(data::RedrawCause::View);
        }
    }
    // Repeated clicks keep shifting the split: the pointer follows the moved button.
    QCursor::setPos(button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2)));
}

void TDiagramForm2::SpeedButton11Click()
{
    splitChart(true, SpeedButton11);
}

void TDiagramForm2::SpeedButton12Click()
{
    splitChart(false, SpeedButton12);
}

void TDiagramForm2::disableFittedPolynomialChoices()
{
    for (QRadioButton *choice : {m_shiftTab->RadioButton81, m_smoothingTab->RadioButton83}) {
        // Qt does not let the checked button of an auto-exclusive group be unchecked directly.
        // Exclusivity is therefore switched off while the choice is cleared, then restored so that
        // the group works as before.
        choice->setAutoExclusive(false);
        choice->setChecked(false);
        choice->setAutoExclusive(true);
        choice->setEnabled(false);
    }
}

} // namespace ovalis::ui
