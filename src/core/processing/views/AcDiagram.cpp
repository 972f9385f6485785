/*
 * Decides what the impedance and X(F) diagrams show: which quantities go on the axes, how a
 * measured point becomes a plotted one, and the titles and line styles that go with it. The
 * functions keep no state; only NyquistExtremes accumulates, widening its bounds with each point
 * it is given. EqualiseNyquistAxes then works on those finished bounds, so the points must be
 * included first, in the coordinates they are plotted in.
 */
#include "core/processing/views/AcDiagram.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ovalis::processing {

namespace {

    bool onFrequencyAxis(AcDiagramType type)
    {
        return type == AcDiagramType::ReF || type == AcDiagramType::ImF
                || type == AcDiagramType::ModulusF || type == AcDiagramType::PhaseF;
    }

    // The suffix belongs to the unit and disappears with it. With a unit named "V" and suffix "2",
    // "Ампл.2" becomes "Ампл.2, V2"; when the unit does not apply the word stands alone.
    std::string withUnit(std::string_view word, const XfUnit &unit, std::string_view suffix = {})
    {
        std::string title(word);
        if (unit.Applies)
            title += ", " + unit.Name + std::string(suffix);
        return title;
    }

} // namespace

double phaseDegrees(double re, double im)
{
    // Zero re would divide by zero, so it yields 0 whatever im is. The arctangent sees only the
    // ratio: (1, -1) and (-1, 1) give the same angle.
    return re == 0.0 ? 0.0 : std::atan(im / re) * 180.0 / DegreesPerRadianDivisor;
}

bool isImpedancePlane(AcDiagramType type)
{
    return type == AcDiagramType::ImRe || type == AcDiagramType::ReIm;
}

AcDiagramType shownAcType(AcDiagramType selected, bool xfEnabled)
{
    // X(F) can remain selected while it is not enabled; Re against frequency is then drawn in its
    // place.
    return selected == AcDiagramType::XF && !xfEnabled ? AcDiagramType::ReF : selected;
}

std::optional<PlotPoint> mapAcPoint(AcDiagramType type, double f, double re, double im, double kZ)
{
    // Written as a negated comparison so that a NaN frequency is refused along with zero and
    // negative ones, for which log10 has no finite value. The impedance plane does not use f and
    // keeps such points.
    if (onFrequencyAxis(type) && !(f > 0.0))
        return std::nullopt;
    switch (type) {
    case AcDiagramType::ReF:
        return PlotPoint{std::log10(f), re * kZ};
    case AcDiagramType::ImF:
        return PlotPoint{std::log10(f), im * kZ};
    case AcDiagramType::ModulusF:
        // kZ scales impedances only: f = 1000, re = 3, im = 4 and kZ = 2 give (3, 10) here, while
        // the phase below is left unscaled.
        return PlotPoint{std::log10(f), std::sqrt(re * re + im * im) * kZ};
    case AcDiagramType::PhaseF:
        return PlotPoint{std::log10(f), phaseDegrees(re, im)};
    case AcDiagramType::ImRe:
        return PlotPoint{re * kZ, im * kZ};
    case AcDiagramType::ReIm:
        return PlotPoint{im * kZ, re * kZ};
    case AcDiagramType::ParallelCF:
    case AcDiagramType::ParallelRF:
    case AcDiagramType::XF:
        // These types have no mapping from a single impedance point here, so the caller gets no
        // point; acAxisTitles likewise gives them empty titles.
        break;
    }
    return std::nullopt;
}

AxisTitles acAxisTitles(AcDiagramType type, std::string_view impedanceUnit)
{
    const std::string unit(impedanceUnit);
    const std::string logF = "log(F), Гц";
    switch (type) {
    case AcDiagramType::ReF:
        return {logF, "Re, " + unit};
    case AcDiagramType::ImF:
        return {logF, "Im, " + unit};
    case AcDiagramType::ModulusF:
        return {logF, "|Z|, " + unit};
    case AcDiagramType::PhaseF:
        return {logF, "Сдвиг фазы, градусы"};
    case AcDiagramType::ImRe:
        // The horizontal title comes first, in step with the coordinate order in mapAcPoint;
        // swapping one requires swapping the other.
        return {"Re, " + unit, "Im, " + unit};
    case AcDiagramType::ReIm:
        return {"Im, " + unit, "Re, " + unit};
    case AcDiagramType::ParallelCF:
    case AcDiagramType::ParallelRF:
    case AcDiagramType::XF:
        break;
    }
    return {};
}

void NyquistExtremes::include(PlotPoint p)
{
    // The running bound is the first argument, so a NaN coordinate compares false and leaves the
    // bound as it was.
    Xmax = std::max(Xmax, p.X);
    Ymax = std::max(Ymax, p.Y);
    Xmin = std::min(Xmin, p.X);
    Ymin = std::min(Ymin, p.Y);
}

bool tabShowsXfData(std::string_view tabCaption)
{
    constexpr std::array<std::string_view, 5> tabs{
            "Анализ", "Преобразования", "Массивы", "Экв.схемы", "Load"};
    // The match is exact, so a tab whose caption is reworded must be changed in this list too.
    for (std::string_view t : tabs)
        if (t == tabCaption)
            return true;
    return false;
}

XfView xfView(XfAnalysisKind kind, const XfUnit &unit, bool tabShown)
{
    XfView view;
    if (!tabShown)
        return view;
    const std::string logF = "log(F), Гц";
    const std::string time = "Время, с.";
    view.Applies = true;
    switch (kind) {
    case XfAnalysisKind::AmplitudeSpectrum:
        view.Titles = {logF, withUnit("Амплитуда", unit)};
        return view;
    case XfAnalysisKind::PowerSpectralDensity:
    case XfAnalysisKind::CrossPowerSpectralDensity:
    case XfAnalysisKind::WaveletPowerSpectralDensity:
    case XfAnalysisKind::SlidingCrossPowerSpectralDensity:
        // The power follows the unit in the title: densities are in squared units, hence 2,
        // whereas the amplitude spectrum leaves the default.
        view.ValuePower = 2;
        view.Titles = {logF, withUnit("Спектр.плотн.мощн.", unit, "2/Гц")};
        return view;
    case XfAnalysisKind::AutoCorrelation:
        view.X = XfView::Abscissa::Plain;
        view.ValuePower = 2;
        view.Titles = {time, withUnit("Ампл.2", unit, "2")};
        return view;
    case XfAnalysisKind::StructureFunction:
    case XfAnalysisKind::CrossCorrelation:
        view.X = XfView::Abscissa::Plain;
        view.Titles = {time, withUnit("Ампл", unit)};
        return view;
    case XfAnalysisKind::ValueDistribution:
        view.X = XfView::Abscissa::Scaled;
        // Here the measured value lies on the horizontal axis, so the scaling moves there, and the
        // vertical axis is a plain count with power 0.
        view.ValuePower = 0;
        view.Titles = {
                unit.Applies ? "Значение, " + unit.Name : std::string(), "Количество отсчетов"};
        // Without a unit the horizontal title above is empty, and this flag marks that case.
        view.KeepHorizontalTitle = !unit.Applies;
        return view;
    case XfAnalysisKind::ImpedanceOneBlock:
    case XfAnalysisKind::ImpedanceNeighbourBlocks:
    case XfAnalysisKind::VariancePerPeriod:
        break;
    }
    // A fresh view is returned because `view` already has Applies set by now.
    return XfView{};
}

AcSeriesStyle acSeriesStyle(
        int stepNumber, int firstChosen, int secondChosen, bool plainSteps, int widthItem)
{
    // With widthItem 2 a chosen step gets {true, 3, 0} and another {false, 1, 5}. When plainSteps
    // is false no step is singled out.
    if (plainSteps && (stepNumber == firstChosen || stepNumber == secondChosen))
        return {true, widthItem + 1, 0};
    return {false, 1, widthItem + 3};
}

std::optional<PlotPoint> EqualiseNyquistAxes(
        AcDiagramType type, const NyquistExtremes &e, const PlotArea &area)
{
    const double w = area.Width - 2.0 * area.HorizontalOffset;
    const double h = area.Height - 2.0 * area.VerticalOffset;
    // Equal Y bounds would make the ratio below divide by zero, and offsets that use up the area
    // leave nothing to fit.
    if (!isImpedancePlane(type) || !e.hasPoints() || e.Ymax - e.Ymin == 0.0 || w <= 0.0 || h <= 0.0)
        return std::nullopt;
    const double r = (e.Xmax - e.Xmin) / (e.Ymax - e.Ymin);
    const double a = (w + 1.0) / (h + 1.0);
    // The area is wider than the data, so the X range is stretched. For w = 400, h = 200 and both
    // ranges 0..10, the point is (20, 10): 20 units over 400 and 10 over 200 give one scale.
    if (a > r)
        return PlotPoint{e.Xmin + (w / h) * (e.Ymax - e.Ymin), e.Ymax};
    // The data are wider, so Y is stretched: with the same area, X 0..40 and Y 0..10 give (40,
    // 20).
    if (a < r)
        return PlotPoint{e.Xmax, e.Ymin + (h / w) * (e.Xmax - e.Xmin)};
    return std::nullopt;
}

} // namespace ovalis::processing
