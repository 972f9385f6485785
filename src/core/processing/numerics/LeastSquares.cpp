/*
 * Fits straight lines from raw sums: points are accumulated into one struct, whose slope and
 * intercept formulas serve all the functions declared in the header. The range versions feed it
 * each point of a run, the endpoint versions only the two ends. The full fit then makes a second
 * pass for R², since residuals need the finished line. Indices are not checked here.
 */
#include "core/processing/numerics/LeastSquares.h"

#include <cstddef>

namespace ovalis::processing {

namespace {

    struct Sums
    {
        double x = 0.0;
        double y = 0.0;
        double xy = 0.0;
        double xx = 0.0;
        double n = 0.0;

        void add(double a, double b)
        {
            x += a;
            y += b;
            xy += a * b;
            xx += a * a;
            n += 1.0;
        }

        // Zero or negative apart from rounding. The points (0, 1) and (2, 5) give 2 * 2 - 2 * 4 =
        // -4, hence slope (2 * 6 - 2 * 10) / -4 = 2 and intercept (2 * 10 - 4 * 6) / -4 = 1.
        double denominator() const { return x * x - n * xx; }

        double slope() const
        {
            const double d = denominator();
            return d == 0.0 ? LeastSquaresSentinel : (x * y - n * xy) / d;
        }

        double intercept() const
        {
            const double d = denominator();
            return d == 0.0 ? LeastSquaresSentinel : (x * xy - xx * y) / d;
        }
    };

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    Sums rangeSums(const std::vector<double> &x, const std::vector<double> &y, int first, int last)
    {
        Sums s;
        for (int i = first; i <= last; ++i)
            s.add(x[at(i)], y[at(i)]);
        return s;
    }

    Sums endpointSums(
            const std::vector<double> &x, const std::vector<double> &y, int first, int span)
    {
        // The two-point formula keeps its count of 2 even when a zero span gives one point, once.
        Sums s;
        s.add(x[at(first)], y[at(first)]);
        if (span != 0)
            s.add(x[at(first + span)], y[at(first + span)]);
        // At span 0 the point (3, 6) then has denominator 9 - 2 * 9 = -9, giving slope 2 and
        // intercept 0; a count of 1 would give the sentinel.
        s.n = 2.0;
        return s;
    }

} // namespace

double RangeSlope(const std::vector<double> &x, const std::vector<double> &y, int first, int span)
{
    return rangeSums(x, y, first, first + span).slope();
}

double RangeIntercept(
        const std::vector<double> &x, const std::vector<double> &y, int first, int span)
{
    return rangeSums(x, y, first, first + span).intercept();
}

double EndpointSlope(
        const std::vector<double> &x, const std::vector<double> &y, int first, int span)
{
    return endpointSums(x, y, first, span).slope();
}

double EndpointIntercept(
        const std::vector<double> &x, const std::vector<double> &y, int first, int span)
{
    return endpointSums(x, y, first, span).intercept();
}

double RangeLinearFit(const std::vector<double> &x, const std::vector<double> &y, int first,
        int count, FitResults &fit)
{
    const int last = first + count - 1;
    const Sums s = rangeSums(x, y, first, last);
    const double slope = s.slope();
    const double intercept = s.intercept();
    fit.Coefficients[0] = intercept;
    fit.Coefficients[1] = slope;
    fit.MaxDeviation = 0.0;
    double ssRes = 0.0;
    double syy = 0.0;
    double sy = 0.0;
    double m = 0.0;
    for (int i = first; i <= last; ++i) {
        const double r = y[at(i)] - (slope * x[at(i)] + intercept);
        ssRes += r * r;
        syy += y[at(i)] * y[at(i)];
        sy += y[at(i)];
        m += 1.0;
    }
    // syy - c is the spread of y about its mean: y = 1, 3 gives 10 - 16 / 2 = 2. With no points it
    // is 0, and R² is set to 0 instead of dividing.
    const double c = m > 0.0 ? sy * sy / m : 0.0;
    fit.RSquared = (syy - c) == 0.0 ? 0.0 : 1.0 - ssRes / (syy - c);
    return slope;
}

} // namespace ovalis::processing
