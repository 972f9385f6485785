#pragma once

#include <span>
#include <stdexcept>
#include <vector>

namespace ovalis::processing::tools {

/// A signal or a level of coefficients, indexed from 0.
using TVector = std::vector<double>;

/// A multilevel decomposition: the coarsest approximation and one detail vector per level,
/// the finest (level 1) first.
struct TDecomposition
{
    int Order = 0; ///< Daubechies order, half the filter length
    int Length = 0; ///< length of the decomposed signal
    TVector Approximation;
    std::vector<TVector> Details;
};

/// Misuse of the wavelet transform; what() is the text shown to the user.
class WaveletError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The Daubechies extremal-phase scaling filter of order n (1..10, 2n taps), normalised so
/// that its taps sum to sqrt(2) and their squares to 1. Throws WaveletError for another order.
const TVector &DaubechiesFilter(int n);

/// One periodic analysis level of x with filter h. An odd length is padded by the mean of the
/// last and the first value; approx and detail get half the padded length each. Throws
/// WaveletError when the padded length is below the filter length.
void WaveletAnalysisStep(const TVector &x, const TVector &h, TVector &approx, TVector &detail);

/// One synthesis level: y gets twice the longer of approx and detail, less one with dropLast.
void WaveletSynthesisStep(
        const TVector &h, const TVector &approx, const TVector &detail, bool dropLast, TVector &y);

/// Decomposes x over `levels` levels with the Daubechies filter of order n.
void WaveletDecompose(const TVector &x, int n, int levels, TDecomposition &dec);

/// Rebuilds the signal of a decomposition; throws WaveletError when its order is not 1..10 or
/// the rebuilt length differs from the decomposed one.
void WaveletReconstruct(const TDecomposition &dec, TVector &y);

/// Sets every detail coefficient to 0, then rebuilds the signal into y.
void ZeroWaveletDetails(TDecomposition &dec, TVector &y);

/// Decomposes, zeroes the details and rebuilds: the smoothing of the smoothing tab. y may be x.
void WaveletSmooth(const TVector &x, int n, int levels, TVector &y);
/// The same in place; on an error x is left as it was.
void WaveletSmooth(std::span<double> x, int n, int levels);

} // namespace ovalis::processing::tools
