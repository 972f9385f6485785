/*
 * Draws the impedance chart `Chart3`: the form's controls are gathered into settings,
 * `buildAcDiagram` turns them and the store into a plan, and the plan is applied to series, titles
 * and axis ranges. The first three series have fixed roles, and the plan gives each step series
 * its position. A redraw ends with `EqualiseNyquistAxes`, which may add an unseen point so that
 * rescaling widens the ranges. `followPlotAreaSize` repeats only that last part when the plotting
 * area has changed, using the type and extremes that the last redraw stored.
 */
#include "core/data/OpenDataStore.h"
#include "core/processing/views/AcDiagramPass.h"
#include "core/processing/views/ProcessingTitle.h"
#include "core/processing/views/ProcessingUnits.h"
#include "ui/processing/AnalysisTab.h"
#include "ui/processing/TDiagramForm2.h"
#include "ui/processing/TransformationsTab.h"
#include "ui/widgets/ChartSeries.h"
#include "ui/widgets/FormControls.h"

#include <QComboBox>
#include <QTimer>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace ovalis::ui {

namespace {

    using processing::XfAnalysisKind;

    constexpr int AspectSeries = 0; ///< `Series3`, no visible marker
    constexpr int ActiveStepSeries = 1; ///< `Series4`
    constexpr int ActivePointSeries = 2; ///< `Series5`

    // The X(F) data of the method chosen on the "Анализ" tab.
    XfAnalysisKind xfAnalysisKind(processing::tools::AnalysisMethod method)
    {
        using processing::tools::AnalysisMethod;
        // There is no default case, so a method not listed here ends at the amplitude spectrum
        // below the switch.
        switch (method) {
        case AnalysisMethod::AmplitudeSpectrum:
            return XfAnalysisKind::AmplitudeSpectrum;
        case AnalysisMethod::PowerSpectralDensity:
            return XfAnalysisKind::PowerSpectralDensity;
        case AnalysisMethod::HardwareCrossPsd:
            return XfAnalysisKind::CrossPowerSpectralDensity;
        case AnalysisMethod::WaveletPsd:
            return XfAnalysisKind::WaveletPowerSpectralDensity;
        case AnalysisMethod::HardwareCrossPsdSliding:
            return XfAnalysisKind::SlidingCrossPowerSpectralDensity;
        case AnalysisMethod::ImpedanceOneBlock:
            return XfAnalysisKind::ImpedanceOneBlock;
        case AnalysisMethod::ImpedanceNeighbourBlocks:
            return XfAnalysisKind::ImpedanceNeighbourBlocks;
        case AnalysisMethod::AutoCorrelation:
            return XfAnalysisKind::AutoCorrelation;
        case AnalysisMethod::CrossCorrelation:
            return XfAnalysisKind::CrossCorrelation;
        case AnalysisMethod::Distribution:
            return XfAnalysisKind::ValueDistribution;
        case AnalysisMethod::StructureFunction:
            return XfAnalysisKind::StructureFunction;
        case AnalysisMethod::VariancePerPeriod:
            return XfAnalysisKind::VariancePerPeriod;
        }
        return XfAnalysisKind::AmplitudeSpectrum;
    }

    void setPoints(QCPCurve &series, const processing::PlotPoints &points)
    {
        setSeriesPoints(series, points.X, points.Y);
    }

    // A step series gets its style once, when it is made.
    void styleStepSeries(QCPCurve &series, const processing::AcSeriesStyle &style)
    {
        // Starting from the series' own pen keeps its colour, which is set separately on each
        // redraw.
        QPen pen = series.pen();
        pen.setWidth(style.LineWidth);
        pen.setStyle(style.SolidLine ? Qt::SolidLine : Qt::DotLine);
        series.setPen(pen);
        series.setLineStyle(QCPCurve::lsLine);
        if (style.SolidLine) {
            series.setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
        } else {
            QCPScatterStyle circles(QCPScatterStyle::ssDisc, style.MarkerSize);
            series.setScatterStyle(circles);
        }
    }

} // namespace

void TDiagramForm2::connectAcTypeHandlers()
{
    // Every impedance type makes a drawn fit stale as the DC types do.
    for (QRadioButton *type : {RadioButton13, RadioButton14, RadioButton15, RadioButton16,
                 RadioButton17, RadioButton18, RadioButton21})
        connect(type, &QRadioButton::toggled, this, [this](bool checked) {
            // `toggled` also fires for the button being switched off, so without this test one
            // change of type could call `DcTypeClick` twice.
            if (checked)
                DcTypeClick();
        });
}

processing::PlotArea TDiagramForm2::acPlotArea() const
{
    // The size in pixels as of the last layout. A caller that needs the present area must lay the
    // chart out first, as `EqualiseNyquistAxes` does.
    const QRect rect = Chart3->axisRect()->rect();
    return {static_cast<double>(rect.width()), static_cast<double>(rect.height()),
            static_cast<double>(ProcessingAxisOffsets[0]),
            static_cast<double>(ProcessingAxisOffsets[1])};
}

processing::AcDiagramSettings TDiagramForm2::acSettings(
        const processing::ProcessingUnits &units) const
{
    processing::AcDiagramSettings settings;
    settings.Type = selectedAcType();
    settings.XfEnabled = RadioButton21->isEnabled();
    settings.Units = units;
    settings.DcType = shownDcType();
    settings.AnalysisKind = xfAnalysisKind(m_analysisTab->selectedMethod());
    // The tab is recognised by its caption, so changing a caption can change the result. A hidden
    // page control counts as no X(F) tab.
    settings.XfTabShown = PageControl2->isVisible()
            && processing::tabShowsXfData(
                    PageControl2->tabText(PageControl2->currentIndex()).toStdString());
    // These two choices are passed counting from 1, with 0 for no selection, while `ComboBoxEx1`
    // below keeps Qt's index from 0, with -1 for none.
    settings.ComboBox47 = m_transformationsTab->ComboBox47->currentIndex() + 1;
    settings.ComboBox48 = m_transformationsTab->ComboBox48->currentIndex() + 1;
    settings.CheckBox82 = m_transformationsTab->CheckBox82->isChecked();
    settings.ComboBoxEx1 = ComboBoxEx1->currentIndex();
    settings.CheckBox3 = CheckBox3->isChecked();
    settings.Area = acPlotArea();
    return settings;
}

void TDiagramForm2::RedrawAcDiagram()
{
    // A checked type that has been disabled gives way to `RadioButton13`. This must come before
    // the settings are read, and it happens even if the chart is not drawn.
    if (RadioButton21->isChecked() && !RadioButton21->isEnabled())
        RadioButton13->setChecked(true);
    // An early return leaves the stored type, extremes and selection as the last full drawing set
    // them.
    if (!isVisible() || Chart3->width() <= 2)
        return;
    data::DataSelection &selection = m_store.Selection;
    const processing::ProcessingUnits units = processing::processingUnits(unitChoice());

    // Only the first ten series stay from pass to pass; step series beyond them are made again.
    while (Chart3->plottableCount() > processing::KeptAcSeriesCount)
        Chart3->removePlottable(Chart3->plottableCount() - 1);
    // Clearing only the data keeps the styles of the kept series. Whatever the plan does not fill
    // below therefore stays empty instead of showing old points.
    for (int i = 0; i < Chart3->plottableCount(); ++i)
        if (QCPCurve *series = orderedSeries(*Chart3, i))
            series->data()->clear();

    const processing::ChartTitle title = processing::chartTitle(
            dcSettings(units).Title, m_store, selection, Edit2->text().toStdString());
    QStringList lines;
    for (const std::string &line : title.Lines)
        lines << fromUtf8(line);
    lines << fromUtf8(processing::ImpedanceTitleLine);

    const processing::AcDiagramPlan plan =
            processing::buildAcDiagram(m_store, selection, acSettings(units));
    // Kept so that the axes can be equalised again later without building the plan anew.
    m_acExtremes = plan.Extremes;
    m_acShownType = plan.Type;
    // `selection` refers to the store's own object, so the points chosen by the plan become the
    // program's current selection.
    selection.ActivePoint = plan.SelectedPoint;
    selection.ActiveAcPoint = plan.SelectedAcPoint;
    for (const processing::AcStepSeries &step : plan.Series) {
        // Positions below this belong to the marker series, which are filled separately further
        // down.
        if (step.Position < processing::FixedAcSeriesCount)
            continue;
        // Adds series until the position exists. With 10 series and position 12, three are added,
        // all in this step's style; a series already present keeps its style.
        while (Chart3->plottableCount() <= step.Position)
            styleStepSeries(*addOrderedSeries(*Chart3, QString(), true), step.Style);
        QCPCurve *series = orderedSeries(*Chart3, step.Position);
        if (series == nullptr)
            continue;
        setSeriesColour(*series, paletteColour(step.ColourIndex));
        if (step.Drawn)
            setPoints(*series, step.Points);
    }

    // Without points in the active step both marker series stay empty, as they were cleared above.
    if (!plan.ActiveStepPoints.X.empty()) {
        const processing::ActiveStepMarkers &markers = plan.Markers;
        const QColor colour = paletteColour(markers.ColourIndex);
        QCPCurve &all = *orderedSeries(*Chart3, ActiveStepSeries);
        all.setLineStyle(QCPCurve::lsNone);
        all.setScatterStyle(QCPScatterStyle(
                QCPScatterStyle::ssCircle, colour, colour, markers.Series4PointerSize));
        setPoints(all, plan.ActiveStepPoints);
        if (plan.ActivePoint) {
            QCPCurve &point = *orderedSeries(*Chart3, ActivePointSeries);
            point.setLineStyle(QCPCurve::lsNone);
            QCPScatterStyle star(QCPScatterStyle::ssStar, markers.Series5PointerSize);
            star.setPen(QPen(colour, markers.Series5PenWidth));
            point.setScatterStyle(star);
            setSeriesPoints(point, std::vector<double>{plan.ActivePoint->X},
                    std::vector<double>{plan.ActivePoint->Y});
        }
    }

    // The series shows neither line nor marker, but its point still counts when the axes are
    // rescaled.
    QCPCurve &aspect = *orderedSeries(*Chart3, AspectSeries);
    aspect.setLineStyle(QCPCurve::lsNone);
    aspect.setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));

    if (!plan.KeepHorizontalTitle)
        Chart3->xAxis->setLabel(fromUtf8(plan.Titles.Horizontal));
    Chart3->yAxis->setLabel(fromUtf8(plan.Titles.Vertical));
    setChartTitle(*Chart3,
            plan.ProcessedResult ? fromUtf8(processing::ProcessedResultTitle) : lines.join(u'\n'));
    // Titles and ranges both affect the margins, so they are set before the plotting area is
    // measured in `EqualiseNyquistAxes`.
    Chart3->rescaleAxes();
    // A new drawing may again be followed by up to three corrections.
    m_areaFollows = 0;
    EqualiseNyquistAxes();
}

void TDiagramForm2::EqualiseNyquistAxes()
{
    QCPCurve *aspect = orderedSeries(*Chart3, AspectSeries);
    if (aspect == nullptr)
        return;
    // The old point must go first, or it would still stretch the ranges when no new one is
    // returned.
    aspect->data()->clear();
    // The aspect point needs the plotting area that the titles, the ranges and the chart's size
    // leave now, not the one of the last drawing.
    layOutChart(*Chart3);
    // Remembers the area the point is computed for; `followPlotAreaSize` compares against it to
    // see whether the point is out of date.
    m_equalisedArea = Chart3->axisRect()->rect().size();
    if (const auto point =
                    processing::EqualiseNyquistAxes(m_acShownType, m_acExtremes, acPlotArea()))
        setSeriesPoints(*aspect, std::vector<double>{point->X}, std::vector<double>{point->Y});
    // Takes the new point into the ranges. If there was none, they follow the drawn data alone.
    Chart3->rescaleAxes();
    Chart3->replot();
}

void TDiagramForm2::followPlotAreaSize()
{
    if (Chart3->axisRect()->rect().size() == m_equalisedArea || !Chart3->isVisible()
            || !processing::isImpedancePlane(m_acShownType) || !m_acExtremes.hasPoints())
        return;
    // A new chart size starts the count again, so each resize gets its own corrections.
    if (Chart3->size() != m_followedChartSize) {
        m_followedChartSize = Chart3->size();
        m_areaFollows = 0;
    }
    // Equalising changes the ranges, which can change the tick labels and so the area, and call
    // for another round. The limit ends such a loop: the calls that bring the count to 1, 2 and 3
    // go on, the one that makes it 4 returns.
    if (++m_areaFollows > 3)
        return;
    // Not within the drawing that laid the area out: the ranges are drawn by the next one.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the chart may have been hidden or its type changed before the timer
        // fires.
        if (Chart3->isVisible() && processing::isImpedancePlane(m_acShownType))
            EqualiseNyquistAxes();
    });
}

} // namespace ovalis::ui
