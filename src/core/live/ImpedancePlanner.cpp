/*
 * Builds the impedance diagram's points from the AC series of the ticked channels. planImpedance
 * picks steps with the same selectedPlace and viewSteps as the live diagrams, and
 * addImpedancePoints converts them for the chosen view. The selected step's points are kept apart
 * from the others, with a channel list running parallel to each series. equalScalePoint then works
 * on two such series and finds an extra point that gives both axes the same scale.
 */
#include "core/live/ImpedancePlanner.h"

#include "core/device/LiveDataStore.h"

#include <algorithm>
#include <cmath>

namespace ovalis::live {

// Bottom title first, then left. The complex plane leaves the switch for the last return, as it
// has no frequency axis.
std::pair<std::string, std::string> impedanceTitles(ImpedanceView view, const LiveUnits &units)
{
    const std::string unit = units.ImpedanceCaption;
    switch (view) {
    case ImpedanceView::RealPart:
        return {"Log(F, Гц)", "Re, " + unit};
    case ImpedanceView::ImaginaryPart:
        return {"Log(F, Гц)", "Im, " + unit};
    case ImpedanceView::Modulus:
        return {"Log(F, Гц)", "|Z|, " + unit};
    case ImpedanceView::Phase:
        return {"Log(F, Гц)", "Сдвиг фазы, грд."};
    case ImpedanceView::ComplexPlane:
        break;
    }
    return {"Re, " + unit, "Im, " + unit};
}

void addImpedancePoints(SeriesPoints &series, ImpedanceView view, const std::vector<float> &re,
        const std::vector<float> &im, const std::vector<float> &frequency, std::int32_t count,
        double factor)
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    const auto n = std::min(
            {static_cast<std::size_t>(std::max(count, 0)), re.size(), im.size(), frequency.size()});
    if (n < 2)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = static_cast<double>(re[i]);
        const double x = static_cast<double>(im[i]);
        const double f = static_cast<double>(frequency[i]);
        if (view == ImpedanceView::ComplexPlane) {
            series.add(r * factor, x * factor);
            continue;
        }
        // The logarithm needs a positive frequency; written this way the test also drops NaN. The
        // complex plane above keeps such points.
        if (!(f > 0.0))
            continue;
        const double logF = std::log10(f);
        switch (view) {
        case ImpedanceView::RealPart:
            series.add(logF, r * factor);
            break;
        case ImpedanceView::ImaginaryPart:
            series.add(logF, x * factor);
            break;
        case ImpedanceView::Modulus:
            series.add(logF, std::sqrt(r * r + x * x) * factor);
            break;
        // The unit factor cancels in the ratio, so it is not applied. A zero real part gives 0
        // instead of a division by zero, and the arctangent keeps results within about 90 degrees
        // either way.
        case ImpedanceView::Phase:
            // The instrument's own program draws the phase with 3.1415 for pi.
            series.add(logF, r == 0.0 ? 0.0 : std::atan(x / r) * 180.0 / 3.1415);
            break;
        case ImpedanceView::ComplexPlane:
            break;
        }
    }
}

ImpedancePlan planImpedance(device::LiveDataStore &store, const DiagramView &view,
        const instrument::PerChannel<bool> &channelTicked, ImpedanceView impedanceView,
        const LiveUnits &units)
{
    ImpedancePlan plan;
    std::tie(plan.BottomTitle, plan.LeftTitle) = impedanceTitles(impedanceView, units);
    const std::optional<SelectedPlace> selected = selectedPlace(view);
    if (!selected)
        return plan;
    for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
        if (!channelTicked[ch])
            continue;
        auto channel = store.channel(ch);
        const device::ChannelData &data = *channel;
        if (data.CurrentCycle < 1)
            continue;
        for (const StepPlace place :
                viewSteps(selected->Place, view.AllSteps, view.AllCycles, data.CurrentCycle)) {
            const device::StepData *step = data.findStep(place.Cycle, place.Step);
            if (!step || step->AcPointCount <= 0)
                continue;
            // Compared with the clamped place, so this step of each ticked channel goes to the
            // selected series.
            const bool chosen = place == selected->Place;
            SeriesPoints &series = chosen ? plan.Selected : plan.Others;
            std::vector<int> &owners = chosen ? plan.SelectedChannels : plan.OtherChannels;
            addImpedancePoints(series, impedanceView, step->Series.Re, step->Series.Im,
                    step->Series.F, step->AcPointCount, units.Impedance);
            // Fills in just the points added now: growing from 40 to 65 gives 25 new entries with
            // this channel, and earlier ones keep theirs.
            owners.resize(series.size(), ch);
        }
    }
    return plan;
}

std::optional<std::pair<double, double>> equalScalePoint(const SeriesPoints &selected,
        const SeriesPoints &others, int width, int height, int bottomOffset, int leftOffset)
{
    const double w = width - 2.0 * bottomOffset;
    const double h = height - 2.0 * leftOffset;
    if (selected.size() + others.size() < 2)
        return std::nullopt;
    double minX = HUGE_VAL;
    double maxX = -HUGE_VAL;
    double minY = HUGE_VAL;
    double maxY = -HUGE_VAL;
    for (const SeriesPoints *series : {&selected, &others})
        for (std::size_t i = 0; i < series->size(); ++i) {
            minX = std::min(minX, series->X[i]);
            maxX = std::max(maxX, series->X[i]);
            minY = std::min(minY, series->Y[i]);
            maxY = std::max(maxY, series->Y[i]);
        }
    // Rules out the zero divisors below: the Y span, h + 1, h and w.
    if (maxY == minY || h == 0.0 || h == -1.0 || w == 0.0)
        return std::nullopt;
    const double r = (maxX - minX) / (maxY - minY);
    const double q = (w + 1.0) / (h + 1.0);
    // The X span is too narrow for the area, so X is widened. Spans of 10 and 10 on 200 by 100
    // give r = 1 and q = 1.99, and X reaches minX + 20. With an X span of 40 the Y axis is
    // stretched to 20 instead.
    if (r < q)
        return std::pair{minX + (maxY - minY) * w / h, maxY};
    if (r > q)
        return std::pair{maxX, minY + (maxX - minX) * h / w};
    return std::nullopt;
}

} // namespace ovalis::live
