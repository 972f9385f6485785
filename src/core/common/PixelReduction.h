#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ovalis::common {

/// A point in a picture's pixels; y grows downwards.
struct Pixel
{
    double X = 0.0;
    double Y = 0.0;
};

/// Where a chart with linear axes puts a value: X0 + x XScale, Y0 + y YScale.
struct PixelMap
{
    double X0 = 0.0;
    double XScale = 1.0;
    double Y0 = 0.0;
    double YScale = 1.0;

    Pixel operator()(double x, double y) const { return {X0 + x * XScale, Y0 + y * YScale}; }

    friend bool operator==(const PixelMap &, const PixelMap &) = default;
};

/// The pixels a picture can show, its edges included: a chart's plot area widened by what a
/// line or a marker drawn outside it still reaches into it.
struct PixelRect
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;

    bool contains(Pixel p) const
    {
        return p.X >= Left && p.X <= Right && p.Y >= Top && p.Y <= Bottom;
    }

    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

namespace detail {

    inline bool isFinite(Pixel p)
    {
        return std::isfinite(p.X) && std::isfinite(p.Y);
    }

    /// The sides of `visible` a pixel lies beyond: 1 left, 2 right, 4 above, 8 below.
    inline unsigned beyond(Pixel p, const PixelRect &visible)
    {
        return (p.X < visible.Left ? 1U : 0U) | (p.X > visible.Right ? 2U : 0U)
                | (p.Y < visible.Top ? 4U : 0U) | (p.Y > visible.Bottom ? 8U : 0U);
    }

    /// A run of points inside `visible` and in the pixel column [Column, Next): the first of
    /// its lowest and of its highest points so far.
    struct ColumnRun
    {
        double Column = 0.0;
        double Next = 0.0;
        std::size_t Low = 0;
        std::size_t High = 0;
        double LowY = 0.0;
        double HighY = 0.0;
    };

    /// Extends `run` over the points from `last` on that stay in it, and returns the first
    /// that does not, or `count`.
    template <typename PixelOf>
    std::size_t extendColumnRun(std::size_t last, std::size_t count, PixelOf pixel,
            const PixelRect &visible, ColumnRun &run)
    {
        for (; last < count; ++last) {
            const Pixel p = pixel(last);
            if (!(p.X >= run.Column && p.X < run.Next) || !visible.contains(p)
                    || !std::isfinite(p.Y))
                break;
            if (p.Y < run.LowY) {
                run.Low = last;
                run.LowY = p.Y;
            }
            if (p.Y > run.HighY) {
                run.High = last;
                run.HighY = p.Y;
            }
        }
        return last;
    }

    /// linePicks over the points from `first`, where a run starts, up to the first run start
    /// `stop` accepts or to count-1; the runs in one column are extended by `extend`, as
    /// extendColumnRun does.
    template <typename PixelOf, typename Keep, typename Extend, typename Stop>
    void linePicksFrom(std::size_t first, std::size_t count, PixelOf pixel,
            const PixelRect &visible, Keep keep, Extend extend, Stop stop)
    {
        while (first < count && !stop(first)) {
            const Pixel start = pixel(first);
            if (!isFinite(start)) {
                keep(first);
                ++first;
                continue;
            }
            std::size_t last = first + 1;
            if (unsigned sides = beyond(start, visible); sides != 0) {
                for (; last < count; ++last) {
                    const Pixel p = pixel(last);
                    const unsigned common = sides & beyond(p, visible);
                    if (common == 0 || !isFinite(p))
                        break;
                    sides = common;
                }
                keep(first);
                if (last - 1 > first)
                    keep(last - 1);
                first = last;
                continue;
            }
            // A finite x lies in the column exactly when its floor is the column's.
            const double column = std::floor(start.X);
            ColumnRun run{column, column + 1.0, first, first, start.Y, start.Y};
            last = extend(last, count, run);
            std::array<std::size_t, 4> picks{first, run.Low, run.High, last - 1};
            std::sort(picks.begin(), picks.end());
            for (std::size_t k = 0; k < picks.size(); ++k)
                if (k == 0 || picks[k] != picks[k - 1])
                    keep(picks[k]);
            first = last;
        }
    }

    /// Whether a run of linePicks starts at point i > 0 whichever earlier point its walk
    /// started from: beside a point off the numbers, at a point inside `visible` after one
    /// beyond it or in another column, and at one beyond it after one inside. A run of points
    /// beyond it may start elsewhere too, as where the walk entered it decides; such starts are
    /// not sure.
    template <typename PixelOf>
    bool sureRunStart(std::size_t i, PixelOf pixel, const PixelRect &visible)
    {
        const Pixel p = pixel(i);
        const Pixel q = pixel(i - 1);
        if (!isFinite(p) || !isFinite(q))
            return true;
        const bool pInside = beyond(p, visible) == 0;
        const bool qInside = beyond(q, visible) == 0;
        return pInside != qInside || (pInside && std::floor(p.X) != std::floor(q.X));
    }

    /// The first sure run start in [max(i, 1), end), or `end`.
    template <typename PixelOf>
    std::size_t nextSureRunStart(
            std::size_t i, std::size_t end, PixelOf pixel, const PixelRect &visible)
    {
        for (i = std::max<std::size_t>(i, 1); i < end; ++i)
            if (sureRunStart(i, pixel, visible))
                return i;
        return end;
    }

} // namespace detail

/// Calls `keep` in ascending order with the indices of the points that draw the polyline
/// through pixel(0..count-1) inside `visible` as the whole polyline draws there:
/// - of every run of points inside `visible` and in one pixel column, its first, lowest, highest
///   and last, so each column keeps its extremes and its joins to the columns beside it;
/// - of every run of points beyond one and the same side of `visible`, its first and last: the
///   segments between them cannot reach into it, and the segments into and out of the run stay;
/// - a point off the numbers alone, as the gap it makes.
template <typename PixelOf, typename Keep>
void linePicks(std::size_t count, PixelOf pixel, const PixelRect &visible, Keep keep)
{
    detail::linePicksFrom(
            0, count, pixel, visible, keep,
            [&](std::size_t last, std::size_t end, detail::ColumnRun &run) {
                return detail::extendColumnRun(last, end, pixel, visible, run);
            },
            [](std::size_t) { return false; });
}

/// The side of the cells markers of `size` pixels share: closer than half their size they
/// cover one another.
inline int markerCell(double size)
{
    return std::max(2, static_cast<int>(std::ceil(size / 2.0)));
}

/// The cells of `cell` pixels from the top left corner of `visible` that a marker took: closer
/// than half their size, markers cover one another, so the first in a cell draws for all.
class MarkerCells
{
public:
    MarkerCells(const PixelRect &visible, int cell);
    ~MarkerCells();
    MarkerCells(const MarkerCells &) = delete;
    MarkerCells &operator=(const MarkerCells &) = delete;

    /// Calls `keep` in ascending order with those of 0..count-1 whose marker at pixel(i) takes
    /// a cell no marker took before. A marker beyond `visible` (which must hold the reach of a
    /// marker's half size) draws nothing there and is left out.
    template <typename PixelOf, typename Keep>
    void take(std::size_t count, PixelOf pixel, Keep keep)
    {
        if (m_cells == nullptr)
            return;
        // Held apart from `keep`, which may write anywhere as far as the compiler knows, so that
        // the loop keeps them in registers.
        const PixelRect area = m_area;
        const std::size_t columns = m_columns;
        const std::size_t *const columnOf = m_columnOf.data();
        const std::size_t *const rowOf = m_rowOf.data();
        unsigned char *const cells = m_cells;
        for (std::size_t i = 0; i < count; ++i) {
            const Pixel p = pixel(i);
            if (!area.contains(p))
                continue;
            // Both offsets are non-negative inside the area: the signed conversion truncates
            // them as the unsigned one would, in one instruction.
            const auto dx = static_cast<std::size_t>(static_cast<std::int64_t>(p.X - area.Left));
            const auto dy = static_cast<std::size_t>(static_cast<std::int64_t>(p.Y - area.Top));
            const std::size_t at = rowOf[dy] * columns + columnOf[dx];
            if (cells[at] == 0) {
                cells[at] = 1;
                m_taken.push_back(at);
                keep(i);
            }
        }
    }

    /// take() over the points (xs[i], ys[i]) a chart of `map` shows, for i in begin..end-1,
    /// appending the indices kept to `kept`: four points at once where the processor can.
    template <typename T>
    void takePoints(const T *xs, const T *ys, const PixelMap &map, std::size_t begin,
            std::size_t end, std::vector<std::size_t> &kept);

    /// The cells taken so far, in the order their markers were kept.
    const std::vector<std::size_t> &takenCells() const { return m_taken; }

    /// Takes `cell` of a MarkerCells of the same rectangle and cell size, unless a marker took
    /// it before; whether it did.
    bool takeCell(std::size_t cell)
    {
        if (m_cells == nullptr || m_cells[cell] != 0)
            return false;
        m_cells[cell] = 1;
        m_taken.push_back(cell);
        return true;
    }

private:
    PixelRect m_area;
    std::size_t m_columns = 0;
    // The cell of each pixel offset, looked up rather than divided for every marker.
    std::vector<std::size_t> m_columnOf;
    std::vector<std::size_t> m_rowOf;
    std::size_t m_side = 1;
    std::size_t m_outside = 0; ///< the cell that stays taken
    /// A flag for each cell: the thread's own table, cleared, when no other MarkerCells of the
    /// thread holds it, else m_own. The pieces of a long series each need a table of the
    /// chart's cells, many times a second; clearing only the cells taken costs less than
    /// clearing a new table, or mapping its memory.
    unsigned char *m_cells = nullptr;
    std::vector<unsigned char> m_own;
    bool m_lent = false;
    std::vector<std::size_t> m_taken; ///< the cells taken, to clear again
};

/// Calls `keep` in ascending order with the indices of the markers at pixel(0..count-1) that
/// draw what all of them draw inside `visible`: the first in each cell of `cell` pixels from
/// its top left corner (MarkerCells).
template <typename PixelOf, typename Keep>
void markerPicks(std::size_t count, PixelOf pixel, const PixelRect &visible, int cell, Keep keep)
{
    MarkerCells(visible, cell).take(count, pixel, keep);
}

/// How a series draws its points.
struct PickStyle
{
    bool Line = true;
    bool Markers = false;
    /// The reach of a marker from its centre in pixels, its pen included.
    double MarkerReach = 0.0;
    int MarkerCell = 2;
    /// The reach of the line from its centre in pixels.
    double LineReach = 1.0;

    friend bool operator==(const PickStyle &, const PickStyle &) = default;
};

/// The ascending indices of the points of the series (x, y) a chart of `map` needs to draw
/// all of it inside `area`, the plot area: the points of the line (linePicks) and of the
/// markers (markerPicks), each within the reach `style` gives it past the area.
template <typename T>
std::vector<std::size_t> pixelPicks(std::span<const T> x, std::span<const T> y, const PixelMap &map,
        const PixelRect &area, const PickStyle &style);

extern template std::vector<std::size_t> pixelPicks<float>(std::span<const float>,
        std::span<const float>, const PixelMap &, const PixelRect &, const PickStyle &);
extern template std::vector<std::size_t> pixelPicks<double>(std::span<const double>,
        std::span<const double>, const PixelMap &, const PixelRect &, const PickStyle &);

/// What one series drawing a set of points asks of them.
struct PickRequest
{
    PixelRect Area;
    PickStyle Style;
};

/// pixelPicks for each request, as several series drawing the same points of one chart ask,
/// in one walk over them.
template <typename T>
std::vector<std::vector<std::size_t>> pixelPicks(std::span<const T> x, std::span<const T> y,
        const PixelMap &map, std::span<const PickRequest> requests);

extern template std::vector<std::vector<std::size_t>> pixelPicks<float>(std::span<const float>,
        std::span<const float>, const PixelMap &, std::span<const PickRequest>);
extern template std::vector<std::vector<std::size_t>> pixelPicks<double>(std::span<const double>,
        std::span<const double>, const PixelMap &, std::span<const PickRequest>);

} // namespace ovalis::common
