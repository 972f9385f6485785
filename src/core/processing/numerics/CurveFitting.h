#pragma once

#include "core/processing/numerics/FitResults.h"

#include <array>
#include <vector>

namespace ovalis::processing::tools {

/// A row of the normal equations: room for m + 2 columns for a degree m up to 51.
using NormalRow = std::array<double, FitResults::CoefficientCount>;

/// x to the power k (k >= 0) by k successive multiplications from 1, so 0^0 is 1.
double TermPower(int k, double x);

/// Fills the augmented (m + 1) x (m + 2) system of the least-squares polynomial of degree m
/// over the points 0..N of x and y: a[i][l] = sum x^(i+l), a[i][m+1] = sum x^i y.
void BuildNormalEquations(
        int N, int m, const double *x, const double *y, std::vector<NormalRow> &a);

/// Solves the system in place by elimination without pivoting and writes c0..cm. False, with
/// c unchanged, when a pivot is exactly 0 or a coefficient is not finite.
bool SolveGauss(
        int m, std::vector<NormalRow> &a, std::array<double, FitResults::CoefficientCount> &c);

/// Least-squares polynomial of degree m over the n points first..first + n - 1 of x and y
/// (whole point arrays, never changed). Writes the coefficients, R², the maximum and RMS
/// deviations and, when `verbose`, KU and SK (0 when the RMS deviation is 0). False, with the
/// fit results unchanged, when the system is singular (fewer than m + 1 distinct x).
bool FitPolynomialLeastSquares(const std::vector<double> &x, const std::vector<double> &y, int m,
        int n, int first, FitResults &fit, bool verbose = false);

/// The same fit against log10|x| (0 for x = 0), for the fit and for the residuals.
bool FitPolynomialLogX(const std::vector<double> &x, const std::vector<double> &y, int m, int n,
        int first, FitResults &fit, bool verbose = false);

/// The working memory of the orthogonal-polynomial fit, kept by the tool that fits from call to
/// call: the shifted abscissa and two polynomials, each as long as the fitted range, which a
/// fit would otherwise take and touch afresh at every call. Used by one thread at a time.
struct ChebyshevWorkspace
{
    std::vector<double> Abscissa;
    std::vector<double> Current;
    std::vector<double> Previous;
};

/// Least-squares fit by the polynomials P_0..P_m orthogonal on the points first..last of x
/// (whole point arrays, never changed): x is shifted by (x[first] + x[last]) / 2 and, when
/// `normalise`, scaled by 1 / x[last] after the shift, so monotonic x runs from -1 to 1. Writes
/// the coefficients of P_k, the shift and scale (the scale also when not applied), the
/// recurrence, the fitted values at first..last (ChebyshevValues, last + 2 elements, 0 outside
/// the range), R² and the maximum deviation. Every quotient with a zero divisor is 0, so one
/// point, equal x or a degree at or beyond the point count still fit. False, with the fit
/// results unchanged, when the range is empty or outside the arrays, or a coefficient overflows.
/// Works in `workspace` when given, in memory of its own otherwise.
bool FitChebyshev(const std::vector<double> &x, const std::vector<double> &y, int m, int first,
        int last, FitResults &fit, bool normalise, ChebyshevWorkspace *workspace = nullptr);

/// The orthogonal-polynomial series of the last Chebyshev fit at the points first..last of x
/// (shifted and scaled as that fit did): ChebyshevValues[i] = sum c_k P_k[i], k = 0..m. The
/// same numbers as the fit wrote. Works in `workspace` when given.
void EvaluateChebyshev(int m, int first, int last, const std::vector<double> &x, FitResults &fit,
        ChebyshevWorkspace *workspace = nullptr);

/// Algebraic circle through the points first..last of x (Re) and y (Im): writes the centre and
/// the radius. False, with the fit results unchanged, for fewer than three points, a range
/// outside the arrays, or points on one line.
bool FitCircle(const std::vector<double> &x, const std::vector<double> &y, int first, int last,
        FitResults &fit);

} // namespace ovalis::processing::tools
