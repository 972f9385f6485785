/*
 * Fits a polynomial, a series of orthogonal polynomials or a circle to a range of points and puts
 * the outcome in FitResults. The polynomial fits prepare the abscissas, build the normal
 * equations, solve them by elimination and then measure the residuals. FitChebyshev builds its
 * polynomials by a recurrence and stores the shift, scale, mean, alphas and norms, from which
 * EvaluateChebyshev computes the series at other points, so the fit must come first. A fit that
 * returns false leaves FitResults unchanged.
 */
#include "core/processing/numerics/CurveFitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ovalis::processing::tools {

namespace {

    std::size_t at(int i)
    {
        return static_cast<std::size_t>(i);
    }

    // Zero maps to 0, the same as 1 and -1, instead of minus infinity. The sign is dropped: -100
    // gives 2.
    double logAbs(double x)
    {
        return x == 0.0 ? 0.0 : std::log10(std::fabs(x));
    }

    /// The number of distinct x values of the points, counted up to `needed` at most.
    int distinctCount(const std::vector<double> &xs, int needed)
    {
        // The list never grows past `needed`, so the linear search stays short however many points
        // there are.
        std::vector<double> seen;
        seen.reserve(at(needed));
        for (double v : xs) {
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) {
                seen.push_back(v);
                if (static_cast<int>(seen.size()) >= needed)
                    break;
            }
        }
        return static_cast<int>(seen.size());
    }

    /// True when the points hold at least `needed` distinct x values; stops looking once they do.
    bool hasDistinct(const std::vector<double> &xs, int needed)
    {
        return distinctCount(xs, needed) >= needed;
    }

    // `xs` is already cut to the range and starts at 0, while `y` is the whole series and is cut
    // here from `first`. `verbose` only adds the sums behind KU and SK; without it both end as 0.
    bool fitPolynomial(std::vector<double> xs, const std::vector<double> &y, int m, int n,
            int first, FitResults &fit, bool verbose)
    {
        // Degree m has m + 1 unknowns and needs as many distinct abscissas, or the system is
        // singular. A row also holds the right side, hence m + 2 entries: a parabola needs three
        // distinct x and four entries.
        if (n < 1 || m < 0 || m + 2 > FitResults::CoefficientCount || !hasDistinct(xs, m + 1))
            return false;
        std::vector<double> ys(y.begin() + first, y.begin() + first + n);
        std::vector<NormalRow> a(at(m + 1));
        BuildNormalEquations(n - 1, m, xs.data(), ys.data(), a);
        // Starting from the present coefficients keeps those above degree m, since the solver
        // writes only 0..m.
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
        // The sum of squares of y about its mean: y = 1, 2, 3 gives 14 - 36 / 3 = 2. It is 0 when
        // all y are equal, and RSquared is then set to 0 instead of dividing.
        const double d = syy - sy * sy / count;
        fit.RSquared = d == 0.0 ? 0.0 : 1.0 - residualSum / d;
        fit.MaxDeviation = std::sqrt(maxSquare);
        fit.KU = 0.0;
        fit.SK = 0.0;
        // An exact fit has no deviation to divide by. The moments are divided by n - 1 but the
        // deviation by n, so residuals 1, -1, 1, -1 give an RMS of 1, KU = 4 / 3 and SK = 0.
        if (n > 1 && fit.RmsDeviation != 0.0) {
            const double rms = fit.RmsDeviation;
            fit.KU = ku / (count - 1.0) / (rms * rms * rms * rms);
            fit.SK = sk / (count - 1.0) / (rms * rms * rms);
        }
        return true;
    }

    bool rangeInside(
            const std::vector<double> &x, const std::vector<double> &y, int first, int last)
    {
        // The sign and order tests come first, so `last` is not negative when it is cast to an
        // unsigned index.
        return first >= 0 && first <= last && at(last) < x.size() && at(last) < y.size();
    }

    // Only an exact zero divisor is caught; the recurrence relies on this to give vanished
    // polynomials a zero coefficient and alpha.
    double quotient(double numerator, double divisor)
    {
        return divisor == 0.0 ? 0.0 : numerator / divisor;
    }

    /// The shifted, and when asked scaled, x of a Chebyshev fit over first..last, from 0, into
    /// `xt`.
    void chebyshevAbscissa(const std::vector<double> &x, int first, int last, double shift,
            double scale, std::vector<double> &xt)
    {
        // Points from 2 to 10 with shift 6 and scale 1/4 become -1 to 1. The workspace vector is
        // resized to the range, so nothing of an earlier fit remains.
        xt.resize(at(last - first + 1));
        const double *from = x.data() + first;
        if (scale != 1.0)
            for (std::size_t i = 0; i < xt.size(); ++i)
                xt[i] = (from[i] - shift) * scale;
        else
            for (std::size_t i = 0; i < xt.size(); ++i)
                xt[i] = from[i] - shift;
    }

    /// One step of the recurrence at one point: P_k from P_k-1 and P_k-2.
    inline double nextOrthogonal(double x, double alpha, double p1, double p2, double s1, double s2)
    {
        return s2 == 0.0 ? 0.0 : (x - alpha) * p1 - s1 * p2 / s2;
    }

    /// P_k of a fit whose norm S_k is 0 is 0 at every point: on d distinct abscissas the
    /// polynomials from P_d on vanish there, and the fit stores their norms as 0 rather than
    /// the rounding noise the recurrence would leave, which would otherwise be fitted to y.
    inline double orthogonalOrZero(
            double norm, double x, double alpha, double p1, double p2, double s1, double s2)
    {
        return norm == 0.0 ? 0.0 : nextOrthogonal(x, alpha, p1, p2, s1, s2);
    }

    /// Points of the series summed at a time: their polynomials stay in the first-level cache
    /// through every degree, where the whole range's would be read from memory once a degree.
    constexpr std::size_t SeriesBlock = 512;

    /// Evaluates the series at the points of xt into values[first..], P_k by the recurrence in
    /// k order at each point, so the numbers are those of the fit's own pass.
    void sumSeries(const std::vector<double> &xt, int m, const FitResults &fit, double *values)
    {
        const std::size_t q = xt.size();
        // The norm is read only when m is at least 1, as a fit of degree 0 stores a single norm.
        const bool firstVanishes = m >= 1 && fit.ChebyshevNorms[1] == 0.0;
        std::array<double, SeriesBlock> first{};
        std::array<double, SeriesBlock> second{};
        // Each block starts again from P_0 and P_1, so no state passes between blocks. 1200 points
        // are summed as 512, 512 and 176.
        for (std::size_t start = 0; start < q; start += SeriesBlock) {
            const std::size_t n = std::min(SeriesBlock, q - start);
            const double *x = xt.data() + start;
            double *v = values + start;
            for (std::size_t i = 0; i < n; ++i)
                v[i] = 0.0 + fit.Coefficients[0] * 1.0;
            if (m < 1)
                continue;
            double *p1 = first.data();
            double *p2 = second.data();
            for (std::size_t i = 0; i < n; ++i) {
                p1[i] = firstVanishes ? 0.0 : x[i] - fit.ChebyshevMean;
                v[i] += fit.Coefficients[1] * p1[i];
                p2[i] = 1.0;
            }
            for (int k = 2; k <= m; ++k) {
                const double alpha = fit.ChebyshevAlpha[at(k)];
                const double s1 = fit.ChebyshevNorms[at(k - 1)];
                const double s2 = fit.ChebyshevNorms[at(k - 2)];
                const double norm = fit.ChebyshevNorms[at(k)];
                const double c = fit.Coefficients[at(k)];
                for (std::size_t i = 0; i < n; ++i) {
                    const double pk = orthogonalOrZero(norm, x[i], alpha, p1[i], p2[i], s1, s2);
                    v[i] += c * pk;
                    // P_k overwrites P_k-2, which is no longer needed; the swap after the loop
                    // makes it the newer of the two for the next degree.
                    p2[i] = pk;
                }
                std::swap(p1, p2);
            }
        }
    }

} // namespace

double TermPower(int k, double x)
{
    // Power 0 is 1 even at x = 0, which the constant term of the normal equations depends on.
    double p = 1.0;
    for (int i = 0; i < k; ++i)
        p *= x;
    return p;
}

// `N` is the last index, not the count: the sums run over points 0..N. For a degree that does not
// fit a row, `a` is left as it was.
void BuildNormalEquations(int N, int m, const double *x, const double *y, std::vector<NormalRow> &a)
{
    if (m < 0 || m + 2 > FitResults::CoefficientCount)
        return;
    a.assign(at(m + 1), NormalRow{});
    // Powers by repeated multiplication give the same bits as TermPower, one product a term.
    NormalRow s1{};
    NormalRow s2{};
    NormalRow s3{};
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
    // Entry (i, l) of the matrix is the sum of x^(i + l). The first row comes from s1, column m
    // from s3, which adds m to the power, and column m + 1 holds the right side.
    for (int i = 0; i <= m; ++i) {
        a[0][at(i)] = s1[at(i)];
        a[at(i)][at(m)] = s3[at(i)];
        a[at(i)][at(m + 1)] = s2[at(i)];
    }
    // Entries with equal i + l are the same, so each row is the one above moved left by one. Rows
    // must go downwards, since each reads the row just finished. For m = 2, a[1][1] takes the sum
    // of x^2 from a[0][2], and a[2][1] the sum of x^3 from a[1][2].
    for (int j = 0; j < m; ++j)
        for (int l = 0; l < m; ++l)
            a[at(j + 1)][at(l)] = a[at(j)][at(l + 1)];
}

// Solves the m + 1 equations in place, so `a` is destroyed, and writes `c` only on success. For 2u
// + v = 5 and u + 3v = 10 the first row becomes 1, 0.5, 2.5, the second leaves 2.5v = 7.5, and
// substituting back gives v = 3, u = 1.
bool SolveGauss(
        int m, std::vector<NormalRow> &a, std::array<double, FitResults::CoefficientCount> &c)
{
    for (int k = 0; k <= m; ++k) {
        const double p = a[at(k)][at(k)];
        // Rows are never exchanged, so a zero on the diagonal ends the solution.
        if (p == 0.0)
            return false;
        // The diagonal and the entries below it are not rewritten to 1 and 0; no later step reads
        // them.
        for (int j = k + 1; j <= m + 1; ++j)
            a[at(k)][at(j)] /= p;
        for (int i = k + 1; i <= m; ++i) {
            const double f = a[at(i)][at(k)];
            for (int j = k + 1; j <= m + 1; ++j)
                a[at(i)][at(j)] -= a[at(k)][at(j)] * f;
        }
    }
    std::array<double, FitResults::CoefficientCount> solved = c;
    for (int i = m; i >= 0; --i) {
        double v = a[at(i)][at(m + 1)];
        for (int j = i + 1; j <= m; ++j)
            v -= a[at(i)][at(j)] * solved[at(j)];
        // A pivot that is tiny or not a number passes the zero test, and its effect is caught
        // here.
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
    // A count below 1 must be refused before the iterators are formed. The caller guarantees that
    // `first` to first + n - 1 lies inside both series.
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
    // The coefficients belong to powers of log10|x|, not of x. Abscissas 0, 1 and -1 all become 0
    // and count as one distinct value.
    std::vector<double> xs(at(n));
    for (int j = 0; j < n; ++j)
        xs[at(j)] = logAbs(x[at(first + j)]);
    return fitPolynomial(std::move(xs), y, m, n, first, fit, verbose);
}

} // namespace ovalis::processing::tools

namespace ovalis::processing::tools {

bool FitChebyshev(const std::vector<double> &x, const std::vector<double> &y, int m, int first,
        int last, FitResults &fit, bool normalise, ChebyshevWorkspace *workspace)
{
    if (m < 0 || m > FitResults::CoefficientCount - 3 || !rangeInside(x, y, first, last))
        return false;
    ChebyshevWorkspace own;
    ChebyshevWorkspace &memory = workspace != nullptr ? *workspace : own;
    // The midpoint of the first and last abscissas, not of the smallest and largest, so scaled
    // values stay within -1..1 only if the ends are the extremes.
    const double shift = (x[at(first)] + x[at(last)]) / 2.0;
    const double lastShifted = x[at(last)] - shift;
    // Equal end abscissas leave no half-width to divide by, and the scale is then 1. It is stored
    // even when `normalise` is off; the stored flag decides whether evaluation applies it.
    const double scale = lastShifted != 0.0 ? 1.0 / lastShifted : 1.0;
    // No refusal for too few distinct abscissas: the recurrence takes every zero divisor as a
    // zero quotient, so one point, equal abscissas or a degree beyond the points still fit.
    std::vector<double> &xt = memory.Abscissa;
    chebyshevAbscissa(x, first, last, shift, normalise ? scale : 1.0, xt);
    // Counted on the shifted values, the ones the recurrence works with, and only as far as degree
    // m needs.
    const int distinct = distinctCount(xt, m + 1);
    const double *ys = y.data() + first;
    const std::size_t q = xt.size();
    const double count = static_cast<double>(q);

    std::array<double, FitResults::CoefficientCount> c{};
    std::vector<double> alpha(at(m + 1), 0.0);
    std::vector<double> norms(at(m + 1), 0.0);
    double sumX = 0.0;
    for (double v : xt)
        sumX += v;
    // Subtracting the mean makes P_1 sum to zero over the points, which is what makes it
    // orthogonal to P_0.
    const double mean = sumX / count;

    // P_0 = 1 and P_1 = x - mean, then one pass per degree: each pass makes P_k from the two
    // before it and gathers its norm, the sum that gives the next alpha and its coefficient.
    double sumY = 0.0;
    for (std::size_t i = 0; i < q; ++i)
        sumY += ys[i] * 1.0;
    norms[0] = count;
    c[0] = quotient(sumY, norms[0]);

    // Only the degrees from 2 on read the polynomials back.
    std::vector<double> &p1 = memory.Current;
    std::vector<double> &p2 = memory.Previous;
    if (m >= 2) {
        p1.resize(q);
        p2.resize(q);
    }
    double sxx = 0.0;
    if (m >= 1) {
        double s = 0.0;
        double sy = 0.0;
        const bool keep = m >= 2;
        for (std::size_t i = 0; i < q; ++i) {
            const double p = distinct > 1 ? xt[i] - mean : 0.0;
            if (keep) {
                p1[i] = p;
                p2[i] = 1.0;
            }
            s += p * p;
            sxx += p * p * xt[i];
            sy += ys[i] * p;
        }
        norms[1] = s;
        c[1] = quotient(sy, s);
    }
    for (int k = 2; k <= m; ++k) {
        // `sxx` still holds the sum of P_k-1 squared times x from the previous pass, so alpha must
        // be taken before the sum is cleared. For abscissas -1, 0, 1 alpha is 0, the norms are 3
        // and 2, and P_2 = x^2 - 2/3.
        const double a = quotient(sxx, norms[at(k - 1)]);
        alpha[at(k)] = a;
        const double s1 = norms[at(k - 1)];
        const double s2 = norms[at(k - 2)];
        double s = 0.0;
        double sy = 0.0;
        sxx = 0.0;
        // With three distinct abscissas P_3 and above are set to zero, and their norms and
        // coefficients follow as 0.
        const bool vanishes = k >= distinct;
        for (std::size_t i = 0; i < q; ++i) {
            const double p = vanishes ? 0.0 : nextOrthogonal(xt[i], a, p1[i], p2[i], s1, s2);
            p2[i] = p;
            s += p * p;
            sxx += p * p * xt[i];
            sy += ys[i] * p;
        }
        // Swaps the vectors' storage without copying the points, so `p1` is P_k and `p2` is P_k-1
        // in the next pass.
        std::swap(p1, p2);
        norms[at(k)] = s;
        c[at(k)] = quotient(sy, s);
    }

    // Everything so far is in local variables, so leaving here keeps the previous fit whole.
    for (int k = 0; k <= m; ++k)
        if (!std::isfinite(c[at(k)]))
            return false;
    fit.Coefficients = c;
    fit.ChebyshevShift = shift;
    fit.ChebyshevScale = scale;
    fit.Normalise = normalise ? 1 : 0;
    fit.ChebyshevMean = mean;
    fit.ChebyshevAlpha = std::move(alpha);
    fit.ChebyshevNorms = std::move(norms);
    // The values share the indices of `x`, so elements before `first` are 0, and one more element
    // follows `last`. The series is summed from `fit` itself, which must therefore hold the new
    // coefficients, norms and alphas by now.
    fit.ChebyshevValues.assign(at(last) + 2, 0.0);
    double *values = fit.ChebyshevValues.data() + first;
    sumSeries(xt, m, fit, values);

    // The residuals use the summed series. RmsDeviation, KU and SK are not written by this fit.
    double residualSum = 0.0;
    double sy = 0.0;
    double syy = 0.0;
    double maxSquare = 0.0;
    for (std::size_t i = 0; i < q; ++i) {
        const double r = ys[i] - values[i];
        residualSum += r * r;
        sy += ys[i];
        syy += ys[i] * ys[i];
        maxSquare = std::max(maxSquare, r * r);
    }
    const double d = syy - sy * sy / count;
    fit.RSquared = d == 0.0 ? 0.0 : 1.0 - residualSum / d;
    fit.MaxDeviation = std::sqrt(maxSquare);
    return true;
}

// The abscissas get the shift and scale of the fit, not those of this range, or the stored alphas
// and norms would not apply. `m` may be below the fitted degree: the series is then cut short, and
// its lower coefficients stay valid because the polynomials are orthogonal.
void EvaluateChebyshev(int m, int first, int last, const std::vector<double> &x, FitResults &fit,
        ChebyshevWorkspace *workspace)
{
    if (m < 0 || first < 0 || first > last || at(last) >= x.size()
            || fit.ChebyshevNorms.size() < at(m + 1) || fit.ChebyshevAlpha.size() < at(m + 1))
        return;
    // The vector only grows, and values outside first..last are kept.
    if (fit.ChebyshevValues.size() < at(last) + 2)
        fit.ChebyshevValues.resize(at(last) + 2, 0.0);
    ChebyshevWorkspace own;
    std::vector<double> &xt = (workspace != nullptr ? *workspace : own).Abscissa;
    chebyshevAbscissa(
            x, first, last, fit.ChebyshevShift, fit.Normalise ? fit.ChebyshevScale : 1.0, xt);
    sumSeries(xt, m, fit, fit.ChebyshevValues.data() + first);
}

// Finds the centre from two linear equations, then the radius as the root mean square distance to
// it. For (2, 0), (1, 1), (0, 0), (1, -1) the sums are sxx = syy = 2, sxy = 0, a = 2 and b = 0,
// giving centre (1, 0) and radius 1.
bool FitCircle(const std::vector<double> &x, const std::vector<double> &y, int first, int last,
        FitResults &fit)
{
    if (!rangeInside(x, y, first, last) || last - first + 1 < 3)
        return false;
    const double n = static_cast<double>(last - first + 1);
    double sx = 0.0;
    double sy = 0.0;
    for (int i = first; i <= last; ++i) {
        sx += x[at(i)];
        sy += y[at(i)];
    }
    const double mx = sx / n;
    const double my = sy / n;
    double sxx = 0.0, sxy = 0.0, syx = 0.0, syy = 0.0, a = 0.0, b = 0.0;
    for (int i = first; i <= last; ++i) {
        const double xi = x[at(i)];
        const double yi = y[at(i)];
        const double r2 = xi * xi + yi * yi;
        // One factor of each product is taken from its mean, which is enough to give the centred
        // sum, as deviations from a mean add up to zero.
        sxx += xi * (xi - mx);
        sxy += (xi - mx) * yi;
        syx += (yi - my) * xi;
        syy += yi * (yi - my);
        a += r2 * (xi - mx);
        b += r2 * (yi - my);
    }
    a *= 0.5;
    b *= 0.5;
    const double d1 = sxx * syy - syx * sxy;
    const double d2 = syx * sxy - sxx * syy;
    // Points on one straight line make the determinant 0 and have no circle. Rounding can leave it
    // slightly off zero, so the results are also tested for being finite.
    if (d1 == 0.0 || d2 == 0.0)
        return false;
    const double cx = (syy * a - sxy * b) / d1;
    const double cy = (syx * a - sxx * b) / d2;
    double spread = 0.0;
    for (int i = first; i <= last; ++i) {
        const double dx = x[at(i)] - cx;
        const double dy = y[at(i)] - cy;
        spread += dx * dx + dy * dy;
    }
    const double radius = std::sqrt(spread / n);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius))
        return false;
    fit.CentreX = cx;
    fit.CentreY = cy;
    fit.Radius = radius;
    return true;
}

} // namespace ovalis::processing::tools
