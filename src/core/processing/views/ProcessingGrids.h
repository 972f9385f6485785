#pragma once

#include "core/data/OpenDataStore.h"
#include "core/processing/views/ProcessingUnits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovalis::processing {

/// A data row of the navigation grid: one block and cycle that holds DC points.
struct NavigationRow
{
    int Block = 0;
    int Cycle = 0;

    friend bool operator==(const NavigationRow &, const NavigationRow &) = default;
};

/// The grid's data rows (grid rows 1..size) in block, cycle order; the grid shows at least one
/// row below its header, empty when there is no data.
std::vector<NavigationRow> navigationRows(const data::OpenDataStore &store);

/// How a step cell is painted: in the step's colour, in the chart background, or left as the
/// grid's face (no DC points).
enum class StepCellKind { Shown, Hidden, Empty };

StepCellKind stepCellKind(const data::StepRecord &step);

/// A click on the grid cell (column, row): a step cell of a data row selects its block, cycle and
/// step. True when it did, so the window refreshes the navigator's tree and asks for a redraw.
bool selectNavigationCell(const data::OpenDataStore &store, const std::vector<NavigationRow> &rows,
        int column, int row, data::DataSelection &selection);

/// A double click on the grid cell (column, row): a step cell toggles that step's shown flag, a
/// step header toggles that step in every cycle of every block, a block or cycle cell every step
/// of its cycle; only steps with DC points are toggled (1 becomes 0, anything else 1). A cell of
/// no data row toggles nothing. True when the window must refresh the tree and redraw.
bool toggleNavigationCell(
        data::OpenDataStore &store, const std::vector<NavigationRow> &rows, int column, int row);

struct GridCell
{
    int Column = 0;
    int Row = 0;

    friend bool operator==(const GridCell &, const GridCell &) = default;
};

/// The navigator's selection as the grid's current cell: the first row of the selected block and
/// cycle (the current row stays when none matches) and the step's column.
GridCell syncNavigationGrid(const std::vector<NavigationRow> &rows,
        const data::DataSelection &selection, int currentRow);

/// The data table lists DC points (t, E, I) while the DC chart shows, and impedance points
/// (F, Re, Im) in the impedance-only mode.
enum class DataTableForm { Dc, Ac };

/// The form of this pass, or none when neither chart is shown wide enough to fill the table.
std::optional<DataTableForm> dataTableForm(int chart1Width, int chart3Width, int displayMode);

struct DataTableHeaders
{
    std::optional<std::string> Number; ///< the AC form keeps column 0's header
    std::string First;
    std::string Second;
    std::string Third;
    std::array<std::string, 3> CopyCaptions;
};

DataTableHeaders dataTableHeaders(DataTableForm form, const UnitChoice &units);

/// The active step's points as the table's rows 1..count, in display units rounded to five or
/// six significant digits; an empty table has one empty row. Cells are made on demand, so a
/// step of 800 000 points costs what the visible rows cost.
class DataTableRows
{
public:
    DataTableRows(const data::OpenDataStore &store, const data::DataSelection &selection,
            DataTableForm form, const UnitChoice &units, char separator);

    /// Rows below the header: the point count, or 1 for an empty table.
    int rowCount() const;
    /// The text of row 1..rowCount(), column 0..3.
    std::string cell(int row, int column) const;

    /// The row the table puts its cursor on: the active point of its form.
    int currentRow() const { return m_currentRow; }

    /// A copy button's clipboard text: the header and every row of column 1..3, each line ended
    /// by CR LF.
    std::string copyColumn(int column, const std::string &header) const;

private:
    const data::StepRecord *m_step = nullptr;
    DataTableForm m_form;
    int m_count = 0;
    int m_currentRow = 1;
    std::array<double, 3> m_factors{};
    char m_separator;
};

/// The column pop-up's second label for the data table.
std::string dataColumnPopupCaption(const data::DataSelection &selection);

} // namespace ovalis::processing
