#pragma once

#include "core/common/Result.h"
#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingUnits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::processing {

/// The time window that stands for the whole step ("Считать за все время").
inline constexpr double WholeStepWindowEnd = 999999999.0;

/// The range ratio of a step whose current range is exactly zero.
inline constexpr double FlatCurrentRatio = 999999.0;

/// The maxima and minima of E and I kept for a time window that holds no point of the step.
inline constexpr double EmptyWindowMaximum = -99999999.0;
inline constexpr double EmptyWindowMinimum = 99999999.0;

/// What the special parameter is computed over (ComboBox22).
enum class SpecialOperand { Potential, Current, Power };

/// How it is computed (ComboBox23).
enum class SpecialOperator { TimeIntegral, TimeSlope, Mean, Maximum, Minimum, MaximumRange };

/// The quantity the bounds are compared with (ComboBox24).
enum class BoundQuantity { Potential, Current, Time };

/// The integral's baseline.
enum class SpecialBaseline {
    Zero, ///< RadioButton37 "Равна нулю"
    Level, ///< RadioButton38 "Линия на уровне"
    BetweenBounds, ///< RadioButton39 "Линия, соединяющая границы расчета"
    SelectionStart, ///< RadioButton40 "Линия на уровне начала выборки"
    SelectionEnd, ///< RadioButton41 "Линия на уровне конца выборки"
};

/// Which points inside the bounds are taken.
enum class SpecialSelection {
    FromStart, ///< RadioButton35: the first run, scanned forwards
    FromEnd, ///< RadioButton36: the last run, scanned backwards
    WholeStep, ///< RadioButton45: every point inside the bounds
};

/// Which side of the baseline the integral adds.
enum class SpecialSide {
    Above, ///< RadioButton42
    Below, ///< RadioButton43
    All, ///< RadioButton44
};

/// The special parameter's settings, with the bounds and the level in SI units.
struct SpecialParameterSettings
{
    SpecialOperand Operand = SpecialOperand::Potential;
    SpecialOperator Operator = SpecialOperator::TimeIntegral;
    BoundQuantity Bound = BoundQuantity::Time;
    double Low = 0.0;
    double High = 0.0;
    SpecialBaseline Baseline = SpecialBaseline::Zero;
    double Level = 0.0;
    SpecialSelection Selection = SpecialSelection::FromStart;
    SpecialSide Side = SpecialSide::All;
};

/// What the engine reads for every step: the time window in seconds and the special parameter.
struct StepReportSettings
{
    double T1 = 0.0;
    double T2 = WholeStepWindowEnd;
    SpecialParameterSettings Special;
};

/// The report controls as the window holds them: typed texts in display units.
struct StepReportControls
{
    std::string Edit25; ///< time window start, s
    std::string Edit26; ///< time window end, s
    bool CheckBox61 = false; ///< "Считать за все время"
    UnitChoice Units;
    SpecialOperand ComboBox22 = SpecialOperand::Potential;
    SpecialOperator ComboBox23 = SpecialOperator::TimeIntegral;
    BoundQuantity ComboBox24 = BoundQuantity::Time;
    std::string Edit8; ///< lower bound, in the bound quantity's display unit
    std::string Edit9; ///< upper bound
    std::string Edit10; ///< baseline level, in the operand's display unit
    SpecialBaseline Baseline = SpecialBaseline::Zero;
    SpecialSelection Selection = SpecialSelection::FromStart;
    SpecialSide Side = SpecialSide::All;
};

/// Converts the controls to SI settings. A text that is no number gives its conversion message;
/// the level is read only for the baselines that use it.
Result<StepReportSettings> readStepReportSettings(
        const StepReportControls &controls, char separator);

/// One interval of the integral for the hatch: point Index and its neighbour in scan direction,
/// with the baseline at both; Added when the interval counted for the chosen side.
struct HatchSegment
{
    int Index = 0;
    int Neighbour = 0;
    double Base = 0.0;
    double NeighbourBase = 0.0;
    bool Added = false;
};

/// What the special parameter's figure is drawn from, for the selected step.
struct SpecialParameterFigure
{
    bool Computed = false; ///< the selected step was computed in this pass
    std::vector<int> SelectedPoints; ///< the points inside the bounds, in scan order
    int First = 0; ///< first and last selected point in scan order; 0 when none
    int Last = 0;
    int Count = 0;
    int MaxIndex = 0; ///< 0 when no point was selected
    int MinIndex = 0;
    double Maximum = 0.0;
    double Minimum = 0.0;
    double Level = 0.0; ///< the baseline level the integral used
    double BaselineSlope = 0.0; ///< the line between the bounds, else 0
    double BaselineIntercept = 0.0;
    std::vector<HatchSegment> Hatch;
    double Slope = 0.0; ///< the slope operator's line
    double Intercept = 0.0;
    double Value = 0.0;
};

/// Fills one step's record from its DC points: copies of its attributes, the time-window
/// statistics, the stationary values over the last second and the special parameter. A step
/// without DC points leaves the record as it was. Reads the arrays only at indices 0..n, however
/// short they are; `figure`, when given, receives the special parameter's figure.
void ComputeStepReport(const data::StepRecord &step, std::int32_t physicalCycle,
        const StepReportSettings &settings, data::StepReportRecord &record,
        SpecialParameterFigure *figure = nullptr);

/// The step of the store: a block, cycle or step number outside the open data computes nothing.
void ComputeStepReport(data::OpenDataStore &store, int block, int cycle, int step,
        const StepReportSettings &settings, SpecialParameterFigure *figure = nullptr);

/// Every record of a block, steps 1..10 outside, cycles 1..100 inside; the figure is taken from
/// the selected step.
void ComputeBlockReports(data::OpenDataStore &store, int block, const StepReportSettings &settings,
        const data::DataSelection &selection, SpecialParameterFigure *figure = nullptr);

} // namespace ovalis::processing
