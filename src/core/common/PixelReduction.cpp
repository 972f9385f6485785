#include "core/common/PixelReduction.h"

#include <iterator>

namespace ovalis::common {

namespace {

    PixelRect widened(const PixelRect &area, double by)
    {
        return {area.Left - by, area.Top - by, area.Right + by, area.Bottom + by};
    }

} // namespace

template <typename T>
std::vector<std::size_t> pixelPicks(std::span<const T> x, std::span<const T> y, const PixelMap &map,
        const PixelRect &area, const PickStyle &style)
{
    const std::size_t count = std::min(x.size(), y.size());
    // Copies, so that the walks keep them in registers past the stores of their picks.
    const PixelMap to = map;
    const T *const xs = x.data();
    const T *const ys = y.data();
    auto pixel = [to, xs, ys](std::size_t i) {
        return to(static_cast<double>(xs[i]), static_cast<double>(ys[i]));
    };
    std::vector<std::size_t> onLine;
    std::vector<std::size_t> asMarkers;
    if (style.Line)
        linePicks(count, pixel, widened(area, style.LineReach),
                [&](std::size_t i) { onLine.push_back(i); });
    if (style.Markers)
        markerPicks(count, pixel, widened(area, style.MarkerReach), style.MarkerCell,
                [&](std::size_t i) { asMarkers.push_back(i); });
    if (onLine.empty())
        return asMarkers;
    if (asMarkers.empty())
        return onLine;
    std::vector<std::size_t> kept;
    kept.reserve(onLine.size() + asMarkers.size());
    std::set_union(onLine.begin(), onLine.end(), asMarkers.begin(), asMarkers.end(),
            std::back_inserter(kept));
    return kept;
}

template std::vector<std::size_t> pixelPicks<float>(std::span<const float>, std::span<const float>,
        const PixelMap &, const PixelRect &, const PickStyle &);
template std::vector<std::size_t> pixelPicks<double>(std::span<const double>,
        std::span<const double>, const PixelMap &, const PixelRect &, const PickStyle &);

} // namespace ovalis::common
