#include "core/common/PixelReduction.h"

#include "core/common/Parallel.h"

#include <iterator>

namespace ovalis::common {

MarkerCells::MarkerCells(const PixelRect &visible, int cell) : m_area(visible)
{
    if (!(visible.Right >= visible.Left && visible.Bottom >= visible.Top))
        return;
    m_columns = static_cast<std::size_t>((visible.Right - visible.Left) / cell) + 1;
    const auto rows = static_cast<std::size_t>((visible.Bottom - visible.Top) / cell) + 1;
    const auto side = static_cast<std::size_t>(cell);
    auto cellsOf = [side](std::size_t cells) {
        std::vector<std::size_t> of(cells * side + 1);
        for (std::size_t k = 0; k < of.size(); ++k)
            of[k] = k / side;
        return of;
    };
    m_columnOf = cellsOf(m_columns);
    m_rowOf = cellsOf(rows);
    m_taken.assign(m_columns * rows, 0);
}

namespace {

    PixelRect widened(const PixelRect &area, double by)
    {
        return {area.Left - by, area.Top - by, area.Right + by, area.Bottom + by};
    }

    /// The points a piece of a long series has at least: fewer, and starting a helper thread
    /// costs more than it saves.
    constexpr std::size_t PiecePoints = std::size_t{1} << 15;

} // namespace

// A long series is reduced in pieces side by side, with the same picks as in one walk: each
// piece's line starts and ends where a run starts whatever came before, and of the markers each
// piece picks the first in each cell it meets, from which the pieces in order pick the first.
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
    const PixelRect lineArea = widened(area, style.LineReach);
    const PixelRect markerArea = widened(area, style.MarkerReach);
    const std::size_t pieces = std::clamp<std::size_t>(
            count / PiecePoints, 1, 2 * static_cast<std::size_t>(ResolveThreadCount(0)));
    std::vector<std::vector<std::size_t>> onLine(pieces);
    std::vector<std::vector<std::size_t>> asMarkers(pieces);
    ParallelFor(static_cast<int>(pieces), 0, [&](int k) {
        const auto piece = static_cast<std::size_t>(k);
        const std::size_t begin = count * piece / pieces;
        const std::size_t end = count * (piece + 1) / pieces;
        if (style.Line) {
            std::vector<std::size_t> &kept = onLine[piece];
            detail::linePicksFrom(
                    piece == 0 ? 0 : detail::nextSureRunStart(begin, count, pixel, lineArea),
                    piece + 1 == pieces ? count
                                        : detail::nextSureRunStart(end, count, pixel, lineArea),
                    pixel, lineArea, [&kept](std::size_t i) { kept.push_back(i); });
        }
        if (style.Markers) {
            std::vector<std::size_t> &kept = asMarkers[piece];
            MarkerCells(markerArea, style.MarkerCell)
                    .take(
                            end - begin, [&](std::size_t i) { return pixel(begin + i); },
                            [&kept, begin](std::size_t i) { kept.push_back(begin + i); });
        }
    });
    std::vector<std::size_t> line;
    std::vector<std::size_t> markers;
    if (pieces == 1) {
        line = std::move(onLine.front());
        markers = std::move(asMarkers.front());
    } else {
        for (const std::vector<std::size_t> &kept : onLine)
            line.insert(line.end(), kept.begin(), kept.end());
    }
    if (pieces > 1 && style.Markers) {
        MarkerCells cells(markerArea, style.MarkerCell);
        for (const std::vector<std::size_t> &kept : asMarkers)
            cells.take(
                    kept.size(), [&](std::size_t j) { return pixel(kept[j]); },
                    [&](std::size_t j) { markers.push_back(kept[j]); });
    }
    if (line.empty())
        return markers;
    if (markers.empty())
        return line;
    std::vector<std::size_t> kept;
    kept.reserve(line.size() + markers.size());
    std::set_union(
            line.begin(), line.end(), markers.begin(), markers.end(), std::back_inserter(kept));
    return kept;
}

template std::vector<std::size_t> pixelPicks<float>(std::span<const float>, std::span<const float>,
        const PixelMap &, const PixelRect &, const PickStyle &);
template std::vector<std::size_t> pixelPicks<double>(std::span<const double>,
        std::span<const double>, const PixelMap &, const PixelRect &, const PickStyle &);

} // namespace ovalis::common
