#pragma once

#include <vector>

namespace ovalis::processing::tools {

/// R[i] = sum over j = 0 .. n - 1 - i of a[j] b[j + i] for the lags i = 0..maxLag (< n), through
/// the Fourier transforms of a and b (one when a and b are the same array) and the inverse of
/// conj(A) B when that is cheaper than the direct sums. The error stays at rounding of
/// sum |a[j] b[j]|, far inside the sums' own magnitude.
std::vector<double> LaggedProductSums(const double *a, const double *b, int n, int maxLag);

} // namespace ovalis::processing::tools
