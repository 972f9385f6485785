#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/settings/SetupFile.h"
#include "ui/live/Tdiagramform.h"
#include "ui/shell/MainWindowView.h"
#include "ui/shell/ProgramShell.h"
#include "ui/shell/StartWindow.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/CustomPlot.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    constexpr int MarkerSeries = 8; ///< series 8..15: markers of channels 1..8
    constexpr int ClearedSeries = 16;
    constexpr int LatestSeries = 17;

    live::DiagramType typeOf(std::initializer_list<QRadioButton *> buttons)
    {
        int index = 0;
        for (const QRadioButton *button : buttons) {
            if (button->isChecked())
                return static_cast<live::DiagramType>(index);
            ++index;
        }
        return live::DiagramType::PotentialTime;
    }

    /// Automatic scaling of both axes to the points handed over, found from the plan's own
    /// vectors rather than by another pass over every series of the chart.
    void scaleToPoints(QCustomPlot &chart, const live::DiagramPlan &plan)
    {
        double minX = HUGE_VAL;
        double maxX = -HUGE_VAL;
        double minY = HUGE_VAL;
        double maxY = -HUGE_VAL;
        auto take = [&](const std::vector<double> &x, const std::vector<double> &y) {
            for (double v : x) {
                minX = std::min(minX, v);
                maxX = std::max(maxX, v);
            }
            for (double v : y) {
                minY = std::min(minY, v);
                maxY = std::max(maxY, v);
            }
        };
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            take(plan.Curves[ch].X, plan.Curves[ch].Y);
            take(plan.Markers[ch].X, plan.Markers[ch].Y);
        }
        if (plan.Latest)
            take({plan.Latest->first}, {plan.Latest->second});
        if (minX > maxX)
            return;
        // One value on an axis is widened as the chart library does it.
        auto range = [](double low, double high) {
            return low == high ? QCPRange(low - 0.5, high + 0.5) : QCPRange(low, high);
        };
        chart.xAxis->setRange(range(minX, maxX));
        chart.yAxis->setRange(range(minY, maxY));
    }

} // namespace

live::DiagramView Tdiagramform::firstView() const
{
    return {Edit1->text().toStdString(), Edit2->text().toStdString(), CheckBox9->isChecked(),
            CheckBox10->isChecked(),
            typeOf({RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                    RadioButton6, RadioButton24})};
}

live::DiagramView Tdiagramform::secondView() const
{
    return {Edit3->text().toStdString(), Edit4->text().toStdString(), CheckBox29->isChecked(),
            CheckBox30->isChecked(),
            typeOf({RadioButton18, RadioButton19, RadioButton20, RadioButton21, RadioButton22,
                    RadioButton23, RadioButton25})};
}

live::PassInputs Tdiagramform::passInputs(const live::DiagramView &view) const
{
    live::PassInputs inputs;
    inputs.View = view;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        inputs.ChannelTicked[ch] = CheckBox[ch]->isChecked();
        inputs.RequestAction[ch] = m_core.State.Requests.get(ch).Action;
    }
    inputs.DepthItem = ComboBox2->currentIndex();
    inputs.ChannelCount = m_core.Config.ChannelCount;
    inputs.ActiveChannel = m_core.State.ActiveChannel.load();
    inputs.Units = live::liveUnits(m_shell.displaySettings().Units);
    return inputs;
}

void Tdiagramform::drawPlan(QCustomPlot &chart, const live::DiagramPlan &plan)
{
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        setSeriesPoints(*orderedSeries(chart, ch - 1), plan.Curves[ch].X, plan.Curves[ch].Y);
        setSeriesPoints(*orderedSeries(chart, MarkerSeries + ch - 1), plan.Markers[ch].X,
                plan.Markers[ch].Y);
    }
    orderedSeries(chart, ClearedSeries)->data()->clear();
    QCPCurve &latest = *orderedSeries(chart, LatestSeries);
    latest.data()->clear();
    if (plan.Latest)
        latest.addData(plan.Latest->first, plan.Latest->second);
    if (plan.LeftTitle)
        chart.yAxis->setLabel(QString::fromStdString(*plan.LeftTitle));
    if (plan.BottomTitle)
        chart.xAxis->setLabel(QString::fromStdString(*plan.BottomTitle));
    scaleToPoints(chart, plan);
    chart.replot();
}

void Tdiagramform::RedrawDiagram()
{
    MainWindowView &main = *m_peers.Main;
    FillReportHistogram();
    main.restartRedrawWatchdog();
    if (RedrawBusy == 1 || !isVisible())
        return;
    RedrawBusy = 1;
    ApplyViewSettings();
    if (m_core.State.AcMode.load() == 1) {
        RadioButton11->setChecked(true);
    } else if (RadioButton11->isChecked()) {
        Chart1->show();
        Chart2->hide();
    } else if (RadioButton12->isChecked()) {
        Chart2->show();
        Chart1->hide();
    }
    if (Chart3->isVisible() && Chart3->width() > 10)
        PlotImpedanceView();
    if (Chart2->isVisible() && Chart2->width() > 10)
        DrawReportHistogram();
    if (Chart1->isVisible()) {
        if (Chart1->width() > 10) {
            const live::DiagramPlan plan =
                    live::planFirstDiagram(m_core.Live, passInputs(firstView()), Counters);
            Memo1->clear();
            for (const std::string &line : plan.MemoLines)
                Memo1->appendPlainText(QString::fromStdString(line));
            if (plan.Caption)
                setWindowTitle(QString::fromStdString(*plan.Caption));
            drawPlan(*Chart1, plan);
        }
    }
    if (Chart4->isVisible() && Panel101->width() > 0 && Chart4->width() > 10)
        drawPlan(*Chart4, live::planSecondDiagram(m_core.Live, passInputs(secondView()), Counters));
    main.repaintChannelTable();
    RedrawBusy = 0;
    main.stopRedrawWatchdog();
    PlaceChartButtons();
}

void Tdiagramform::ApplyViewSettings()
{
    PlaceChartButtons();
    ApplyActiveChannelOnly();
    if (Panel3->isVisible() || Chart2->isVisible()) {
        SetReportColumnWidths();
        BuildReportTable();
    }
    for (QCustomPlot *chart : {Chart3, Chart4, Chart1}) {
        const int left = DiagramAxisOffsets[1];
        const int bottom = DiagramAxisOffsets[0];
        chart->yAxis->setOffset(left);
        chart->xAxis->setOffset(bottom);
    }
    bool sized = false;
    const int fontSize = ComboBox4->currentText().toInt(&sized);
    const QColor background = ColorBox2->selectedColor();
    const QColor grid = ColorBox3->selectedColor();
    const QColor axes = ColorBox1->selectedColor();
    const QColor fonts = ColorBox4->selectedColor();
    for (QCustomPlot *chart : {Chart1, Chart4, Chart2, Chart3}) {
        for (QCPAxis *axis : {chart->xAxis, chart->yAxis}) {
            if (sized && fontSize > 0) {
                QFont font = axis->labelFont();
                font.setPointSize(fontSize);
                axis->setLabelFont(font);
                axis->setTickLabelFont(font);
            }
            axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
            axis->grid()->setSubGridPen(QPen(grid, 0, Qt::DotLine));
            axis->setBasePen(QPen(axes));
            axis->setTickPen(QPen(axes));
            axis->setSubTickPen(QPen(axes));
            axis->setLabelColor(fonts);
            axis->setTickLabelColor(fonts);
        }
        chart->setBackground(background);
        if (auto *title = qobject_cast<QCPTextElement *>(chart->plotLayout()->element(0, 0));
                title && sized && fontSize > 0) {
            QFont font = title->font();
            font.setPointSize(fontSize);
            title->setFont(font);
            title->setTextColor(fonts);
        }
    }
    const int lineWidth = ComboBoxEx1->currentIndex() + 1;
    const int marker = std::max(0, ComboBox1->currentIndex());
    const int widthItem = std::max(0, ComboBoxEx1->currentIndex());
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        const QColor colour = m_shell.channelColour(ch);
        QPalette palette = CheckBox[ch]->palette();
        palette.setColor(QPalette::WindowText, colour);
        CheckBox[ch]->setPalette(palette);
        for (QCustomPlot *chart : {Chart1, Chart4}) {
            QCPCurve &line = *orderedSeries(*chart, ch - 1);
            setSeriesColour(line, colour);
            QPen pen = line.pen();
            pen.setWidth(lineWidth);
            line.setPen(pen);
            QCPCurve &markers = *orderedSeries(*chart, MarkerSeries + ch - 1);
            setSeriesColour(markers, colour);
            QCPScatterStyle style = markers.scatterStyle();
            style.setSize(marker + 1);
            markers.setScatterStyle(style);
        }
    }
    const int active = m_core.State.ActiveChannel.load();
    const QColor activeColour =
            instrument::isChannel(active) ? m_shell.channelColour(active) : QColor(Qt::black);
    for (QCustomPlot *chart : {Chart1, Chart4}) {
        QCPCurve &latest = *orderedSeries(*chart, LatestSeries);
        QCPScatterStyle style(QCPScatterStyle::ssCircle, QPen(activeColour, marker + 1),
                Qt::NoBrush, 2 * (marker + widthItem) + 4);
        latest.setScatterStyle(style);
    }
    QCPCurve &selected = *orderedSeries(*Chart3, 1);
    QCPScatterStyle selectedStyle = selected.scatterStyle();
    selectedStyle.setSize(marker + 2);
    selected.setScatterStyle(selectedStyle);
    QCPCurve &others = *orderedSeries(*Chart3, 2);
    QCPScatterStyle othersStyle = others.scatterStyle();
    othersStyle.setSize(marker + 1);
    othersStyle.setPen(QPen(activeColour));
    others.setScatterStyle(othersStyle);
}

} // namespace ovalis::ui
