#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/ProcessingUnits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// One data row of the navigation grid: a block and a cycle of the open data with DC points.
struct GridRow
{
    std::int32_t Block = 0;
    std::int32_t Cycle = 0;
};

/// The data rows of the navigation grid, in block and cycle order: every cycle 1..100 of the
/// blocks 1..BlockCount that holds DC points in one of its steps. A cycle of impedance points
/// alone gets no row.
std::vector<GridRow> navigationRows(const data::OpenDataStore &store);

/// The grid's rows below its header: the data rows, but at least one (an empty row).
inline int navigationRowCount(const std::vector<GridRow> &rows)
{
    return rows.empty() ? 1 : static_cast<int>(rows.size());
}

/// The step of an open block at (block, cycle, step), or null when a number is 0 or beyond the
/// store: such a cell shows no data.
const data::StepRecord *openStep(const data::OpenDataStore &store, int block, int cycle, int step);

/// How a step cell is painted: in the step's colour, in the chart background, or as the grid.
enum class StepCellLook { Shown, Hidden, Empty };

StepCellLook stepCellLook(const data::StepRecord *step);

/// What the hidden selection panel shows: the block, cycle and step of the last pick in the
/// navigation grid (or the report table) and the point of the last pick in the data table. They
/// are written at those picks only, so they may lag behind a selection moved otherwise.
struct SelectionPanel
{
    std::int32_t Label6 = 0; ///< block
    std::int32_t Label7 = 0; ///< cycle
    std::int32_t Label8 = 0; ///< step
    std::int32_t Label10 = 0; ///< point
};

/// What a pick in the grids changed, for the window to follow (the navigator's tree, a redraw).
enum class GridPick { Nothing, Selection, ShownFlags };

/// A click on grid cell (column, row), row 0 being the header and row r the data row r - 1: a
/// step cell of a data row selects its block, cycle and step, writes the panel and requests a
/// redraw. The header and the block and cycle columns change nothing.
GridPick selectGridCell(data::OpenDataStore &store, const std::vector<GridRow> &rows, int column,
        int row, SelectionPanel &panel);

/// A double click on grid cell (column, row): a step cell toggles that step, a step's header
/// toggles that step in every cycle of every block, a block or cycle cell toggles the ten steps
/// of that cycle; only steps with DC points are toggled, each on its own. Nothing without open
/// blocks.
GridPick doubleClickGridCell(data::OpenDataStore &store, const std::vector<GridRow> &rows,
        int column, int row, SelectionPanel &panel);

/// The shown-on-diagram flag after a toggle: 1 becomes 0, any other value 1.
void toggleShown(data::StepRecord &step);

/// The data row (from 0) of a block and cycle; none when no row holds them.
std::optional<int> gridRowOf(const std::vector<GridRow> &rows, int block, int cycle);

/// The data table's form: DC (t, E, I) while the DC chart shows, AC (F, Re, Im) in the
/// impedance-only mode. None while neither chart is wider than 2 pixels: the table stays.
enum class DataTableForm { Dc, Ac };

std::optional<DataTableForm> dataTableForm(int chart1Width, int chart3Width, int displayMode);

/// The four column headers and the three copy buttons' captions of a form. The AC form keeps
/// the point-number header it had before (`column0Before`).
struct DataTableHeaders
{
    std::array<std::string, 4> Columns;
    std::array<std::string, 3> CopyCaptions;
};

DataTableHeaders dataTableHeaders(
        DataTableForm form, const UnitChoice &units, const std::string &column0Before);

/// The headers the window writes when it is shown, before the first fill.
DataTableHeaders initialDataTableHeaders();

/// The points a data table of the step lists: its DC or AC count, never more than its arrays
/// carry.
int dataTablePointCount(const data::StepRecord &step, DataTableForm form);

/// The text of data cell (row 1.., column 0..3): the point number, then t, E, I (or F, Re, Im)
/// in the display units, rounded to five or six significant digits.
std::string dataTableCell(const data::StepRecord &step, DataTableForm form,
        const ProcessingUnits &units, int row, int column, char separator);

/// A data-table row pick: the active DC and AC points both become `row` (from 1) and the panel
/// shows it; a redraw is requested. The header row changes nothing.
bool selectDataRow(data::OpenDataStore &store, int row, SelectionPanel &panel);

/// The confirmation that a copy button leaves in the status bar.
inline constexpr const char *CopiedToClipboard = " Данные скопированы в буфер обмена";

} // namespace ovalis::processing
