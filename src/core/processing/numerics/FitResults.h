#pragma once

#include "core/data/ToolStores.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ovalis::processing {

/// The last fit of the processing window, which the tools, the overlay and the analysis read.
struct FitResults
{
    static constexpr int CoefficientCount = 53;

    std::array<double, CoefficientCount> Coefficients{}; ///< c_k of power k (or of P_k)
    double CentreX = 0.0; ///< Ohm, the fitted circle
    double CentreY = 0.0; ///< Ohm
    double Radius = 0.0; ///< Ohm
    std::uint8_t FitValid = 0; ///< 1 while the drawn fit matches the data
    std::int32_t Method = 0; ///< 1 line, 2 polynomial, 3 circle, 4 Chebyshev, 5 or 7 analysis
    std::int32_t Degree = 0;
    double RSquared = 0.0;
    double MaxDeviation = 0.0;
    double RmsDeviation = 0.0;
    double KU = 0.0; ///< normalised fourth moment of the residuals
    double SK = 0.0; ///< normalised third moment of the residuals
    double ChebyshevShift = 0.0;
    double ChebyshevScale = 1.0;
    std::vector<double> ChebyshevValues; ///< by point index
    /// The orthogonal polynomials' three-term recurrence over the fitted points, from which
    /// P_k is evaluated: P_0 = 1, P_1 = x - mean, P_k = (x - alpha_k) P_k-1 - S_k-1 P_k-2 / S_k-2
    /// with S_k the sum of P_k² over the points (index k; alpha_0 and alpha_1 unused).
    double ChebyshevMean = 0.0;
    std::vector<double> ChebyshevAlpha;
    std::vector<double> ChebyshevNorms;
    std::uint8_t Normalise = 0; ///< "Нормировать ось Х на [-1,1]" at the last Chebyshev fit
};

/// The first and the last point of the range a step was last fitted over.
struct FitRange
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
};

using FitRanges = data::StepResultStore<FitRange>;

} // namespace ovalis::processing
