/*
 * Backs two tables of the processing window: a navigation grid of blocks, cycles and steps, and a
 * data table of the active step's points. The rows built from the store turn a clicked cell into a
 * block and cycle, and the same rows turn the selection back into a current cell. Grid row 0 is
 * the header and data rows count from 1, so a row number is always one more than its index in the
 * vector. For the data table, the form is chosen first, then the headers and the rows are built
 * from that form and the same unit choice, so that captions and scaled values agree.
 */
#include "core/processing/views/ProcessingGrids.h"

#include "core/common/NumericHelpers.h"
#include "core/data/StepWalk.h"
#include "core/processing/views/ProcessingPass.h"

#include <algorithm>

namespace ovalis::processing {

namespace {

    void toggle(data::StepRecord &step)
    {
        if (step.DcCount > 0)
            step.Shown = step.Shown == 1 ? 0 : 1;
    }

    const NavigationRow *dataRow(const std::vector<NavigationRow> &rows, int row)
    {
        // Row 0 is the header and gives null like a row past the end. The result points into the
        // caller's vector, so it must not outlive a change to that vector.
        if (row < 1 || row > static_cast<int>(rows.size()))
            return nullptr;
        return &rows[static_cast<std::size_t>(row - 1)];
    }

} // namespace

std::vector<NavigationRow> navigationRows(const data::OpenDataStore &store)
{
    std::vector<NavigationRow> rows;
    // A cycle is one row, however many of its steps hold points.
    data::forEachStep(store, [&rows](int b, int c, int, const data::StepRecord &step) {
        const NavigationRow row{b, c};
        // Comparing with the last row alone removes duplicates only because the walk visits all
        // steps of a cycle one after another. Steps without DC points are passed over, so a cycle
        // with none gets no row.
        if (step.DcCount > 0 && (rows.empty() || rows.back() != row))
            rows.push_back(row);
    });
    return rows;
}

StepCellKind stepCellKind(const data::StepRecord &step)
{
    // The count is tested before the flag, so a step flagged as shown but without DC points is
    // still Empty.
    if (step.DcCount <= 0)
        return StepCellKind::Empty;
    return step.Shown == 1 ? StepCellKind::Shown : StepCellKind::Hidden;
}

bool selectNavigationCell(const data::OpenDataStore &store, const std::vector<NavigationRow> &rows,
        int column, int row, data::DataSelection &selection)
{
    const NavigationRow *r = dataRow(rows, row);
    // Columns 0 and 1 hold the block and cycle, and columns 2 to 11 hold steps 1 to 10, so column
    // 5 selects step 4. On a refusal the selection is left untouched.
    if (column < 2 || column > 11 || r == nullptr || store.BlockCount() == 0)
        return false;
    selection.ActiveStep = column - 1;
    selection.ActiveCycle = r->Cycle;
    selection.ActiveBlock = r->Block;
    return true;
}

bool toggleNavigationCell(
        data::OpenDataStore &store, const std::vector<NavigationRow> &rows, int column, int row)
{
    if (store.BlockCount() == 0 || column < 0 || column > 11 || row < 0)
        return false;
    data::DataSelection &selection = store.Selection;
    // In the header row only the active step changes; the active block and cycle stay. Column 4,
    // for example, flips step 3 wherever it has DC points.
    if (row == 0) {
        if (column < 2)
            return false;
        selection.ActiveStep = column - 1;
        data::forEachStep(store, [column](int, int, int s, data::StepRecord &step) {
            if (s == column - 1)
                toggle(step);
        });
        return true;
    }
    // A row below the data addresses no step: toggling the old selection instead would hide a
    // step the user did not point at.
    const NavigationRow *r = dataRow(rows, row);
    // The rows are a separate list from the store, so the block number is checked before it is
    // used to address a block.
    if (r == nullptr || r->Block > store.BlockCount())
        return false;
    selection.ActiveBlock = r->Block;
    selection.ActiveCycle = r->Cycle;
    data::CycleRecord &cycle = store.block(r->Block).cycle(r->Cycle);
    if (column >= 2) {
        selection.ActiveStep = column - 1;
        toggle(cycle.step(column - 1));
    } else {
        // Each step is flipped on its own, not set to a common state: a cycle with steps shown,
        // hidden, shown becomes hidden, shown, hidden. The active step stays as it was.
        for (data::StepRecord &step : cycle.Steps)
            toggle(step);
    }
    return true;
}

GridCell syncNavigationGrid(const std::vector<NavigationRow> &rows,
        const data::DataSelection &selection, int currentRow)
{
    // The inverse of the column minus 1 used for clicks. With rows (1,1), (1,2), (2,1) and block
    // 2, cycle 1, step 3 selected, the result is column 4, row 3.
    GridCell cell{selection.ActiveStep + 1, currentRow};
    const auto it = std::find(
            rows.begin(), rows.end(), NavigationRow{selection.ActiveBlock, selection.ActiveCycle});
    if (it != rows.end())
        cell.Row = static_cast<int>(it - rows.begin()) + 1;
    return cell;
}

std::optional<DataTableForm> dataTableForm(int chart1Width, int chart3Width, int displayMode)
{
    // A collapsed chart has width 1, so a width above 2 means the chart is really open. The
    // impedance form is tried first; in mode 1 with a collapsed impedance chart, the DC form can
    // still be chosen.
    if (chart3Width > 2 && displayMode == 1)
        return DataTableForm::Ac;
    if (chart1Width > 2)
        return DataTableForm::Dc;
    return std::nullopt;
}

DataTableHeaders dataTableHeaders(DataTableForm form, const UnitChoice &units)
{
    const ProcessingUnits u = processingUnits(units);
    DataTableHeaders h;
    if (form == DataTableForm::Dc) {
        h.Number = "   N";
        h.First = " t, " + dataTableTimeName(units.ComboBox18);
        h.Second = "   E, " + u.PotentialName;
        h.Third = "   I, " + u.CurrentName;
        h.CopyCaptions = {"Copy t", "Copy E", "Copy I"};
    } else {
        h.First = " F, Гц";
        h.Second = "   Re, " + u.ImpedanceName;
        h.Third = "   Im, " + u.ImpedanceName;
        h.CopyCaptions = {"Copy F", "Copy Re", "Copy Im"};
    }
    return h;
}

// Keeps a pointer to the selected step instead of copying its points, so the store must outlive
// this object and the step must stay in place while cells are read.
DataTableRows::DataTableRows(const data::OpenDataStore &store, const data::DataSelection &selection,
        DataTableForm form, const UnitChoice &units, char separator)
    : m_form(form),
      m_separator(separator)
{
    const ProcessingUnits u = processingUnits(units);
    m_step = selectedStep(store, selection);
    if (form == DataTableForm::Dc) {
        m_factors = {u.Time, u.Potential, u.Current};
        m_currentRow = selection.ActivePoint;
        if (m_step != nullptr)
            m_count = data::DcPoints(*m_step);
    } else {
        // Frequency has a factor of 1 because it is shown as stored; both impedance parts share
        // one factor.
        m_factors = {1.0, u.Impedance, u.Impedance};
        m_currentRow = selection.ActiveAcPoint;
        if (m_step != nullptr) {
            // The series are indexed from 1, so the last usable index is one less than the
            // shortest length. With lengths 6, 6 and 5 and an AcCount of 8, the count becomes 4,
            // which keeps cell() inside all three series.
            const std::size_t held =
                    std::min({m_step->F.size(), m_step->Re.size(), m_step->Im.size()});
            m_count = std::clamp(m_step->AcCount, 0, held == 0 ? 0 : static_cast<int>(held - 1));
        }
    }
    // An empty step is treated like no step, so cell() answers with empty text for the single row
    // that rowCount() still reports.
    if (m_count == 0)
        m_step = nullptr;
}

int DataTableRows::rowCount() const
{
    return std::max(m_count, 1);
}

std::string DataTableRows::cell(int row, int column) const
{
    if (m_step == nullptr || row < 1 || row > m_count || column < 0 || column > 3)
        return {};
    if (column == 0)
        return common::FloatToText(row, m_separator);
    // The row number is the series index itself, without subtracting 1, because points start at
    // index 1.
    const auto i = static_cast<std::size_t>(row);
    const std::vector<double> *series = nullptr;
    if (m_form == DataTableForm::Dc)
        series = column == 1 ? &m_step->T : column == 2 ? &m_step->E : &m_step->I;
    else
        series = column == 1 ? &m_step->F : column == 2 ? &m_step->Re : &m_step->Im;
    // Column 0 has no factor, so columns 1 to 3 use factors 0 to 2. Rounding comes after scaling,
    // so the significant digits are those of the displayed unit.
    const double value = (*series)[i] * m_factors[static_cast<std::size_t>(column - 1)];
    return common::FloatToText(common::RoundSignificant5(value), m_separator);
}

std::string DataTableRows::copyColumn(int column, const std::string &header) const
{
    std::string text = header + "\r\n";
    // An empty table yields the header and one blank line, because rowCount() is at least 1.
    for (int r = 1; r <= rowCount(); ++r)
        text += cell(r, column) + "\r\n";
    return text;
}

std::string dataColumnPopupCaption(const data::DataSelection &selection)
{
    return "Цикл:" + std::to_string(selection.ActiveCycle)
            + ", Шаг:" + std::to_string(selection.ActiveStep);
}

} // namespace ovalis::processing
