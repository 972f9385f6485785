#pragma once

#include "core/data/ToolStores.h"
#include "core/processing/numerics/FitResults.h"

#include <string>
#include <vector>

namespace ovalis::processing::tools {

/// What a statistical method did, for the analysis log.
struct StatisticsOutcome
{
    bool Written = false; ///< the step's X(F) entry holds a new result
    std::vector<std::string> Notes; ///< lines for the analysis log
};

/// Correlation function of x over first..last (arrays used from index 1) for the lags 1..M:
/// X[i] = 2 sum x[j] x[j + i] / (n - i), no mean removed; F[i] = t[first + i] - t[first + 1];
/// count M - 1. M is lowered to n - 1 so every lag has pairs.
StatisticsOutcome AutoCorrelation(const std::vector<double> &x, const std::vector<double> &t, int M,
        int first, int last, data::SpectrumEntry &out);

/// Current-potential cross-correlation: as AutoCorrelation of (E - mE) against (I - mI) at the
/// later point, with the means of the step's points 1..M whatever the range.
StatisticsOutcome CrossCorrelation(const std::vector<double> &e, const std::vector<double> &i,
        const std::vector<double> &t, int M, int first, int last, data::SpectrumEntry &out);

/// Mean absolute increment over the n - i pairs of each lag, stored as AutoCorrelation stores.
StatisticsOutcome StructureFunction(const std::vector<double> &x, const std::vector<double> &t,
        int M, int first, int last, data::SpectrumEntry &out, int threads = 1);

/// Histogram of x over first..last in K bins of width (max - min) / K from the minimum, each
/// [lo, hi), the last closed at the maximum: X = the count, F = the lower edge, count K (one bin
/// at the minimum for a constant signal). The sample variance of the range (0 for one point)
/// goes to the R² field of `fit`.
StatisticsOutcome ValueDistribution(const std::vector<double> &x, int K, int first, int last,
        FitResults &fit, data::SpectrumEntry &out);

} // namespace ovalis::processing::tools
