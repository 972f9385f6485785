/*
 * Serves the navigation grid and the data table over the open data store. The grid part lists the
 * cycles that have DC points, and turns a cell into a block, cycle and step; clicks write these to
 * the store's selection, copy them to the panel and request a redraw, and double clicks also flip
 * the shown flags. The row list passed to the click functions must be the one the grid displays,
 * since a row is found by its position alone. The table part chooses a form, its headers and cell
 * texts.
 */
#include "core/processing/NavigationGrid.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/ProcessingPass.h"

#include <algorithm>

namespace ovalis::processing {

namespace {

    // Accepts null, so the result of a failed lookup can be passed straight in.
    bool hasDcPoints(const data::StepRecord *step)
    {
        return step != nullptr && step->DcCount > 0;
    }

    data::StepRecord *openStepForWrite(data::OpenDataStore &store, int block, int cycle, int step)
    {
        // The numbers are checked before the store is asked for the block, and the cycle must
        // exist before its step is taken; the order of the tests matters.
        if (block < 1 || block > store.BlockCount() || !data::isCycle(cycle) || !data::isStep(step)
                || !store.block(block).hasCycle(cycle))
            return nullptr;
        return &store.block(block).step(cycle, step);
    }

    void toggleWithDcPoints(data::StepRecord *step)
    {
        if (hasDcPoints(step))
            toggleShown(*step);
    }

    void showSelection(const data::DataSelection &selection, SelectionPanel &panel)
    {
        panel.Label6 = selection.ActiveBlock;
        panel.Label7 = selection.ActiveCycle;
        panel.Label8 = selection.ActiveStep;
    }

    /// The data row behind grid row `row` (from 1); null for the header and the empty row.
    const GridRow *dataRow(const std::vector<GridRow> &rows, int row)
    {
        // Grid row 0 is the header, so row 3 is element 2. With no data rows the grid still shows
        // row 1, and it gives null here.
        if (row < 1 || row > static_cast<int>(rows.size()))
            return nullptr;
        return &rows[static_cast<std::size_t>(row - 1)];
    }

    int usableAcCount(const data::StepRecord &step)
    {
        // The shortest array sets the limit, and element 0 holds no point. Sizes 11, 11 and 9 with
        // AcCount 12 give 8 points; a negative AcCount gives 0. The cap keeps the cast within int.
        const std::size_t held = std::min({step.F.size(), step.Re.size(), step.Im.size()});
        const int arrays =
                held == 0 ? 0 : static_cast<int>(std::min<std::size_t>(held - 1, 1U << 30));
        return std::clamp(step.AcCount, 0, arrays);
    }

} // namespace

std::vector<GridRow> navigationRows(const data::OpenDataStore &store)
{
    std::vector<GridRow> rows;
    for (int b = 1; b <= store.BlockCount(); ++b) {
        const data::DataBlock &block = store.block(b);
        for (int c = 1; c <= data::MaxCycles; ++c) {
            if (!block.hasCycle(c))
                continue;
            const auto &steps = block.cycle(c).Steps;
            if (std::any_of(steps.begin(), steps.end(),
                        [](const data::StepRecord &s) { return s.DcCount > 0; }))
                rows.push_back({b, c});
        }
    }
    return rows;
}

const data::StepRecord *openStep(const data::OpenDataStore &store, int block, int cycle, int step)
{
    // The numbers travel in a temporary selection so that the lookup is the one used for the
    // active step; the store's own selection is not touched.
    data::DataSelection at;
    at.ActiveBlock = block;
    at.ActiveCycle = cycle;
    at.ActiveStep = step;
    return selectedStep(store, at);
}

StepCellLook stepCellLook(const data::StepRecord *step)
{
    if (!hasDcPoints(step))
        return StepCellLook::Empty;
    // Any value but 1 counts as hidden, in step with toggleShown, which turns such a value into 1.
    return step->Shown == 1 ? StepCellLook::Shown : StepCellLook::Hidden;
}

GridPick selectGridCell(data::OpenDataStore &store, const std::vector<GridRow> &rows, int column,
        int row, SelectionPanel &panel)
{
    // Columns 0 and 1 are block and cycle, so column 2 is step 1 and column MaxSteps + 1 the last
    // step.
    if (column <= 1 || column >= 2 + data::MaxSteps || row <= 0)
        return GridPick::Nothing;
    data::DataSelection &selection = store.Selection;
    // On the empty row the selection stays as it is, but the panel is still rewritten from it and
    // a redraw requested.
    if (const GridRow *picked = dataRow(rows, row); picked && store.BlockCount() > 0) {
        selection.ActiveStep = column - 1;
        selection.ActiveCycle = picked->Cycle;
        selection.ActiveBlock = picked->Block;
    }
    showSelection(selection, panel);
    selection.ProcessingRedrawRequest = 1;
    return GridPick::Selection;
}

GridPick doubleClickGridCell(data::OpenDataStore &store, const std::vector<GridRow> &rows,
        int column, int row, SelectionPanel &panel)
{
    // Row 0 is let through only over the step columns, where it stands for a whole step.
    if (store.BlockCount() == 0 || column < 0 || column >= 2 + data::MaxSteps || row < 0
            || (row == 0 && column <= 1))
        return GridPick::Nothing;
    data::DataSelection &selection = store.Selection;
    const GridRow *picked = dataRow(rows, row);
    // The selection moves before any flag is flipped, because the toggles below take their block
    // and cycle from it.
    if (row > 0 && picked) {
        selection.ActiveCycle = picked->Cycle;
        selection.ActiveBlock = picked->Block;
    }
    if (column > 1) {
        if (row == 0 || picked)
            selection.ActiveStep = column - 1;
        showSelection(selection, panel);
        if (row > 0) {
            toggleWithDcPoints(openStepForWrite(
                    store, selection.ActiveBlock, selection.ActiveCycle, selection.ActiveStep));
        } else {
            // Cycles that a block lacks come back as null and are skipped. Each flag flips by
            // itself, so flags 1, 0, 1 become 0, 1, 0 instead of taking one common value.
            for (int b = 1; b <= store.BlockCount(); ++b)
                for (int c = 1; c <= data::MaxCycles; ++c)
                    toggleWithDcPoints(openStepForWrite(store, b, c, selection.ActiveStep));
        }
    } else {
        showSelection(selection, panel);
        for (int s = 1; s <= data::MaxSteps; ++s)
            toggleWithDcPoints(
                    openStepForWrite(store, selection.ActiveBlock, selection.ActiveCycle, s));
    }
    selection.ProcessingRedrawRequest = 1;
    return GridPick::ShownFlags;
}

void toggleShown(data::StepRecord &step)
{
    step.Shown = step.Shown == 1 ? 0 : 1;
}

std::optional<int> gridRowOf(const std::vector<GridRow> &rows, int block, int cycle)
{
    // The result counts from 0 below the header; add 1 for the row number that the click functions
    // take.
    const auto found = std::find_if(rows.begin(), rows.end(),
            [&](const GridRow &r) { return r.Block == block && r.Cycle == cycle; });
    if (found == rows.end())
        return std::nullopt;
    return static_cast<int>(found - rows.begin());
}

std::optional<DataTableForm> dataTableForm(int chart1Width, int chart3Width, int displayMode)
{
    // The impedance form is filled after the DC form, so it wins when both charts show.
    if (chart3Width > 2 && displayMode == 1)
        return DataTableForm::Ac;
    if (chart1Width > 2)
        return DataTableForm::Dc;
    return std::nullopt;
}

DataTableHeaders dataTableHeaders(
        DataTableForm form, const UnitChoice &units, const std::string &column0Before)
{
    const ProcessingUnits names = processingUnits(units);
    if (form == DataTableForm::Ac)
        return {{column0Before, " F, Гц", "   Re, " + names.ImpedanceName,
                        "   Im, " + names.ImpedanceName},
                {"Copy F", "Copy Re", "Copy Im"}};
    // The time caption comes from `dataTableTimeName`, not from `names.TimeName` as the chart
    // readouts have it.
    return {{"   N", " t, " + dataTableTimeName(units.ComboBox18), "   E, " + names.PotentialName,
                    "   I, " + names.CurrentName},
            {"Copy t", "Copy E", "Copy I"}};
}

DataTableHeaders initialDataTableHeaders()
{
    return {{"N", "t, c.", "E, B", "I, A"}, {"Copy t", "Copy E", "Copy I"}};
}

int dataTablePointCount(const data::StepRecord &step, DataTableForm form)
{
    return form == DataTableForm::Dc ? usableDcCount(step) : usableAcCount(step);
}

std::string dataTableCell(const data::StepRecord &step, DataTableForm form,
        const ProcessingUnits &units, int row, int column, char separator)
{
    // This check guards the array reads below: `row` is used directly as the index because points
    // start at element 1, and `column` less one picks the series.
    if (row < 1 || row > dataTablePointCount(step, form) || column < 0 || column > 3)
        return {};
    const auto k = static_cast<std::size_t>(row);
    if (column == 0)
        return std::to_string(row);
    double value = 0.0;
    if (form == DataTableForm::Dc) {
        const double factors[] = {units.Time, units.Potential, units.Current};
        const std::vector<double> *series[] = {&step.T, &step.E, &step.I};
        value = (*series[column - 1])[k] * factors[column - 1];
    } else {
        // Frequency has the factor 1 and is shown as stored; only Re and Im follow the impedance
        // unit.
        const double factors[] = {1.0, units.Impedance, units.Impedance};
        const std::vector<double> *series[] = {&step.F, &step.Re, &step.Im};
        value = (*series[column - 1])[k] * factors[column - 1];
    }
    return common::FloatToText(common::RoundSignificant5(value), separator);
}

bool selectDataRow(data::OpenDataStore &store, int row, SelectionPanel &panel)
{
    if (row <= 0)
        return false;
    // Both points are set because the row number does not say which form the table shows.
    store.Selection.ActivePoint = row;
    store.Selection.ActiveAcPoint = row;
    panel.Label10 = row;
    store.Selection.ProcessingRedrawRequest = 1;
    return true;
}

} // namespace ovalis::processing
