#pragma once

#include "core/instrument/PerChannel.h"
#include "core/live/DiagramPlanner.h"
#include "core/live/LiveUnits.h"

#include <optional>
#include <string>
#include <utility>

namespace ovalis::live {

/// The impedance chart's views, in the order of their buttons.
enum class ImpedanceView {
    RealPart, ///< "Re(F)"
    ImaginaryPart, ///< "Im(F)"
    Modulus, ///< "|Z|(F)"
    Phase, ///< "df(F)"
    ComplexPlane, ///< "Im(Re)"
};

/// Bottom and left axis titles of a view.
std::pair<std::string, std::string> impedanceTitles(ImpedanceView view, const LiveUnits &units);

/// Adds the impedance points 1..count of a step in a view, in display units; nothing for fewer
/// than 2 points. The logarithmic views leave out a frequency at or below 0; the phase of a
/// point with Re = 0 is 0 (arctan(Im / Re) x 180 / 3.1415 otherwise).
void addImpedancePoints(SeriesPoints &series, ImpedanceView view, const std::vector<float> &re,
        const std::vector<float> &im, const std::vector<float> &frequency, std::int32_t count,
        double factor);

/// What the impedance chart draws: the selected cycle and step (marker 1) and the other steps
/// of the view (marker 2), with the channel each point belongs to.
struct ImpedancePlan
{
    SeriesPoints Selected;
    SeriesPoints Others;
    std::vector<int> SelectedChannels; ///< the channel of each point of Selected
    std::vector<int> OtherChannels;
    std::string BottomTitle;
    std::string LeftTitle;
};

/// Diagram 1's view of every drawn channel in the impedance chart. A field that holds no
/// number draws nothing.
ImpedancePlan planImpedance(device::LiveDataStore &store, const DiagramView &view,
        const instrument::PerChannel<bool> &channelTicked, ImpedanceView impedanceView,
        const LiveUnits &units);

/// The invisible point that widens the complex-plane axes so both show the same ohms per
/// pixel, for a plot area of `width` x `height` pixels less twice the axis offsets; none when
/// the points or the area are degenerate.
std::optional<std::pair<double, double>> equalScalePoint(const SeriesPoints &selected,
        const SeriesPoints &others, int width, int height, int bottomOffset, int leftOffset);

} // namespace ovalis::live
