#pragma once

#include "core/common/Parallel.h"

#include <functional>
#include <vector>

namespace ovalis::processing::tools {

using common::ParallelFor;
using common::ResolveThreadCount;

/// The sums C(f) = sum x[k] cos(2 pi f t[k]) and S(f) = sum x[k] sin(2 pi f t[k]) of one or two
/// signals at each frequency, over the leading Lengths[j] points of the segment (all of them
/// when Lengths is empty), with the phase taken at the absolute time stamps.
struct FourierSumsRequest
{
    const double *T = nullptr; ///< s, Points values
    const double *X = nullptr;
    const double *Y = nullptr; ///< optional second signal over the same stamps
    int Points = 0;
    std::vector<double> Frequencies; ///< Hz
    std::vector<int> Lengths;
    int Threads = 1; ///< 0 = every core
    /// With evenly spaced stamps, the frequencies i / D of the segment's duration D that run
    /// over the whole segment take their sums from one Fourier transform of it, equal to the
    /// direct sums to rounding (and the phases exact relative to the first stamp).
    bool ByTransform = false;
};

struct FourierSumsResult
{
    std::vector<double> Cx, Sx, Cy, Sy; ///< Cy and Sy only with a second signal
};

/// Computes the sums in chunks of 100 frequencies; after each chunk `chunkDone(done)` runs on the
/// calling thread and may return false to stop (the result is then incomplete and false is
/// returned). Uniformly sampled stamps take a rotation recurrence anchored at every 256th stamp,
/// or the transform where the request allows it and it is cheaper, others a sine and cosine per
/// point; all give the direct sums to rounding.
bool ComputeFourierSums(const FourierSumsRequest &request, FourierSumsResult &result,
        const std::function<bool(int done)> &chunkDone = {});

} // namespace ovalis::processing::tools
