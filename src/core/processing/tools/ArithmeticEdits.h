#pragma once

#include "core/common/Result.h"
#include "core/data/DataBlock.h"
#include "core/data/OpenDataStore.h"
#include "core/data/ToolStores.h"
#include "core/processing/numerics/FitResults.h"
#include "core/processing/tools/EditPass.h"
#include "core/processing/tools/ProcessingScope.h"

#include <optional>
#include <string>

namespace ovalis::processing::tools {

/// What the DC diagram shows against time: the fitted-curve tools change E under "E(t)", I under
/// "I(t)" and nothing under any other type.
enum class FittedQuantity {
    Other,
    Potential, ///< "E(t)"
    Current, ///< "I(t)"
};

/// The fit of the approximation tab that the subtraction and the smoothing by the fitted curve
/// read back: the last fit's method and degree, and per step its range, its polynomial
/// coefficients (X(F) point k + 1 = c_k) and its Chebyshev curve (by point index).
struct FittedCurveSource
{
    const FitResults &Fit;
    const FitRanges &Ranges;
    const data::SpectrumStore &Coefficients;
    const data::ChebyshevCurveStore &Curves;
    FittedQuantity Shown = FittedQuantity::Other;
};

// Per-step routines. Each works on points 1..count of the arrays it names and leaves a step
// without such points unchanged.

/// Why a step is not averaged over n points: Empty without DC points, Unchanged with n points or
/// fewer; none when it has more.
std::optional<StepOutcome> TooShortFor(const data::StepRecord &step, int n);

/// I := k I.
StepOutcome ScaleStepCurrent(data::StepRecord &step, double k);
/// E := k E.
StepOutcome ScaleStepPotential(data::StepRecord &step, double k);
/// t := k t.
StepOutcome ScaleStepTime(data::StepRecord &step, double k);
/// Re := k Re, Im := k Im.
StepOutcome ScaleStepImpedance(data::StepRecord &step, double k);
/// I := I / |sweep rate|; a step that was no sweep (rate 0) is left unchanged. Dividing by the
/// magnitude keeps the sign of the current of a reverse sweep, stored with a negative rate.
StepOutcome DivideCurrentBySweepRate(data::StepRecord &step);
/// I := v + I (v in A).
StepOutcome ShiftStepCurrent(data::StepRecord &step, double v);
/// E := v + E (v in V).
StepOutcome ShiftStepPotential(data::StepRecord &step, double v);
/// How a fitted curve is applied to the shown series.
enum class FittedUse {
    Subtract, ///< the shift tab's subtraction
    Replace, ///< the smoothing by the fitted curve
};

/// Applies the step's fitted polynomial of t (degree `degree`, X(F) point k + 1 = c_k) to E or
/// I inside the step's fitted range; unchanged when the step holds fewer than degree + 1
/// coefficients or the diagram shows neither "E(t)" nor "I(t)".
StepOutcome ApplyFittedPolynomial(data::StepRecord &step, FittedQuantity shown, int degree,
        const FitRange &range, const data::SpectrumEntry &coefficients, FittedUse use);
/// Applies the step's fitted Chebyshev curve (by point index) inside the fitted range;
/// unchanged when the curve does not cover the step's points.
StepOutcome ApplyFittedChebyshev(data::StepRecord &step, FittedQuantity shown,
        const FitRange &range, const data::ChebyshevCurve &curve, FittedUse use);

/// Subtracts the step's fitted polynomial of t from E or I inside the step's fitted range;
/// unchanged when the step holds fewer than degree + 1 coefficients.
StepOutcome SubtractFittedPolynomial(data::StepRecord &step, FittedQuantity shown,
        const FitResults &fit, const FitRange &range, const data::SpectrumEntry &coefficients);
/// Subtracts the step's fitted Chebyshev curve from E or I inside the fitted range; unchanged
/// when the curve does not cover the step's points.
StepOutcome SubtractFittedChebyshev(data::StepRecord &step, FittedQuantity shown,
        const FitRange &range, const data::ChebyshevCurve &curve);
/// Subtracts from E and I their n-point moving average (the window starts at the point) and
/// drops the last n - 1 points; unchanged when the step has n points or fewer.
StepOutcome SubtractMovingAverage(data::StepRecord &step, int n);
/// Im := Im - 2 pi F L, L in microhenry.
StepOutcome SubtractInductance(data::StepRecord &step, double microhenry);
/// E := E - R I, and Re := Re - R when `alsoImpedance` (R in ohms).
StepOutcome SubtractOhmicDrop(data::StepRecord &step, double ohm, bool alsoImpedance);

/// Means of the windows x[i..i + n - 1] for the count - n + 1 windows of x[0..count - 1], each
/// sum divided by n, written to out[0..]; out may be x. A sum is carried from window to window
/// and taken afresh, in order, every few hundred windows (or every n, when n is larger), so it
/// stays within the rounding of that many additions of the sum in order.
void WindowMeans(const double *x, int count, int n, double *out);

/// The choice of the tab "Умножение-деление".
enum class MultiplyDivideChoice {
    ScaleCurrent, ///< RadioButton51 with Edit7
    DivideBySweepRate, ///< RadioButton52
    ScalePotential, ///< RadioButton90 with Edit24
    ScaleImpedance, ///< RadioButton109 with Edit31
    ScaleTime, ///< RadioButton112 with Edit42
};

/// A run of "Умножение-деление", its factor converted before anything changes.
struct MultiplyDivideRun
{
    MultiplyDivideChoice Choice = MultiplyDivideChoice::ScaleCurrent;
    double Factor = 1.0;
    std::string FactorText; ///< for the chosen edit
};

/// Converts the chosen button's factor; the division by the sweep rate reads none.
Result<MultiplyDivideRun> ReadMultiplyDivide(
        MultiplyDivideChoice choice, const std::string &factorText, char separator);
/// The run's pass over each step, for RunEditPass or ComputeEditPass.
EditPass MultiplyDividePass(const MultiplyDivideRun &run);
EditRunSummary RunMultiplyDivide(data::OpenDataStore &store, const ScopeWalk &walk,
        const MultiplyDivideRun &run, const ToolControl &control = {});

/// The choice of the tab "Сдвиг данных".
enum class ShiftChoice {
    AddCurrent, ///< RadioButton61 with Edit17 in the current display unit
    AddPotential, ///< RadioButton62 with Edit18 in the potential display unit
    SubtractFit, ///< RadioButton81, the approximation tab's polynomial or Chebyshev curve
    SubtractMovingAverage, ///< RadioButton85 with Edit20
    SubtractInductance, ///< RadioButton113 with Edit43 in microhenry
};

/// The texts and units the tab "Сдвиг данных" is run with.
struct ShiftInput
{
    ShiftChoice Choice = ShiftChoice::AddCurrent;
    std::string Edit17;
    std::string Edit18;
    std::string Edit20;
    std::string Edit43;
    int CurrentUnit = 0; ///< ComboBox15 item index
    int PotentialUnit = 0; ///< ComboBox16 item index
};

/// A run of "Сдвиг данных" with its values converted (the shift in SI) and the texts written
/// back into the edits it read.
struct ShiftRun
{
    ShiftChoice Choice = ShiftChoice::AddCurrent;
    double Shift = 0.0; ///< A or V
    int Points = 2; ///< the moving average's window, 2..10000
    double Microhenry = 0.0;
    std::string Edit17;
    std::string Edit18;
    std::string Edit20;
    std::string Edit43;
};

Result<ShiftRun> ReadShift(const ShiftInput &input, char separator);
/// The run's pass; `fitted` (the fit and the stores it names) must outlive it.
EditPass ShiftPass(const ShiftRun &run, const FittedCurveSource &fitted);
EditRunSummary RunShift(data::OpenDataStore &store, const ScopeWalk &walk, const ShiftRun &run,
        const FitResults &fit, const FitRanges &ranges, FittedQuantity shown,
        const ToolControl &control = {});

/// A run of "Вычитание R-омического".
struct OhmicDropRun
{
    double Ohm = 0.0;
    std::string Edit16;
    bool AlsoImpedance = true; ///< CheckBox55
};

/// R typed in the resistance display unit (ComboBox21 item index), converted to ohms.
Result<OhmicDropRun> ReadOhmicDrop(
        const std::string &edit16, int resistanceUnit, bool alsoImpedance, char separator);
EditPass OhmicDropPass(const OhmicDropRun &run);
EditRunSummary RunOhmicDrop(data::OpenDataStore &store, const ScopeWalk &walk,
        const OhmicDropRun &run, const ToolControl &control = {});

/// Why a fitted curve changed nothing: the DC diagram shows neither "E(t)" nor "I(t)".
inline constexpr const char *FittedTypeNote =
        "Расчитанная в аппроксимации кривая применяется только к диаграммам E(t) и I(t)";

} // namespace ovalis::processing::tools
