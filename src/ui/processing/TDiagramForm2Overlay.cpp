#include "core/data/OpenDataStore.h"
#include "core/processing/tools/ToolOverlay.h"
#include "core/processing/views/ProcessingPass.h"
#include "ui/processing/TDiagramForm2.h"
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
        if (series == nullptr || points.empty())
            return;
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

QString TDiagramForm2::namedText(const QString &name) const
{
    if (const auto *edit = findChild<QLineEdit *>(name))
        return edit->text();
    return {};
}

bool TDiagramForm2::namedChecked(const QString &name) const
{
    const auto *box = findChild<QAbstractButton *>(name);
    return box != nullptr && box->isChecked();
}

void TDiagramForm2::setNamedText(const QString &name, const std::string &text)
{
    if (auto *edit = findChild<QLineEdit *>(name))
        edit->setText(fromUtf8(text));
}

void TDiagramForm2::DrawProcessingOverlay()
{
    const data::DataSelection &selection = m_store.Selection;
    const data::StepRecord *step = processing::selectedStep(m_store, selection);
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
    const std::array<std::tuple<int, QString, QString>, 4> ranges{{
            {processing::ApproximationPage, u"Edit12"_s, u"Edit13"_s},
            {processing::PointDeletionPage, u"Edit14"_s, u"Edit15"_s},
            {processing::AnalysisPage, u"Edit22"_s, u"Edit23"_s},
            {processing::IntegrationPage, u"Edit28"_s, u"Edit29"_s},
    }};
    const QString *rangeFirst = nullptr;
    const QString *rangeLast = nullptr;
    for (const auto &[page, first, last] : ranges)
        if (page == in.Page) {
            rangeFirst = &first;
            rangeLast = &last;
        }
    if (rangeFirst != nullptr) {
        in.RangeFirst = namedText(*rangeFirst).toStdString();
        in.RangeLast = namedText(*rangeLast).toStdString();
    }
    // A page whose tab has not built its range edits has nothing to mark.
    const bool pageBuilt = rangeFirst != nullptr
            ? findChild<QLineEdit *>(*rangeFirst) != nullptr
                    && findChild<QLineEdit *>(*rangeLast) != nullptr
            : in.Page != processing::TafelPage || Tafel != nullptr;
    if (!pageBuilt)
        in.Page = -1;
    in.Edit30 = namedText(u"Edit30"_s).toStdString();
    using processing::tools::IntegrationBaselineKind;
    const std::array<std::pair<const char16_t *, IntegrationBaselineKind>, 5> baselines{{
            {u"RadioButton104", IntegrationBaselineKind::Zero},
            {u"RadioButton105", IntegrationBaselineKind::EndpointLine},
            {u"RadioButton106", IntegrationBaselineKind::FirstPointLevel},
            {u"RadioButton107", IntegrationBaselineKind::LastPointLevel},
            {u"RadioButton108", IntegrationBaselineKind::TypedLevel},
    }};
    for (const auto &[name, kind] : baselines)
        if (namedChecked(QString::fromUtf16(name)))
            in.Baseline = kind;
    in.Edit32 = namedText(u"Edit32"_s).toStdString();
    in.Edit33 = namedText(u"Edit33"_s).toStdString();
    in.Edit34 = namedText(u"Edit34"_s).toStdString();
    in.Edit35 = namedText(u"Edit35"_s).toStdString();
    in.Edit36 = namedText(u"Edit36"_s).toStdString();
    in.Edit37 = namedText(u"Edit37"_s).toStdString();
    in.CheckBox65 = namedChecked(u"CheckBox65"_s);
    in.CheckBox56 = CheckBox56->isChecked();
    in.CheckBox3 = CheckBox3->isChecked();
    in.ComboBoxEx2 = ComboBoxEx2->currentIndex();
    in.Fit = &Fit.Results;
    in.Range = Fit.Ranges.at(selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep);
    in.Spectrum =
            &m_store.Spectra.at(selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep);
    in.Chebyshev = &m_store.ChebyshevCurves.at(
            selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep);
    in.Chart3Axes = {Chart3->xAxis->range().lower, Chart3->xAxis->range().upper,
            Chart3->yAxis->range().lower, Chart3->yAxis->range().upper};
    layOutChart(*Chart1);
    QCPAxis *horizontal = Chart1->xAxis;
    in.PixelOfX = [horizontal](double x) { return static_cast<int>(horizontal->coordToPixel(x)); };
    QCPCurve *series6 = orderedSeries(*Chart1, 2);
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
    appendPoints(series10, overlay.Series10, Qt::gray);

    if (rangeFirst != nullptr && overlay.RangeFirst)
        setNamedText(*rangeFirst, *overlay.RangeFirst);
    if (rangeLast != nullptr && overlay.RangeLast)
        setNamedText(*rangeLast, *overlay.RangeLast);
    if (overlay.TafelRanges) {
        const std::array<QString, 4> names{u"Edit32"_s, u"Edit33"_s, u"Edit34"_s, u"Edit35"_s};
        for (std::size_t i = 0; i < names.size(); ++i)
            setNamedText(names[i], (*overlay.TafelRanges)[i]);
    }
    if (overlay.Memo3Written) {
        QStringList lines;
        for (const std::string &line : overlay.Memo3)
            lines << fromUtf8(line);
        Memo3->setPlainText(lines.join(u'\n'));
    }
    // A text that does not convert is told once, not at every pass, until it is mended.
    std::set<std::string> current(overlay.Messages.begin(), overlay.Messages.end());
    for (const std::string &message : current)
        if (!m_overlayMessages.contains(message))
            m_shell.ShowMessageWindow(fromUtf8(message));
    m_overlayMessages = std::move(current);
    Chart3->replot();
}

} // namespace ovalis::ui
