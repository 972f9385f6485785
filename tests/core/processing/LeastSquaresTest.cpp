/*
 * Checks straight-line routines over part of an array and polynomial fits, first on points that
 * can be worked by hand and then against numpy's polyfit. The two groups report failure
 * differently: the range slopes and intercepts return LeastSquaresSentinel when their denominator
 * is zero, while the polynomial fits return false and leave the coefficients as they were. A
 * caller has to test for that before using a value.
 */
#include "core/processing/numerics/LeastSquares.h"

#include "core/processing/numerics/CurveFitting.h"
#include "support/NumpyReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ovalis::processing {
namespace {

    TEST(LeastSquares, RangeRoutinesFollowTheRawSumsAndTheirSentinel)
    {
        const std::vector<double> x{0.0, 1.0, 2.0, 3.0, 4.0};
        // Indices 1 to 4 lie on y = 2x + 1 and index 0 does not, so a range that took it in would
        // miss the slope 2. The slope and intercept routines take a first index and a span: 1 and
        // 3 cover four points.
        const std::vector<double> y{0.0, 3.0, 5.0, 7.0, 9.0};
        EXPECT_DOUBLE_EQ(RangeSlope(x, y, 1, 3), 2.0);
        EXPECT_DOUBLE_EQ(RangeIntercept(x, y, 1, 3), 1.0);
        EXPECT_DOUBLE_EQ(EndpointSlope(x, y, 1, 3), 2.0);
        EXPECT_DOUBLE_EQ(EndpointIntercept(x, y, 1, 3), 1.0);
        // One point, or x all equal: the denominator is exactly zero.
        EXPECT_EQ(RangeSlope(x, y, 2, 0), LeastSquaresSentinel);
        const std::vector<double> flat{0.0, 2.0, 2.0, 2.0};
        // Three points times the sum of squares 12 equals the squared sum 36, which makes the
        // denominator exactly 0.
        EXPECT_EQ(RangeIntercept(flat, y, 1, 2), LeastSquaresSentinel);
        EXPECT_EQ(EndpointSlope(flat, y, 1, 2), LeastSquaresSentinel);
        // A zero span counts its one point once while the formula keeps its count of 2.
        EXPECT_DOUBLE_EQ(EndpointSlope(x, y, 2, 0), 5.0 / 2.0);

        FitResults fit;
        EXPECT_DOUBLE_EQ(RangeLinearFit(x, y, 1, 4, fit), 2.0);
        EXPECT_DOUBLE_EQ(fit.Coefficients[0], 1.0);
        EXPECT_DOUBLE_EQ(fit.RSquared, 1.0);
        EXPECT_EQ(fit.MaxDeviation, 0.0);
    }

    TEST(CurveFitting, TheThreePointCaseGivesItsWorkedValues)
    {
        FitResults fit;
        ASSERT_TRUE(tools::FitPolynomialLeastSquares(
                {0.0, 1.0, 2.0}, {0.0, 1.0, 0.0}, 1, 3, 0, fit, true));
        // The best line is the mean 1/3. The residuals -1/3, 2/3 and -1/3 have squares adding up
        // to 2/3, and a third of that is the 2/9 under the root. A flat line explains none of the
        // spread, hence RSquared 0.
        EXPECT_NEAR(fit.Coefficients[0], 1.0 / 3.0, 1e-15);
        EXPECT_NEAR(fit.Coefficients[1], 0.0, 1e-15);
        EXPECT_NEAR(fit.RSquared, 0.0, 1e-15);
        EXPECT_NEAR(fit.MaxDeviation, 2.0 / 3.0, 1e-15);
        EXPECT_NEAR(fit.RmsDeviation, std::sqrt(2.0 / 9.0), 1e-15);
        EXPECT_NEAR(fit.KU, 2.25, 1e-12);
        EXPECT_NEAR(fit.SK, 1.0607, 1e-4);
    }

    TEST(CurveFitting, ASingularSystemWritesNothing)
    {
        FitResults fit;
        // A marker that both failing calls must leave alone: equal x values give no slope, and two
        // points cannot fix the three coefficients of a parabola.
        fit.Coefficients[0] = 42.0;
        EXPECT_FALSE(
                tools::FitPolynomialLeastSquares({1.0, 1.0, 1.0}, {0.0, 1.0, 2.0}, 1, 3, 0, fit));
        EXPECT_FALSE(tools::FitPolynomialLeastSquares({1.0, 2.0}, {0.0, 1.0}, 2, 2, 0, fit));
        EXPECT_EQ(fit.Coefficients[0], 42.0);
    }

    TEST(CurveFitting, PolynomialsAgreeWithNumpyPolyfit)
    {
        OVALIS_REQUIRE_PYTHON("numpy");
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> x(401), y(401);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The shift of 0.3 keeps x away from zero, where the logarithm has no value: the
            // nearest point, i = 200, has x of about -0.001.
            x[i] = -1.0 + 2.0 * (static_cast<double>(i) + 0.3) / 401.0;
            y[i] = 0.3 - 1.2 * x[i] + 0.7 * x[i] * x[i] * x[i] + 0.05 * u(random);
        }
        const auto ref = test::runPythonReference(
                "for m in range(1, 5):\n"
                "    c = np.polyfit(inp['x'][1:], inp['y'][1:], m)\n"
                "    out['fit%d' % m] = np.polyval(c, inp['x'][1:])\n"
                "    c = np.polyfit(np.log10(np.abs(inp['x'][1:])), inp['y'][1:], m)\n"
                "    out['log%d' % m] = np.polyval(c, np.log10(np.abs(inp['x'][1:])))\n",
                {{"x", x}, {"y", y}});
        ASSERT_FALSE(ref.empty());
        for (int m = 1; m <= 4; ++m) {
            SCOPED_TRACE(m);
            for (bool logX : {false, true}) {
                FitResults fit;
                const bool solved = logX ? tools::FitPolynomialLogX(x, y, m, 400, 1, fit)
                                         : tools::FitPolynomialLeastSquares(x, y, m, 400, 1, fit);
                ASSERT_TRUE(solved);
                const auto &expected = ref.at((logX ? "log" : "fit") + std::to_string(m));
                ASSERT_EQ(expected.size(), 400u);
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    const double xi = logX ? std::log10(std::fabs(x[i + 1])) : x[i + 1];
                    double fitted = 0.0;
                    // Horner's scheme from the highest power down, with Coefficients[k] belonging
                    // to power k. Comparing curves instead of coefficients avoids failures where
                    // slightly different coefficients describe the same curve.
                    for (int k = m; k >= 0; --k)
                        fitted = fitted * xi + fit.Coefficients[static_cast<std::size_t>(k)];
                    EXPECT_NEAR(fitted, expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])));
                }
            }
        }
    }

} // namespace
} // namespace ovalis::processing
