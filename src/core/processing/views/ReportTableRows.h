#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingUnits.h"
#include "core/processing/views/StepReport.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovalis::processing {

/// Columns 0..34 of the report table; column 0 holds the row number.
inline constexpr int ReportColumnCount = 35;
/// The stored column flags; flag i belongs to column i + 1.
inline constexpr int ReportFlagCount = 50;
/// Percentage slots of a block's step: working charge, energy, polarisation resistance, the five
/// potential and the five current quantities, the range ratio.
inline constexpr int ReportMaximaCount = 14;

using ReportColumnFlags = std::array<std::uint8_t, ReportFlagCount>;
using ReportMaxima = std::array<double, ReportMaximaCount>;

/// ComboBox25: how the blue columns are shown.
enum class ReportValueMode { Value = 0, PercentOfPrevious = 1, PercentOfMaximum = 2 };

/// RadioButton28 (rows are the cycles of the active step) or RadioButton29 (rows are the steps
/// of the active cycle).
enum class ReportRowMode { Cycles = 0, Steps = 1 };

enum class ReportHeaderColour { Plain, Blue, Red };

/// What the report table reads besides the records: the window's units and choices.
struct ReportTableSettings
{
    UnitChoice Units;
    ReportValueMode Mode = ReportValueMode::Value;
    SpecialOperand ComboBox22 = SpecialOperand::Potential;
    SpecialOperator ComboBox23 = SpecialOperator::TimeIntegral;
    char Separator = ',';
};

/// The state without a stored one: rows are cycles, the window 25..26 s, the whole-step box off.
struct ReportTableDefaults
{
    ReportRowMode Rows = ReportRowMode::Cycles;
    std::string Edit25 = "25";
    std::string Edit26 = "26";
    bool CheckBox61 = false;
    ReportValueMode ComboBox25 = ReportValueMode::Value;
};

/// The header row and the value cells of one table row, columns 0..34 (column 0 is the row
/// number's and stays empty here).
struct ReportRowTexts
{
    std::array<std::string, ReportColumnCount> Headers;
    std::array<std::string, ReportColumnCount> Cells;
    bool EmptyWindow = false; ///< the time window holds no point of the step
};

/// What the first shown time-window cell of a step says when the window holds none of its
/// points; the other window cells stay empty.
inline constexpr std::string_view EmptyWindowText = "нет точек в окне";

/// The fourteen percentage quantities of a record, in slot order, SI units.
ReportMaxima reportPercentQuantities(const data::StepReportRecord &record);

/// A percentage quantity as a user reads it; none where the record keeps a stand-in instead of
/// a result.
using ShownQuantity = std::optional<double>;
using ShownReportQuantities = std::array<ShownQuantity, ReportMaximaCount>;

/// Whether the record's time-window quantities were computed over no point (its maxima and
/// minima are the engine's starting values).
bool reportWindowEmpty(const data::StepReportRecord &record);

/// The fourteen quantities as shown: none for each when the window held no point, for a slope or
/// polarisation resistance whose least squares had no solution (LeastSquaresSentinel) and for
/// the range ratio of a flat current (FlatCurrentRatio).
ShownReportQuantities shownReportQuantities(const data::StepReportRecord &record);

/// The columns 2 and 15..27 whose values are computed over the time window.
bool isTimeWindowColumn(int column);

/// The largest absolute value of each slot over cycles 1..100 of `step` in `block`. Records of
/// steps that hold no DC points now are stale and never read.
ReportMaxima ReportColumnMaxima(const data::OpenDataStore &store, int block, int step);

/// The record of (block, cycle, step) when that step holds DC points now, else none.
const data::StepReportRecord *liveReportRecord(
        const data::OpenDataStore &store, int block, int cycle, int step);

/// The row of (block, cycle, step): none for a block below 1 or a step without DC points (the
/// row stays empty). The previous cycle's record is the reference of mode 1 (0 when it is
/// missing or stale), the maxima that of mode 2.
std::optional<ReportRowTexts> FormatReportRow(const data::OpenDataStore &store, int block,
        int cycle, int step, const ReportMaxima &maxima, const ReportTableSettings &settings);

/// The same from a record alone; `previous` is null when there is no usable reference.
ReportRowTexts formatReportRecord(const data::StepReportRecord &record,
        const data::StepReportRecord *previous, const ReportMaxima &maxima,
        const ReportTableSettings &settings);

/// Column 28's header: the special parameter's name and unit, with the time unit of the
/// integral or of the slope.
std::string specialParameterColumnHeader(
        SpecialOperand operand, SpecialOperator op, const UnitChoice &units);

/// The energy unit by the current unit's item: "Дж" .. "пДж".
std::string energyUnitName(const UnitChoice &units);

/// The factor that turns the special parameter's SI value into column 28's unit.
double specialParameterFactor(SpecialOperand operand, SpecialOperator op, const UnitChoice &units);

/// Blue for the percentage columns (2, 15..27), red for the special parameter's (28).
ReportHeaderColour reportHeaderColour(int column);

/// True for a column that follows the value mode.
bool isPercentColumn(int column);

/// Forces the flags of the special parameter and the completion text, as every resize does.
void forceReportColumnFlags(ReportColumnFlags &flags);

/// Whether column 1..34 is shown (the flags already forced).
bool reportColumnShown(const ReportColumnFlags &flags, int column);

/// Label36: which table is shown.
std::string reportTableCaption(
        ReportRowMode rows, int shownNumber, int block, std::string_view blockName);

/// The hint of ComboBox25 for a value mode.
std::string_view reportValueModeHint(ReportValueMode mode);

/// The current row after the row-mode switch: a from the cycle or step label, clamped into
/// 1..rowCount - 1.
int reportRowAfterModeSwitch(int a, int rowCount);

/// The whole table of one redraw: rows 1..100 (cycles of the shown step) or 1..10 (steps of the
/// shown cycle); a row without DC points stays empty.
struct ReportTableFill
{
    ReportRowMode Rows = ReportRowMode::Cycles;
    int RowCount = 101; ///< with the header row
    std::optional<int> CurrentRow; ///< set when a cycle is active
    std::string Corner; ///< cell (0, 0): "Цикл" or "Шаг"
    std::string Caption; ///< Label36
    std::vector<std::optional<ReportRowTexts>> Lines; ///< index = row; index 0 unused
};

/// FillReportTable: computes every record of the active block through the engine (the
/// selected step's figure into `figure`), then the rows. `shownNumber` is the step (rows are
/// cycles) or the cycle (rows are steps) that the labels show.
ReportTableFill FillReportTable(data::OpenDataStore &store, ReportRowMode rows, int shownNumber,
        const StepReportSettings &engine, const ReportTableSettings &settings,
        SpecialParameterFigure *figure = nullptr);

/// Writes EmptyWindowText into the first time-window column that `flags` show, in every row
/// whose window holds no point.
void sayEmptyWindows(ReportTableFill &fill, const ReportColumnFlags &flags);

/// How the grid paints a data cell.
struct ReportCellPaint
{
    bool Painted = false; ///< false: the grid's own drawing (no active block, cycle or step)
    bool Shown = false; ///< text in the step's palette colour on the work-area colour; else
                        ///< grey on the button face
    std::uint8_t ColourIndex = 0;
    bool CurrentRow = false; ///< light blue background
};

ReportCellPaint reportCellPaint(
        const data::OpenDataStore &store, ReportRowMode rows, int row, int currentRow);

/// A click on a row: the row's cycle or step becomes active; false for the header or a row
/// outside the table, which changes nothing.
bool applyReportRowClick(data::DataSelection &selection, ReportRowMode rows, int row);

/// The shortest general text of a displayed number: rounded to five significant digits.
std::string reportNumberText(double value, char separator);

} // namespace ovalis::processing
