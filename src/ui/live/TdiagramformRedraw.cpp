/*
 * Brings the measurement window up to date in one pass: the look of its charts, the report table,
 * the impedance chart, the report histogram and the two diagrams. RedrawDiagram leads, guarded by
 * RedrawBusy, and reads the controls afresh at each run, so a changed setting takes effect with
 * the next redraw. For a diagram, the controls become PassInputs, a planner turns these and the
 * live data into a DiagramPlan, and drawPlan scales the axes, lays the chart out and hands the
 * points to the series. Plans are shared and read-only once made; when the last holder lets go,
 * the contents return to a small pool for a later redraw.
 */
#include "core/common/Parallel.h"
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
#include "ui/widgets/FormControls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    constexpr int MarkerSeries = 8; ///< series 8..15: markers of channels 1..8
    // drawPlan empties this series and puts nothing into it.
    constexpr int ClearedSeries = 16;
    // Holds one point at most, the plan's Latest, and is empty when the plan has none.
    constexpr int LatestSeries = 17;

    // The position in the list becomes the enum value, so the buttons must be passed in the order
    // of DiagramType. With the third button checked the loop stops at index 2; with none checked
    // the result is PotentialTime.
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

    /// The plans that hold each channel's points in a diagram: its own, or diagram 1's where
    /// both draw a channel alike.
    using Holders = instrument::PerChannel<std::shared_ptr<const live::DiagramPlan>>;

    /// Widens [low, high] to the values. Four running bounds instead of one, since each
    /// comparison waits for the one before it: a redraw bounds a quarter of a million points.
    void extend(const std::vector<double> &values, double &low, double &high)
    {
        // All lanes start from the bounds passed in, so successive calls accumulate into one
        // range. With six values, the first four go to lanes 0 to 3 and the last two to lane 0 in
        // the loop below.
        std::array<double, 4> lows{low, low, low, low};
        std::array<double, 4> highs{high, high, high, high};
        std::size_t k = 0;
        for (; k + 4 <= values.size(); k += 4) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const double v = values[k + lane];
                // A NaN fails both comparisons, so the bounds keep their last real value.
                lows[lane] = v < lows[lane] ? v : lows[lane];
                highs[lane] = v > highs[lane] ? v : highs[lane];
            }
        }
        for (; k < values.size(); ++k) {
            // The running bound must stay the first argument: std::min and std::max return it when
            // the comparison with a NaN fails.
            lows[0] = std::min(lows[0], values[k]);
            highs[0] = std::max(highs[0], values[k]);
        }
        low = std::min({lows[0], lows[1], lows[2], lows[3]});
        high = std::max({highs[0], highs[1], highs[2], highs[3]});
    }

    /// Automatic scaling of both axes to the points handed over, found from the plans' own
    /// vectors rather than by another pass over every series of the chart.
    void scaleToPoints(QCustomPlot &chart, const Holders &holders,
            const std::optional<std::pair<double, double>> &latest)
    {
        // The bounds start reversed, so that the first value replaces both and a minimum still
        // above the maximum means that no point was seen.
        double minX = HUGE_VAL;
        double maxX = -HUGE_VAL;
        double minY = HUGE_VAL;
        double maxY = -HUGE_VAL;
        auto take = [&](const std::vector<double> &x, const std::vector<double> &y) {
            extend(x, minX, maxX);
            extend(y, minY, maxY);
        };
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            take(holders[ch]->Curves[ch].X, holders[ch]->Curves[ch].Y);
            take(holders[ch]->Markers[ch].X, holders[ch]->Markers[ch].Y);
        }
        if (latest)
            take({latest->first}, {latest->second});
        // An empty diagram keeps the axis ranges it had, since reversed infinite bounds are no
        // usable range.
        if (minX > maxX)
            return;
        // One value on an axis is widened as the chart library does it.
        auto range = [](double low, double high) {
            // A lone value of 3.2 gives the range 2.7 to 3.7.
            return low == high ? QCPRange(low - 0.5, high + 0.5) : QCPRange(low, high);
        };
        chart.xAxis->setRange(range(minX, maxX));
        chart.yAxis->setRange(range(minY, maxY));
    }

    /// Hands each channel's curve and markers to their series. Each series reduces its own
    /// points to what the pixels show, touching nothing of another, so the sixteen do it side
    /// by side.
    void shareChannels(QCustomPlot &chart, const Holders &holders)
    {
        // The list is filled on the calling thread, so the series are looked up one after another
        // and just the handing over runs in parallel. Channel 1 fills entries 0 and 1 for series 0
        // and 8, channel 8 fills entries 14 and 15 for series 7 and 15.
        std::vector<std::pair<OrderedSeries *, SharedPoints>> handed;
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            const live::DiagramPlan &plan = *holders[ch];
            // The holder travels with the points, which keeps the plan that owns them alive for as
            // long as the series uses them.
            handed.emplace_back(orderedSeries(chart, ch - 1),
                    SharedPoints{holders[ch], plan.Curves[ch].X, plan.Curves[ch].Y});
            handed.emplace_back(orderedSeries(chart, MarkerSeries + ch - 1),
                    SharedPoints{holders[ch], plan.Markers[ch].X, plan.Markers[ch].Y});
        }
        // A job moves from its own entry alone, so no lock is needed. The list is captured by
        // reference and must outlive all the jobs.
        common::ParallelFor(static_cast<int>(handed.size()), 0, [&handed](int k) {
            auto &[series, points] = handed[static_cast<std::size_t>(k)];
            series->setSharedPoints(std::move(points));
        });
    }

} // namespace

// The values are matched to the members of DiagramView by position. RadioButton24 stands last
// because its place, index 6, and not its number selects the diagram type.
live::DiagramView Tdiagramform::firstView() const
{
    return {Edit1->text().toStdString(), Edit2->text().toStdString(), CheckBox9->isChecked(),
            CheckBox10->isChecked(),
            typeOf({RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5,
                    RadioButton6, RadioButton24})};
}

// The same reading for the second diagram from its own set of controls; the two lists of buttons
// must keep the same order of types, as both go through typeOf.
live::DiagramView Tdiagramform::secondView() const
{
    return {Edit3->text().toStdString(), Edit4->text().toStdString(), CheckBox29->isChecked(),
            CheckBox30->isChecked(),
            typeOf({RadioButton18, RadioButton19, RadioButton20, RadioButton21, RadioButton22,
                    RadioButton23, RadioButton25})};
}

// Gathers what a planner needs from the controls and the shared state into plain values, so one
// pass works with one set of choices even if the state changes meanwhile.
live::PassInputs Tdiagramform::passInputs(const live::DiagramView &view) const
{
    live::PassInputs inputs;
    inputs.View = view;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        inputs.ChannelTicked[ch] = CheckBox[ch]->isChecked();
        inputs.RequestAction[ch] = m_core.State.Requests.get(ch).Action;
    }
    // The index is passed on as it is, and a combo box without a selection gives -1.
    inputs.DepthItem = ComboBox2->currentIndex();
    inputs.ChannelCount = m_core.Config.ChannelCount;
    inputs.ActiveChannel = m_core.State.ActiveChannel.load();
    inputs.Units = live::liveUnits(m_shell.displaySettings().Units);
    return inputs;
}

// Draws one plan into its chart. `first` is the plan of diagram 1 when diagram 2 is drawn, and
// null for diagram 1 itself or when diagram 1 was not planned in this redraw.
void Tdiagramform::drawPlan(QCustomPlot &chart,
        const std::shared_ptr<const live::DiagramPlan> &plan,
        const std::shared_ptr<const live::DiagramPlan> &first)
{
    // If channel 3 alone is drawn alike in both diagrams, holders[3] is the first plan and the
    // other seven are this plan. From here on points must be read through holders, not directly
    // from the plan.
    Holders holders;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
        holders[ch] = first && plan->SameAsFirst[ch] ? first : plan;
    orderedSeries(chart, ClearedSeries)->data()->clear();
    QCPCurve &latest = *orderedSeries(chart, LatestSeries);
    latest.data()->clear();
    if (plan->Latest)
        latest.addData(plan->Latest->first, plan->Latest->second);
    // A plan without a title leaves the label of the previous redraw in place.
    if (plan->LeftTitle)
        chart.yAxis->setLabel(QString::fromStdString(*plan->LeftTitle));
    if (plan->BottomTitle)
        chart.xAxis->setLabel(QString::fromStdString(*plan->BottomTitle));
    // The ranges have to be set before the points are handed over, because the pixel a point falls
    // on depends on them. A later change would leave the series reduced for the wrong scale.
    scaleToPoints(chart, holders, plan->Latest);
    // The series keep only what the pixels of this layout show, so it is made first.
    layOutChart(chart);
    shareChannels(chart, holders);
    chart.replot();
}

// Makes a plan shareable and gives it a deleter that recycles it: the contents go back to the
// pool, from which spentPlan hands them to a later planning pass.
std::shared_ptr<const live::DiagramPlan> Tdiagramform::held(live::DiagramPlan plan)
{
    // Two plans are drawn at a time at most, diagram 1's and diagram 2's.
    constexpr std::size_t Kept = 2;
    // A weak reference, because a chart series can hold a plan longer than the pool exists; the
    // plan is then simply deleted.
    const std::weak_ptr<SpentPlans> spent = m_spentPlans;
    return {new live::DiagramPlan(std::move(plan)), [spent](live::DiagramPlan *done) {
                // Takes the object over at once, so it is freed on all paths; what the pool
                // receives is its moved contents.
                const std::unique_ptr<live::DiagramPlan> owned(done);
                if (const auto plans = spent.lock()) {
                    // The deleter runs on whichever thread drops the last reference, which need
                    // not be the one that made the plan. The lock is declared after `plans`, so it
                    // is released before that reference to the pool goes.
                    const std::lock_guard lock(plans->Lock);
                    if (plans->Plans.size() < Kept)
                        plans->Plans.push_back(std::move(*done));
                }
            }};
}

// Returns a used plan, or an empty one if the pool has none. A used plan still carries the
// contents of an earlier redraw, so whoever fills it must not take it for empty.
live::DiagramPlan Tdiagramform::spentPlan()
{
    const std::lock_guard lock(m_spentPlans->Lock);
    if (m_spentPlans->Plans.empty())
        return {};
    live::DiagramPlan plan = std::move(m_spentPlans->Plans.back());
    m_spentPlans->Plans.pop_back();
    return plan;
}

// Runs one complete redraw. The histogram data are filled and the watchdog is restarted ahead of
// the guard, so both happen even when the drawing itself is skipped.
void Tdiagramform::RedrawDiagram()
{
    MainWindowView &main = *m_peers.Main;
    FillReportHistogram();
    main.restartRedrawWatchdog();
    if (RedrawBusy == 1 || !isVisible())
        return;
    // Set for the whole pass, so that a call arriving in the middle of it returns at the guard
    // above. The methods that switch views also test it before they request a redraw.
    RedrawBusy = 1;
    ApplyViewSettings();
    // In impedance mode the button of diagram 1 is checked but no chart is shown or hidden here.
    // Otherwise the checked button decides between Chart1 and Chart2, before the visibility tests
    // below, so a chart just shown is drawn in this same pass.
    if (m_core.State.AcMode.load() == 1) {
        RadioButton11->setChecked(true);
    } else if (RadioButton11->isChecked()) {
        Chart1->show();
        Chart2->hide();
    } else if (RadioButton12->isChecked()) {
        Chart2->show();
        Chart1->hide();
    }
    // A chart squeezed to 10 pixels or less is not worth planning; the same limit holds for the
    // other charts.
    if (Chart3->isVisible() && Chart3->width() > 10)
        PlotImpedanceView();
    if (Chart2->isVisible() && Chart2->width() > 10)
        DrawReportHistogram();
    // Diagram 2 takes the channels it draws alike from diagram 1's plan of this redraw, so a
    // channel is planned once for both and its points are held once.
    std::shared_ptr<const live::DiagramPlan> first;
    live::PassInputs firstInputs;
    if (Chart1->isVisible()) {
        if (Chart1->width() > 10) {
            firstInputs = passInputs(firstView());
            // The plan is built in recycled storage from spentPlan, then shared, as the chart's
            // series and diagram 2 may both hold on to it.
            first = held(live::planFirstDiagram(m_core.Live, firstInputs, Counters, spentPlan()));
            QStringList lines;
            for (const std::string &line : first->MemoLines)
                lines.append(QString::fromStdString(line));
            // Filling the memo lays its document out again, a good part of a millisecond at
            // every redraw: the same lines as it shows already leave it as it is.
            if (Memo1->toPlainText() != lines.join(u'\n')) {
                Memo1->clear();
                for (const QString &line : lines)
                    Memo1->appendPlainText(line);
            }
            if (first->Caption)
                setWindowTitle(QString::fromStdString(*first->Caption));
            drawPlan(*Chart1, first, nullptr);
        }
    }
    if (Chart4->isVisible() && Panel101->width() > 0 && Chart4->width() > 10) {
        const live::PassInputs inputs = passInputs(secondView());
        std::shared_ptr<const live::DiagramPlan> second;
        // With Chart1 hidden or too narrow there is no first plan, so the second is planned
        // entirely by itself.
        if (first) {
            const live::FirstPass pass{firstInputs, *first};
            second = held(
                    live::planSecondDiagram(m_core.Live, inputs, Counters, &pass, spentPlan()));
        } else {
            second = held(
                    live::planSecondDiagram(m_core.Live, inputs, Counters, nullptr, spentPlan()));
        }
        // Passing `first` lets drawPlan find the channels that the second plan left to it; their
        // points then stay alive through the series of Chart4 too.
        drawPlan(*Chart4, second, first);
    }
    main.repaintChannelTable();
    RedrawBusy = 0;
    main.stopRedrawWatchdog();
    PlaceChartButtons();
}

// Carries the settings of the window's controls over to the charts. It runs before the drawing, so
// the axis fonts and offsets are in place when the charts are laid out.
void Tdiagramform::ApplyViewSettings()
{
    PlaceChartButtons();
    ApplyActiveChannelOnly();
    // The report table is rebuilt just when its panel or the histogram is on view.
    if (Panel3->isVisible() || Chart2->isVisible()) {
        SetReportColumnWidths();
        BuildReportTable();
    }
    for (QCustomPlot *chart : {Chart3, Chart4, Chart1}) {
        // Element 1 belongs to the vertical axis and element 0 to the horizontal one;
        // EqualizeNyquistScale reads them the same way.
        const int left = DiagramAxisOffsets[1];
        const int bottom = DiagramAxisOffsets[0];
        chart->yAxis->setOffset(left);
        chart->xAxis->setOffset(bottom);
    }
    bool sized = false;
    // Text that is empty or not a number leaves `sized` false, and the fonts then keep their size.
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
            // A pen of width 0 is cosmetic in Qt: one pixel wide at any scale.
            axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
            axis->grid()->setSubGridPen(QPen(grid, 0, Qt::DotLine));
            axis->setBasePen(QPen(axes));
            axis->setTickPen(QPen(axes));
            axis->setSubTickPen(QPen(axes));
            axis->setLabelColor(fonts);
            axis->setTickLabelColor(fonts);
        }
        chart->setBackground(background);
        // The cast gives null when the top left cell is empty or holds something other than a text
        // element, so a chart without a title is skipped.
        if (auto *title = qobject_cast<QCPTextElement *>(chart->plotLayout()->element(0, 0));
                title && sized && fontSize > 0) {
            QFont font = title->font();
            font.setPointSize(fontSize);
            title->setFont(font);
            title->setTextColor(fonts);
        }
    }
    // The first item means width 1. With nothing selected the index is -1 and the width 0, which
    // Qt still draws as a one-pixel line.
    const int lineWidth = ComboBoxEx1->currentIndex() + 1;
    const int marker = std::max(0, ComboBox1->currentIndex());
    const int widthItem = std::max(0, ComboBoxEx1->currentIndex());
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        const QColor colour = m_shell.channelColour(ch);
        setTextColour(CheckBox[ch], colour);
        for (QCustomPlot *chart : {Chart1, Chart4}) {
            // Channel 3 has its curve in series 2 and its markers in series 10.
            QCPCurve &line = *orderedSeries(*chart, ch - 1);
            setSeriesColour(line, colour);
            QPen pen = line.pen();
            pen.setWidth(lineWidth);
            line.setPen(pen);
            QCPCurve &markers = *orderedSeries(*chart, MarkerSeries + ch - 1);
            setSeriesColour(markers, colour);
            // The style is copied, changed and set back, which keeps the marker's shape.
            QCPScatterStyle style = markers.scatterStyle();
            style.setSize(marker + 1);
            markers.setScatterStyle(style);
        }
    }
    const int active = m_core.State.ActiveChannel.load();
    // Without a valid active channel the latest point is drawn in black.
    const QColor activeColour =
            instrument::isChannel(active) ? m_shell.channelColour(active) : QColor(Qt::black);
    for (QCustomPlot *chart : {Chart1, Chart4}) {
        QCPCurve &latest = *orderedSeries(*chart, LatestSeries);
        // The ring grows with both marker size and line width so that it stays visible around the
        // point: with marker 2 and widthItem 1 its diameter is 2 * 3 + 4 = 10 and its pen is 3
        // wide.
        QCPScatterStyle style(QCPScatterStyle::ssCircle, QPen(activeColour, marker + 1),
                Qt::NoBrush, 2 * (marker + widthItem) + 4);
        latest.setScatterStyle(style);
    }
    // On the impedance chart series 1 holds the selected points and series 2 the others; the
    // selected ones are drawn one size larger. PlotImpedanceView runs later in the redraw and
    // colours both by channel.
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
