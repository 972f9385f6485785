#pragma once

#include "core/data/DataExport.h"
#include "core/live/DiagramPlanner.h"
#include "core/live/LiveUnits.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovalis::device {
class LiveDataStore;
} // namespace ovalis::device

namespace ovalis::live {

/// The report histogram's quantities, in the order of its "Данные" list.
enum class HistogramQuantity {
    PhysicalCycle,
    WorkCharge,
    OcpBefore,
    OcpAfter,
    SettlingPotential,
    SettlingCurrent,
    PointCount,
    WorkTime,
    StationaryPotential,
    StationaryCurrent,
    StationaryPower,
};

/// Its abscissas, in the order of its "По горизонтали" list.
enum class HistogramAbscissa {
    ProgramCycle,
    PhysicalCycle,
    RunTime,
    StationaryPotential,
    StationaryCurrent
};

/// What the histogram chart shows of one step of the active channel: one point per recorded
/// cycle 1..CurrentCycle, with or without data, in display units.
struct HistogramPlan
{
    SeriesPoints Points;
    std::string BottomTitle;
    std::vector<std::string> TitleLines;
};

struct HistogramInputs
{
    int Channel = 1;
    std::string StepText = "1"; ///< diagram 1's step field
    HistogramQuantity Quantity = HistogramQuantity::PhysicalCycle;
    HistogramAbscissa Abscissa = HistogramAbscissa::ProgramCycle;
    bool WholeTime = false; ///< "Считать за все время"
    std::string WindowStartText; ///< the report table's window, as typed
    std::string WindowEndText;
    LiveUnits Units;
};

/// The histogram of a step 1..10; a step field outside 1..10 or holding no number gives an
/// empty histogram with its titles.
HistogramPlan planHistogram(device::LiveDataStore &store, const HistogramInputs &inputs);

/// The step the exports take: the step field read tolerantly, held to 1..10.
int exportStep(const std::string &stepText);

/// The English label of a quantity; the stationary current and power are spelled differently
/// on the clipboard (`forClipboard`) and in the files.
std::string quantityLabel(HistogramQuantity quantity, bool forClipboard);

/// One row of a spreadsheet: columns 1..4, empty when unused.
using SheetRow = data::WorkbookRow;

/// The clipboard text: the label line, then the SI value of every cycle of the step that holds
/// data, each line ended by CR LF.
std::string histogramClipboardText(const device::LiveDataStore &store, int ch,
        const std::string &stepText, HistogramQuantity quantity, char separator);

/// The histogram's text file: six empty lines, the padded abscissa header with the label, an
/// empty line, then "x" + 35 blanks + "value" per cycle with data; CR LF, ASCII.
std::string histogramTextFile(const device::LiveDataStore &store, int ch,
        const std::string &stepText, HistogramQuantity quantity, HistogramAbscissa abscissa,
        char separator);

/// The histogram's sheet: 110 rows of 2 columns, the text headers first, then the numbers.
std::vector<SheetRow> histogramSheet(const device::LiveDataStore &store, int ch,
        const std::string &stepText, HistogramQuantity quantity, HistogramAbscissa abscissa);

/// The rows a column pop-up exports: one cell per row for a table column, or the four columns
/// joined by a tab for the processing window's data table.
std::string columnText(const std::vector<std::string> &rows);

/// The pop-up's sheet of a table column: 110 rows, the column's cells from row 1 in column 1. In
/// both pop-up sheets a cell that reads whole as a number is a number cell.
std::vector<SheetRow> columnSheet(const std::vector<std::string> &cells);

/// The cells of a row of the processing window's data table: the point number and its three
/// values.
using DataTableRow = std::array<std::string, 4>;

/// The pop-up's sheet of the data table: its rows + 5 rows, the table's columns in columns 1..4;
/// from the 65530th grid row on every row is written into row 65530. `incomplete` tells whether
/// 65500 rows or more were written.
std::vector<SheetRow> dataTableSheet(const std::vector<DataTableRow> &table, bool &incomplete);

} // namespace ovalis::live
