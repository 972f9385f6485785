#pragma once

#include "core/common/Result.h"
#include "core/data/DataBlock.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/tools/ArithmeticEdits.h"
#include "core/processing/tools/ProcessingScope.h"

#include <string>

namespace ovalis::processing::tools {

/// Deletes points first..last (from 1) of a step's DC arrays, or its AC arrays when `ac`; the
/// range is clamped to the step, and a range that starts after the last point changes nothing.
StepOutcome DeletePointRange(data::StepRecord &step, int first, int last, bool ac);

/// A run of "Удаление точек": the range as typed, normalised (below 1 becomes 1, the ends
/// swapped when reversed), and which arrays.
struct DeletionRun
{
    int First = 1;
    int Last = 1;
    std::string Edit14;
    std::string Edit15;
    bool Ac = false; ///< RadioButton65 "AC - данные", chosen by the display mode "AC"
};

Result<DeletionRun> ReadDeletion(
        const std::string &edit14, const std::string &edit15, bool ac, char separator);
/// The run's pass over each step, for RunEditPass or ComputeEditPass; a caller that applies it
/// clears the fit-valid flag itself.
EditPass DeletionPass(const DeletionRun &run);
/// Deletes the range in every step of the scope and clears the fit-valid flag.
EditRunSummary RunDeletion(data::OpenDataStore &store, const ScopeWalk &walk,
        const DeletionRun &run, FitResults &fit, const ToolControl &control = {});

/// The method of the tab "Сглаживание".
enum class SmoothingMethod {
    Averaging, ///< RadioButton53 "Усреднение"
    MovingAverage, ///< RadioButton54
    Wavelet, ///< RadioButton55
    FittedCurve, ///< RadioButton83
    Outliers, ///< RadioButton86
};

/// Replaces each group of n points by one point: the means of E and I, the time of the group's
/// last point; the points after the last full group are dropped.
StepOutcome AverageStepBlocks(data::StepRecord &step, int n);
/// E and I become their n-point moving averages (window starting at the point); the last
/// n - 1 points drop out.
StepOutcome SmoothStepMovingAverage(data::StepRecord &step, int n);
/// E and I smoothed by the order-4 wavelet over n - 1 levels. Throws WaveletError, before
/// changing anything, when the step is too short for that many levels.
StepOutcome SmoothStepWavelet(data::StepRecord &step, int n);
/// E or I replaced inside the step's fitted range by the fitted polynomial (method 2) or the
/// Chebyshev curve (method 4); other methods change nothing.
StepOutcome SmoothStepByFittedCurve(data::StepRecord &step, FittedQuantity shown,
        const FitResults &fit, const FitRange &range, const data::SpectrumEntry &coefficients,
        const data::ChebyshevCurve &curve);
/// Deletes the points whose E, then whose I, departs from the mean of the 10 points starting
/// at it by more than `threshold` times its own value.
StepOutcome RemoveStepOutliers(data::StepRecord &step, int threshold);

/// Smooths one step, at (block, cycle, step) of the fit's stores, by `method`; a step with n
/// points or fewer is left unchanged. Throws WaveletError as the wavelet smoothing does.
StepOutcome SmoothStep(data::StepRecord &step, int n, SmoothingMethod method,
        const FittedCurveSource &fitted, int block, int cycle, int stepNumber);

/// A run of "Сглаживание": n clamped to 2..100, and to 10 for the wavelet and the outliers.
struct SmoothingRun
{
    SmoothingMethod Method = SmoothingMethod::Averaging;
    int N = 2;
    std::string Edit11;
};

Result<SmoothingRun> ReadSmoothing(
        SmoothingMethod method, const std::string &edit11, char separator);
/// The run's pass; `fitted` (the fit and the stores it names) must outlive it.
EditPass SmoothingPass(const SmoothingRun &run, const FittedCurveSource &fitted);
/// Smooths every step of the scope. A wavelet error stops the run at that step, with its text
/// in the summary's Error; the steps smoothed before it stay smoothed.
EditRunSummary RunSmoothing(data::OpenDataStore &store, const ScopeWalk &walk,
        const SmoothingRun &run, const FitResults &fit, const FitRanges &ranges,
        FittedQuantity shown, const ToolControl &control = {});

} // namespace ovalis::processing::tools
