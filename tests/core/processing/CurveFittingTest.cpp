/*
 * Polynomial, orthogonal-series and circle fits are checked against numpy, against exact shapes
 * and against a point-by-point evaluation. Arrays carry data from index 1, and a fit works on an
 * inclusive first-to-last range. A series fit leaves its coefficients, shift, scale and recurrence
 * terms in FitResults, which is what evaluating it again relies on. The last tests cover
 * degenerate input: the series fit still answers where its points cannot support the degree, and a
 * fit that fails leaves the results as they were.
 */
#include "core/processing/numerics/CurveFitting.h"

#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace ovalis::processing::tools {
namespace {

    /// Points 1..n (index 0 carries none) of a cubic with noise on x in [-1, 1].
    struct Points
    {
        std::vector<double> x, y;
    };

    // The fixed seed repeats the same points on each run with a given standard library. The count
    // must be at least 2, since the spacing divides by n - 1; with 300 points, x runs from -1 at
    // index 1 to 1 at index 300.
    Points noisyCubic(std::size_t n, std::uint64_t seed)
    {
        std::mt19937_64 random(seed);
        std::normal_distribution<double> noise(0.0, 0.05);
        Points p{std::vector<double>(n + 1, 0.0), std::vector<double>(n + 1, 0.0)};
        for (std::size_t i = 1; i <= n; ++i) {
            const double x = -1.0 + 2.0 * static_cast<double>(i - 1) / static_cast<double>(n - 1);
            p.x[i] = x;
            p.y[i] = 0.3 - 1.2 * x + 0.4 * x * x + 0.7 * x * x * x + noise(random);
        }
        return p;
    }

    // The second argument is the reference. Below 1 in size the error is absolute, so a reference
    // near zero does not blow it up; against a reference of 20 the difference is divided by 20.
    double relative(double a, double b)
    {
        return std::fabs(a - b) / std::max(1.0, std::fabs(b));
    }

    TEST(CurveFitting, OrthogonalSeriesAndStatisticsAgreeWithNumpy)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        const Points p = noisyCubic(300, 3);
        // The statistics as the fits define them: R² from the raw sums, KU and SK as residual
        // moments over n - 1 normalised by the RMS deviation.
        const auto ref = test::runPythonReference(
                "x, y = inp['x'][1:], inp['y'][1:]\n"
                "n = len(x)\n"
                "for m in range(1, 5):\n"
                "    f = np.polyval(np.polyfit(x, y, m), x)\n"
                "    r = y - f\n"
                "    rms = np.sqrt(np.mean(r**2))\n"
                "    out['fit%d' % m] = f\n"
                "    out['stats%d' % m] = [1 - np.sum(r**2) / (np.sum(y**2) - np.sum(y)**2 / n),\n"
                "        rms, np.max(np.abs(r)), np.sum(r**4) / (n - 1) / rms**4,\n"
                "        np.sum(r**3) / (n - 1) / rms**3]\n",
                {{"x", p.x}, {"y", p.y}});
        ASSERT_FALSE(ref.empty());
        for (int m = 1; m <= 4; ++m) {
            SCOPED_TRACE(m);
            const auto &expected = ref.at("fit" + std::to_string(m));
            const auto &stats = ref.at("stats" + std::to_string(m));

            FitResults poly;
            // The range goes in as 300, 1 here but as 1, 300 in the Chebyshev call below. Both are
            // plain integers, so the compiler will not catch a swap.
            ASSERT_TRUE(FitPolynomialLeastSquares(p.x, p.y, m, 300, 1, poly, true));
            EXPECT_LT(relative(poly.RSquared, stats[0]), 1e-9);
            EXPECT_LT(relative(poly.RmsDeviation, stats[1]), 1e-9);
            EXPECT_LT(relative(poly.MaxDeviation, stats[2]), 1e-9);
            EXPECT_LT(relative(poly.KU, stats[3]), 1e-9);
            // Cubed residuals of both signs largely cancel in the sum, so rounding weighs more on
            // this statistic and the tolerance is ten times wider.
            EXPECT_LT(relative(poly.SK, stats[4]), 1e-8);

            for (bool normalise : {false, true}) {
                SCOPED_TRACE(normalise);
                FitResults cheb;
                ASSERT_TRUE(FitChebyshev(p.x, p.y, m, 1, 300, cheb, normalise));
                // The values are indexed like the input, with one extra slot past the last point:
                // 0 to 301 for a range ending at 300. The numpy list has no filler, hence the i +
                // 1 below.
                ASSERT_EQ(cheb.ChebyshevValues.size(), 302u);
                for (std::size_t i = 0; i < expected.size(); ++i)
                    ASSERT_LT(relative(cheb.ChebyshevValues[i + 1], expected[i]), 1e-9) << i;
                EXPECT_LT(relative(cheb.RSquared, stats[0]), 1e-9);
                EXPECT_LT(relative(cheb.MaxDeviation, stats[2]), 1e-9);

                // Evaluating the series again gives the fit's own numbers, bit for bit.
                FitResults again = cheb;
                // Clearing the copied values proves that the evaluation writes them; otherwise the
                // comparison would pass on the copy alone.
                std::fill(again.ChebyshevValues.begin(), again.ChebyshevValues.end(), 0.0);
                EvaluateChebyshev(m, 1, 300, p.x, again);
                // Comparing bytes is stricter than comparing doubles: it also tells 0.0 from -0.0.
                EXPECT_EQ(0,
                        std::memcmp(again.ChebyshevValues.data(), cheb.ChebyshevValues.data(),
                                cheb.ChebyshevValues.size() * sizeof(double)));
            }
        }
    }

    /// The series of a Chebyshev fit at point i of x, a point at a time by the recurrence, in
    /// the order the fit sums it.
    double seriesAt(const FitResults &fit, int m, double xi)
    {
        // The shift applies in both modes, the scale only when the fit was normalised. Skipping
        // this mapping would evaluate the polynomials at the wrong argument.
        const double x = fit.Normalise ? (xi - fit.ChebyshevShift) * fit.ChebyshevScale
                                       : xi - fit.ChebyshevShift;
        double value = 0.0 + fit.Coefficients[0] * 1.0;
        if (m < 1)
            return value;
        double previous = 1.0;
        // A zero norm marks a polynomial that vanishes on the fitted points, as the first one does
        // when all x are equal. It is taken as 0 everywhere, so its term adds nothing.
        double current = fit.ChebyshevNorms[1] == 0.0 ? 0.0 : x - fit.ChebyshevMean;
        value += fit.Coefficients[1] * current;
        for (std::size_t k = 2; k <= static_cast<std::size_t>(m); ++k) {
            const double s1 = fit.ChebyshevNorms[k - 1];
            const double s2 = fit.ChebyshevNorms[k - 2];
            // Three-term recurrence, with the ratio of norms keeping each polynomial orthogonal to
            // the earlier ones. For x = 1, 2, 3, 4 shifted by 2.5 the ratio is 5/4, and the second
            // polynomial at the first point is 1.5² - 5/4 = 1. The zero test also guards the
            // division. Keep the order of operations, because the results are compared exactly and
            // regrouping can change the last bit.
            const double next = fit.ChebyshevNorms[k] == 0.0 || s2 == 0.0
                    ? 0.0
                    : (x - fit.ChebyshevAlpha[k]) * current - s1 * previous / s2;
            value += fit.Coefficients[k] * next;
            previous = current;
            current = next;
        }
        return value;
    }

    TEST(CurveFitting, TheOrthogonalSeriesOverManyBlocksIsThatOfEachPointAlone)
    {
        // Three blocks of the sum and a part of a fourth, from a first point past the array's
        // start, so a block that starts mid-range or ends short shows.
        const Points p = noisyCubic(1600, 5);
        // The range covers 1500 of the 1600 points and leaves data on both sides, so a fit that
        // strays outside it would show.
        constexpr int First = 9;
        constexpr int Last = 1508;
        // One workspace serves all degrees and both modes, so anything left in it by an earlier
        // fit must not leak into the next.
        ChebyshevWorkspace kept;
        // Degree 0 stops at the constant, 1 adds the linear term, 2 is the first to use the
        // recurrence, and 7 runs it repeatedly.
        for (int m : {0, 1, 2, 7}) {
            for (bool normalise : {false, true}) {
                SCOPED_TRACE(testing::Message() << "m " << m << ", normalise " << normalise);
                FitResults fit;
                ASSERT_TRUE(FitChebyshev(p.x, p.y, m, First, Last, fit, normalise, &kept));
                ASSERT_EQ(fit.ChebyshevValues.size(), static_cast<std::size_t>(Last + 2));
                for (int i = 0; i < Last + 2; ++i) {
                    const auto k = static_cast<std::size_t>(i);
                    // Slots outside the range must hold exactly zero, including the one past the
                    // last point.
                    const double expected =
                            i >= First && i <= Last ? seriesAt(fit, m, p.x[k]) : 0.0;
                    ASSERT_EQ(fit.ChebyshevValues[k], expected) << i;
                }
                FitResults again = fit;
                std::fill(again.ChebyshevValues.begin(), again.ChebyshevValues.end(), 0.0);
                EvaluateChebyshev(m, First, Last, p.x, again, &kept);
                EXPECT_EQ(again.ChebyshevValues, fit.ChebyshevValues);
            }
        }
    }

    TEST(CurveFitting, ChebyshevShiftsAlwaysAndScalesOnlyWhenAsked)
    {
        std::vector<double> x(21, 0.0), y(21, 0.0);
        for (int i = 1; i <= 20; ++i) {
            x[static_cast<std::size_t>(i)] = 10.0 + i;
            y[static_cast<std::size_t>(i)] = 2.0 * i;
        }
        for (bool normalise : {false, true}) {
            SCOPED_TRACE(normalise);
            FitResults fit;
            // Indices 5 to 10 hold x from 15 to 20, so the midpoint is 17.5 and the half-width
            // 2.5. These values are exact in binary, which allows the equality checks below.
            ASSERT_TRUE(FitChebyshev(x, y, 1, 5, 10, fit, normalise));
            EXPECT_EQ(fit.ChebyshevShift, (15.0 + 20.0) / 2.0);
            EXPECT_EQ(fit.ChebyshevScale, 1.0 / (20.0 - 17.5));
            EXPECT_EQ(fit.ChebyshevValues.size(), 12u);
            for (int i = 0; i < 12; ++i) {
                const double v = fit.ChebyshevValues[static_cast<std::size_t>(i)];
                EXPECT_NEAR(v, i >= 5 && i <= 10 ? 2.0 * i : 0.0, 1e-12) << i;
            }
            // The constant term is the mean of y, the next one the slope per unit of the
            // (scaled) shifted x.
            EXPECT_NEAR(fit.Coefficients[0], 15.0, 1e-12);
            // y rises by 2 per unit of x. One scaled unit spans 2.5 of x, so the normalised
            // coefficient is 5.
            EXPECT_NEAR(fit.Coefficients[1], normalise ? 2.0 * 2.5 : 2.0, 1e-12);
            EXPECT_NEAR(fit.RSquared, 1.0, 1e-12);
        }
    }

    TEST(CurveFitting, CirclesAreExactOnTheirPointsAndCloseUnderNoise)
    {
        struct Case
        {
            double cx, cy, r, fromDeg, toDeg;
        };

        // A half circle at the origin, a shorter arc off both axes, and a 300 degree arc with
        // large coordinates, where squared terms reach about 1e7 and more.
        const Case cases[] = {
                {0.0, 0.0, 1.0, 0.0, 180.0},
                {120.0, -35.0, 40.0, 10.0, 170.0},
                {5e3, 2e3, 4e3, -60.0, 240.0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.cx);
            std::vector<double> re{0.0}, im{0.0};
            for (int k = 0; k <= 40; ++k) {
                // Both ends of the arc are included, which makes 41 points and explains the last
                // index of 41 in the fit.
                const double a = (c.fromDeg + (c.toDeg - c.fromDeg) * k / 40.0) * M_PI / 180.0;
                re.push_back(c.cx + c.r * std::cos(a));
                im.push_back(c.cy + c.r * std::sin(a));
            }
            FitResults fit;
            ASSERT_TRUE(FitCircle(re, im, 1, 41, fit));
            // The tolerance grows with the radius: 1e-9 for the unit circle, 4e-6 for the one of
            // radius 4000.
            EXPECT_NEAR(fit.CentreX, c.cx, 1e-9 * c.r);
            EXPECT_NEAR(fit.CentreY, c.cy, 1e-9 * c.r);
            EXPECT_NEAR(fit.Radius, c.r, 1e-9 * c.r);
        }

        // The exact arcs need no Python, so they are checked before this requirement comes into
        // play.
        OVALIS_REQUIRE_PYTHON("numpy");
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0.0, 0.5);
        std::vector<double> re{0.0}, im{0.0};
        for (int k = 0; k < 60; ++k) {
            const double a = M_PI * k / 59.0;
            // The arc hangs below the axis, from (300, 0) through (200, -100) to (100, 0), with
            // noise on both coordinates.
            re.push_back(200.0 + 100.0 * std::cos(a) + noise(random));
            im.push_back(-100.0 * std::sin(a) + noise(random));
        }
        // The algebraic fit is the linear least squares of x² + y² = 2ax + 2by + c.
        const auto ref = test::runPythonReference(
                "x, y = inp['re'][1:], inp['im'][1:]\n"
                "A = np.column_stack([2 * x, 2 * y, np.ones_like(x)])\n"
                "a, b, c = np.linalg.lstsq(A, x**2 + y**2, rcond=None)[0]\n"
                "out['fit'] = [a, b, np.sqrt(np.mean((x - a)**2 + (y - b)**2))]\n",
                {{"re", re}, {"im", im}});
        ASSERT_FALSE(ref.empty());
        FitResults fit;
        ASSERT_TRUE(FitCircle(re, im, 1, 60, fit));
        EXPECT_NEAR(fit.CentreX, ref.at("fit")[0], 1e-8);
        EXPECT_NEAR(fit.CentreY, ref.at("fit")[1], 1e-8);
        // The reference radius is the RMS distance of the points from the fitted centre. It equals
        // sqrt(c + a² + b²) from the linear solution, because the column of ones makes the
        // residuals sum to zero.
        EXPECT_NEAR(fit.Radius, ref.at("fit")[2], 1e-8);
        // This checks against the true circle rather than numpy; a whole unit is allowed because
        // the noise has a deviation of 0.5.
        EXPECT_NEAR(fit.Radius, 100.0, 1.0);
    }

    // With no more points than the degree, or with repeated x, a power basis has no unique
    // solution. The orthogonal series drops the polynomials that vanish on the points and keeps
    // the rest, so it still succeeds.
    TEST(CurveFitting, ChebyshevFitsWhereTheNormalEquationsAreSingular)
    {
        const std::vector<double> line{0.0, 1.0, 2.0, 3.0, 4.0};
        const std::vector<double> flat{0.0, 2.0, 2.0, 2.0, 2.0};
        const std::vector<double> y{0.0, 1.0, 4.0, 9.0, 16.0};

        struct Case
        {
            const char *name;
            // Held by reference, so the vectors must outlive the table; both are declared before
            // it in this test.
            const std::vector<double> &x;
            int degree, first, last;
            std::vector<double> values; ///< at first..last
            double rSquared;
        };

        // The values y are the squares of 1 to 4. The single point is index 2, where y is 4, and
        // with equal x the best constant is (1 + 4 + 9 + 16) / 4 = 7.5.
        const Case cases[] = {
                // Four points take a cubic exactly; the fourth degree adds nothing.
                {"degree at the point count", line, 4, 1, 4, {1.0, 4.0, 9.0, 16.0}, 1.0},
                {"degree beyond the point count", line, 9, 1, 4, {1.0, 4.0, 9.0, 16.0}, 1.0},
                // One point, or x that never changes: the mean, and no spread to explain.
                {"one point", line, 1, 2, 2, {4.0}, 0.0},
                {"all x equal", flat, 3, 1, 4, {7.5, 7.5, 7.5, 7.5}, 0.0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            for (bool normalise : {false, true}) {
                SCOPED_TRACE(normalise);
                FitResults fit;
                ASSERT_TRUE(FitChebyshev(c.x, y, c.degree, c.first, c.last, fit, normalise));
                ASSERT_EQ(fit.ChebyshevValues.size(), static_cast<std::size_t>(c.last) + 2);
                for (int i = c.first; i <= c.last; ++i)
                    EXPECT_NEAR(fit.ChebyshevValues[static_cast<std::size_t>(i)],
                            c.values[static_cast<std::size_t>(i - c.first)], 1e-9)
                            << i;
                // When nothing is explained, the result has to be 0 and not the NaN that 0/0 would
                // give.
                EXPECT_NEAR(fit.RSquared, c.rSquared, 1e-9);
                // The dropped degrees count too: dividing by their zero norms would leave NaN or
                // infinity in the coefficients.
                for (int k = 0; k <= c.degree; ++k)
                    EXPECT_TRUE(std::isfinite(fit.Coefficients[static_cast<std::size_t>(k)]));
            }
        }
    }

    TEST(CurveFitting, FitsWithoutASingleSolutionWriteNothing)
    {
        const std::vector<double> line{0.0, 1.0, 2.0, 3.0, 4.0};
        const std::vector<double> flat{0.0, 2.0, 2.0, 2.0, 2.0};
        const std::vector<double> y{0.0, 1.0, 4.0, 9.0, 16.0};

        struct Case
        {
            const char *name;
            std::function<bool(FitResults &)> fit;
        };

        // The arrays end at index 4, so a last index of 5 is out of range. A circle has three
        // unknowns, which points on one line, two points or one repeated point cannot fix.
        const Case cases[] = {
                {"range beyond the arrays",
                        [&](FitResults &f) { return FitChebyshev(line, y, 1, 1, 5, f, false); }},
                {"collinear circle", [&](FitResults &f) { return FitCircle(line, line, 1, 4, f); }},
                {"two circle points", [&](FitResults &f) { return FitCircle(line, y, 1, 2, f); }},
                {"coincident circle points",
                        [&](FitResults &f) { return FitCircle(flat, flat, 1, 4, f); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            FitResults fit;
            // Marker values in fields of both kinds of fit reveal a partial write made before the
            // failure was noticed.
            fit.Coefficients[0] = 42.0;
            fit.CentreX = 7.0;
            fit.ChebyshevShift = 3.0;
            EXPECT_FALSE(c.fit(fit));
            EXPECT_EQ(fit.Coefficients[0], 42.0);
            EXPECT_EQ(fit.CentreX, 7.0);
            EXPECT_EQ(fit.ChebyshevShift, 3.0);
            EXPECT_TRUE(fit.ChebyshevValues.empty());
        }
    }

} // namespace
} // namespace ovalis::processing::tools
