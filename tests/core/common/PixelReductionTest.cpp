#include "core/common/PixelReduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace ovalis::common;

namespace {

struct Series
{
    std::string Name;
    std::vector<float> X;
    std::vector<float> Y;
};

/// A current step with noise: time rises, the current jumps and decays.
Series stepResponse(int n)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0F, 0.02F);
    Series s{"step response", {}, {}};
    for (int k = 0; k < n; ++k) {
        s.X.push_back(0.01F * static_cast<float>(k));
        s.Y.push_back(
                (k < n / 3 ? 0.1F : 1.0F) * std::exp(-0.0002F * static_cast<float>(k % (n / 3)))
                + noise(random));
    }
    return s;
}

/// Three cycles of a voltammogram: x goes back and forth, with a gap (NaN) in the second.
Series sweeps(int n)
{
    Series s{"sweeps with a gap", {}, {}};
    for (int k = 0; k < n; ++k) {
        const double phase = std::fmod(6.0 * k / n, 2.0);
        const double e = phase < 1.0 ? -0.5 + phase : 1.5 - phase;
        s.X.push_back(static_cast<float>(e));
        s.Y.push_back(static_cast<float>(
                std::sin(9.0 * e) * (phase < 1.0 ? 1.0 : -0.8) + 1e-3 * (k % 17)));
    }
    s.Y[static_cast<std::size_t>(n / 2)] = std::numeric_limits<float>::quiet_NaN();
    return s;
}

/// A random walk over a field several charts wide, back and forth across the chart and past
/// every side and corner of it, with a gap now and then if `gaps`, the values in steps of
/// `quantum` if it is above 0, as a converter gives them.
Series wander(int n, unsigned seed, bool gaps, double quantum)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_int_distribution<int> gap(0, 20'000);
    Series s{"wander", {}, {}};
    double x = 0.0;
    double y = 0.0;
    double drift = 5e-4;
    for (int k = 0; k < n; ++k) {
        if (std::abs(x) > 3.0)
            drift = x > 0 ? -5e-4 : 5e-4;
        x += drift * std::abs(step(random)) + 1e-5 * step(random);
        y = 0.999 * y + 0.05 * step(random);
        if (quantum > 0.0)
            y = quantum * std::round(y / quantum);
        s.X.push_back(static_cast<float>(x));
        s.Y.push_back(gaps && gap(random) == 0 ? std::numeric_limits<float>::quiet_NaN()
                                               : static_cast<float>(y));
    }
    return s;
}

/// A chart of 600 x 400 pixels at (50, 20) showing x in [x0, x1] and y in [y0, y1].
PixelMap view(double x0, double x1, double y0, double y1)
{
    const double xScale = 600.0 / (x1 - x0);
    const double yScale = -400.0 / (y1 - y0);
    return {50.0 - x0 * xScale, xScale, 420.0 - y0 * yScale, yScale};
}

constexpr PixelRect Area{50.0, 20.0, 650.0, 420.0};

Pixel pixelOf(const Series &s, const PixelMap &map, std::size_t i)
{
    return map(static_cast<double>(s.X[i]), static_cast<double>(s.Y[i]));
}

unsigned sidesBeyond(Pixel p, const PixelRect &r)
{
    return (p.X < r.Left ? 1U : 0U) | (p.X > r.Right ? 2U : 0U) | (p.Y < r.Top ? 4U : 0U)
            | (p.Y > r.Bottom ? 8U : 0U);
}

/// Checks that the kept points draw the whole line inside `visible`: between two kept points
/// the dropped ones either all lie beyond one side of it, or all lie in one pixel column inside
/// it within the lowest and highest kept point there, which every column keeps; a point off
/// the numbers is always kept.
void expectLineDrawnWhole(const Series &s, const PixelMap &map, const PixelRect &visible,
        const std::vector<std::size_t> &kept)
{
    const std::size_t n = s.X.size();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0U);
    EXPECT_EQ(kept.back(), n - 1);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_EQ(std::set<std::size_t>(kept.begin(), kept.end()).size(), kept.size());
    const std::set<std::size_t> keptSet(kept.begin(), kept.end());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s.Y[i])) {
            EXPECT_TRUE(keptSet.contains(i)) << "the gap at " << i;
        }
    }
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
        const std::size_t a = kept[k];
        const std::size_t b = kept[k + 1];
        if (b == a + 1)
            continue;
        unsigned common = 15;
        bool oneColumn = true;
        double lowKept = HUGE_VAL;
        double highKept = -HUGE_VAL;
        const double column = std::floor(pixelOf(s, map, a).X);
        for (std::size_t i = a; i <= b; ++i) {
            const Pixel p = pixelOf(s, map, i);
            common &= sidesBeyond(p, visible);
            oneColumn = oneColumn && std::floor(p.X) == column && visible.contains(p);
        }
        if (common != 0)
            continue;
        ASSERT_TRUE(oneColumn) << "points " << a << ".." << b << " dropped across columns";
        // The column's kept points are those of its run, which may extend past a and b.
        std::size_t first = k;
        while (first > 0 && std::floor(pixelOf(s, map, kept[first - 1]).X) == column
                && visible.contains(pixelOf(s, map, kept[first - 1])))
            --first;
        std::size_t last = k + 1;
        while (last + 1 < kept.size() && std::floor(pixelOf(s, map, kept[last + 1]).X) == column
                && visible.contains(pixelOf(s, map, kept[last + 1])))
            ++last;
        for (std::size_t j = first; j <= last; ++j) {
            lowKept = std::min(lowKept, pixelOf(s, map, kept[j]).Y);
            highKept = std::max(highKept, pixelOf(s, map, kept[j]).Y);
        }
        for (std::size_t i = a + 1; i < b; ++i) {
            const double y = pixelOf(s, map, i).Y;
            ASSERT_TRUE(y >= lowKept && y <= highKept)
                    << "point " << i << " outside its column's kept extremes";
        }
    }
}

} // namespace

// Scaled to the data and zoomed (into the middle, past the left end, onto a narrow band of
// values), every column keeps its extremes and its ends, runs beyond a side keep their ends,
// and a gap stays.
TEST(PixelReduction, KeptPointsDrawTheWholeLine)
{
    const std::vector<Series> series{stepResponse(200'000), sweeps(150'000)};
    const std::vector<std::pair<std::string, std::function<PixelMap(const Series &)>>> views{
            {"scaled to the data",
                    [](const Series &s) {
                        return view(static_cast<double>(*std::min_element(s.X.begin(), s.X.end())),
                                static_cast<double>(*std::max_element(s.X.begin(), s.X.end())),
                                -1.5, 1.5);
                    }},
            {"zoomed into the middle", [](const Series &) { return view(0.1, 0.3, -0.5, 1.0); }},
            {"dragged past the left end",
                    [](const Series &) { return view(-3.0, 0.2, -1.2, 1.2); }},
            {"a narrow band of values", [](const Series &) { return view(-0.5, 2000, 0.9, 1.0); }},
    };
    const PickStyle line{true, false, 0.0, 2, 2.0};
    const PixelRect visible{Area.Left - 2, Area.Top - 2, Area.Right + 2, Area.Bottom + 2};
    for (const Series &s : series) {
        for (const auto &[name, make] : views) {
            SCOPED_TRACE(s.Name + ", " + name);
            const PixelMap map = make(s);
            const std::vector<std::size_t> kept = pixelPicks<float>(s.X, s.Y, map, Area, line);
            expectLineDrawnWhole(s, map, visible, kept);
            // At most four points a column for every pass of the line over it, and a few more
            // for where it leaves the area.
            EXPECT_LT(kept.size(), s.Name == "step response" ? 4U * 604 + 8 : 6U * 4 * 604 + 64);
        }
    }
}

// The extremes of every column survive by value: a spike of one point inside a column of
// thousands is drawn; a zoom onto a part keeps more of that part than the whole view did,
// each of its finer columns again with its extremes.
TEST(PixelReduction, ZoomKeepsTheFinerColumnsExtremes)
{
    Series s = stepResponse(200'000);
    s.Y[123'457] = 5.0F;
    s.Y[125'001] = -5.0F;
    const PixelMap whole = view(0.0, 2000.0, -6.0, 6.0);
    const PixelMap zoomed = view(1200.0, 1300.0, -6.0, 6.0);
    const PickStyle line{true, false, 0.0, 2, 2.0};
    const auto coarse = pixelPicks<float>(s.X, s.Y, whole, Area, line);
    const auto fine = pixelPicks<float>(s.X, s.Y, zoomed, Area, line);
    for (const auto *kept : {&coarse, &fine}) {
        const std::set<std::size_t> set(kept->begin(), kept->end());
        EXPECT_TRUE(set.contains(123'457));
        EXPECT_TRUE(set.contains(125'001));
    }
    auto inWindow = [&](const std::vector<std::size_t> &kept) {
        return std::count_if(kept.begin(), kept.end(),
                [&](std::size_t i) { return s.X[i] >= 1200.0F && s.X[i] <= 1300.0F; });
    };
    EXPECT_GT(inWindow(fine), 10 * inWindow(coarse));
    // Every column of the zoomed view holds the lowest and highest value of its points.
    std::map<int, std::pair<float, float>> extremes;
    for (std::size_t i = 0; i < s.X.size(); ++i) {
        const Pixel p = pixelOf(s, zoomed, i);
        if (!Area.contains(p))
            continue;
        auto [it, added] = extremes.try_emplace(static_cast<int>(std::floor(p.X)), s.Y[i], s.Y[i]);
        it->second = {std::min(it->second.first, s.Y[i]), std::max(it->second.second, s.Y[i])};
    }
    std::map<int, std::pair<float, float>> keptExtremes;
    for (std::size_t i : fine) {
        const Pixel p = pixelOf(s, zoomed, i);
        if (!Area.contains(p))
            continue;
        auto [it, added] =
                keptExtremes.try_emplace(static_cast<int>(std::floor(p.X)), s.Y[i], s.Y[i]);
        it->second = {std::min(it->second.first, s.Y[i]), std::max(it->second.second, s.Y[i])};
    }
    EXPECT_EQ(keptExtremes, extremes);
    // The 120 000 points left of the view and the 70 000 right of it keep their ends.
    EXPECT_LT(std::count_if(fine.begin(), fine.end(),
                      [&](std::size_t i) { return s.X[i] < 1199.0F || s.X[i] > 1301.0F; }),
            8);
}

// A long series is reduced in pieces side by side, and picks what one walk over it picks,
// wherever the pieces meet: in a column, beyond a side or a corner, at a gap, or where nothing
// is near the chart at all.
TEST(PixelReduction, LongSeriesPickWhatOneWalkPicks)
{
    const std::tuple<const char *, bool, double> walks[] = {
            {"with gaps", true, 0.0}, {"without gaps", false, 0.0}, {"in steps", true, 0.01}};
    for (const auto &[walk, gaps, quantum] : walks) {
        SCOPED_TRACE(walk);
        const Series s = wander(600'000, 11, gaps, quantum);
        const auto pixel = [&](const PixelMap &map) {
            return [&s, map](std::size_t i) { return pixelOf(s, map, i); };
        };
        const std::pair<const char *, PixelMap> views[] = {
                {"the whole walk", view(-3.5, 3.5, -6.0, 6.0)},
                {"a third of it", view(-1.0, 1.0, -1.5, 1.5)},
                {"a narrow band", view(-0.1, 0.1, -0.2, 0.2)},
                {"away from it", view(100.0, 101.0, 100.0, 101.0)},
        };
        const PickStyle styles[] = {{true, false, 0.0, 2, 1.0},
                {false, true, 4.5, markerCell(6.0), 1.0}, {true, true, 3.0, markerCell(5.0), 2.0}};
        for (const auto &[name, map] : views) {
            SCOPED_TRACE(name);
            std::vector<PickRequest> together;
            std::vector<std::vector<std::size_t>> expectedOf;
            for (const PickStyle &style : styles) {
                std::vector<std::size_t> onLine;
                std::vector<std::size_t> asMarkers;
                const double reach = style.LineReach;
                if (style.Line)
                    linePicks(s.X.size(), pixel(map),
                            {Area.Left - reach, Area.Top - reach, Area.Right + reach,
                                    Area.Bottom + reach},
                            [&](std::size_t i) { onLine.push_back(i); });
                const double markerReach = style.MarkerReach;
                if (style.Markers)
                    markerPicks(s.X.size(), pixel(map),
                            {Area.Left - markerReach, Area.Top - markerReach,
                                    Area.Right + markerReach, Area.Bottom + markerReach},
                            style.MarkerCell, [&](std::size_t i) { asMarkers.push_back(i); });
                std::vector<std::size_t> expected;
                std::set_union(onLine.begin(), onLine.end(), asMarkers.begin(), asMarkers.end(),
                        std::back_inserter(expected));
                EXPECT_EQ(pixelPicks<float>(s.X, s.Y, map, Area, style), expected);
                together.push_back({Area, style});
                expectedOf.push_back(std::move(expected));
            }
            // Asked together, as series drawing the same points ask, each gets its own.
            EXPECT_EQ(pixelPicks<float>(s.X, s.Y, map, together), expectedOf);
        }
    }
}

// Markers: one in each cell of half their size, the first there, and none beyond their reach.
TEST(PixelReduction, MarkersOnePerCell)
{
    const Series s = sweeps(30'000);
    const PixelMap map = view(-0.2, 0.4, -1.5, 1.5);
    const PickStyle markers{false, true, 4.5, markerCell(6.0), 2.0};
    const auto kept = pixelPicks<float>(s.X, s.Y, map, Area, markers);
    const PixelRect visible{Area.Left - 4.5, Area.Top - 4.5, Area.Right + 4.5, Area.Bottom + 4.5};
    std::map<std::pair<int, int>, std::size_t> firstInCell;
    for (std::size_t i = 0; i < s.X.size(); ++i) {
        const Pixel p = pixelOf(s, map, i);
        if (visible.contains(p))
            firstInCell.try_emplace({static_cast<int>((p.X - visible.Left) / 3),
                                            static_cast<int>((p.Y - visible.Top) / 3)},
                    i);
    }
    std::vector<std::size_t> expected;
    for (const auto &[cell, i] : firstInCell)
        expected.push_back(i);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_LT(kept.size(), s.X.size() / 4);
}
