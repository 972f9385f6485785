/*
 * Fits a polynomial of degree m by least squares to n points starting at index first. The two
 * public fits differ only in the abscissas they prepare, the x values themselves or their
 * logarithms. Both then go through fitPolynomial, which builds the normal equations, solves them
 * by elimination and measures the residuals. A fit that returns false leaves the caller's
 * FitResults as it was.
 */
#include "core/processing/tools/CurveFitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ovalis::processing::tools {

namespace {

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // The sign is lost: 100 and -100 both give 2. Zero has no logarithm and maps to 0, the same
    // abscissa as 1 and -1.
    double logAbs(double x)
    {
        return x == 0.0 ? 0.0 : std::log10(std::fabs(x));
    }

    /// True when the points hold at least `needed` distinct x values; stops looking once they do.
    bool hasDistinct(const std::vector<double> &xs, int needed)
    {
        std::vector<double> seen;
        seen.reserve(at(needed));
        for (double v : xs) {
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) {
                seen.push_back(v);
                if (static_cast<int>(seen.size()) >= needed)
                    return true;
            }
        }
        return static_cast<int>(seen.size()) >= needed;
    }

    // xs already holds just the n chosen abscissas, while y is the whole series and is cut here
    // from first on, so first + n must not pass its end.
    bool fitPolynomial(std::vector<double> xs, const std::vector<double> &y, int m, int n,
            int first, FitResults &fit, bool verbose)
    {
        // Degree m has m + 1 unknowns, and fewer distinct abscissas would leave the equations
        // singular: m = 2 over x = 1, 1, 3 is refused.
        if (n < 1 || m < 0 || m + 2 > FitResults::CoefficientCount || !hasDistinct(xs, m + 1))
            return false;
        std::vector<double> ys(y.begin() + first, y.begin() + first + n);
        std::vector<NormalRow> a(at(m + 1));
        BuildNormalEquations(n - 1, m, xs.data(), ys.data(), a);
        std::array<double, FitResults::CoefficientCount> c = fit.Coefficients;
        if (!SolveGauss(m, a, c))
            return false;
        fit.Coefficients = c;

        double residualSum = 0.0;
        double maxSquare = 0.0;
        double ku = 0.0;
        double sk = 0.0;
        double sy = 0.0;
        double syy = 0.0;
        for (int j = 0; j < n; ++j) {
            const double xj = xs[at(j)];
            double fitted = 0.0;
            double power = 1.0;
            for (int k = 0; k <= m; ++k) {
                fitted += c[at(k)] * power;
                power *= xj;
            }
            const double r = ys[at(j)] - fitted;
            residualSum += r * r;
            syy += ys[at(j)] * ys[at(j)];
            sy += ys[at(j)];
            maxSquare = std::max(maxSquare, r * r);
            if (verbose) {
                ku += r * r * r * r;
                sk += r * r * r;
            }
        }
        const double count = static_cast<double>(n);
        fit.RmsDeviation = std::sqrt(residualSum / count);
        // The sum of squares of y about its mean: y = 1, 2, 3 gives 14 - 36 / 3 = 2. A single
        // point gives 0, and RSquared is then 0 instead of a division by zero.
        const double d = syy - sy * sy / count;
        fit.RSquared = d == 0.0 ? 0.0 : 1.0 - residualSum / d;
        fit.MaxDeviation = std::sqrt(maxSquare);
        fit.KU = 0.0;
        fit.SK = 0.0;
        // Without verbose the sums ku and sk are still 0 here, and so are both results.
        if (n > 1 && fit.RmsDeviation != 0.0) {
            const double rms = fit.RmsDeviation;
            fit.KU = ku / (count - 1.0) / (rms * rms * rms * rms);
            fit.SK = sk / (count - 1.0) / (rms * rms * rms);
        }
        return true;
    }

} // namespace

double TermPower(int k, double x)
{
    double p = 1.0;
    for (int i = 0; i < k; ++i)
        p *= x;
    return p;
}

// N is the last index, not the count, so N + 1 points are summed. The sums fill only the first
// row, column m and the right side in column m + 1.
void BuildNormalEquations(int N, int m, const double *x, const double *y, std::vector<NormalRow> &a)
{
    a.assign(at(m + 1), NormalRow{});
    // Powers by repeated multiplication give the same bits as TermPower, one product a term.
    std::vector<double> s1(at(m + 1), 0.0);
    std::vector<double> s2(at(m + 1), 0.0);
    std::vector<double> s3(at(m + 1), 0.0);
    for (int j = 0; j <= N; ++j) {
        const double xj = x[j];
        const double pm = TermPower(m, xj);
        double p = 1.0;
        for (int i = 0; i <= m; ++i) {
            s1[at(i)] += p;
            s2[at(i)] += p * y[j];
            s3[at(i)] += pm * p;
            p *= xj;
        }
    }
    for (int i = 0; i <= m; ++i) {
        a[0][at(i)] = s1[at(i)];
        a[at(i)][at(m)] = s3[at(i)];
        a[at(i)][at(m + 1)] = s2[at(i)];
    }
    // Each entry depends only on row plus column, so a row is the one above shifted left. For m =
    // 2 the first row S0 S1 S2 gives S1 S2 to the second, whose S3 came from s3; rows must be
    // filled top down.
    for (int j = 0; j < m; ++j)
        for (int l = 0; l < m; ++l)
            a[at(j + 1)][at(l)] = a[at(j)][at(l + 1)];
}

// Eliminates in place without exchanging rows, so a is used up even on failure. Each pivot row is
// divided by its pivot, which is why the back substitution needs no division.
bool SolveGauss(
        int m, std::vector<NormalRow> &a, std::array<double, FitResults::CoefficientCount> &c)
{
    for (int k = 0; k <= m; ++k) {
        const double p = a[at(k)][at(k)];
        if (p == 0.0)
            return false;
        for (int j = k + 1; j <= m + 1; ++j)
            a[at(k)][at(j)] /= p;
        for (int i = k + 1; i <= m; ++i) {
            const double f = a[at(i)][at(k)];
            for (int j = k + 1; j <= m + 1; ++j)
                a[at(i)][at(j)] -= a[at(k)][at(j)] * f;
        }
    }
    // Solving into a copy leaves c untouched on failure; on success its entries above m keep their
    // old values.
    std::array<double, FitResults::CoefficientCount> solved = c;
    for (int i = m; i >= 0; --i) {
        double v = a[at(i)][at(m + 1)];
        for (int j = i + 1; j <= m; ++j)
            v -= a[at(i)][at(j)] * solved[at(j)];
        if (!std::isfinite(v))
            return false;
        solved[at(i)] = v;
    }
    c = solved;
    return true;
}

bool FitPolynomialLeastSquares(const std::vector<double> &x, const std::vector<double> &y, int m,
        int n, int first, FitResults &fit, bool verbose)
{
    // Checked before the iterators are formed, as a negative n would make an invalid range.
    if (n < 1)
        return false;
    return fitPolynomial(std::vector<double>(x.begin() + first, x.begin() + first + n), y, m, n,
            first, fit, verbose);
}

bool FitPolynomialLogX(const std::vector<double> &x, const std::vector<double> &y, int m, int n,
        int first, FitResults &fit, bool verbose)
{
    if (n < 1)
        return false;
    std::vector<double> xs(at(n));
    for (int j = 0; j < n; ++j)
        xs[at(j)] = logAbs(x[at(first + j)]);
    return fitPolynomial(std::move(xs), y, m, n, first, fit, verbose);
}

} // namespace ovalis::processing::tools
