/*
 * Checks the report table and the results that building it writes back into the store. A helper
 * records steps with a constant current, so charges and averages follow by simple multiplication.
 * BuildReportTable then computes each step's values, formats them into rows below a caption row,
 * and leaves the unrounded figures in the step summaries and channel totals. Tests therefore
 * compare both the cell text and the stored numbers after the call.
 */
#include "core/live/ReportTable.h"

#include "core/device/LiveDataStore.h"
#include "core/live/LiveStoreFixture.h"

#include <gtest/gtest.h>

namespace ovalis::live {
namespace {

    using test::fillStep;

    /// A step of 11 points at t = 0..10 s with a constant current, recorded by technique 1.
    void constantCurrentStep(device::LiveDataStore &store, int cycle, int step, double current,
            std::int32_t physical = 0)
    {
        // This call sets the point count, marks the cycle used and raises CurrentCycle. Its times
        // run from 1 to 11 s, so the loop below rewrites the points to start at 0.
        fillStep(
                store, 1, cycle, step, 11, 1.0, [](int k) { return 0.1 * k; },
                [current](int) { return current; });
        auto channel = store.channel(1);
        device::StepData *data = channel->step(cycle, step);
        for (int k = 1; k <= 11; ++k)
            data->setDcPoint(k,
                    {static_cast<float>(0.1 * k), static_cast<float>(current),
                            static_cast<float>(k - 1)});
        data->Summary.Technique = 1;
        data->Summary.ControlKind = 1;
        // The summary keeps a count of its own beside the step's point count, and both have to be
        // set.
        data->Summary.PointCount = 11;
        // The physical cycle number is stored twice, in the summary and in the step itself; the
        // helper keeps the two equal.
        data->Summary.PhysicalCycle = physical;
        data->PhysicalCycleNumber = physical;
        data->Summary.EndReason = "Время";
    }

    ReportInputs cycleRows()
    {
        ReportInputs inputs;
        inputs.RowsAreCycles = true;
        // The charge is taken over all 10 s of a step instead of the start and end window that
        // applies by default.
        inputs.WholeTime = true;
        inputs.Units = settings::DisplayUnits{0, 0, 2, 2, 0, 4};
        return inputs;
    }

    TEST(ReportTable, ChargeCellInEachDisplayMode)
    {
        struct Case
        {
            const char *name;
            double first, second; // A over 10 s
            ChargeDisplay mode;
            const char *cell1, *cell2, *caption;
        };

        // The charges are current times 10 s, so 0.2 A gives 2 C. The change is divided by the
        // current cycle, not the previous one: (2.5 - 2) / 2.5 = +20 %, but (2 - 2.5) / 2 = -25 %.
        // The share of the maximum compares magnitudes, so -4 C counts as 100 % and 2 C as 50 %.
        const Case cases[] = {
                {"value", 0.2, 0.25, ChargeDisplay::Value, "2", "2,5", "Заряд рабочий, Кл"},
                {"rise over the current cycle", 0.2, 0.25, ChargeDisplay::PercentOfPrevious, "0",
                        "+20", "Заряд раб.% отл.от пред."},
                {"fall over the current cycle", 0.25, 0.2, ChargeDisplay::PercentOfPrevious, "0",
                        "-25", "Заряд раб.% отл.от пред."},
                {"absolute share of the maximum", -0.4, 0.2, ChargeDisplay::PercentOfMaximum, "100",
                        "50", "Заряд раб.% от макс."},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            device::LiveDataStore store;
            constantCurrentStep(store, 1, 1, c.first);
            constantCurrentStep(store, 2, 1, c.second);
            ReportInputs inputs = cycleRows();
            inputs.Charge = c.mode;
            const ReportTable table = BuildReportTable(store, inputs, initialReportCaptions());
            // One caption row and 100 cycle rows, so the row index equals the cycle number.
            ASSERT_EQ(table.Cells.size(), 101U);
            EXPECT_EQ(table.Cells[1][2], c.cell1);
            EXPECT_EQ(table.Cells[2][2], c.cell2);
            EXPECT_EQ(table.Cells[0][2], c.caption);
            EXPECT_EQ(table.Cells[3][0], "3");
            EXPECT_EQ(table.Cells[3][2], ""); // no data in cycle 3
            // The summary gets the charge in coulombs, whichever way the cell displays it.
            EXPECT_NEAR(store.step(1, 2, 1).Summary.Charge, c.second * 10.0, 1e-6);
        }
    }

    TEST(ReportTable, StepRowsOfOneCycleWithTheirCells)
    {
        device::LiveDataStore store;
        constantCurrentStep(store, 1, 1, 1e-3, 1);
        constantCurrentStep(store, 1, 2, 1e-3, 1);
        {
            auto channel = store.channel(1);
            device::StepSummary &s = channel->step(1, 2)->Summary;
            // The summary holds volts, amperes and seconds; the cells below show them in the
            // chosen units, so 0.25 V appears as 250 mV and 90 s as 1.5 min.
            s.OcpBefore = 0.25;
            s.SettlingCurrent = 2e-6;
            s.ScanRate = 0.05;
            s.ControlKind = 2;
            s.Technique = 4;
            s.LastTime = 90.0;
        }
        ReportInputs inputs;
        inputs.Units = settings::DisplayUnits{1, 2, 1, 4, 0, 4};
        inputs.ChannelCount = 8;
        inputs.ActiveChannel = 1;
        const ReportTable table = BuildReportTable(store, inputs, initialReportCaptions());
        // One caption row and ten step rows, with or without data.
        ASSERT_EQ(table.Cells.size(), 11U);
        EXPECT_EQ(table.Title, "Отчетная таблица по всем шагам для цикла 1, канала 1");
        const ReportRow &row = table.Cells[2];
        const ReportRow &captions = table.Cells[0];
        EXPECT_EQ(captions[0], "Шаг");
        EXPECT_EQ(row[1], "1");
        EXPECT_EQ(row[3], "250");
        EXPECT_EQ(captions[3], "E РЦ до, мВ");
        EXPECT_EQ(row[4], "Не изм.");
        EXPECT_EQ(row[6], "2");
        EXPECT_EQ(captions[6], "I уст. мкА");
        // Step 2 has control kind 2, the galvanostat, so its rate is converted with the current
        // factor: 0.05 * 1e6 = 50000. In millivolts it would read 50.
        EXPECT_EQ(row[7], "50000");
        // The caption follows the last row filled: step 10, no galvanostat.
        EXPECT_EQ(captions[7], "Развертка мВ/c");
        EXPECT_EQ(row[8], "11 / 0");
        EXPECT_EQ(row[9], "1,5");
        EXPECT_EQ(captions[9], "Время работы, мин.");
        EXPECT_EQ(row[10], "Гальвано.");
        EXPECT_EQ(row[11], "Цикл. разв.");
        EXPECT_EQ(row[15], "Время");
        // Step 1 runs technique 1 and has no scan rate set, and its cell says so in words.
        EXPECT_EQ(table.Cells[1][7], "нет");
        // Window 5..6 s: one trapezoid of 1 mA over 1 s.
        EXPECT_EQ(row[2], "1000");
        EXPECT_EQ(captions[2], "Заряд рабочий, мкКл");
        EXPECT_EQ(table.Cells[3][1], ""); // a step without data keeps only its number
        EXPECT_EQ(table.Cells[3][0], "3");
    }

    TEST(ReportTable, StationaryValuesAverageTheLastSecond)
    {
        device::LiveDataStore store;
        constantCurrentStep(store, 1, 1, 2e-3, 1);
        ReportInputs inputs;
        inputs.Units = settings::DisplayUnits{0, 1, 2, 2, 0, 4};
        const ReportTable table = BuildReportTable(store, inputs, initialReportCaptions());
        // Points at t = 9 and 10 s: E = 1.0 and 1.1 V.
        const device::StepSummary s = store.step(1, 1, 1).Summary;
        // The average is (1.0 + 1.1) / 2 = 1.05 V, and with the constant 2 mA the power is 2.1 mW.
        // The summary keeps these in base units, the cells in the selected ones.
        EXPECT_NEAR(s.StationaryPotential, 1.05, 1e-6);
        EXPECT_NEAR(s.StationaryCurrent, 2e-3, 1e-9);
        EXPECT_NEAR(s.StationaryPower, 2.1e-3, 1e-8);
        EXPECT_EQ(table.Cells[1][12], "1,05");
        EXPECT_EQ(table.Cells[1][13], "2");
        EXPECT_EQ(table.Cells[1][14], "2,1");
        EXPECT_EQ(table.Cells[0][14], "P-стационарная мВт");

        // A summary count beyond the points reads only the points there are.
        {
            auto channel = store.channel(1);
            // The count now claims 500 points where the step has 11. The average has to come from
            // the last real points, or the end of the step would be looked for at a wrong place.
            channel->step(1, 1)->Summary.PointCount = 500;
        }
        BuildReportTable(store, inputs, initialReportCaptions());
        EXPECT_NEAR(store.step(1, 1, 1).Summary.StationaryPotential, 1.05, 1e-6);
    }

    TEST(ReportTable, TotalCountsEachRecordedCycleForItsPhysicalCycles)
    {
        device::LiveDataStore store;
        constantCurrentStep(store, 1, 1, 0.1, 1); // 1 C
        constantCurrentStep(store, 2, 1, 0.1, 6);
        constantCurrentStep(store, 3, 1, 0.1, 11);
        ReportInputs inputs = cycleRows();
        const ReportTable table = BuildReportTable(store, inputs, initialReportCaptions());
        // Three recordings of 1 C stand for 11 physical cycles, since the gaps 1, 5 and 5 add up
        // to 11; a plain sum would give 3. The charges are equal, so this fixes the sum of the
        // weights and not which recording covers which gap.
        EXPECT_EQ(table.TotalValue, "11");
        EXPECT_EQ(table.TotalUnit, "Кл");
        auto channel = store.channel(1);
        EXPECT_NEAR(channel->Totals.TotalCharge, 11.0, 1e-6);
        EXPECT_EQ(channel->Totals.LastPhysicalCycle, 11);
    }

    TEST(ReportTable, FieldsOutsideTheStoreLeaveNumberedRowsOnly)
    {
        device::LiveDataStore store;
        constantCurrentStep(store, 1, 1, 0.1, 1);
        // Ten steps exist, so 0 and 11 lie just outside on either side; an empty text and a word
        // are no numbers. The rows keep their cycle number and stay blank otherwise.
        for (const char *text : {"0", "11", "", "шаг"}) {
            SCOPED_TRACE(text);
            ReportInputs inputs = cycleRows();
            inputs.StepText = text;
            const ReportTable table = BuildReportTable(store, inputs, initialReportCaptions());
            EXPECT_EQ(table.Cells[1][0], "1");
            EXPECT_EQ(table.Cells[1][1], "");
        }
        ReportInputs steps;
        // One past the 100 cycles that the table covers.
        steps.CycleText = "101";
        EXPECT_EQ(BuildReportTable(store, steps, initialReportCaptions()).Cells[1][1], "");
        // A window that starts at 2 and ends at 1 gives zero, not a negative charge.
        EXPECT_DOUBLE_EQ(windowedCharge({0.F, 1.F, 2.F}, {1.F, 1.F, 1.F}, 3, 2.0, 1.0), 0.0);
    }

} // namespace
} // namespace ovalis::live
