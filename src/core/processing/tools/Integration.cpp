/*
 * Integrates the current over time between two chosen points, measured from a baseline, and finds
 * the point farthest from that baseline. The baseline is fixed first from the end points or a
 * typed level, then a single pass sums the area and tracks the peak. Numeric results stay in the
 * units of the stored data; display factors are applied only when the result texts are built.
 */
#include "core/processing/tools/Integration.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/numerics/LeastSquares.h"
#include "core/processing/tools/PointEdits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ovalis::processing::tools {

namespace {

    std::size_t idx(int i)
    {
        return static_cast<std::size_t>(i);
    }

    std::string shown(double value, char separator)
    {
        return common::FloatToText(common::RoundSignificant3(value), separator);
    }

    // A later point wins a tie; a height that is not a number never wins, and any number beats
    // it.
    bool higher(double d, double h)
    {
        return !std::isnan(d) && (std::isnan(h) || std::fabs(d) >= std::fabs(h));
    }

} // namespace

IntegrationBaseline::IntegrationBaseline(IntegrationBaselineKind kind, const std::vector<double> &t,
        const std::vector<double> &i, int a, int b, double level)
{
    // Apart from a true end-point line, each kind reduces to a constant held in m_offset.
    switch (kind) {
    case IntegrationBaselineKind::Zero:
        m_offset = 0.0;
        break;
    case IntegrationBaselineKind::EndpointLine:
        // Two end points at one time define no line: the baseline is then the level of the
        // first, where the line's routines would give their sentinel.
        if (t[idx(a)] == t[idx(b)]) {
            m_offset = i[idx(a)];
        } else {
            m_line = true;
            m_slope = EndpointSlope(t, i, a, b - a);
            m_offset = EndpointIntercept(t, i, a, b - a);
        }
        break;
    case IntegrationBaselineKind::FirstPointLevel:
        m_offset = i[idx(a)];
        break;
    case IntegrationBaselineKind::LastPointLevel:
        m_offset = i[idx(b)];
        break;
    case IntegrationBaselineKind::TypedLevel:
        m_offset = level;
        break;
    }
}

IntegrationResult IntegrateCurrent(
        const data::StepRecord &step, const IntegrationSettings &settings)
{
    IntegrationResult r;
    const char sep = settings.Separator;
    // Set before the empty-step return, so the warning and the level text are filled even when
    // nothing is integrated.
    r.Warning = (settings.Diagram != DcDiagramType::It && settings.Diagram != DcDiagramType::IE)
            || settings.Mode == DisplayMode::Ac;
    r.LevelText = common::FloatToText(settings.LevelTyped, sep);
    // The level is typed in display units, so it is divided back to stored ones: with a factor of
    // 1000, a typed 5 becomes 0.005.
    const double level = settings.LevelTyped / settings.CurrentFactor;

    const int n = DcPoints(step);
    if (n < 1)
        return r;

    const int a = RoundToPoint(settings.FirstTyped, 1, n);
    const int b = RoundToPoint(settings.LastTyped, 1, n);
    // The typed values are rounded but not limited to 1..n here, so a range wholly outside the
    // data can still be recognised and noted.
    const double lowest = std::nearbyint(std::min(settings.FirstTyped, settings.LastTyped));
    const double highest = std::nearbyint(std::max(settings.FirstTyped, settings.LastTyped));
    if (highest < 1.0 || lowest > n)
        r.Note = "Выбранные точки вне данных активного шага (в нем точек: " + std::to_string(n)
                + "): площадь равна 0";
    const std::vector<double> &t = step.T;
    const std::vector<double> &current = step.I;
    const IntegrationBaseline base(settings.Baseline, t, current, a, b, level);

    int p = a;
    // The height keeps its sign while higher() compares magnitudes: heights 3, -5, 5 make the
    // third point the peak, with height 5.
    double h = current[idx(a)] - base.at(t[idx(a)]);
    double area = 0.0;
    for (int i = a; i < b; ++i) {
        const double d = current[idx(i)] - base.at(t[idx(i)]);
        if (higher(d, h)) {
            h = d;
            p = i;
        }
        // Trapezoid between neighbouring points: heights 2 and 4 over a time step of 0.5 add 1.5.
        // Parts below the baseline subtract.
        area += (d + current[idx(i + 1)] - base.at(t[idx(i + 1)])) * (t[idx(i + 1)] - t[idx(i)])
                / 2.0;
    }
    // The loop stops before b because it reads i + 1, so the last point's height is compared
    // separately.
    const double last = current[idx(b)] - base.at(t[idx(b)]);
    if (higher(last, h)) {
        h = last;
        p = b;
    }

    r.Computed = true;
    r.First = a;
    r.Last = b;
    r.Area = area;
    r.PeakHeight = h;
    r.PeakPoint = p;
    r.AreaText = shown(area * settings.ChargeFactor, sep);
    r.PeakHeightText = shown(h * settings.CurrentFactor, sep);
    r.PeakPointText = std::to_string(p);
    const auto potential = [&](int i) {
        return shown(step.E[idx(i)] * settings.PotentialFactor, sep) + " " + settings.PotentialUnit;
    };
    r.PeakPotentialText = potential(p);
    r.FromPotentialText = potential(a);
    r.ToPotentialText = potential(b);
    return r;
}

} // namespace ovalis::processing::tools
