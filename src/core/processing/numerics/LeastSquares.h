#pragma once

#include "core/processing/numerics/FitResults.h"

#include <vector>

namespace ovalis::processing {

/// What the least-squares routines return when their denominator is exactly zero.
constexpr double LeastSquaresSentinel = 99999999.0;

/// Least-squares slope of y over x for the span + 1 points first..first + span (raw sums).
/// The caller keeps the indices inside both arrays.
double RangeSlope(const std::vector<double> &x, const std::vector<double> &y, int first, int span);
/// Least-squares intercept over the same points.
double RangeIntercept(
        const std::vector<double> &x, const std::vector<double> &y, int first, int span);
/// Slope of the line through the points first and first + span (one point, once, at span 0).
double EndpointSlope(
        const std::vector<double> &x, const std::vector<double> &y, int first, int span);
/// Intercept of that line.
double EndpointIntercept(
        const std::vector<double> &x, const std::vector<double> &y, int first, int span);
/// Least-squares line over the count points first..first + count - 1; returns the slope and
/// leaves intercept (c0), slope (c1), R² and a zero maximum deviation in the fit results.
double RangeLinearFit(const std::vector<double> &x, const std::vector<double> &y, int first,
        int count, FitResults &fit);

} // namespace ovalis::processing
