/*
 * Draws the marks of the current tool tab over the charts for the selected step. The state of the
 * tabs, the fit results and the step's data are gathered into one input, and a calculation turns
 * them into points, texts and messages. The points are added to series already on the charts, and
 * the texts go back into the tab's edits and memo. The window remembers the messages of the last
 * pass so that an unchanged one is not shown again.
 */
#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ToolOverlay.h"
#include "core/processing/views/ProcessingPass.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/ApproximationTab.h"
#include "ui/processing/IntegrationTab.h"
#include "ui/processing/PointDeletionTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TafelTab.h"
#include "ui/processing/ToolTabControls.h"
#include "ui/shell/ProgramShell.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/FormControls.h"

#include <array>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using processing::PlotPoint;

    // The overlay adds to what the special parameter's figure left in a series this pass.
    void appendPoints(QCPCurve *series, const std::vector<PlotPoint> &points, const QColor &colour)
    {
        // With no new points the series keeps both its points and its colour.
        if (series == nullptr || points.empty())
            return;
        // The whole series is rebuilt from the old points followed by the new ones: 3 present and
        // 2 added make 5.
        std::vector<double> x;
        std::vector<double> y;
        x.reserve(static_cast<std::size_t>(series->dataCount()) + points.size());
        y.reserve(x.capacity());
        for (const QCPCurveData &d : *series->data()) {
            x.push_back(d.key);
            y.push_back(d.value);
        }
        for (const PlotPoint &p : points) {
            x.push_back(p.X);
            y.push_back(p.Y);
        }
        setSeriesPoints(*series, x, y);
        setSeriesColour(*series, colour);
    }

} // namespace

void TDiagramForm2::DrawProcessingOverlay()
{
    const data::DataSelection &selection = m_store.Selection;
    const data::StepRecord *step = processing::selectedStep(m_store, selection);
    // Without a selected step nothing is drawn, and the remembered messages stay as they were.
    if (step == nullptr)
        return;
    processing::OverlayInputs in;
    in.Step = step;
    in.Units = unitChoice();
    in.Dc = dcSettings(processing::processingUnits(in.Units)).Type;
    in.Ac = selectedAcType();
    in.AcSelected = RadioButton33->isChecked();
    in.Page = PageControl2->currentIndex();
    // The range edits of the tabs the overlay marks: approximation, point deletion, analysis,
    // integration.
    const IntegrationTab &integration = *m_integrationTab;
    const TafelTab &tafel = *m_tafelTab;
    const std::array<std::tuple<int, QLineEdit *, QLineEdit *>, 4> ranges{{
            {processing::ApproximationPage, m_approximationTab->Edit12, m_approximationTab->Edit13},
            {processing::PointDeletionPage, m_pointDeletionTab->Edit14, m_pointDeletionTab->Edit15},
            {processing::AnalysisPage, m_analysisTab->Edit22, m_analysisTab->Edit23},
            {processing::IntegrationPage, integration.Edit28, integration.Edit29},
    }};
    // These stay null on a page outside the list above. The range edits are then neither read for
    // the input nor written with the result.
    QLineEdit *rangeFirst = nullptr;
    QLineEdit *rangeLast = nullptr;
    for (const auto &[page, first, last] : ranges)
        if (page == in.Page) {
            rangeFirst = first;
            rangeLast = last;
        }
    if (rangeFirst != nullptr) {
        in.RangeFirst = editText(rangeFirst);
        in.RangeLast = editText(rangeLast);
    }
    in.Edit30 = editText(integration.Edit30);
    using processing::tools::IntegrationBaselineKind;
    const std::array<std::pair<QRadioButton *, IntegrationBaselineKind>, 5> baselines{{
            {integration.RadioButton104, IntegrationBaselineKind::Zero},
            {integration.RadioButton105, IntegrationBaselineKind::EndpointLine},
            {integration.RadioButton106, IntegrationBaselineKind::FirstPointLevel},
            {integration.RadioButton107, IntegrationBaselineKind::LastPointLevel},
            {integration.RadioButton108, IntegrationBaselineKind::TypedLevel},
    }};
    for (const auto &[button, kind] : baselines)
        if (button->isChecked())
            in.Baseline = kind;
    in.Edit32 = editText(tafel.Edit32);
    in.Edit33 = editText(tafel.Edit33);
    in.Edit34 = editText(tafel.Edit34);
    in.Edit35 = editText(tafel.Edit35);
    in.Edit36 = editText(tafel.Edit36);
    in.Edit37 = editText(tafel.Edit37);
    in.CheckBox65 = tafel.CheckBox65->isChecked();
    in.CheckBox56 = m_approximationTab->CheckBox56->isChecked();
    in.CheckBox3 = CheckBox3->isChecked();
    in.ComboBoxEx2 = ComboBoxEx2->currentIndex();
    // The input points at the window's and the store's own data instead of copying it. It is a
    // local used only during this pass, so those objects need to last no longer than the call.
    in.Fit = &Fit.Results;
    in.Range = Fit.Ranges.at(selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep);
    in.Spectrum =
            &m_store.Spectra.at(selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep);
    in.Chebyshev = &m_store.ChebyshevCurves.at(
            selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep);
    in.Chart3Axes = {Chart3->xAxis->range().lower, Chart3->xAxis->range().upper,
            Chart3->yAxis->range().lower, Chart3->yAxis->range().upper};
    // The chart is laid out before PixelOfX is used, because coordToPixel maps through the current
    // axis rectangle. The cast drops the fraction, so 120.9 becomes pixel 120.
    layOutChart(*Chart1);
    QCPAxis *horizontal = Chart1->xAxis;
    in.PixelOfX = [horizontal](double x) { return static_cast<int>(horizontal->coordToPixel(x)); };
    QCPCurve *series6 = orderedSeries(*Chart1, 2);
    // The width is read before the pen is set back to 2 below, so the calculation sees the value
    // left from earlier in the pass. A missing series counts as 2.
    in.Series6PenWidth = series6 != nullptr ? series6->pen().width() : 2;
    in.Separator = regionalDecimalSeparator();

    const processing::OverlayGeometry overlay = processing::DrawProcessingOverlay(in);

    const QColor colour = ColorBox5->selectedColor();
    if (series6 != nullptr) {
        QPen pen = series6->pen();
        pen.setWidth(2);
        series6->setPen(pen);
    }
    appendPoints(series6, overlay.Series6, colour);
    appendPoints(orderedSeries(*Chart1, 3), overlay.Series7, colour);
    QCPCurve *series8 = orderedSeries(*Chart3, 3);
    QCPCurve *series10 = orderedSeries(*Chart3, 5);
    // Both series take the calculated width as line width and as marker size, so lines and single
    // points look equally thick.
    for (QCPCurve *wide : {series8, series10}) {
        if (wide == nullptr)
            continue;
        QPen pen = wide->pen();
        pen.setWidth(overlay.Series8Width);
        wide->setPen(pen);
        QCPScatterStyle style = wide->scatterStyle();
        style.setSize(overlay.Series8Width);
        wide->setScatterStyle(style);
    }
    appendPoints(series8, overlay.Series8, colour);
    appendPoints(orderedSeries(*Chart3, 4), overlay.Series9, colour);
    // This series is always gray, while the others use the colour chosen in ColorBox5.
    appendPoints(series10, overlay.Series10, Qt::gray);

    // The edits are rewritten only when the calculation returned a text for them; otherwise what
    // the user typed stays.
    if (rangeFirst != nullptr && overlay.RangeFirst)
        setEditText(rangeFirst, *overlay.RangeFirst);
    if (rangeLast != nullptr && overlay.RangeLast)
        setEditText(rangeLast, *overlay.RangeLast);
    if (overlay.TafelRanges) {
        const std::array<QLineEdit *, 4> edits{
                tafel.Edit32, tafel.Edit33, tafel.Edit34, tafel.Edit35};
        // The four results go to Edit32 to Edit35 in that order. Edit36 and Edit37 are read as
        // input but not written here.
        for (std::size_t i = 0; i < edits.size(); ++i)
            setEditText(edits[i], (*overlay.TafelRanges)[i]);
    }
    if (overlay.Memo3Written) {
        QStringList lines;
        for (const std::string &line : overlay.Memo3)
            lines << fromUtf8(line);
        tafel.Memo3->setPlainText(lines.join(u'\n'));
    }
    // A text that does not convert is told once, not at every pass, until it is mended.
    std::set<std::string> current(overlay.Messages.begin(), overlay.Messages.end());
    // The set merges equal messages within one pass. A message present in two passes running is
    // shown once; if it is missing from one pass and then returns, it is shown again.
    for (const std::string &message : current)
        if (!m_overlayMessages.contains(message))
            m_shell.ShowMessageWindow(fromUtf8(message));
    // The old set is replaced only after the loop has compared against it.
    m_overlayMessages = std::move(current);
    Chart3->replot();
}

} // namespace ovalis::ui
