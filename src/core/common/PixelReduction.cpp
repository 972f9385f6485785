#include "core/common/PixelReduction.h"

#include "core/common/Parallel.h"

#include <immintrin.h>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

namespace ovalis::common {

namespace {

    struct CellTable
    {
        std::vector<unsigned char> Cells; ///< all clear while not lent
        bool Lent = false;
    };

    thread_local CellTable threadCells;

} // namespace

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
    m_side = side;
    // One more cell, always taken, where the four-point walk sends points outside the area.
    m_outside = m_columns * rows;
    const std::size_t cells = m_outside + 1;
    if (threadCells.Lent) {
        m_own.assign(cells, 0);
        m_cells = m_own.data();
    } else {
        if (threadCells.Cells.size() < cells)
            threadCells.Cells.assign(cells, 0);
        threadCells.Lent = true;
        m_lent = true;
        m_cells = threadCells.Cells.data();
    }
    m_cells[m_outside] = 1;
}

MarkerCells::~MarkerCells()
{
    if (!m_lent)
        return;
    for (std::size_t at : m_taken)
        m_cells[at] = 0;
    m_cells[m_outside] = 0;
    threadCells.Lent = false;
}

namespace {

    /// Whether the processor runs the four-point walks below.
    bool wideWalks()
    {
        static const bool wide = __builtin_cpu_supports("avx2");
        return wide;
    }

    // The walks below compute each pixel as PixelMap does, a product and then a sum, each
    // rounded (no fused multiply-add), so that they pick exactly what the one-point walks do.

    template <typename T> __attribute__((target("avx2"))) __m256d fourWide(const T *values)
    {
        if constexpr (std::is_same_v<T, float>)
            return _mm256_cvtps_pd(_mm_loadu_ps(values));
        else
            return _mm256_loadu_pd(values);
    }

    /// A pixel map and a rectangle of pixels, each value in all four lanes.
    struct WideMapping
    {
        __m256d X0;
        __m256d XScale;
        __m256d Y0;
        __m256d YScale;
        __m256d Left;
        __m256d Top;
        __m256d Right;
        __m256d Bottom;
    };

    __attribute__((target("avx2"))) WideMapping wideMapping(
            const PixelMap &map, const PixelRect &rect)
    {
        return {_mm256_set1_pd(map.X0), _mm256_set1_pd(map.XScale), _mm256_set1_pd(map.Y0),
                _mm256_set1_pd(map.YScale), _mm256_set1_pd(rect.Left), _mm256_set1_pd(rect.Top),
                _mm256_set1_pd(rect.Right), _mm256_set1_pd(rect.Bottom)};
    }

    /// The pixels of points i..i+3, and which of them the rectangle holds (a lane of all ones):
    /// every comparison with NaN is false, so a point off the numbers is held by none.
    template <typename T>
    __attribute__((target("avx2"))) __m256d fourPixels(const WideMapping &to, const T *xs,
            const T *ys, std::size_t i, __m256d &px, __m256d &py)
    {
        px = _mm256_add_pd(to.X0, _mm256_mul_pd(fourWide(xs + i), to.XScale));
        py = _mm256_add_pd(to.Y0, _mm256_mul_pd(fourWide(ys + i), to.YScale));
        return _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(px, to.Left, _CMP_GE_OQ),
                                     _mm256_cmp_pd(px, to.Right, _CMP_LE_OQ)),
                _mm256_and_pd(_mm256_cmp_pd(py, to.Top, _CMP_GE_OQ),
                        _mm256_cmp_pd(py, to.Bottom, _CMP_LE_OQ)));
    }

    /// The lowest and highest of a block's values, NaN left out: a block of nothing but NaN
    /// has lowest +inf and highest -inf.
    struct BlockBounds
    {
        double Low;
        double High;
    };

    template <std::size_t Count, typename T>
    __attribute__((target("avx2"))) BlockBounds blockBounds(const T *values)
    {
        // A comparison with NaN gives the second operand, the bound so far.
        if constexpr (std::is_same_v<T, float>) {
            static_assert(Count % 8 == 0);
            __m256 low = _mm256_set1_ps(HUGE_VALF);
            __m256 high = _mm256_set1_ps(-HUGE_VALF);
            for (std::size_t k = 0; k < Count; k += 8) {
                const __m256 v = _mm256_loadu_ps(values + k);
                low = _mm256_min_ps(v, low);
                high = _mm256_max_ps(v, high);
            }
            alignas(32) float lows[8];
            alignas(32) float highs[8];
            _mm256_store_ps(lows, low);
            _mm256_store_ps(highs, high);
            return {static_cast<double>(*std::min_element(lows, lows + 8)),
                    static_cast<double>(*std::max_element(highs, highs + 8))};
        } else {
            // A NaN fails both comparisons and is left out.
            double low = HUGE_VAL;
            double high = -HUGE_VAL;
            for (std::size_t k = 0; k < Count; ++k) {
                low = values[k] < low ? values[k] : low;
                high = values[k] > high ? values[k] : high;
            }
            return {low, high};
        }
    }

    /// The pixels `map` gives the extremes of a block's x and y, each the lesser first; none for
    /// a coordinate where either is NaN (infinities on a degenerate map). A map is monotonic,
    /// its rounding too, so every point of the block maps between.
    struct BlockPixels
    {
        std::optional<std::pair<double, double>> X;
        std::optional<std::pair<double, double>> Y;
    };

    BlockPixels blockPixels(const PixelMap &map, const BlockBounds &x, const BlockBounds &y)
    {
        const Pixel low = map(x.Low, y.Low);
        const Pixel high = map(x.High, y.High);
        const auto ordered = [](double a, double b) -> std::optional<std::pair<double, double>> {
            if (std::isnan(a) || std::isnan(b))
                return std::nullopt;
            return std::pair{std::min(a, b), std::max(a, b)};
        };
        return {ordered(low.X, high.X), ordered(low.Y, high.Y)};
    }

    /// Of `span`, the part within [first, last]; none when it misses them, and all of them when
    /// the span is not known.
    std::optional<std::pair<double, double>> within(
            const std::optional<std::pair<double, double>> &span, double first, double last)
    {
        if (!span)
            return std::pair{first, last};
        if (!(span->first <= last && span->second >= first))
            return std::nullopt;
        return std::pair{std::max(span->first, first), std::min(span->second, last)};
    }

    /// extendColumnRun over the points (xs[i], ys[i]) of `map`, four at a time while all four
    /// stay in the run; the point that leaves it is found one by one.
    template <typename T>
    __attribute__((target("avx2"))) std::size_t extendColumnRunWide(const T *xs, const T *ys,
            const PixelMap &map, std::size_t last, std::size_t count, const PixelRect &visible,
            detail::ColumnRun &run)
    {
        if (last + 4 <= count) {
            const WideMapping to = wideMapping(map, visible);
            const __m256d column = _mm256_set1_pd(run.Column);
            const __m256d next = _mm256_set1_pd(run.Next);
            // Each lane keeps the first of its lowest and highest, as the one-point walk does.
            __m256d lowY = _mm256_set1_pd(run.LowY);
            __m256d highY = _mm256_set1_pd(run.HighY);
            __m256i low = _mm256_set1_epi64x(static_cast<long long>(run.Low));
            __m256i high = _mm256_set1_epi64x(static_cast<long long>(run.High));
            const auto at = static_cast<long long>(last);
            __m256i index = _mm256_setr_epi64x(at, at + 1, at + 2, at + 3);
            const __m256i four = _mm256_set1_epi64x(4);
            for (; last + 4 <= count; last += 4) {
                __m256d px;
                __m256d py;
                __m256d in = fourPixels(to, xs, ys, last, px, py);
                in = _mm256_and_pd(in,
                        _mm256_and_pd(_mm256_cmp_pd(px, column, _CMP_GE_OQ),
                                _mm256_cmp_pd(px, next, _CMP_LT_OQ)));
                if (_mm256_movemask_pd(in) != 0xF)
                    break;
                const __m256d lower = _mm256_cmp_pd(py, lowY, _CMP_LT_OQ);
                lowY = _mm256_blendv_pd(lowY, py, lower);
                low = _mm256_blendv_epi8(low, index, _mm256_castpd_si256(lower));
                const __m256d higher = _mm256_cmp_pd(py, highY, _CMP_GT_OQ);
                highY = _mm256_blendv_pd(highY, py, higher);
                high = _mm256_blendv_epi8(high, index, _mm256_castpd_si256(higher));
                index = _mm256_add_epi64(index, four);
            }
            alignas(32) double lowYs[4];
            alignas(32) double highYs[4];
            alignas(32) long long lows[4];
            alignas(32) long long highs[4];
            _mm256_store_pd(lowYs, lowY);
            _mm256_store_pd(highYs, highY);
            _mm256_store_si256(reinterpret_cast<__m256i *>(lows), low);
            _mm256_store_si256(reinterpret_cast<__m256i *>(highs), high);
            // Of equal lowest or highest values the earliest is the first.
            for (int lane = 0; lane < 4; ++lane) {
                const auto l = static_cast<std::size_t>(lows[lane]);
                if (lowYs[lane] < run.LowY || (lowYs[lane] == run.LowY && l < run.Low)) {
                    run.LowY = lowYs[lane];
                    run.Low = l;
                }
                const auto h = static_cast<std::size_t>(highs[lane]);
                if (highYs[lane] > run.HighY || (highYs[lane] == run.HighY && h < run.High)) {
                    run.HighY = highYs[lane];
                    run.High = h;
                }
            }
        }
        const PixelMap to = map;
        return detail::extendColumnRun(
                last, count,
                [to, xs, ys](std::size_t i) {
                    return to(static_cast<double>(xs[i]), static_cast<double>(ys[i]));
                },
                visible, run);
    }

    /// The quotients n / divisor of four offsets below 2^16, for a divisor in 2..2^16-1: each
    /// offset times 2^32 / divisor rounded up, of which the high half. The product overshoots
    /// n / divisor by less than 2^-16, too little to reach the next whole number.
    __attribute__((target("avx2"))) __m128i fourQuotients(__m128i n, __m128i reciprocal)
    {
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(n, reciprocal), 32);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(n, 32), reciprocal);
        return _mm_blend_epi16(even, odd, 0xCC);
    }

    /// Points a block has whose marker cells are looked at together before its points are.
    constexpr std::size_t MarkerBlock = 64;

    /// MarkerCells::take over the points (xs[i], ys[i]) of `map`, mapped four at a time. The
    /// cells of four points are reckoned side by side, and their flags read at once: most points
    /// of a long series fall into cells taken already, and only a group with a free cell is
    /// taken point by point.
    template <typename T>
    __attribute__((target("avx2"))) std::size_t takePointsWide(const T *xs, const T *ys,
            const PixelMap &map, std::size_t i, std::size_t end, const PixelRect &area,
            std::size_t columns, std::size_t side, std::size_t outside, unsigned char *cells,
            std::vector<std::size_t> &taken, std::vector<std::size_t> &kept)
    {
        const WideMapping to = wideMapping(map, area);
        const __m128i reciprocal =
                _mm_set1_epi32(static_cast<int>((std::uint64_t{1} << 32) / side + 1));
        const __m128i width = _mm_set1_epi32(static_cast<int>(columns));
        const __m128i nowhere = _mm_set1_epi32(static_cast<int>(outside));
        // The low half of each 64-bit lane: a lane's mask as four 32-bit ones.
        const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        // Whether no point of the block from `at` can take a cell: each lies in a cell of the
        // rectangle its extremes span, and every cell there is taken. Along a dense line most
        // blocks fall where the block before took the cells already.
        const auto blockTaken = [&](std::size_t at) {
            const BlockPixels block = blockPixels(
                    map, blockBounds<MarkerBlock>(xs + at), blockBounds<MarkerBlock>(ys + at));
            const auto across = within(block.X, area.Left, area.Right);
            const auto down = within(block.Y, area.Top, area.Bottom);
            if (!across || !down)
                return true; // no point inside the area
            const auto firstColumn = static_cast<std::size_t>(across->first - area.Left) / side;
            const auto lastColumn = static_cast<std::size_t>(across->second - area.Left) / side;
            const auto firstRow = static_cast<std::size_t>(down->first - area.Top) / side;
            const auto lastRow = static_cast<std::size_t>(down->second - area.Top) / side;
            if ((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) > 16)
                return false; // too many to look at
            for (std::size_t r = firstRow; r <= lastRow; ++r)
                for (std::size_t c = firstColumn; c <= lastColumn; ++c)
                    if (cells[r * columns + c] == 0)
                        return false;
            return true;
        };
        for (std::size_t blockEnd = i; i + 4 <= end; i += 4) {
            if (i == blockEnd && i + MarkerBlock <= end) {
                blockEnd = i + MarkerBlock;
                if (blockTaken(i)) {
                    i = blockEnd - 4;
                    continue;
                }
            }
            __m256d px;
            __m256d py;
            const __m256d in = fourPixels(to, xs, ys, i, px, py);
            if (_mm256_testz_pd(in, in))
                continue;
            const __m128i inside = _mm256_castsi256_si128(
                    _mm256_permutevar8x32_epi32(_mm256_castpd_si256(in), lowHalves));
            // Inside the area both offsets are non-negative and small: truncated to 32 bits as
            // the one-point walk truncates them to 64.
            const __m128i dx = _mm256_cvttpd_epi32(_mm256_sub_pd(px, to.Left));
            const __m128i dy = _mm256_cvttpd_epi32(_mm256_sub_pd(py, to.Top));
            const __m128i at = _mm_blendv_epi8(nowhere,
                    _mm_add_epi32(_mm_mullo_epi32(fourQuotients(dy, reciprocal), width),
                            fourQuotients(dx, reciprocal)),
                    inside);
            alignas(16) std::uint32_t cell[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(cell), at);
            if ((cells[cell[0]] & cells[cell[1]] & cells[cell[2]] & cells[cell[3]]) != 0)
                continue;
            // In order: two points of the group may share a cell.
            for (int lane = 0; lane < 4; ++lane) {
                if (cells[cell[lane]] != 0)
                    continue;
                cells[cell[lane]] = 1;
                taken.push_back(cell[lane]);
                kept.push_back(i + static_cast<std::size_t>(lane));
            }
        }
        return i;
    }

} // namespace

template <typename T>
void MarkerCells::takePoints(const T *xs, const T *ys, const PixelMap &map, std::size_t begin,
        std::size_t end, std::vector<std::size_t> &kept)
{
    if (m_cells == nullptr)
        return;
    std::size_t from = begin;
    // The four-point walk divides offsets below 2^16 and numbers cells in 32 bits.
    constexpr std::size_t Offsets = std::size_t{1} << 16;
    if (wideWalks() && m_side >= 2 && m_side < Offsets && m_columnOf.size() <= Offsets
            && m_rowOf.size() <= Offsets && m_outside < std::size_t{1} << 31)
        from = takePointsWide(xs, ys, map, begin, end, m_area, m_columns, m_side, m_outside,
                m_cells, m_taken, kept);
    const PixelMap to = map;
    take(
            end - from,
            [to, xs, ys, from](std::size_t i) {
                return to(static_cast<double>(xs[from + i]), static_cast<double>(ys[from + i]));
            },
            [&kept, from](std::size_t i) { kept.push_back(from + i); });
}

template void MarkerCells::takePoints<float>(const float *, const float *, const PixelMap &,
        std::size_t, std::size_t, std::vector<std::size_t> &);
template void MarkerCells::takePoints<double>(const double *, const double *, const PixelMap &,
        std::size_t, std::size_t, std::vector<std::size_t> &);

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
// Each piece serves every request while its points are in the cache.
template <typename T>
std::vector<std::vector<std::size_t>> pixelPicks(std::span<const T> x, std::span<const T> y,
        const PixelMap &map, std::span<const PickRequest> requests)
{
    const std::size_t count = std::min(x.size(), y.size());
    // Copies, so that the walks keep them in registers past the stores of their picks.
    const PixelMap to = map;
    const T *const xs = x.data();
    const T *const ys = y.data();
    auto pixel = [to, xs, ys](std::size_t i) {
        return to(static_cast<double>(xs[i]), static_cast<double>(ys[i]));
    };
    const bool wide = wideWalks();

    struct Areas
    {
        PixelRect Line;
        PixelRect Markers;
    };

    std::vector<Areas> areas;
    for (const PickRequest &request : requests)
        areas.push_back({widened(request.Area, request.Style.LineReach),
                widened(request.Area, request.Style.MarkerReach)});
    const std::size_t pieces = std::clamp<std::size_t>(
            count / PiecePoints, 1, 2 * static_cast<std::size_t>(ResolveThreadCount(0)));
    // Of each request, each piece's picks.
    std::vector<std::vector<std::vector<std::size_t>>> onLine(
            requests.size(), std::vector<std::vector<std::size_t>>(pieces));
    std::vector<std::vector<std::vector<std::size_t>>> asMarkers = onLine;
    std::vector<std::vector<std::vector<std::size_t>>> markerCells = onLine; ///< of asMarkers
    ParallelFor(static_cast<int>(pieces), 0, [&](int k) {
        const auto piece = static_cast<std::size_t>(k);
        const std::size_t begin = count * piece / pieces;
        const std::size_t end = count * (piece + 1) / pieces;
        for (std::size_t r = 0; r < requests.size(); ++r) {
            const PickStyle &style = requests[r].Style;
            const PixelRect &lineArea = areas[r].Line;
            // The picks grow in the piece's own vectors: the slots of the pieces lie side by
            // side, and a slot's end moving with every pick would be a cache line the helpers
            // take from one another.
            if (style.Line) {
                std::vector<std::size_t> kept;
                // A piece without a sure run start is walked by the piece before, which walks
                // on to the first sure run start past its own end.
                const std::size_t from =
                        piece == 0 ? 0 : detail::nextSureRunStart(begin, end, pixel, lineArea);
                if (from < end)
                    detail::linePicksFrom(
                            from, count, pixel, lineArea,
                            [&kept](std::size_t i) { kept.push_back(i); },
                            [&](std::size_t last, std::size_t stop, detail::ColumnRun &run) {
                                return wide
                                        ? extendColumnRunWide(xs, ys, to, last, stop, lineArea, run)
                                        : detail::extendColumnRun(last, stop, pixel, lineArea, run);
                            },
                            [&](std::size_t start) {
                                return start >= end && detail::sureRunStart(start, pixel, lineArea);
                            });
                onLine[r][piece] = std::move(kept);
            }
            if (style.Markers) {
                std::vector<std::size_t> kept;
                MarkerCells cells(areas[r].Markers, style.MarkerCell);
                cells.takePoints(xs, ys, to, begin, end, kept);
                asMarkers[r][piece] = std::move(kept);
                markerCells[r][piece] = cells.takenCells();
            }
        }
    });
    std::vector<std::vector<std::size_t>> picks(requests.size());
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const PickStyle &style = requests[r].Style;
        std::vector<std::size_t> line;
        std::vector<std::size_t> markers;
        if (pieces == 1) {
            line = std::move(onLine[r].front());
            markers = std::move(asMarkers[r].front());
        } else {
            for (const std::vector<std::size_t> &kept : onLine[r])
                line.insert(line.end(), kept.begin(), kept.end());
            if (style.Markers) {
                // By the cells the pieces found them in: their points are not read again.
                MarkerCells cells(areas[r].Markers, style.MarkerCell);
                for (std::size_t piece = 0; piece < pieces; ++piece) {
                    const std::vector<std::size_t> &kept = asMarkers[r][piece];
                    const std::vector<std::size_t> &in = markerCells[r][piece];
                    for (std::size_t j = 0; j < kept.size(); ++j)
                        if (cells.takeCell(in[j]))
                            markers.push_back(kept[j]);
                }
            }
        }
        if (line.empty()) {
            picks[r] = std::move(markers);
        } else if (markers.empty()) {
            picks[r] = std::move(line);
        } else {
            picks[r].reserve(line.size() + markers.size());
            std::set_union(line.begin(), line.end(), markers.begin(), markers.end(),
                    std::back_inserter(picks[r]));
        }
    }
    return picks;
}

template <typename T>
std::vector<std::size_t> pixelPicks(std::span<const T> x, std::span<const T> y, const PixelMap &map,
        const PixelRect &area, const PickStyle &style)
{
    const PickRequest request{area, style};
    return std::move(pixelPicks(x, y, map, std::span(&request, 1)).front());
}

template std::vector<std::vector<std::size_t>> pixelPicks<float>(std::span<const float>,
        std::span<const float>, const PixelMap &, std::span<const PickRequest>);
template std::vector<std::vector<std::size_t>> pixelPicks<double>(std::span<const double>,
        std::span<const double>, const PixelMap &, std::span<const PickRequest>);
template std::vector<std::size_t> pixelPicks<float>(std::span<const float>, std::span<const float>,
        const PixelMap &, const PixelRect &, const PickStyle &);
template std::vector<std::size_t> pixelPicks<double>(std::span<const double>,
        std::span<const double>, const PixelMap &, const PixelRect &, const PickStyle &);

} // namespace ovalis::common
