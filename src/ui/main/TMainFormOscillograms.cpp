/*
 * Draws the two small charts of the main window, with potential or the first sine signal on Chart1
 * and current or the second one on Chart2. Graph 0 of each chart holds the curve, the higher
 * graphs hold dotted helper lines. UpdateOscillograms draws the active channel from one of two
 * rings chosen by OscillogramMode, while ShowImpedanceProgress uses the same charts and scale
 * labels for a running frequency measurement. Each therefore sets ranges, helper lines and curve
 * colour afresh, as the other may have drawn last. buildOscillogramLabels must run before both,
 * since it adds the graphs they index.
 */
#include "core/common/NumericHelpers.h"
#include "core/control/ChannelTableRules.h"
#include "core/device/Analyser.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "ui/main/MainFormWidgets.h"
#include "ui/main/TMainForm.h"
#include "ui/shell/DeviceConfigView.h"
#include "ui/shell/EditorWindow.h"
#include "ui/shell/LiveWindow.h"
#include "ui/shell/PlanWindow.h"
#include "ui/shell/ProgrammerWindow.h"
#include "ui/shell/ServiceWindow.h"
#include "ui/widgets/CustomPlot.h"

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    // Lies beyond the widest x range set here, so a horizontal line reaches the right edge at each
    // of the ranges 100, 200 and 500.
    constexpr double ZeroLineEnd = 1111.0;
    const QColor Grey(128, 128, 128);

    // Graph 0 becomes the blue curve and graphs 1 and up become dotted grey helper lines. At least
    // one graph must be asked for, because graph 0 is used without a check.
    void prepareChart(QCustomPlot *chart, int graphs)
    {
        chart->setBackground(Qt::white);
        chart->legend->setVisible(false);
        // The legend is never shown, so the series stay out of it: its entries would still be
        // measured at every layout.
        chart->setAutoAddPlottableToLegend(false);
        chart->setInteractions({});
        // Nothing is drawn over these charts interactively, so their top layer shares the one
        // paint buffer: a second chart-sized buffer would be cleared and blended at every paint.
        if (QCPLayer *overlay = chart->layer(u"overlay"_s))
            overlay->setMode(QCPLayer::lmLogical);
        chart->xAxis->setVisible(false);
        chart->yAxis->setTickLabels(false);
        for (QCPAxis *axis : {chart->xAxis, chart->yAxis}) {
            QPen grid(QColor(192, 192, 192), 1, Qt::DotLine);
            axis->grid()->setPen(grid);
        }
        for (int k = 0; k < graphs; ++k)
            chart->addGraph();
        chart->graph(0)->setPen(QPen(Qt::blue));
        for (int k = 1; k < graphs; ++k)
            chart->graph(k)->setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
        chart->xAxis->setRange(0, 100);
        // Automatic margins have to be off first, otherwise the layout would replace the fixed 2
        // pixel margins set next.
        chart->axisRect()->setAutoMargins(QCP::msNone);
        chart->axisRect()->setMargins(QMargins(2, 2, 2, 2));
    }

    // Replaces the graph's data with two points at the same height. Only the colour of the pen is
    // changed, so the dotted style given in prepareChart stays.
    void horizontalLine(QCPGraph *graph, double y, const QColor &colour)
    {
        graph->setData(QVector<double>{0.0, ZeroLineEnd}, QVector<double>{y, y}, true);
        QPen pen = graph->pen();
        pen.setColor(colour);
        graph->setPen(pen);
    }

    /// Points (p, value p) for p = 1..count, handed to the series in one piece.
    template <typename Values>
    void plot(QCPGraph *graph, const Values &values, int count, int firstIndex)
    {
        // Both vectors get their full size at once and are then filled by index. The caller must
        // keep count within the size of values, as nothing is checked here.
        QVector<double> keys(count);
        QVector<double> data(count);
        for (int p = 1; p <= count; ++p) {
            keys[p - 1] = p;
            // With firstIndex 1 the point p = 1 reads values[1], with firstIndex 0 it reads
            // values[0]; the key is 1 in both cases.
            data[p - 1] = values[static_cast<std::size_t>(p - 1 + firstIndex)];
        }
        // The keys rise from 1 to count, so the graph may be told that the data are already sorted
        // and skips its own sort.
        graph->setData(keys, data, true);
    }

    // The mark starts hidden; UpdateLiveValues shows it while the measured value lies outside its
    // range.
    QLabel *overloadMark(QWidget *parent, const QString &name, const QString &text, QRect where)
    {
        QLabel *mark = namedLabel(parent, name, text, where);
        setTextColour(mark, Qt::red);
        mark->setAlignment(Qt::AlignCenter);
        mark->hide();
        return mark;
    }

} // namespace

// Places the labels and buttons relative to the charts and then raises what must lie on top. The
// charts, Panel4, the current range labels and Shape1 must already exist, since their positions
// are read or their stacking changed here.
void TMainForm::buildOscillogramLabels()
{
    prepareChart(Chart1, 2);
    // The current chart has two graphs more than the potential chart: graphs 2 and 3 carry the
    // pair of lines at one twelfth of the full scale.
    prepareChart(Chart2, 4);
    const int chartTop = Chart1->y();
    const int right = Chart2->x();
    Label31 = namedClickLabel(
            Panel4, u"Label31"_s, u"a"_s, QRect(4, 4, 12, 16), [this] { BitBtn56Click(); });
    BitBtn56 = namedButton(Panel4, u"BitBtn56"_s, u"a/s"_s, QRect(18, 1, 34, 21));
    BitBtn56->setToolTip(u"Осциллограмма: опрос состояния (a) или данные регистрации (s)"_s);
    Label39 = namedClickLabel(
            Panel4, u"Label39"_s, u"a"_s, QRect(right + 4, 4, 12, 16), [this] { BitBtn56Click(); });
    BitBtn57 = namedButton(Panel4, u"BitBtn57"_s, u"a/s"_s, QRect(right + 18, 1, 34, 21));
    BitBtn57->setToolTip(BitBtn56->toolTip());
    BitBtn10 = namedButton(Panel4, u"BitBtn10"_s, u"Диап."_s, QRect(right + 58, 1, 44, 21));
    BitBtn10->setToolTip(u"Показать/скрыть диапазоны тока"_s);
    Label33 = namedClickLabel(Panel4, u"Label33"_s, u"R"_s, QRect(right + 106, 4, 12, 16),
            [this] { BitBtn10Click(); });
    BitBtn18 = namedButton(
            Panel4, u"BitBtn18"_s, u"Сообщения анализатора"_s, QRect(right + 124, 1, 146, 21));
    // Stays hidden until there are analyser messages; ShowImpedanceProgress and
    // listAnalyserMessages bring it up.
    BitBtn18->hide();
    for (QLabel *mode : {Label31, Label39})
        setTextColour(mode, Qt::red);
    connect(BitBtn56, &QPushButton::clicked, this, &TMainForm::BitBtn56Click);
    // Both a/s buttons and both mode labels lead to the same handler, because one OscillogramMode
    // serves the two charts.
    connect(BitBtn57, &QPushButton::clicked, this, &TMainForm::BitBtn56Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TMainForm::BitBtn10Click);

    // The texts of these four scale labels are only a start: they are replaced by the labels of
    // the ranges in use, or by progress texts during a frequency measurement.
    Label14 = namedLabel(Panel4, u"Label14"_s, u"2,4В"_s, QRect(4, chartTop + 2, 250, 15));
    Label21 = namedLabel(Panel4, u"Label21"_s, u"-2,4В"_s, QRect(4, 260, 250, 15));
    Label15 =
            namedLabel(Panel4, u"Label15"_s, u"200мкА"_s, QRect(right + 80, chartTop + 2, 190, 15));
    Label22 = namedLabel(Panel4, u"Label22"_s, u"-200мкА"_s, QRect(right + 16, 260, 250, 15));
    Label43 = overloadMark(
            Panel4, u"Label43"_s, u"Перегрузка по потенциалу"_s, QRect(4, chartTop + 120, 262, 16));
    Label44 = overloadMark(Panel4, u"Label44"_s, u"Перегрузка по току"_s,
            QRect(right + 4, chartTop + 120, 262, 16));
    // The range labels and the mains bar lie over the current chart.
    for (QLabel *range : CurrentRangeLabels)
        range->raise();
    Shape1->raise();
}

// Empties only the curves; helper lines and axis ranges stay. Nothing is repainted here, so the
// caller has to call replot.
void TMainForm::clearOscillogramCurves()
{
    for (QCustomPlot *chart : {Chart1, Chart2})
        chart->graph(0)->data()->clear();
}

// Sets scales and helper lines from the ranges of the active channel, refreshes the readouts, then
// fills the curves from a copy of the chosen ring. Without a valid active channel the scales stay
// as they were and the charts are replotted with empty curves.
void TMainForm::UpdateOscillograms()
{
    try {
        device::SharedState &state = m_core.State;
        const instrument::DeviceConfig &config = m_core.Config;
        // Read once, so that scales, colour and curve belong to the same channel even if the
        // active channel changes during the drawing.
        int a = state.ActiveChannel.load();
        QColor curve = Qt::black;
        if (instrument::isChannel(a)) {
            const device::ChannelStatus s = state.channelStatus(a);
            horizontalLine(Chart1->graph(1), 0.0, Grey);
            horizontalLine(Chart2->graph(1), 0.0, Grey);
            // Graphs 2 and 3 are filled again only when FullMainView is 1. Without clearing, lines
            // from an earlier view or range would remain.
            Chart2->graph(2)->data()->clear();
            Chart2->graph(3)->data()->clear();
            // A range outside the model's tables draws no scale.
            double currentScale = config.hasCurrentRange(s.CurrentRangeNumber)
                    ? config.currentRange(s.CurrentRangeNumber).FullScale
                    : 0.0;
            double potentialScale = config.hasPotentialRange(s.PotentialRangeNumber)
                    ? config.potentialRange(s.PotentialRangeNumber).FullScale
                    : 0.0;
            if (FullMainView == 1) {
                // A full scale of 240 puts the two lines at 20 and -20.
                horizontalLine(Chart2->graph(2), currentScale / 12.0, Grey);
                horizontalLine(Chart2->graph(3), -currentScale / 12.0, Grey);
            }
            QString potentialLabel = config.hasPotentialRange(s.PotentialRangeNumber)
                    ? fromUtf8(config.potentialRange(s.PotentialRangeNumber).Label)
                    : QString();
            QString currentLabel = config.hasCurrentRange(s.CurrentRangeNumber)
                    ? fromUtf8(config.currentRange(s.CurrentRangeNumber).Label)
                    : QString();
            Label14->setText(potentialLabel);
            Label21->setText(u"-"_s + potentialLabel);
            Label15->setText(currentLabel);
            Label22->setText(u"-"_s + currentLabel);
            Chart1->xAxis->setRangeUpper(200);
            Chart2->xAxis->setRangeUpper(200);
            // One percent of room is left beyond full scale, so a curve at the limit stays
            // visible: a full scale of 200 gives an axis from -202 to 202.
            Chart1->yAxis->setRange(-1.01 * potentialScale, 1.01 * potentialScale);
            Chart2->yAxis->setRange(-1.01 * currentScale, 1.01 * currentScale);
            curve = channelColour(a);
        }
        UpdateLiveValues();
        // The old curves go before the rings are looked at, so a channel whose ring is still empty
        // shows no points of the channel drawn before.
        clearOscillogramCurves();
        for (QCustomPlot *chart : {Chart1, Chart2}) {
            QPen pen = chart->graph(0)->pen();
            pen.setColor(curve);
            chart->graph(0)->setPen(pen);
        }
        if (instrument::isChannel(a)) {
            // Copies taken under their locks: the device thread is never held up by drawing.
            if (OscillogramMode == 0) {
                device::StatusRing ring = state.statusRing(a);
                // The count is capped at the size of the ring, which keeps plot from reading past
                // its arrays.
                int count = std::min(ring.Count, device::StatusRing::Size);
                if (count > 0) {
                    // The x range follows the source: 100 for the status ring, 500 for the point
                    // ring below, and the 200 set above when the ring holds nothing.
                    Chart1->xAxis->setRangeUpper(100);
                    Chart2->xAxis->setRangeUpper(100);
                    // The status ring counts from 1.
                    plot(Chart1->graph(0), ring.Potential, count, 1);
                    plot(Chart2->graph(0), ring.Current, count, 1);
                }
            } else {
                device::PointRing ring = m_core.Live.pointRing(a);
                int count = std::min(ring.Count, device::PointRing::Size);
                if (count > 0) {
                    Chart1->xAxis->setRangeUpper(500);
                    Chart2->xAxis->setRangeUpper(500);
                    // Unlike the status ring, this one is read from index 0.
                    plot(Chart1->graph(0), ring.Potential, count, 0);
                    plot(Chart2->graph(0), ring.Current, count, 0);
                }
            }
        }
        Chart1->replot();
        Chart2->replot();
    } catch (const std::exception &) {
        // The charts stay as far as they were drawn.
    }
}

// Turns the charts into a progress display: sine samples as curves, and the frequency, gain, phase
// and share of time in the labels that otherwise show the scales. The poll calls it when impedance
// progress is signalled.
void TMainForm::ShowImpedanceProgress()
{
    try {
        device::SharedState &state = m_core.State;
        bool calibration = m_peers.Calibration->window().isVisible();
        device::ChannelStatus first = state.channelStatus(1);
        // The ranges of channel 1 decide here, not those of the active channel. While the
        // calibration window is open the progress is drawn even without valid ranges.
        if (!(first.CurrentRangeNumber > 0 && first.PotentialRangeNumber > 0) && !calibration) {
            clearOscillogramCurves();
            for (QLabel *scale : {Label14, Label21, Label15, Label22})
                scale->clear();
            Chart1->replot();
            Chart2->replot();
            return;
        }
        BitBtn18->setVisible(m_core.Live.FraMessages.count() > 0);
        for (QCustomPlot *chart : {Chart1, Chart2}) {
            // The helper line stands at 2048, close to the middle of the axis from -10 to 4105.
            horizontalLine(chart->graph(1), 2048.0, Grey);
            chart->yAxis->setRange(-10, 4105);
            chart->xAxis->setRangeUpper(100);
        }
        // These lines belong to a current scale and would mean nothing on the axis just set.
        Chart2->graph(2)->data()->clear();
        Chart2->graph(3)->data()->clear();
        QColor curve = channelColour(state.ActiveChannel.load());

        const device::AnalyserReadings readings = m_core.Analyser.readings();
        const device::AnalyserStatus status = m_core.Analyser.status();
        const char sep = regionalDecimalSeparator();
        double f = readings.WorkingFrequency;
        control::ScaledFrequency scaled = control::ScaleFrequency(f);
        QString value = fromUtf8(common::FloatToText(common::RoundForDisplay(scaled.Value), sep));
        int index = status.FrequencyNumber;
        // Phase 4, preparation, also gets the frequency text, although the frequency number may
        // still be 0 then.
        if (index > 0 || status.Phase == 4) {
            Label14->setText(u"В работе частота "_s + value + u" "_s + fromUtf8(scaled.Unit)
                    + u" (№ "_s + QString::number(index) + u" из "_s
                    + QString::number(status.FrequencyCount) + u")"_s);
            Label21->setText(u"Диап. усиления "_s + QString::number(status.Gain) + u" X"_s);
        } else {
            Label14->clear();
            Label21->clear();
        }
        // Indexed by status.Phase. Phases 0 and 1 have no text, and the size check below gives an
        // empty text for numbers past the table.
        static const QString phases[] = {QString(), QString(), u"Идет усиление"_s,
                u"Идет оцифровка"_s, u"Идет подготовка"_s, u"Измерение Е Р.Ц."_s,
                u"Установление"_s};
        QString phase = status.Phase < std::size(phases) ? phases[status.Phase] : QString();
        if (index > 0)
            phase += u" - "_s + QString::number(status.SecondsAtFrequency) + u" c."_s;
        Label15->setText(
                index < 1 ? phase : u"АЦП"_s + QString::number(status.Adc) + u", "_s + phase);
        double adc = status.Adc;
        // The expected time grows with the square of Adc and falls with the frequency; the second
        // term is left out when f is not positive, to avoid dividing by zero. With Adc 100 and f 1
        // the total is 3.4125 + 1.17 = 4.5825. After 2 seconds the share is 43.64 / 1.1, shown as
        // 40%. The factor 1.1 means that 100% is reached only at 1.1 times the total.
        double total = 0.00034125 * adc * adc + (f > 0 ? 1.17 / f : 0.0);
        double share = total > 0 ? (status.SecondsAtFrequency * 100.0 / total) / 1.1 : 0.0;
        Label22->setText(index > 0 ? u"Частота отработана на "_s
                                + QString::number(static_cast<long long>(std::nearbyint(share)))
                                + u"%"_s
                                   : QString());

        clearOscillogramCurves();
        for (QCustomPlot *chart : {Chart1, Chart2}) {
            QPen pen = chart->graph(0)->pen();
            pen.setColor(curve);
            chart->graph(0)->setPen(pen);
        }
        // During the first frequency the charts stay without curves, unless the calibration window
        // is open.
        if (index > 1 || calibration) {
            const device::SineSamples samples = m_core.Analyser.sineSamples();
            plot(Chart1->graph(0), samples.First, device::SineSamples::Count, 0);
            plot(Chart2->graph(0), samples.Second, device::SineSamples::Count, 0);
        }
        Chart1->replot();
        Chart2->replot();
        // UpdateLiveValues writes the same four labels when AcMode is 0 and the cell is on;
        // otherwise the progress texts above stay.
        UpdateLiveValues();
    } catch (const std::exception &) {
        // The charts stay as far as they were drawn.
    }
}

// The subtraction switches between 0 and 1, so the mode must hold no other value.
// UpdateOscillograms picks the new ring when it next runs.
void TMainForm::BitBtn56Click()
{
    OscillogramMode = static_cast<std::uint8_t>(1 - OscillogramMode);
    showOscillogramMode();
}

} // namespace ovalis::ui
