#pragma once

#include "core/settings/DisplayUnits.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::device {
class LiveDataStore;
} // namespace ovalis::device

namespace ovalis::live {

constexpr int ReportColumns = 16;
using ReportRow = std::array<std::string, ReportColumns>;

/// How the working charge cell is shown (the display-mode list under the table).
enum class ChargeDisplay { Value = 0, PercentOfPrevious = 1, PercentOfMaximum = 2 };

/// What the live report table is built from besides the store: the window's controls.
struct ReportInputs
{
    bool RowsAreCycles = false; ///< "В строках циклы для выбранного шага"
    std::string CycleText = "1"; ///< diagram 1's cycle field
    std::string StepText = "1"; ///< diagram 1's step field
    std::string WindowStartText = "5"; ///< s
    std::string WindowEndText = "6"; ///< s
    bool WholeTime = false; ///< "Считать за все время"
    ChargeDisplay Charge = ChargeDisplay::Value;
    int ActiveChannel = 1;
    std::int32_t ChannelCount = 1;
    settings::DisplayUnits Units;
    char Separator = ','; ///< the regional decimal mark
};

/// The table as the grid shows it, with the title and the total below it.
struct ReportTable
{
    std::vector<ReportRow> Cells; ///< row 0 the captions, rows 1..100 cycles or 1..10 steps
    std::string Title;
    std::string TotalValue; ///< the experiment's total charge in the charge unit
    std::string TotalUnit;
    std::array<double, 10> StepChargeMaximum{}; ///< step 1..10 is element 0..9, C
};

/// The captions the table shows before its first fill.
ReportRow initialReportCaptions();

/// Builds the report table of the active channel from the store and writes back what it
/// computes: the windowed working charge of every step, the stationary values of the listed
/// steps and the experiment's totals. `captions` are the captions the grid shows now; those a
/// fill does not rewrite stay. A cycle or step field outside 1..100 or 1..10, or holding no
/// number, leaves the rows with their numbers only.
ReportTable BuildReportTable(
        device::LiveDataStore &store, const ReportInputs &inputs, const ReportRow &captions);

/// The working charge between t1 and t2 s: the trapezoids whose both ends lie in the window.
double windowedCharge(const std::vector<float> &t, const std::vector<float> &current,
        std::int32_t count, double t1, double t2);

} // namespace ovalis::live
