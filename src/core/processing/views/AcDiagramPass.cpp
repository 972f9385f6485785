/*
 * Turns the open data and the chart's settings into a plan of what the impedance chart shows,
 * without touching any control. The pass first settles the shown type, the titles and the X(F)
 * view, then walks the steps once and appends a series for each step that holds impedance points
 * or a spectrum. Mapping a step also widens the plan's extremes, so the aspect point can be
 * computed only after the walk. Stored points are read from index 1, which is why array sizes are
 * compared less one.
 */
#include "core/processing/views/AcDiagramPass.h"

#include "core/data/StepWalk.h"

#include <algorithm>
#include <cmath>

namespace ovalis::processing {

namespace {

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // Covers the powers 0 to 2 that a view asks for; a k other than 0 or 1 squares the factor.
    double power(double factor, int k)
    {
        return k == 0 ? 1.0 : k == 1 ? factor : factor * factor;
    }

} // namespace

PlotPoints mapAcStep(
        AcDiagramType type, const data::StepRecord &step, double kZ, NyquistExtremes &extremes)
{
    PlotPoints series;
    // The smallest of the count and the three last indexes wins, so a record with short arrays is
    // read only as far as all of them reach: AcCount 5 with an F of size 4 gives points 1..3.
    const int n = std::min({step.AcCount, static_cast<int>(step.F.size()) - 1,
            static_cast<int>(step.Re.size()) - 1, static_cast<int>(step.Im.size()) - 1});
    if (n <= 0)
        return series;
    series.X.reserve(at(n));
    series.Y.reserve(at(n));
    const bool plane = isImpedancePlane(type);
    for (int k = 1; k <= n; ++k) {
        const auto p = mapAcPoint(type, step.F[at(k)], step.Re[at(k)], step.Im[at(k)], kZ);
        // A point the type cannot show is dropped without a placeholder, so the series can be
        // shorter than n.
        if (!p)
            continue;
        const float x = static_cast<float>(p->X);
        const float y = static_cast<float>(p->Y);
        series.X.push_back(x);
        series.Y.push_back(y);
        // The extremes take the rounded values rather than the doubles, so they match what is
        // really plotted.
        if (plane)
            extremes.include({static_cast<double>(x), static_cast<double>(y)});
    }
    return series;
}

PlotPoints mapXfStep(const XfView &view, const data::SpectrumEntry &entry, const XfUnit &unit)
{
    PlotPoints series;
    const int m = std::min({entry.PointCount, static_cast<int>(entry.X.size()) - 1,
            static_cast<int>(entry.F.size()) - 1});
    if (!view.Applies || m <= 0)
        return series;
    const double k = unit.Applies ? unit.Factor : 1.0;
    // A unit factor of 1000 with ValuePower 2 multiplies each value by 1,000,000; ValuePower 0
    // leaves the values as stored.
    const double valueFactor = power(k, view.ValuePower);
    series.X.reserve(at(m));
    series.Y.reserve(at(m));
    for (int i = 1; i <= m; ++i) {
        const double abscissa = entry.F[at(i)];
        double x = abscissa;
        if (view.X == XfView::Abscissa::Log10) {
            // Written as a negation so that NaN is dropped together with zero and negative
            // abscissas.
            if (!(abscissa > 0.0))
                continue;
            x = std::log10(abscissa);
        } else if (view.X == XfView::Abscissa::Scaled) {
            x = abscissa * k;
        }
        series.X.push_back(static_cast<float>(x));
        series.Y.push_back(static_cast<float>(entry.X[at(i)] * valueFactor));
    }
    return series;
}

XfUnit xfUnitFor(DcDiagramType type, const ProcessingUnits &units)
{
    if (type == DcDiagramType::Et)
        return {true, units.Potential, units.PotentialName};
    if (type == DcDiagramType::It)
        return {true, units.Current, units.CurrentName};
    return {};
}

AcDiagramPlan buildAcDiagram(const data::OpenDataStore &store, const data::DataSelection &selection,
        const AcDiagramSettings &settings)
{
    AcDiagramPlan plan;
    plan.Type = shownAcType(settings.Type, settings.XfEnabled);
    const bool xf = plan.Type == AcDiagramType::XF;
    const XfUnit unit = xfUnitFor(settings.DcType, settings.Units);
    const XfView view = xfView(settings.AnalysisKind, unit, settings.XfTabShown);
    if (xf) {
        plan.Titles = view.Titles;
        // A view that does not apply draws nothing, so the horizontal title already on the chart
        // is left alone.
        plan.KeepHorizontalTitle = view.KeepHorizontalTitle || !view.Applies;
    } else {
        plan.Titles = acAxisTitles(plan.Type, settings.Units.ImpedanceName);
    }
    plan.SelectedPoint = selection.ActivePoint;
    plan.SelectedAcPoint = selection.ActiveAcPoint;
    // Only the marker style gets the clamped item; acSeriesStyle below receives the control's
    // value unchanged.
    const int lineItem = std::clamp(settings.ComboBoxEx1, 0, 8);
    // The active step's markers, with the active points kept within its counts as the DC chart
    // keeps them, so that a step with impedance points only still shows its active point.
    const auto markActiveStep = [&](const data::StepRecord &step, const PlotPoints &points) {
        plan.Markers = styleActiveStepMarkers(lineItem, step.ColourIndex);
        plan.SelectedPoint = std::min(plan.SelectedPoint, step.DcCount);
        // The limit works downwards only: point 12 in a step of 8 becomes 8, and a step without
        // impedance points gives 0, which the k >= 1 test below turns away.
        plan.SelectedAcPoint = std::min(plan.SelectedAcPoint, step.AcCount);
        plan.ActiveStepPoints = points;
    };
    const StepSeriesPositions positions(store, FixedAcSeriesCount);
    data::forEachStep(store, [&](int b, int c, int s, const data::StepRecord &step) {
        const data::SpectrumEntry &xfEntry = store.Spectra.at(b, c, s);
        // Either kind of data earns the step a series, whatever type is shown. A step with
        // impedance points only therefore still gets a coloured but empty series under X(F).
        if (step.AcCount <= 0 && xfEntry.PointCount <= 0)
            return;
        AcStepSeries series;
        series.Block = b;
        series.Cycle = c;
        series.Step = s;
        series.Position = positions.of(b, c, s);
        series.ColourIndex = step.ColourIndex;
        series.Style = acSeriesStyle(s, settings.ComboBox47, settings.ComboBox48,
                settings.CheckBox82, settings.ComboBoxEx1);
        const bool active = b == selection.ActiveBlock && c == selection.ActiveCycle
                && s == selection.ActiveStep && settings.CheckBox3;
        // Each shown step of an impedance type is taken here, so the branch below is reached with
        // a shown step only under X(F).
        if (step.Shown == 1 && !xf) {
            series.Points = mapAcStep(plan.Type, step, settings.Units.Impedance, plan.Extremes);
            series.Drawn = true;
            if (active && step.AcCount > 0) {
                markActiveStep(step, series.Points);
                const int k = plan.SelectedAcPoint;
                // AcCount can exceed the array sizes, so the capped index is checked against each
                // array before it is read.
                if (k >= 1 && at(k) < step.F.size() && at(k) < step.Re.size()
                        && at(k) < step.Im.size())
                    if (const auto p = mapAcPoint(plan.Type, step.F[at(k)], step.Re[at(k)],
                                step.Im[at(k)], settings.Units.Impedance))
                        // Where the series draws it: rounded as its points are.
                        plan.ActivePoint = PlotPoint{static_cast<double>(static_cast<float>(p->X)),
                                static_cast<double>(static_cast<float>(p->Y))};
            }
        } else if (step.Shown == 1 && view.Applies && xfEntry.PointCount > 0) {
            // One drawn spectrum is enough to change the title, whether or not its step is the
            // active one.
            plan.ProcessedResult = true;
            series.Points = mapXfStep(view, xfEntry, unit);
            series.Drawn = true;
            if (active)
                markActiveStep(step, series.Points);
        }
        plan.Series.push_back(std::move(series));
    });
    plan.AspectPoint = EqualiseNyquistAxes(plan.Type, plan.Extremes, settings.Area);
    return plan;
}

} // namespace ovalis::processing
