/*
 * Checks the two grids of the processing window through functions that work on the open data and a
 * selection. For the navigation grid, navigationRows lists the block and cycle of each data row,
 * and the click functions translate a column and row through that list into a selection or a
 * change of shown flags. The list must therefore belong to the store it is used with. For the data
 * table, DataTableRows turns the points of the selected step into cell texts in the chosen units
 * and decimal sign.
 */
#include "core/processing/views/ProcessingGrids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovalis::processing {
namespace {

    // Point k, counted from one, holds 0.5 k s, 0.123456789 k V and -2.5e-6 k A; the expected cell
    // texts follow from these numbers.
    data::StepRecord dcStep(int points, std::uint8_t shown = 1)
    {
        data::StepRecord s;
        for (int k = 1; k <= points; ++k)
            s.appendDcPoint(0.5 * k, 0.123456789 * k, -2.5e-6 * k);
        s.Shown = shown;
        return s;
    }

    /// Block 1: cycles 1 and 2 with steps 1 and 4 (cycle 2's step 4 hidden); block 2: cycles 3
    /// and 7 with step 4, and cycle 5 with impedance points only.
    data::OpenDataStore twoBlocks()
    {
        data::OpenDataStore store;
        data::DataBlock first;
        for (int c : {1, 2}) {
            first.step(c, 1) = dcStep(3);
            first.step(c, 4) = dcStep(2, c == 2 ? 0 : 1);
        }
        data::DataBlock second;
        // The flag 7 is neither 0 nor 1, which lets the toggle test show how such a value is
        // treated.
        second.step(3, 4) = dcStep(2, 7);
        second.step(7, 4) = dcStep(2);
        second.step(5, 2).appendAcPoint(1000.0, 1.0, -2.0);
        store.appendBlock(std::move(first));
        store.appendBlock(std::move(second));
        return store;
    }

    TEST(NavigationGrid, RowsCellsClicksAndSync)
    {
        data::OpenDataStore store = twoBlocks();
        const std::vector<NavigationRow> rows = navigationRows(store);
        // Cycle 5 of block 2 gets no row, because its only filled step has impedance points and no
        // DC points.
        EXPECT_EQ(rows, (std::vector<NavigationRow>{{1, 1}, {1, 2}, {2, 3}, {2, 7}}));
        EXPECT_EQ(stepCellKind(store.block(1).step(1, 4)), StepCellKind::Shown);
        EXPECT_EQ(stepCellKind(store.block(1).step(2, 4)), StepCellKind::Hidden);
        EXPECT_EQ(stepCellKind(store.block(2).step(5, 2)), StepCellKind::Empty);

        struct Case
        {
            int column, row;
            bool selects;
            int block, cycle, step;
        };

        // Column 1 holds the cycle number, so step s stands in column s + 1; row 0 is the header,
        // so data row r is element r - 1 of the list.
        const Case cases[] = {
                {5, 3, true, 2, 3, 4}, // step 4 of block 2, cycle 3
                {11, 1, true, 1, 1, 10}, // a step without points is still selected
                {1, 3, false, 9, 9, 9}, // the cycle column
                {5, 0, false, 9, 9, 9}, // the header
                {5, 5, false, 9, 9, 9}, // below the data rows
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.column * 100 + c.row);
            // The nines match none of the expected selections, so a refused click is seen to leave
            // the selection as it was.
            data::DataSelection s{9, 9, 9, 1, 1, 0};
            EXPECT_EQ(selectNavigationCell(store, rows, c.column, c.row, s), c.selects);
            EXPECT_EQ(s.ActiveBlock, c.block);
            EXPECT_EQ(s.ActiveCycle, c.cycle);
            EXPECT_EQ(s.ActiveStep, c.step);
        }

        // Step 4 of cycle 7 maps to column 5, row 4. Cycle 9 has no row, so the row passed in, 3,
        // is kept while the column still follows the step.
        EXPECT_EQ(syncNavigationGrid(rows, {2, 7, 4, 1, 1, 0}, 1), (GridCell{5, 4}));
        EXPECT_EQ(syncNavigationGrid(rows, {2, 9, 2, 1, 1, 0}, 3), (GridCell{3, 3}));
    }

    TEST(NavigationGrid, DoubleClicksToggleEachShownFlagOnItsOwn)
    {
        data::OpenDataStore store = twoBlocks();
        const std::vector<NavigationRow> rows = navigationRows(store);
        auto shown = [&](int b, int c, int s) { return store.block(b).step(c, s).Shown; };

        // The header "4": every step 4 flips, the shown ones hide and the others show.
        store.Selection = {1, 1, 1, 1, 1, 0};
        // The four flags are 1, 0, 7 and 1 in row order before the click. Each is judged by its
        // own value, so the column does not end in one common state.
        EXPECT_TRUE(toggleNavigationCell(store, rows, 5, 0));
        EXPECT_EQ(store.Selection.ActiveStep, 4);
        EXPECT_EQ(shown(1, 1, 4), 0);
        EXPECT_EQ(shown(1, 2, 4), 1);
        EXPECT_EQ(shown(2, 3, 4), 1); // any value but 1 becomes 1
        EXPECT_EQ(shown(2, 7, 4), 0);

        // The cycle number of a row: every step of that cycle with points, the step unchanged.
        EXPECT_TRUE(toggleNavigationCell(store, rows, 1, 2));
        // Row 2 is cycle 2 of block 1. Its step 4 was shown by the header click just before and is
        // hidden again here.
        EXPECT_EQ(store.Selection.ActiveCycle, 2);
        EXPECT_EQ(store.Selection.ActiveStep, 4);
        EXPECT_EQ(shown(1, 2, 1), 0);
        EXPECT_EQ(shown(1, 2, 4), 0);
        EXPECT_EQ(shown(1, 2, 7), 0); // no points: untouched

        // A step cell selects and flips that step alone; a row below the data does nothing.
        EXPECT_TRUE(toggleNavigationCell(store, rows, 2, 3));
        // The click on an empty step still returns true and moves the selection; only the flag is
        // left alone.
        EXPECT_EQ(shown(2, 3, 1), 0); // no points
        EXPECT_EQ(store.Selection.ActiveBlock, 2);
        EXPECT_TRUE(toggleNavigationCell(store, rows, 5, 4));
        EXPECT_EQ(shown(2, 7, 4), 1);
        EXPECT_FALSE(toggleNavigationCell(store, rows, 5, 9));
        EXPECT_EQ(shown(2, 7, 4), 1);

        data::OpenDataStore empty;
        EXPECT_FALSE(toggleNavigationCell(empty, {}, 5, 0));
    }

    TEST(DataTable, FormsHeadersCellsAndCopies)
    {
        // Equal large values choose the Dc form, and 1 with 1 chooses no form at all.
        EXPECT_EQ(dataTableForm(600, 1, 0), DataTableForm::Dc);
        EXPECT_EQ(dataTableForm(300, 300, 2), DataTableForm::Dc);
        EXPECT_EQ(dataTableForm(1, 600, 1), DataTableForm::Ac);
        EXPECT_EQ(dataTableForm(1, 1, 0), std::nullopt);

        const UnitChoice units{2, 1, 2, 4, 3}; // мкА, мВ, мс., КОм
        const DataTableHeaders dc = dataTableHeaders(DataTableForm::Dc, units);
        EXPECT_EQ(dc.Number, "   N");
        EXPECT_EQ(dc.First, " t, мс.");
        EXPECT_EQ(dc.Second, "   E, мВ");
        EXPECT_EQ(dc.Third, "   I, мкА");
        EXPECT_EQ(dc.CopyCaptions[0], "Copy t");
        const DataTableHeaders ac = dataTableHeaders(DataTableForm::Ac, units);
        EXPECT_FALSE(ac.Number);
        EXPECT_EQ(ac.First, " F, Гц");
        EXPECT_EQ(ac.Third, "   Im, КОм");
        EXPECT_EQ(ac.CopyCaptions[2], "Copy Im");

        data::OpenDataStore store = twoBlocks();
        store.block(2).step(5, 2).appendAcPoint(2000.0, 1234.5678, 0.5);
        // The selection's fourth number is the active DC point and sets the current row. Point 2
        // lies at 1 s, shown as 1000 ms, and point 3 carries -7.5e-6 A, shown as -7,5 in мкА.
        const DataTableRows table(store, {1, 1, 1, 2, 1, 0}, DataTableForm::Dc, units, ',');
        EXPECT_EQ(table.rowCount(), 3);
        EXPECT_EQ(table.currentRow(), 2);
        EXPECT_EQ(table.cell(2, 0), "2");
        EXPECT_EQ(table.cell(2, 1), "1000");
        EXPECT_EQ(table.cell(2, 2), "246,914"); // 246.913578 mV to six digits
        EXPECT_EQ(table.cell(3, 3), "-7,5");
        // The heading is copied as given, leading blanks included, and each line ends with CR LF,
        // the last one too.
        EXPECT_EQ(table.copyColumn(3, dc.Third), "   I, мкА\r\n-2,5\r\n-5\r\n-7,5\r\n");

        // In the Ac form the current row follows the active impedance point, here 2, and not the
        // DC point, which is 1. 1234.5678 Ohm becomes 1.23457 in КОм, again six digits.
        const DataTableRows impedance(store, {2, 5, 2, 1, 2, 0}, DataTableForm::Ac, units, '.');
        EXPECT_EQ(impedance.rowCount(), 2);
        EXPECT_EQ(impedance.currentRow(), 2);
        EXPECT_EQ(impedance.cell(2, 1), "2000");
        EXPECT_EQ(impedance.cell(2, 2), "1.23457");

        // No open data, or a selection outside it: the header and one empty row.
        const data::OpenDataStore none;
        const DataTableRows empty(none, {}, DataTableForm::Dc, units, ',');
        EXPECT_EQ(empty.rowCount(), 1);
        EXPECT_EQ(empty.cell(1, 0), "");
        EXPECT_EQ(empty.copyColumn(1, dc.First), " t, мс.\r\n\r\n");
        EXPECT_EQ(
                DataTableRows(store, {3, 1, 1, 1, 1, 0}, DataTableForm::Dc, units, ',').rowCount(),
                1);

        EXPECT_EQ(dataColumnPopupCaption({1, 12, 3, 1, 1, 0}), "Цикл:12, Шаг:3");
    }

    // Asks for single cells at the far end of a step of 800 000 points. The last row lies at 0.5 x
    // 800 000 = 400 000 s, and the row after it reads as an empty text, so a request past the end
    // needs no check by the caller.
    TEST(DataTable, ALongStepIsReadOnlyWhereACellIsAsked)
    {
        data::OpenDataStore store;
        data::DataBlock block;
        block.step(1, 1) = dcStep(800000);
        store.appendBlock(std::move(block));
        const DataTableRows table(store, {1, 1, 1, 1, 1, 0}, DataTableForm::Dc, {}, ',');
        EXPECT_EQ(table.rowCount(), 800000);
        EXPECT_EQ(table.cell(800000, 0), "800000");
        EXPECT_EQ(table.cell(800000, 1), "400000");
        EXPECT_EQ(table.cell(800001, 1), "");
    }

} // namespace
} // namespace ovalis::processing
