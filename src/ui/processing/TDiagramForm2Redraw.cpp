#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingPass.h"
#include "core/processing/views/ProcessingSeries.h"
#include "ui/processing/ProcessingChartControls.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/FormControls.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using Clock = std::chrono::steady_clock;

    /// Hands each series the points of `step` of `plan`, which the series keeps for as long
    /// as it draws them.
    void share(std::initializer_list<QCPCurve *> series,
            const std::shared_ptr<const processing::DcDiagramPlan> &plan,
            const processing::DcStepSeries &step)
    {
        const processing::PlotPoints &points = step.points();
        std::vector<OrderedSeries *> ordered;
        for (QCPCurve *one : series) {
            if (auto *sharing = dynamic_cast<OrderedSeries *>(one))
                ordered.push_back(sharing);
            else if (one != nullptr)
                setSeriesPoints(*one, points.X, points.Y);
        }
        OrderedSeries::setSharedPointsTogether(
                ordered, {plan, {}, {}, points.X, points.Y, step.Rebuilt});
    }

    // An axis whose range is a single value still shows that value in the middle.
    QCPRange visibleRange(const processing::PlotRange &range)
    {
        if (range.Maximum > range.Minimum)
            return {range.Minimum, range.Maximum};
        const double pad = range.Minimum == 0.0 ? 1.0 : std::abs(range.Minimum) * 0.01;
        return {range.Minimum - pad, range.Maximum + pad};
    }

} // namespace

void TDiagramForm2::Timer1Timer()
{
    Timer1->stop();
    // A read or an import since the last tick makes the undo snapshot stale.
    updateUndoButtons();
    // A tool's worker may be reading the open data: the pass waits for its end.
    if (toolRunning()) {
        Timer1->start();
        return;
    }
    data::DataSelection &selection = m_store.Selection;
    if (selection.ProcessingRedrawRequest != 1) {
        // Data a load brought in get the memory of their first edit while the user looks at
        // them, once they are drawn; a window nobody looks at takes none.
        if (isVisible())
            m_firstRunMemory.prepare(m_store, m_undo, m_editMemory);
        Timer1->start();
        return;
    }
    const bool drawn = runPassStep([this] {
        if (isVisible() && m_shell.startupComplete() == 1) {
            RedrawProcessingDiagram();
            m_passMessages.clear();
        }
    });
    // What the pass itself requested is served; what the user asks while it settles below is
    // not, so the request is cleared now rather than after the wait.
    selection.ProcessingRedrawRequest = 0;
    if (!drawn) {
        Timer1->start();
        return;
    }
    // The impedance plane is equalised on the settled chart 10 ms after the pass; the poll stays
    // off meanwhile, but the window keeps answering the user.
    QTimer::singleShot(10, this, &TDiagramForm2::finishPass);
}

void TDiagramForm2::finishPass()
{
    runPassStep([this] {
        update();
        if (Chart3->width() > 2 && NyquistEqualiseRequest == 1)
            EqualiseNyquistAxes();
        NyquistEqualiseRequest = 0;
    });
    Timer1->start();
}

bool TDiagramForm2::runPassStep(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        // The pass ends where it failed; the next request draws again.
        reportPassMessage(u"Ошибка перерисовки диаграммы: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        reportPassMessage(u"Ошибка перерисовки диаграммы"_s);
    }
    return false;
}

void TDiagramForm2::reportPassMessage(const QString &text)
{
    if (!m_passMessages.insert(text).second)
        return;
    m_shell.ShowMessageWindow(text);
}

void TDiagramForm2::ShowProcessingStatus(const QString &text)
{
    StatusBar1->setPanelText(2, text);
}

void TDiagramForm2::ResetDiagramTypeColours()
{
    for (QWidget *type : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton7,
                 RadioButton8, RadioButton10, RadioButton9, RadioButton11, RadioButton111,
                 RadioButton12, RadioButton13, RadioButton14, RadioButton15, RadioButton16,
                 RadioButton17, RadioButton18})
        setTextColour(type, Qt::black);
    setTextColour(Label55, Qt::blue);
}

void TDiagramForm2::DcTypeClick()
{
    Fit.apply(processing::tools::FitEvent::DiagramTypeClicked);
    disableFittedPolynomialChoices();
    requestRedraw(data::RedrawCause::View);
}

processing::UnitChoice TDiagramForm2::unitChoice() const
{
    return {ComboBox15->currentIndex(), ComboBox16->currentIndex(), ComboBox17->currentIndex(),
            ComboBox18->currentIndex(), ComboBox21->currentIndex()};
}

QColor TDiagramForm2::paletteColour(int index) const
{
    // An index outside the palette takes its first colour rather than failing the pass.
    if (index < 0 || index >= ColorBox1->count())
        index = 0;
    return ColorBox1->colorAt(index);
}

processing::DcDiagramSettings TDiagramForm2::dcSettings(
        const processing::ProcessingUnits &units) const
{
    using processing::TimeSeparation;
    using processing::TitleSource;
    processing::DcDiagramSettings settings;
    for (const auto &[button, type] : dcTypeButtons())
        if (button->isChecked())
            settings.Type = type;
    if (RadioButton4->isChecked())
        settings.Separation = TimeSeparation::Steps;
    else if (RadioButton5->isChecked())
        settings.Separation = TimeSeparation::StepsAndCycles;
    else if (RadioButton6->isChecked())
        settings.Separation = TimeSeparation::AllData;
    const std::array<std::pair<QRadioButton *, TitleSource>, 6> titles{{
            {RadioButton26, TitleSource::BlockName},
            {RadioButton22, TitleSource::BlockDescription},
            {RadioButton23, TitleSource::StepComment},
            {RadioButton27, TitleSource::BlockNameAndStep},
            {RadioButton24, TitleSource::BlockDescriptionAndStep},
            {RadioButton25, TitleSource::Other},
    }};
    for (const auto &[button, source] : titles)
        if (button->isChecked())
            settings.Title = source;
    settings.Units = units;
    settings.ComboBoxEx1 = ComboBoxEx1->currentIndex();
    settings.CheckBox3 = CheckBox3->isChecked();
    settings.Edit2 = Edit2->text().toStdString();
    return settings;
}

void TDiagramForm2::RedrawProcessingDiagram()
{
    const std::int64_t shownTotal = startPass();
    forceTimeFromZeroForCalculatedParameters();
    resetResultPicking();
    RedrawHistogram();
    refreshSelectionPanelsAndGrids();
    const Clock::time_point start = Clock::now();
    const processing::ProcessingUnits units = processing::processingUnits(unitChoice());
    showFirstShownStepInsteadOfHiddenOne();
    RedrawAcDiagram();
    applyManualAxisRanges();
    addSeriesForEveryNode();
    fillReportRecords();
    m_lastCaptionThinning = 1;
    if (isVisible() && Chart1->width() > 2)
        drawDcDiagram(units, shownTotal);
    drawToolPanelOverlay();
    setWindowTitle(fromUtf8(processing::processingCaption(m_lastCaptionThinning)));
    if (PageControl2->isVisible())
        UpdateApproximationControls();
    Chart1->replot();
    writeAutomaticRanges();
    showActiveBlockChargePanel(units);
    applyOwnAxisTitles();
    refreshGridsAndLayout();
    adviseOnSlowPass(start);
}

std::int64_t TDiagramForm2::startPass()
{
    setWindowTitle(fromUtf8(processing::RedrawingCaption));
    ResetDiagramTypeColours();
    const std::int64_t shownTotal = processing::shownDcPointTotal(m_store);
    ShowProcessingStatus(QString());
    return shownTotal;
}

void TDiagramForm2::forceTimeFromZeroForCalculatedParameters()
{
    for (int position : {3, 4, 5})
        if (QCPCurve *overlay = orderedSeries(*Chart3, position))
            overlay->data()->clear();
    setTextColour(RadioButton3, Qt::black);
    setTextColour(CheckBox53, Qt::black);
    // Calculated parameters need every step from its own zero.
    if (processing::mustForceTimeFromZero({CheckBox54->isChecked(), Panel3->isVisibleTo(this),
                RadioButton3->isChecked(), CheckBox53->isChecked()})) {
        RadioButton3->setChecked(true);
        setTextColour(RadioButton3, Qt::red);
        setTextColour(CheckBox53, QColor(0, 255, 0));
        ShowProcessingStatus(fromUtf8(processing::TimeFromZeroForcedStatus));
    }
}

void TDiagramForm2::resetResultPicking()
{
    SetBoundsQuantity();
    ShowResultAxes();
    PickMode = 0;
    for (QPushButton *pick : {BitBtn35, BitBtn36, BitBtn37})
        pick->setEnabled(true);
    Shape1->hide();
}

void TDiagramForm2::refreshSelectionPanelsAndGrids()
{
    processing::raiseActivePoints(m_store.Selection);
    UpdateResultLegend();
    ApplyChartSettings();
    ArrangePanelsForMode();
    FillNavigationAndDataGrids();
}

void TDiagramForm2::showFirstShownStepInsteadOfHiddenOne()
{
    // The grids were filled for the step that gave way; they list the one the charts now show.
    if (processing::moveSelectionToShownStep(m_store, m_store.Selection))
        FillNavigationAndDataGrids();
}

void TDiagramForm2::addSeriesForEveryNode()
{
    const int required =
            processing::requiredSeriesCount(Chart1->plottableCount(), m_store.Tree.count());
    while (Chart1->plottableCount() < required)
        addOrderedSeries(*Chart1, QString(), true);
}

void TDiagramForm2::fillReportRecords()
{
    if (!CheckBox16->isChecked() && !RadioButton31->isChecked())
        return;
    FillReportTable();
    if (Chart2->isVisible())
        FillHistogram();
}

void TDiagramForm2::drawToolPanelOverlay()
{
    const data::StepRecord *active = processing::selectedStep(m_store, m_store.Selection);
    if (CheckBox53->isChecked() && PageControl2->isVisible() && active != nullptr
            && active->DcCount > 0 && active->Shown == 1)
        DrawProcessingOverlay();
}

void TDiagramForm2::showActiveBlockChargePanel(const processing::ProcessingUnits &units)
{
    if (CheckBox16->isChecked() || CheckBox54->isChecked()) {
        Panel22->show();
        showActiveBlockCharge(units);
    } else {
        Panel22->hide();
    }
}

void TDiagramForm2::applyOwnAxisTitles()
{
    if (CheckBox66->isChecked())
        Chart1->xAxis->setLabel(Edit45->text());
    if (CheckBox67->isChecked())
        Chart1->yAxis->setLabel(Edit46->text());
    if (CheckBox66->isChecked() || CheckBox67->isChecked())
        Chart1->replot();
}

void TDiagramForm2::refreshGridsAndLayout()
{
    if (CheckBox2->isChecked())
        StringGrid1->viewport()->update();
    if (CheckBox1->isChecked())
        StringGrid2->viewport()->update();
    if (CheckBox16->isChecked())
        StringGrid3->viewport()->update();
    LayoutProcessingWindow();
}

void TDiagramForm2::adviseOnSlowPass(std::chrono::steady_clock::time_point start)
{
    const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (const auto hint = processing::slowPassHint(elapsed))
        ShowProcessingStatus(fromUtf8(*hint));
}

void TDiagramForm2::applyManualAxisRanges()
{
    const char separator = regionalDecimalSeparator();

    struct Axis
    {
        QCheckBox *automatic;
        QLineEdit *maximum;
        QLineEdit *minimum;
        QCPAxis *axis;
        processing::ChartAxis which;
        std::optional<processing::AxisRangeOutcome> *outcome;
    };

    const std::array<Axis, 2> axes{{
            {CheckBox17, Edit3, Edit4, Chart1->xAxis, processing::ChartAxis::Horizontal,
                    &m_horizontalRange},
            {CheckBox18, Edit5, Edit6, Chart1->yAxis, processing::ChartAxis::Vertical,
                    &m_verticalRange},
    }};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const Axis &a = axes[i];
        a.outcome->reset();
        for (QLineEdit *edit : {a.maximum, a.minimum})
            edit->setStyleSheet(QString());
        if (a.automatic->isChecked()) {
            m_axisTextMessageShown[i] = false;
            continue;
        }
        const processing::AxisRangeOutcome outcome = processing::manualAxisRange(
                {false, a.maximum->text().toStdString(), a.minimum->text().toStdString()}, a.which,
                a.axis->range().lower, separator);
        if (outcome.BadEdit != processing::AxisEdit::None) {
            // The text is kept for the user to mend; until then the axis follows the data.
            QLineEdit *bad =
                    outcome.BadEdit == processing::AxisEdit::Maximum ? a.maximum : a.minimum;
            bad->setStyleSheet(u"color: rgb(255, 0, 0)"_s);
            if (!std::exchange(m_axisTextMessageShown[i], true))
                m_shell.ShowMessageWindow(fromUtf8(outcome.Message));
            continue;
        }
        m_axisTextMessageShown[i] = false;
        if (!outcome.Message.empty())
            m_shell.ShowMessageWindow(fromUtf8(outcome.Message));
        *a.outcome = outcome;
    }
}

void TDiagramForm2::drawDcDiagram(const processing::ProcessingUnits &units, std::int64_t shownTotal)
{
    data::DataSelection &selection = m_store.Selection;
    // The series draw from the plan's own vectors, which they keep alive. The plan before the
    // last is no longer drawn once every series took the last one; its vectors are reused then.
    processing::DcDiagramPlan recycled;
    if (m_spareDcPlan && m_spareDcPlan.use_count() == 1)
        recycled = std::move(*m_spareDcPlan);
    m_spareDcPlan.reset();
    // Only through the const store: the pass itself must not count as an edit of the data.
    const data::OpenDataStore &store = m_store;
    m_spareDcPlan = std::exchange(m_dcPlan,
            std::make_shared<processing::DcDiagramPlan>(
                    processing::buildDcDiagram(store, selection, dcSettings(units), shownTotal,
                            Chart1->plottableCount(), std::move(recycled), m_dcPlan.get())));
    const std::shared_ptr<const processing::DcDiagramPlan> plan = m_dcPlan;
    while (Chart1->plottableCount() < plan->SeriesCount)
        addOrderedSeries(*Chart1, QString(), true);
    Chart1->xAxis->setLabel(fromUtf8(plan->Titles.Horizontal));
    Chart1->yAxis->setLabel(fromUtf8(plan->Titles.Vertical));
    if (plan->Title) {
        QStringList lines;
        for (const std::string &line : plan->Title->Lines)
            lines << fromUtf8(line);
        setChartTitle(*Chart1, lines.join(u'\n'));
        Edit2->setText(fromUtf8(plan->Title->Edit2Text));
    }
    for (auto [axis, manual, automatic] :
            {std::tuple{Chart1->xAxis, &m_horizontalRange, &plan->Horizontal},
                    std::tuple{Chart1->yAxis, &m_verticalRange, &plan->Vertical}}) {
        if (*manual)
            axis->setRange((*manual)->Minimum, (*manual)->Maximum);
        else if (*automatic)
            axis->setRange(visibleRange(**automatic));
    }
    // Laid out for these ranges and titles first, the series keep only what its pixels show.
    layOutChart(*Chart1);
    // The special parameter's figure in Series6 and Series7 is drawn before this step and must
    // survive it; every other series draws what this plan gives it, or nothing. A series handed
    // the points it drew last pass keeps what it made of them.
    std::vector<bool> given(static_cast<std::size_t>(Chart1->plottableCount()));
    const auto give = [&given](int position) {
        if (position >= 0 && static_cast<std::size_t>(position) < given.size())
            given[static_cast<std::size_t>(position)] = true;
    };
    give(2);
    give(3);
    // The active step's line and its markers draw the same points, handed to both at once.
    const processing::DcStepSeries *marked =
            plan->Markers ? &plan->Series[plan->Markers->StepSeries] : nullptr;
    QCPCurve *markedLine = nullptr;
    for (const processing::DcStepSeries &step : plan->Series) {
        QCPCurve *series = orderedSeries(*Chart1, step.Position);
        if (series == nullptr)
            continue;
        const QColor colour = paletteColour(step.ColourIndex);
        setSeriesColour(*series, colour);
        if (!step.Drawn)
            continue;
        if (series->pen().width() != step.PenWidth) {
            QPen pen = series->pen();
            pen.setWidth(step.PenWidth);
            series->setPen(pen);
        }
        if (&step == marked)
            markedLine = series;
        else
            share({series}, plan, step);
        give(step.Position);
    }
    m_lastCaptionThinning = plan->CaptionThinning;
    selection.ActivePoint = plan->ActivePoint;
    selection.ActiveAcPoint = plan->ActiveAcPoint;
    // A click on Series1 reads the step it was filled from, whatever the selection is by then.
    chartControls->Series1Step = {};
    if (plan->Markers) {
        chartControls->Series1Step = {
                selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep};
        const processing::ActiveStepMarkers &markers = *plan->Markers;
        const QColor colour = paletteColour(markers.ColourIndex);
        QCPCurve &all = *orderedSeries(*Chart1, 0);
        QCPScatterStyle allStyle(
                QCPScatterStyle::ssCircle, colour, colour, markers.Series1PointerSize);
        all.setScatterStyle(allStyle);
        share({markedLine, &all}, plan, *marked);
        give(0);
        QCPCurve &point = *orderedSeries(*Chart1, 1);
        QCPScatterStyle pointStyle(QCPScatterStyle::ssStar, markers.Series2PointerSize);
        pointStyle.setPen(QPen(colour, markers.Series2PenWidth));
        point.setScatterStyle(pointStyle);
        if (markers.ActivePoint) {
            setSeriesPoints(point,
                    std::vector<double>{static_cast<double>(markers.ActivePoint->first)},
                    std::vector<double>{static_cast<double>(markers.ActivePoint->second)});
            give(1);
        }
    }
    for (std::size_t i = 0; i < given.size(); ++i)
        if (!given[i])
            if (QCPCurve *series = orderedSeries(*Chart1, static_cast<int>(i)))
                clearSeries(*series);
}

void TDiagramForm2::writeAutomaticRanges()
{
    const char separator = regionalDecimalSeparator();
    // A field is rewritten only when its range moved: every pass writes them, and a field set
    // even to its own text lays its text out again.
    const auto write = [separator](QLineEdit *field, double value) {
        const QString text = fromUtf8(processing::axisRangeText(value, separator));
        if (field->text() != text)
            field->setText(text);
    };
    if (CheckBox17->isChecked()) {
        write(Edit3, Chart1->xAxis->range().upper);
        write(Edit4, Chart1->xAxis->range().lower);
    }
    if (CheckBox18->isChecked()) {
        write(Edit5, Chart1->yAxis->range().upper);
        write(Edit6, Chart1->yAxis->range().lower);
    }
}

void TDiagramForm2::showActiveBlockCharge(const processing::ProcessingUnits &units)
{
    const data::DataBlock *block = processing::selectedBlock(m_store, m_store.Selection);
    const double total = block != nullptr ? processing::activeBlockCharge(*block) : 0.0;
    const processing::ChargeReadout readout =
            processing::chargeReadout(total, units, regionalDecimalSeparator());
    Label154->setText(fromUtf8(readout.Value));
    Label155->setText(fromUtf8(readout.Unit));
}

} // namespace ovalis::ui
