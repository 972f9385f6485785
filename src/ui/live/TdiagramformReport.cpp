/*
 * Fills the report table and the impedance chart of the measurement window. Both follow the same
 * path: the controls are read into plain inputs, a function of the live namespace computes a table
 * or plan from the live data, and the result is copied into the widgets. The grid is also an
 * input, since its first row supplies the captions for the next build. For the impedance chart, an
 * extra point in series 0 can widen the axes, so it has to be placed between filling the series
 * and rescaling.
 */
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/live/ImpedancePlanner.h"
#include "core/live/ReportTable.h"
#include "core/settings/SetupFile.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/CustomPlot.h"
#include "ui/widgets/FormControls.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // The position in the array becomes the enum value, so the buttons must stand in the order of
    // ImpedanceView: RadioButton15 gives 2. With none checked the complex plane is used.
    live::ImpedanceView impedanceView(const Tdiagramform &window)
    {
        const QRadioButton *views[] = {window.RadioButton13, window.RadioButton14,
                window.RadioButton15, window.RadioButton16, window.RadioButton17};
        for (int k = 0; k < 5; ++k)
            if (views[k]->isChecked())
                return static_cast<live::ImpedanceView>(k);
        return live::ImpedanceView::ComplexPlane;
    }

} // namespace

// Hides the columns whose flag is not 1 and fits the others to their captions. The captions come
// from row 0 of the grid, so this must run again after their text has changed.
void Tdiagramform::SetReportColumnWidths()
{
    // Flag 14 belongs to column 15, which is therefore shown whatever was chosen before.
    LiveReportColumnFlags[14] = 1;
    const QFontMetrics metrics(StringGrid1->font());
    // Column 0 has no flag and is left alone, so the flag index is one less than the column.
    for (int column = 1; column < StringGrid1->columnCount(); ++column) {
        const bool shown = LiveReportColumnFlags[static_cast<std::size_t>(column - 1)] == 1;
        StringGrid1->setColumnHidden(column, !shown);
        if (!shown)
            continue;
        const QTableWidgetItem *caption = StringGrid1->item(0, column);
        // Column 15 gets the full width of the grid. Elsewhere a caption 40 pixels wide gives a
        // column of 49, and a missing caption one of 9.
        StringGrid1->setColumnWidth(column,
                column == 15
                        ? StringGrid1->width()
                        : metrics.horizontalAdvance(caption ? caption->text() : QString()) + 9);
    }
}

// Collects the inputs, has the free function of the same name compute the table, and writes all
// its cells to the grid, row 0 included. That row is read back as the captions of the next call.
void Tdiagramform::BuildReportTable()
{
    live::ReportInputs inputs;
    inputs.RowsAreCycles = RadioButton9->isChecked();
    inputs.CycleText = Edit1->text().toStdString();
    inputs.StepText = Edit2->text().toStdString();
    inputs.WindowStartText = Edit5->text().toStdString();
    inputs.WindowEndText = Edit6->text().toStdString();
    inputs.WholeTime = CheckBox38->isChecked();
    // The time window is of no use when the whole time is taken, so its two fields are locked.
    Edit5->setEnabled(!inputs.WholeTime);
    Edit6->setEnabled(!inputs.WholeTime);
    // With nothing selected the index is -1, which the clamp turns into 0, so the cast gets a
    // value from 0 to 2.
    inputs.Charge = static_cast<live::ChargeDisplay>(std::clamp(ComboBox13->currentIndex(), 0, 2));
    inputs.ActiveChannel = m_core.State.ActiveChannel.load();
    inputs.ChannelCount = m_core.Config.ChannelCount;
    inputs.Units = m_shell.displaySettings().Units;
    inputs.Separator = regionalDecimalSeparator();
    // The initial captions stay in force for the columns that have no item in row 0 yet, as on the
    // first build.
    live::ReportRow captions = live::initialReportCaptions();
    for (int column = 0; column < live::ReportColumns; ++column)
        if (const QTableWidgetItem *item = StringGrid1->item(0, column))
            captions[static_cast<std::size_t>(column)] = item->text().toStdString();

    const live::ReportTable table = live::BuildReportTable(m_core.Live, inputs, captions);
    StepChargeMaximum = table.StepChargeMaximum;
    // Remembered before the row count changes, because shrinking the grid can take the current row
    // away.
    const int current = StringGrid1->currentRow();
    StringGrid1->setRowCount(static_cast<int>(table.Cells.size()));
    StringGrid1->setVerticalScrollBarPolicy(
            inputs.RowsAreCycles ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        for (int column = 0; column < live::ReportColumns; ++column) {
            const QString cell = fromUtf8(
                    table.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
            // Existing items are reused, which keeps their formatting; a new item passes into the
            // ownership of the grid.
            if (QTableWidgetItem *item = StringGrid1->item(row, column))
                item->setText(cell);
            else
                StringGrid1->setItem(row, column, new QTableWidgetItem(cell));
        }
    // The selection is restored if its row still exists. Row 0, the captions, is left out, and the
    // column is raised to at least 1.
    if (current >= 1 && current < StringGrid1->rowCount())
        StringGrid1->setCurrentCell(current, std::max(1, StringGrid1->currentColumn()));
    Label13->setText(fromUtf8(table.Title));
    Label13->adjustSize();
    Label40->setText(fromUtf8(table.TotalValue));
    Label41->setText(fromUtf8(table.TotalUnit));
    // The captions may just have changed, and the widths are measured from them.
    SetReportColumnWidths();
}

// Replaces the contents of the impedance chart. The cycle and step choice is that of diagram 1,
// through firstView, together with the ticked channels.
void Tdiagramform::PlotImpedanceView()
{
    for (int series = 0; series < 3; ++series)
        orderedSeries(*Chart3, series)->data()->clear();
    instrument::PerChannel<bool> ticked{};
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        ticked[ch] = CheckBox[ch]->isChecked();
    const live::ImpedancePlan plan = live::planImpedance(m_core.Live, firstView(), ticked,
            impedanceView(*this), live::liveUnits(m_shell.displaySettings().Units));
    Chart3->xAxis->setLabel(fromUtf8(plan.BottomTitle));
    Chart3->yAxis->setLabel(fromUtf8(plan.LeftTitle));
    QCPCurve &selected = *orderedSeries(*Chart3, 1);
    QCPCurve &others = *orderedSeries(*Chart3, 2);
    setSeriesPoints(selected, plan.Selected.X, plan.Selected.Y);
    setSeriesPoints(others, plan.Others.X, plan.Others.Y);
    // A series has one colour: that of the channel its first point belongs to.
    if (!plan.SelectedChannels.empty())
        setSeriesColour(selected, m_shell.channelColour(plan.SelectedChannels.front()));
    if (!plan.OtherChannels.empty())
        setSeriesColour(others, m_shell.channelColour(plan.OtherChannels.front()));
    // Needs the points already in series 1 and 2, as it reads them back from the chart, and must
    // come before the rescaling, which takes its extra point into account.
    EqualizeNyquistScale();
    Chart3->rescaleAxes();
    Chart3->replot();
}

// Adds a point to series 0 that stretches the axes towards equal scales. It acts just while
// RadioButton17 is checked; in the other views series 0 stays empty, as PlotImpedanceView has
// cleared it.
void Tdiagramform::EqualizeNyquistScale()
{
    if (!Chart3->isVisible() || !RadioButton17->isChecked())
        return;
    QCPCurve &scale = *orderedSeries(*Chart3, 0);
    scale.data()->clear();
    auto points = [this](int index) {
        live::SeriesPoints series;
        for (const QCPCurveData &point : *orderedSeries(*Chart3, index)->data())
            series.add(point.key, point.value);
        return series;
    };
    // Equal scales depend on the shape of the plotting area in pixels, so the size of the axis
    // rectangle is used and not that of the whole widget.
    const QRect area = Chart3->axisRect()->rect();
    const auto point = live::equalScalePoint(points(1), points(2), area.width(), area.height(),
            DiagramAxisOffsets[0], DiagramAxisOffsets[1]);
    // Without a result the series stays empty and the axes follow the measured points alone.
    if (point)
        scale.addData(point->first, point->second);
}

} // namespace ovalis::ui
