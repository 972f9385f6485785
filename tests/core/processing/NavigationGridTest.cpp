/*
 * Checks the navigation grid and the data table without a window: the functions take a store and a
 * clicked column and row, and tests look at the selection, the panel labels and the shown flags
 * afterwards. navigationRows lists the block and cycle pairs with DC points, and the click
 * functions use that list to find what was hit. Row 0 is the header and columns 0 and 1 hold block
 * and cycle, so step s sits in column s + 1 and list entry k in grid row k + 1. A click that picks
 * something also requests a redraw.
 */
#include "core/processing/NavigationGrid.h"

#include "support/StepFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovalis::processing {
namespace {

    /// Block 1: cycle 1 (steps 1 and 2 shown), cycle 2 (step 3 hidden, step 4 with the flag 2),
    /// cycle 4 with impedance points only. Block 2: cycles 3 and 7 only, step 2 shown in each.
    data::OpenDataStore storeWithGaps()
    {
        data::OpenDataStore store;
        data::DataBlock first;
        // Takes a number and not a bool so that a flag of 2 can be stored, which is neither hidden
        // nor shown by the usual values.
        auto dc = [](std::uint8_t shown) {
            data::StepRecord s = test::dcStep({0.1, 0.2}, {1e-3, 2e-3});
            s.Shown = shown;
            return s;
        };
        first.step(1, 1) = dc(1);
        first.step(1, 2) = dc(1);
        first.step(2, 3) = dc(0);
        first.step(2, 4) = dc(2);
        first.step(4, 1) = test::acStep({1000.0}, {10.0}, {-5.0});
        data::DataBlock second;
        second.step(3, 2) = dc(1);
        second.step(7, 2) = dc(1);
        // The order of appending gives the blocks their numbers 1 and 2.
        store.appendBlock(std::move(first));
        store.appendBlock(std::move(second));
        return store;
    }

    // Reads through a const store, so a check does not go through the non-const step() with which
    // storeWithGaps makes its steps.
    std::uint8_t shown(const data::OpenDataStore &store, int b, int c, int s)
    {
        return store.block(b).step(c, s).Shown;
    }

    TEST(NavigationGrid, RowsListCyclesWithDcPointsOnly)
    {
        const data::OpenDataStore store = storeWithGaps();
        const std::vector<GridRow> rows = navigationRows(store);
        ASSERT_EQ(rows.size(), 4U);
        // Cycle 4 of block 1 has no DC points and gets no row, so a row number cannot be taken for
        // a cycle number.
        const int expected[][2] = {{1, 1}, {1, 2}, {2, 3}, {2, 7}};
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].Block, expected[k][0]);
            EXPECT_EQ(rows[k].Cycle, expected[k][1]);
        }
        // The result counts from 0 in the list; in the grid this entry is row 4, below the header.
        EXPECT_EQ(gridRowOf(rows, 2, 7), 3);
        EXPECT_EQ(gridRowOf(rows, 1, 4), std::nullopt);
        // With no data rows the header row still counts.
        EXPECT_EQ(navigationRowCount({}), 1);
        EXPECT_TRUE(navigationRows(data::OpenDataStore{}).empty());
    }

    TEST(NavigationGrid, CellLooksAndStepsOutsideTheStore)
    {
        const data::OpenDataStore store = storeWithGaps();
        EXPECT_EQ(stepCellLook(openStep(store, 1, 1, 1)), StepCellLook::Shown);
        EXPECT_EQ(stepCellLook(openStep(store, 1, 2, 3)), StepCellLook::Hidden);
        // Just the value 1 counts as shown, so the flag 2 looks hidden like 0. The next step
        // exists, but without DC points its cell is empty.
        EXPECT_EQ(stepCellLook(openStep(store, 1, 2, 4)), StepCellLook::Hidden);
        EXPECT_EQ(stepCellLook(openStep(store, 1, 4, 1)), StepCellLook::Empty);
        // One index at a time leaves its range: blocks 0 and 3, cycles 0 and 101, steps 0 and 11.
        // The answer is a null pointer, which the caller has to check.
        for (const auto &[b, c, s] :
                {std::tuple{0, 1, 1}, {3, 1, 1}, {1, 0, 1}, {1, 101, 1}, {1, 1, 0}, {1, 1, 11}})
            EXPECT_EQ(openStep(store, b, c, s), nullptr) << b << ' ' << c << ' ' << s;
    }

    TEST(NavigationGrid, ClickSelectsOnlyStepCellsOfDataRows)
    {
        struct Case
        {
            int column, row;
            GridPick pick;
            int block, cycle, step; ///< the selection afterwards, from 9/9/9
        };

        // Column 5 in row 3 is step 4 of the third list entry, block 2 cycle 3. A click below the
        // data rows still counts as a pick: the selection stays as it was, and the panel is filled
        // from it.
        const Case cases[] = {
                {5, 3, GridPick::Selection, 2, 3, 4}, {2, 1, GridPick::Selection, 1, 1, 1},
                {11, 4, GridPick::Selection, 2, 7, 10},
                {5, 0, GridPick::Nothing, 9, 9, 9}, // header
                {1, 2, GridPick::Nothing, 9, 9, 9}, // cycle column
                {0, 2, GridPick::Nothing, 9, 9, 9}, // block column
                {5, 9, GridPick::Selection, 9, 9, 9}, // below the data rows
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.column << ',' << c.row);
            data::OpenDataStore store = storeWithGaps();
            // No case picks 9/9/9, so an untouched selection can be told from a changed one.
            store.Selection = {9, 9, 9, 1, 1, 0};
            SelectionPanel panel;
            EXPECT_EQ(selectGridCell(store, navigationRows(store), c.column, c.row, panel), c.pick);
            EXPECT_EQ(store.Selection.ActiveBlock, c.block);
            EXPECT_EQ(store.Selection.ActiveCycle, c.cycle);
            EXPECT_EQ(store.Selection.ActiveStep, c.step);
            const bool picked = c.pick != GridPick::Nothing;
            EXPECT_EQ(store.Selection.ProcessingRedrawRequest, picked ? 1 : 0);
            EXPECT_EQ(panel.Label6, picked ? c.block : 0);
            EXPECT_EQ(panel.Label8, picked ? c.step : 0);
        }
    }

    TEST(NavigationGrid, DoubleClicksToggleEachStepWithDcPoints)
    {
        {
            SCOPED_TRACE("step cell");
            data::OpenDataStore store = storeWithGaps();
            SelectionPanel panel;
            const auto rows = navigationRows(store);
            EXPECT_EQ(doubleClickGridCell(store, rows, 4, 2, panel), GridPick::ShownFlags);
            EXPECT_EQ(shown(store, 1, 2, 3), 1);
            EXPECT_EQ(doubleClickGridCell(store, rows, 5, 2, panel), GridPick::ShownFlags);
            EXPECT_EQ(shown(store, 1, 2, 4), 1); // 2 is no "shown": it becomes 1
            // Column 6 is step 5, which has no DC points. The click still moves the selection
            // there and reports ShownFlags, although no flag changes.
            EXPECT_EQ(doubleClickGridCell(store, rows, 6, 2, panel), GridPick::ShownFlags);
            EXPECT_EQ(shown(store, 1, 2, 5), 0); // no DC points: untouched
            EXPECT_EQ(store.Selection.ActiveStep, 5);
            EXPECT_EQ(panel.Label7, 2);
            // The request is a flag and not a counter: three double clicks leave it at 1.
            EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
        }
        {
            SCOPED_TRACE("header of step 2");
            data::OpenDataStore store = storeWithGaps();
            store.Selection = {1, 2, 7, 1, 1, 0};
            SelectionPanel panel;
            // Column 3 in the header stands for step 2 of the listed cycles. The three that have
            // DC points there go from 1 to 0, and cycle 2 of block 1 has nothing to switch. In the
            // selection just the step changes, from 7 to 2.
            EXPECT_EQ(doubleClickGridCell(store, navigationRows(store), 3, 0, panel),
                    GridPick::ShownFlags);
            EXPECT_EQ(shown(store, 1, 1, 2), 0);
            EXPECT_EQ(shown(store, 2, 3, 2), 0);
            EXPECT_EQ(shown(store, 2, 7, 2), 0);
            EXPECT_EQ(shown(store, 1, 1, 1), 1);
            EXPECT_EQ((std::array{store.Selection.ActiveBlock, store.Selection.ActiveCycle,
                              store.Selection.ActiveStep}),
                    (std::array{1, 2, 2}));
            EXPECT_FALSE(store.block(2).hasCycle(1)); // no cycle is taken into use
        }
        {
            SCOPED_TRACE("cycle cell");
            data::OpenDataStore store = storeWithGaps();
            store.Selection = {1, 1, 7, 1, 1, 0};
            SelectionPanel panel;
            // Column 1 in row 2 stands for cycle 2 of block 1. Its two DC steps held 0 and 2, and
            // both become 1, while cycle 1 keeps its flags. The selection moves to the cycle but
            // keeps step 7.
            EXPECT_EQ(doubleClickGridCell(store, navigationRows(store), 1, 2, panel),
                    GridPick::ShownFlags);
            EXPECT_EQ(shown(store, 1, 2, 3), 1);
            EXPECT_EQ(shown(store, 1, 2, 4), 1);
            EXPECT_EQ(shown(store, 1, 1, 1), 1);
            EXPECT_EQ(store.Selection.ActiveCycle, 2);
            EXPECT_EQ(store.Selection.ActiveStep, 7);
        }
        {
            SCOPED_TRACE("no open blocks, or the corner headers");
            data::OpenDataStore empty;
            SelectionPanel panel;
            // The same header cell that works above does nothing without rows, and no redraw is
            // requested.
            EXPECT_EQ(doubleClickGridCell(empty, {}, 3, 0, panel), GridPick::Nothing);
            EXPECT_EQ(empty.Selection.ProcessingRedrawRequest, 0);
            data::OpenDataStore store = storeWithGaps();
            EXPECT_EQ(doubleClickGridCell(store, navigationRows(store), 0, 0, panel),
                    GridPick::Nothing);
        }
    }

    TEST(NavigationGrid, DataTableFormsAndHeaders)
    {
        EXPECT_EQ(dataTableForm(300, 1, 0), DataTableForm::Dc);
        // When the first two arguments are both 300, the third decides: 2 gives the DC form and 1
        // the impedance form. With 2 in both there is no table to show.
        EXPECT_EQ(dataTableForm(300, 300, 2), DataTableForm::Dc);
        EXPECT_EQ(dataTableForm(1, 300, 1), DataTableForm::Ac);
        EXPECT_EQ(dataTableForm(300, 300, 1), DataTableForm::Ac);
        EXPECT_EQ(dataTableForm(2, 2, 1), std::nullopt);

        UnitChoice units;
        units.ComboBox15 = 2;
        units.ComboBox16 = 1;
        units.ComboBox18 = 1;
        units.ComboBox21 = 3;
        const DataTableHeaders dc = dataTableHeaders(DataTableForm::Dc, units, "N");
        EXPECT_EQ(dc.Columns,
                (std::array<std::string, 4>{"   N", " t, час", "   E, мВ", "   I, мкА"}));
        EXPECT_EQ(dc.CopyCaptions[0], "Copy t");
        // The caption goes in already padded and comes out unchanged, so passing a header back in
        // does not widen it.
        const DataTableHeaders ac = dataTableHeaders(DataTableForm::Ac, units, "   N");
        EXPECT_EQ(ac.Columns,
                (std::array<std::string, 4>{"   N", " F, Гц", "   Re, КОм", "   Im, КОм"}));
        EXPECT_EQ(ac.CopyCaptions, (std::array<std::string, 3>{"Copy F", "Copy Re", "Copy Im"}));
        EXPECT_EQ(initialDataTableHeaders().Columns[1], "t, c.");
    }

    TEST(NavigationGrid, DataCellsInDisplayUnitsRoundedToFiveDigits)
    {
        data::StepRecord step = test::dcStep({0.15915494, -1.05}, {1.2345678e-3, 0.0}, {3.0, 7.5});
        step.appendAcPoint(1234.5678, 1500.0, -159.15494);
        // ComboBox16 keeps its default, which leaves potentials in volts: 0.15915494 is rounded
        // but not scaled.
        UnitChoice choice;
        choice.ComboBox15 = 1; // mA
        choice.ComboBox18 = 4; // ms
        choice.ComboBox21 = 3; // kOhm
        const ProcessingUnits units = processingUnits(choice);

        struct Case
        {
            DataTableForm form;
            int row, column;
            const char *text;
        };

        // Values are scaled first and then rounded to six significant digits: 3.0 s becomes 3000
        // ms, 1.2345678e-3 A becomes 1,23457 mA and -159.15494 Ohm becomes -0,159155 kOhm. Column
        // 0 holds the point number. The header row and rows past the last point give an empty
        // text.
        const Case cases[] = {
                {DataTableForm::Dc, 1, 0, "1"},
                {DataTableForm::Dc, 2, 0, "2"},
                {DataTableForm::Dc, 1, 1, "3000"},
                {DataTableForm::Dc, 1, 2, "0,159155"},
                {DataTableForm::Dc, 1, 3, "1,23457"},
                {DataTableForm::Dc, 2, 2, "-1,05"},
                {DataTableForm::Dc, 2, 3, "0"},
                {DataTableForm::Dc, 3, 1, ""},
                {DataTableForm::Dc, 0, 1, ""},
                {DataTableForm::Ac, 1, 1, "1234,57"},
                {DataTableForm::Ac, 1, 2, "1,5"},
                {DataTableForm::Ac, 1, 3, "-0,159155"},
                {DataTableForm::Ac, 2, 1, ""},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.row << ',' << c.column);
            EXPECT_EQ(dataTableCell(step, c.form, units, c.row, c.column, ','), c.text);
        }
        // A count beyond the arrays lists only what they hold.
        step.DcCount = 50;
        EXPECT_EQ(dataTablePointCount(step, DataTableForm::Dc), 2);
        // Row 3 is within the claimed count of 50 but past the two stored points, so trusting the
        // count would read beyond the arrays.
        EXPECT_EQ(dataTableCell(step, DataTableForm::Dc, units, 3, 1, ','), "");
    }

    TEST(NavigationGrid, DataRowPickMovesBothActivePoints)
    {
        data::OpenDataStore store;
        SelectionPanel panel;
        EXPECT_FALSE(selectDataRow(store, 0, panel));
        EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 0);
        // The store holds no blocks here, so the row is taken as the point number without a check
        // against the points present. Row 0, the header, is refused and requests nothing.
        EXPECT_TRUE(selectDataRow(store, 7, panel));
        EXPECT_EQ(store.Selection.ActivePoint, 7);
        EXPECT_EQ(store.Selection.ActiveAcPoint, 7);
        EXPECT_EQ(panel.Label10, 7);
        EXPECT_EQ(store.Selection.ProcessingRedrawRequest, 1);
    }

} // namespace
} // namespace ovalis::processing
