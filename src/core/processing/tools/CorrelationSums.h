#pragma once

#include <vector>

namespace ovalis::processing::tools {

/// In-place radix-2 Fourier transform of re + i im (a power-of-two length), e^(-i...) forward;
/// the inverse is not scaled.
void FourierTransform(std::vector<double> &re, std::vector<double> &im, bool inverse);

/// R[i] = sum over j = 0 .. n - 1 - i of a[j] b[j + i] for the lags i = 0..maxLag (< n), through
/// one transform of a + i b and its inverse when that is cheaper than the direct sums. The
/// error stays at rounding of sum |a[j] b[j]|, far inside the sums' own magnitude.
std::vector<double> LaggedProductSums(const double *a, const double *b, int n, int maxLag);

} // namespace ovalis::processing::tools
