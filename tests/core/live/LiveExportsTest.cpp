/*
 * Checks the texts, sheets and plots made from recorded cycles, down to line ends, decimal signs
 * and row limits. The histogram tests read one store that is filled on first use, with data in
 * step 2 and none in step 1, so the same calls show both the filled and the empty case. The popup
 * test needs no store and passes its columns and table rows in directly.
 */
#include "core/live/LiveExports.h"

#include "core/device/LiveDataStore.h"
#include "core/live/LiveStoreFixture.h"

#include <gtest/gtest.h>

namespace ovalis::live {
namespace {

    /// Three recorded cycles of channel 2 with data in step 2 only: physical cycles 1, 6, 11,
    /// stationary power 1.5 mW and run times 10, 20, 30 s.
    device::LiveDataStore &threeCycles()
    {
        // The store is static and handed out by non-const reference, so a change made by one test
        // would be seen by those that run after it in the same process.
        static device::LiveDataStore store;
        static bool filled = false;
        if (!filled) {
            for (int cycle = 1; cycle <= 3; ++cycle) {
                // Besides writing four points, this marks the cycle used and raises CurrentCycle,
                // which ends at 3; the histogram plan draws up to that cycle.
                test::fillStep(store, 2, cycle, 2, 4);
                auto channel = store.channel(2);
                device::StepSummary &s = channel->step(cycle, 2)->Summary;
                s.PointCount = 4;
                s.PhysicalCycle = 5 * cycle - 4;
                s.StationaryPower = 1.5e-3;
                s.StationaryPotential = 0.25 * cycle;
                s.WorkTime = 10.0 * cycle;
                // The plot adds this to WorkTime, giving 10 + 2 = 12 s for the first cycle,
                // whereas the text file writes 10.
                s.LastTime = 2.0;
                s.Technique = 1;
            }
            filled = true;
        }
        return store;
    }

    TEST(LiveExports, TextFileByteForByte)
    {
        const std::string text = histogramTextFile(threeCycles(), 2, "2",
                HistogramQuantity::StationaryPower, HistogramAbscissa::PhysicalCycle, ',');
        // The gap after a value is 35 blanks whether the value is "1" or "11", so the second
        // column shifts with the number of digits. The cycle captions are padded differently, to
        // 43 characters: 10 + 33 here and 13 + 30 for the program cycle.
        const std::string blanks35(35, ' ');
        EXPECT_EQ(text,
                "\r\n\r\n\r\n\r\n\r\n\r\nReal cycle" + std::string(33, ' ')
                        + "P-stacionary, W\r\n\r\n1" + blanks35 + "0,0015\r\n6" + blanks35
                        + "0,0015\r\n11" + blanks35 + "0,0015\r\n");
        // The time axis writes the run time alone.
        const std::string time = histogramTextFile(threeCycles(), 2, "2",
                HistogramQuantity::PhysicalCycle, HistogramAbscissa::RunTime, '.');
        EXPECT_NE(time.find("Time from experiment start (s)     Real cycle number\r\n\r\n10"
                          + blanks35 + "1\r\n"),
                std::string::npos);
        // Step 1 holds nothing: the header lines only.
        const std::string empty = histogramTextFile(threeCycles(), 2, "1",
                HistogramQuantity::StationaryPower, HistogramAbscissa::ProgramCycle, ',');
        EXPECT_EQ(empty,
                "\r\n\r\n\r\n\r\n\r\n\r\nProgram Cycle" + std::string(30, ' ')
                        + "P-stacionary, W\r\n\r\n");
    }

    TEST(LiveExports, ClipboardAndSheet)
    {
        EXPECT_EQ(histogramClipboardText(
                          threeCycles(), 2, "2", HistogramQuantity::StationaryPower, '.'),
                "P-stationary, W\r\n0.0015\r\n0.0015\r\n0.0015\r\n");
        // Cycles without data in the step are skipped, which leaves the caption line alone.
        EXPECT_EQ(histogramClipboardText(threeCycles(), 2, "1", HistogramQuantity::PointCount, '.'),
                "Data points\r\n");
        // A step field above 10 is held to 10, one below 1 or no number gives step 1.
        EXPECT_EQ(exportStep("12"), 10);
        EXPECT_EQ(exportStep("-3"), 1);
        EXPECT_EQ(exportStep("x"), 1);

        const std::vector<SheetRow> sheet = histogramSheet(threeCycles(), 2, "2",
                HistogramQuantity::StationaryPotential, HistogramAbscissa::ProgramCycle);
        // The sheet has 110 rows however few cycles there are; those after the last cycle hold
        // empty cells.
        ASSERT_EQ(sheet.size(), 110U);
        using data::WorkbookCell;
        EXPECT_EQ(sheet[0], (SheetRow{"Program Cycle", "E-stationary, V", ""}));
        // Values go in as number cells, not as formatted text, so no decimal sign is involved.
        // Cycle 1 has 0.25 * 1 V and cycle 3 has 0.25 * 3 = 0.75 V.
        EXPECT_EQ(sheet[1], (SheetRow{WorkbookCell::number(1), WorkbookCell::number(0.25), {}}));
        EXPECT_EQ(sheet[3], (SheetRow{WorkbookCell::number(3), WorkbookCell::number(0.75), {}}));
        EXPECT_EQ(sheet[4], (SheetRow{}));
    }

    TEST(LiveExports, HistogramPointsAndTitles)
    {
        // One inputs object is carried through the test, so each block keeps what the earlier ones
        // set unless it assigns the field again.
        HistogramInputs inputs;
        inputs.Channel = 2;
        inputs.StepText = "1";
        inputs.Quantity = HistogramQuantity::StationaryPower;
        inputs.Units = liveUnits({0, 1, 2, 2, 0, 4});
        // Every cycle up to the current one has a point, with or without data.
        HistogramPlan plan = planHistogram(threeCycles(), inputs);
        EXPECT_EQ(plan.Points.Y, (std::vector<double>{0.0, 0.0, 0.0}));
        EXPECT_EQ(plan.TitleLines,
                std::vector<std::string>{
                        "Стационарная мощность (за последнюю секунду), мВт, для канала 2, шага 1"});
        inputs.StepText = "2";
        inputs.Abscissa = HistogramAbscissa::RunTime;
        plan = planHistogram(threeCycles(), inputs);
        // The plot uses the display unit, so 1.5e-3 W becomes 1.5 mW; the text and clipboard
        // exports keep watts and write 0.0015.
        EXPECT_DOUBLE_EQ(plan.Points.Y[0], 1.5);
        EXPECT_EQ(plan.Points.X, (std::vector<double>{12.0, 22.0, 32.0}));
        EXPECT_EQ(plan.BottomTitle, "Время от начала всего экспермента, с.");

        inputs.Quantity = HistogramQuantity::WorkCharge;
        inputs.WindowStartText = "5";
        inputs.WindowEndText = "6";
        plan = planHistogram(threeCycles(), inputs);
        // A charge depends on the time window, so its title gains a second line naming the window
        // as typed.
        ASSERT_EQ(plan.TitleLines.size(), 2U);
        EXPECT_EQ(plan.TitleLines[1], "Расчет в интервале от 5 c. до 6 c.");

        // The plot does not clamp the step as exportStep does: 11 gives no points here, while the
        // exports would take step 10.
        for (const char *step : {"11", "0", "", "шаг"}) {
            inputs.StepText = step;
            EXPECT_EQ(planHistogram(threeCycles(), inputs).Points.size(), 0U);
        }
        device::LiveDataStore empty;
        inputs.StepText = "1";
        // Step 1 is valid, but with no recorded cycle there is nothing to draw, not even the zeros
        // seen above.
        EXPECT_EQ(planHistogram(empty, inputs).Points.size(), 0U);
    }

    TEST(LiveExports, PopupSheetsKeepTheirRowLimits)
    {
        // Each entry ends with its own line break, so the empty last entry still yields a blank
        // line.
        EXPECT_EQ(columnText({"Цикл", "1", ""}), "Цикл\r\n1\r\n\r\n");
        using data::WorkbookCell;
        const std::vector<SheetRow> column = columnSheet({"Шаг", "1", "-2,5E-3"});
        ASSERT_EQ(column.size(), 110U);
        EXPECT_EQ(column[0], (SheetRow{"Шаг", {}, {}}));
        // Both the decimal comma and the exponent are understood in a typed column.
        EXPECT_EQ(column[2], (SheetRow{WorkbookCell::number(-2.5e-3), {}, {}}));
        // Only a text that is a number whole becomes one.
        const std::pair<std::string, WorkbookCell> typed[] = {{"12", WorkbookCell::number(12)},
                {"0.5", WorkbookCell::number(0.5)}, {"1,5e3", WorkbookCell::number(1500)},
                {"1 шаг", "1 шаг"}, {"-", "-"}, {"e", "e"}, {"1,2,3", "1,2,3"}, {"", ""},
                {"1e999", "1e999"}};
        // A comma or a point may separate decimals, but two separators leave a text, as do a lone
        // sign or exponent letter. 1e999 is well formed but too large for a double, so it stays a
        // text too.
        for (const auto &[text, cell] : typed) {
            SCOPED_TRACE(text);
            EXPECT_EQ(WorkbookCell::fromTyped(text), cell);
        }

        struct Case
        {
            std::size_t rows;
            bool incomplete;
            std::size_t lastFilled; // 0-based
        };

        // 65499 rows fit and are reported complete. From 65500 the flag is set, although that
        // table's last row still lands at index 65499. With 70000 rows the sheet's last filled
        // index is 65529.
        for (const Case c : {Case{11, false, 10}, Case{65499, false, 65498},
                     Case{65500, true, 65499}, Case{70000, true, 65529}}) {
            SCOPED_TRACE(c.rows);
            // The first column holds the row's own index, so a cell's value tells which table row
            // was placed there.
            std::vector<DataTableRow> table(c.rows);
            for (std::size_t i = 0; i < c.rows; ++i)
                table[i] = {std::to_string(i), "a", "b", "c"};
            bool incomplete = false;
            const std::vector<SheetRow> sheet = dataTableSheet(table, incomplete);
            EXPECT_EQ(incomplete, c.incomplete);
            // For 70000 rows index 65529 holds 69999, the table's last row, directly after 65528
            // in the row above: the rows between are dropped, not the end.
            EXPECT_EQ(sheet[c.lastFilled][0].value(), static_cast<double>(c.rows - 1));
            EXPECT_EQ(sheet[c.lastFilled][1].text(), "a");
            EXPECT_EQ(sheet[c.lastFilled][3].text(), "c");
            if (c.rows == 70000) {
                EXPECT_EQ(sheet[65528][0].value(), 65528.0);
            }
            if (c.rows == 11) {
                EXPECT_EQ(sheet.size(), 16U);
            }
        }
    }

} // namespace
} // namespace ovalis::live
