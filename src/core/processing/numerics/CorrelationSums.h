#pragma once

#include <vector>

namespace ovalis::processing::tools {

/// R[i] = sum over j = 0 .. n - 1 - i of (a[j] - shiftA) (b[j + i] - shiftB) for the lags
/// i = 0..maxLag (< n), through the Fourier transforms of a and b (one when they are the same
/// array with the same shift) and the inverse of conj(A) B when that is cheaper than the direct
/// sums. The error stays at rounding of sum |a[j] b[j]|, far inside the sums' own magnitude.
std::vector<double> LaggedProductSums(const double *a, const double *b, int n, int maxLag,
        double shiftA = 0.0, double shiftB = 0.0);

} // namespace ovalis::processing::tools
