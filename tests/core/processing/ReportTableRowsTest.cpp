/*
 * Checks how report records become the text rows of the report table. FormatReportRow takes one
 * step from the store and formats its record under the chosen value mode and units;
 * ReportColumnMaxima supplies the reference values for percentages of the maximum and has to be
 * called first for the same block and step. FillReportTable does the whole job: it computes the
 * records, then formats one line for each cycle or step that has data. Further tests cover
 * captions, column flags, cell painting, row clicks and steps whose statistics have no value.
 */
#include "core/processing/views/ReportTableRows.h"

#include "support/StepFixtures.h"

#include <gtest/gtest.h>

namespace ovalis::processing {
namespace {

    /// A block whose step 1 holds DC points in cycles 1..3, with report records.
    data::OpenDataStore reportStore()
    {
        data::OpenDataStore store;
        for (int c = 1; c <= 3; ++c) {
            store.block(1).step(c, 1) = test::dcStep({0.1, 0.2}, {1e-3, 2e-3});
            data::StepReportRecord &r = store.ReportValues.entry(1, c, 1);
            r.DcCount = 2;
            r.PhysicalCycle = c + 10;
        }
        // The charges 2, 3 and -6 and the potentials 4, 3 and 0 are chosen so that a negative
        // value has the largest magnitude and one column falls to zero.
        store.ReportValues.entry(1, 1, 1).WorkingCharge = 2.0;
        store.ReportValues.entry(1, 2, 1).WorkingCharge = 3.0;
        store.ReportValues.entry(1, 3, 1).WorkingCharge = -6.0;
        store.ReportValues.entry(1, 1, 1).PotentialMax = 4.0;
        store.ReportValues.entry(1, 2, 1).PotentialMax = 3.0;
        store.ReportValues.entry(1, 3, 1).PotentialMax = 0.0;
        return store;
    }

    // Gives a marker text for an absent row, so that a missing row shows up as a failed comparison
    // and not as access to an empty optional.
    std::string cell(const std::optional<ReportRowTexts> &row, int column)
    {
        return row ? row->Cells[static_cast<std::size_t>(column)] : "<no row>";
    }

    std::string header(const std::optional<ReportRowTexts> &row, int column)
    {
        return row ? row->Headers[static_cast<std::size_t>(column)] : "<no row>";
    }

} // namespace

TEST(ReportTableRows, ValueModesWriteTheirCellsAndHeaders)
{
    data::OpenDataStore store = reportStore();
    // The maxima are taken by magnitude: the charge of -6 in cycle 3 gives 6. Element 0 belongs to
    // column 2 and element 3 to column 16.
    const ReportMaxima maxima = ReportColumnMaxima(store, 1, 1);
    EXPECT_EQ(maxima[0], 6.0);
    EXPECT_EQ(maxima[3], 4.0);

    struct Case
    {
        ReportValueMode mode;
        int cycle;
        int column;
        const char *header;
        const char *text;
    };

    // A change is measured against the value of the cycle before: charge (3 - 2) / 2 gives +50,
    // potential (3 - 4) / 4 gives -25 and (0 - 3) / 3 gives -100; the first cycle has nothing
    // before it and shows 0. A share of the maximum uses the magnitude, so -6 of 6 is 100 and 2 of
    // 6 is 33,333. Column 26 is never filled by the fixture and reads 0.
    const Case cases[] = {
            {ReportValueMode::Value, 2, 2, "Заряд раб., Кл", "3"},
            {ReportValueMode::PercentOfPrevious, 1, 2, "Заряд раб.% отл.от пред.", "0"},
            {ReportValueMode::PercentOfPrevious, 2, 2, "Заряд раб.% отл.от пред.", "+50"},
            {ReportValueMode::PercentOfPrevious, 2, 16, "Макс.E % отл.от пред.", "-25"},
            {ReportValueMode::PercentOfPrevious, 3, 16, "Макс.E % отл.от пред.", "-100"},
            {ReportValueMode::PercentOfMaximum, 3, 2, "Заряд раб.% от макс.", "100"},
            {ReportValueMode::PercentOfMaximum, 1, 2, "Заряд раб.% от макс.", "33,333"},
            {ReportValueMode::PercentOfMaximum, 1, 26, "R поляризац.% от макс.", "0"},
            // Columns outside the percentage set keep their value in every mode.
            {ReportValueMode::PercentOfMaximum, 2, 1, "Физ. цикл", "12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                << static_cast<int>(c.mode) << " cycle " << c.cycle << " column " << c.column);
        ReportTableSettings settings;
        settings.Mode = c.mode;
        const auto row = FormatReportRow(store, 1, c.cycle, 1, maxima, settings);
        EXPECT_EQ(header(row, c.column), c.header);
        EXPECT_EQ(cell(row, c.column), c.text);
    }
}

TEST(ReportTableRows, CellsFollowUnitsAndTheirAbsentValueTexts)
{
    data::StepReportRecord r;
    // Values are stored in base units (seconds, amperes, joules, watts) and converted only when a
    // cell is written.
    r.DcCount = 5;
    r.WorkTime = 7200.0;
    r.SettlingCurrent = 2e-6;
    r.ScanRate = 1e-3;
    r.InstrumentMode = 2;
    r.Technique = 9;
    r.CurrentMax = 1.5e-3;
    r.Energy = 2e-3;
    r.StationaryPower = 3e-3;
    r.SpecialParameter = 0.5;
    r.CompletionText = "По времени";
    ReportTableSettings s;
    s.Units.ComboBox15 = 1; // мА
    s.Units.ComboBox18 = 1; // hours
    s.ComboBox22 = SpecialOperand::Power;
    s.ComboBox23 = SpecialOperator::TimeIntegral;
    const ReportRowTexts row = formatReportRecord(r, nullptr, ReportMaxima{}, s);

    struct Case
    {
        int column;
        const char *header;
        const char *text;
    };

    // Worked conversions: 7200 s / 3600 = 2 hours; 2e-6 A = 0,002 mA; and the power integral 0.5
    // W*s * 1000 / 3600 = 0,138889 mW*h. Mode 2 makes the scan rate a current rate, so 1e-3 A/s
    // reads 1 mA/s. A technique without a name leaves its cell empty.
    const Case cases[] = {
            {4, "E РЦ до, В", "Не изм."},
            {6, "Е уст., В", "0"},
            {7, "I уст., мА", "0,002"},
            {8, "Развертка мА/c.", "1"},
            {9, "Точек DC", "5"},
            {11, "Время раб., час", "2"},
            {13, "Режим прибора", "Гальвано."},
            {14, "Режим работы", ""},
            {15, "Энергия, мДж", "2"},
            {21, "Макс. I, мА", "1,5"},
            {28, "Интеграл P ,мВт*час", "0,138889"},
            {32, "P-стационарная, мВт", "3"},
            {33, "Завершение", "По времени"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(row.Headers[static_cast<std::size_t>(c.column)], c.header);
        EXPECT_EQ(row.Cells[static_cast<std::size_t>(c.column)], c.text);
    }
    // Zero stands for "not measured" in some columns. The settling potential shows 0 as long as
    // the settling current is non-zero, as in the first row; once both are 0, both cells say that
    // nothing was measured.
    r.ScanRate = 0.0;
    r.SettlingCurrent = 0.0;
    const ReportRowTexts empty = formatReportRecord(r, nullptr, ReportMaxima{}, s);
    EXPECT_EQ(empty.Cells[6], "Не изм.");
    EXPECT_EQ(empty.Cells[7], "Не изм.");
    EXPECT_EQ(empty.Cells[8], "Нет");
    // Default units give amperes and seconds, in contrast to the milliamperes and hours used
    // above.
    EXPECT_EQ(specialParameterColumnHeader(
                      SpecialOperand::Current, SpecialOperator::TimeSlope, UnitChoice{}),
            "Наклон I ,А/с.");
}

TEST(ReportTableRows, AStepEmptiedInsideTheBlockIsNeverReadAgain)
{
    data::OpenDataStore store = reportStore();
    // Cycle 3 held the largest charge; its step is emptied, its record stays behind.
    store.block(1).step(3, 1) = data::StepRecord{};
    const ReportMaxima maxima = ReportColumnMaxima(store, 1, 1);
    // Only cycles 1 and 2 are left, with charges 2 and 3, so the 6 from the record of cycle 3 no
    // longer counts.
    EXPECT_EQ(maxima[0], 3.0);
    ReportTableSettings s;
    s.Mode = ReportValueMode::PercentOfMaximum;
    // An emptied step and block number 0 both give no row at all, not a row of empty cells.
    EXPECT_FALSE(FormatReportRow(store, 1, 3, 1, maxima, s));
    EXPECT_FALSE(FormatReportRow(store, 0, 1, 1, maxima, s));
    EXPECT_EQ(cell(FormatReportRow(store, 1, 2, 1, maxima, s), 2), "100");
    // With the previous cycle emptied the reference is 0, and so is the change.
    store.block(1).step(1, 1) = data::StepRecord{};
    // The record of cycle 1 still holds a charge of 2, which would give +50 if it were read.
    s.Mode = ReportValueMode::PercentOfPrevious;
    EXPECT_EQ(cell(FormatReportRow(store, 1, 2, 1, maxima, s), 2), "0");
}

TEST(ReportTableRows, ColumnsCaptionsAndRowModes)
{
    ReportColumnFlags flags{};
    // Starting from flags that are all off shows which columns are forced on: 28 and 33, and no
    // other.
    forceReportColumnFlags(flags);
    for (int column = 1; column < ReportColumnCount; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(reportColumnShown(flags, column), column == 28 || column == 33);
    }
    EXPECT_EQ(reportHeaderColour(2), ReportHeaderColour::Blue);
    EXPECT_EQ(reportHeaderColour(27), ReportHeaderColour::Blue);
    EXPECT_EQ(reportHeaderColour(28), ReportHeaderColour::Red);
    EXPECT_EQ(reportHeaderColour(3), ReportHeaderColour::Plain);
    EXPECT_EQ(reportTableCaption(ReportRowMode::Steps, 4, 2, "Опыт"),
            "Отчетная таблица по всем шагам для цикла 4, блока данных 2 (Опыт)");
    // The row is brought into 1 .. rows - 1, since row 0 is the heading: with 11 rows, 0 becomes 1
    // and 50 becomes 10, while 7 of 101 stays as it is.
    EXPECT_EQ(reportRowAfterModeSwitch(0, 11), 1);
    EXPECT_EQ(reportRowAfterModeSwitch(50, 11), 10);
    EXPECT_EQ(reportRowAfterModeSwitch(7, 101), 7);
}

} // namespace ovalis::processing

namespace ovalis::processing {

TEST(ReportTableRows, FillComputesTheBlockInBothRowModes)
{
    data::OpenDataStore store;
    data::DataBlock block;
    block.Header.Name = "Опыт";
    // The step arguments are cycle, then step: cycle 1 has step 1 only, cycle 2 has steps 1 and 3.
    block.step(1, 1) = test::dcStep({0.1, 0.3}, {1e-3, 3e-3}, {0.0, 2.0});
    block.step(2, 1) = test::dcStep({0.2, 0.6}, {2e-3, 4e-3}, {0.0, 2.0});
    block.step(2, 3) = test::dcStep({0.5, 0.5}, {1e-3, 1e-3}, {0.0, 1.0});
    block.step(2, 3).Shown = 1;
    block.step(2, 3).ColourIndex = 7;
    ASSERT_TRUE(store.appendBlock(std::move(block)));
    // Block 1, cycle 2 and step 3 are active, so the current row is 2 when rows are cycles and 3
    // when rows are steps.
    store.Selection = {1, 2, 3, 0, 0, 0};
    StepReportSettings engine;
    ReportTableSettings settings;

    // The number after the row mode is the index held fixed: here step 1 over the cycles, below
    // cycle 2 over the steps.
    const ReportTableFill cycles =
            FillReportTable(store, ReportRowMode::Cycles, 1, engine, settings);
    EXPECT_EQ(cycles.RowCount, 101);
    EXPECT_EQ(cycles.Corner, "Цикл");
    EXPECT_EQ(cycles.CurrentRow, std::optional<int>(2));
    EXPECT_EQ(cycles.Caption, "Отчетная таблица по всем циклам для шага 1, блока данных 1 (Опыт)");
    ASSERT_TRUE(cycles.Lines[1] && cycles.Lines[2]);
    // A cycle without data has no line, although the table keeps its row among the 101.
    EXPECT_FALSE(cycles.Lines[3]);
    EXPECT_EQ(cycles.Lines[1]->Cells[16], "0,3");
    EXPECT_EQ(cycles.Lines[2]->Cells[16], "0,6");

    settings.Mode = ReportValueMode::PercentOfMaximum;
    const ReportTableFill steps = FillReportTable(store, ReportRowMode::Steps, 2, engine, settings);
    EXPECT_EQ(steps.RowCount, 11);
    EXPECT_EQ(steps.Corner, "Шаг");
    EXPECT_EQ(steps.CurrentRow, std::optional<int>(3));
    ASSERT_TRUE(steps.Lines[1] && steps.Lines[3]);
    EXPECT_FALSE(steps.Lines[2]);
    // Each step's row is measured against the largest value of its own step over the cycles.
    EXPECT_EQ(steps.Lines[1]->Cells[16], "100");
    // Step 3 peaks at 0.5 in its only cycle. Measured against the 0.6 of step 1 it would show
    // 83,333.
    EXPECT_EQ(steps.Lines[3]->Cells[16], "100");

    // Row 3 is step 3 of the active cycle, which was marked as shown with colour 7 above. Row 5 in
    // the cycle view has no data: it is painted, but as neither shown nor current.
    const ReportCellPaint shown = reportCellPaint(store, ReportRowMode::Steps, 3, 3);
    EXPECT_TRUE(shown.Painted && shown.Shown && shown.CurrentRow);
    EXPECT_EQ(shown.ColourIndex, 7);
    const ReportCellPaint hidden = reportCellPaint(store, ReportRowMode::Cycles, 5, 2);
    EXPECT_TRUE(hidden.Painted);
    EXPECT_FALSE(hidden.Shown || hidden.CurrentRow);

    // Works on a copy, so the clicks leave the store's selection alone.
    data::DataSelection sel = store.Selection;
    EXPECT_FALSE(applyReportRowClick(sel, ReportRowMode::Steps, 11));
    EXPECT_FALSE(applyReportRowClick(sel, ReportRowMode::Cycles, 0));
    // A row without data may be chosen as long as it lies within the table. The click moves the
    // active cycle and leaves the active step where it was.
    EXPECT_TRUE(applyReportRowClick(sel, ReportRowMode::Cycles, 40));
    EXPECT_EQ(sel.ActiveCycle, 40);
    EXPECT_EQ(sel.ActiveStep, 3);
}

// A step with no point inside the time window, or whose least squares or range ratio has no
// result, shows empty cells, and the first shown window column says why; the engine's record
// keeps its stand-in values, and they weigh in no percentage.
TEST(ReportTableRows, StatisticsOverNoPointShowNoValue)
{
    data::OpenDataStore store;
    data::DataBlock block;
    block.step(1, 1) = test::dcStep({0.1, 0.3, 0.2}, {1e-3, 3e-3, 2e-3}, {25.0, 25.5, 26.0});
    block.step(2, 1) = test::dcStep({0.1, 0.2}, {1e-3, 2e-3}, {0.0, 1.0}); // before the window
    block.step(3, 1) = test::dcStep({0.1, 0.2}, {1e-3, 2e-3}, {0.0, 25.5}); // its last point only
    ASSERT_TRUE(store.appendBlock(std::move(block)));
    store.Selection = {1, 1, 1, 0, 0, 0};
    StepReportSettings engine;
    // The window is 25 to 26 s: it holds the three points of cycle 1, none of cycle 2 and the last
    // one of cycle 3.
    engine.T1 = 25.0;
    engine.T2 = 26.0;
    ReportTableSettings settings;
    ReportColumnFlags flags{};
    flags.fill(1);
    flags[1] = 0; // column 2, the working charge, hidden: the reason goes to column 15

    ReportTableFill fill = FillReportTable(store, ReportRowMode::Cycles, 1, engine, settings);
    // Runs after the fill, because the reason is written into lines that already exist; it needs
    // the flags to find the first shown window column.
    sayEmptyWindows(fill, flags);
    ASSERT_TRUE(fill.Lines[1] && fill.Lines[2] && fill.Lines[3]);
    // Refers into fill, so it is used only before fill is assigned again further down.
    const ReportRowTexts &empty = *fill.Lines[2];
    EXPECT_TRUE(empty.EmptyWindow);
    EXPECT_EQ(empty.Cells[15], "нет точек в окне");
    for (int column = 16; column <= 27; ++column)
        EXPECT_EQ(empty.Cells[static_cast<std::size_t>(column)], "") << column;
    EXPECT_EQ(empty.Cells[2], "");
    EXPECT_EQ(empty.Cells[9], "2"); // what is no window statistic stays
    // Only the display is blanked: the record keeps a maximum far below and a minimum far above
    // real values.
    const data::StepReportRecord &kept = store.ReportValues.at(1, 2, 1);
    EXPECT_EQ(kept.PotentialMax, -99999999.0);
    EXPECT_EQ(kept.CurrentMin, 99999999.0);

    // One point: no slope, no polarisation resistance, a flat current's range ratio.
    const ReportRowTexts &single = *fill.Lines[3];
    EXPECT_FALSE(single.EmptyWindow);
    // Only the point at 25.5 s counts, so the maximum is its own potential of 0.2.
    EXPECT_EQ(single.Cells[16], "0,2");
    for (int column : {20, 25, 26, 27})
        EXPECT_EQ(single.Cells[static_cast<std::size_t>(column)], "") << column;
    EXPECT_EQ(store.ReportValues.at(1, 3, 1).RangeRatio, FlatCurrentRatio);
    // Each point's power is weighted by the time to the next point, so the last point adds nothing
    // to the energy.
    EXPECT_EQ(fill.Lines[1]->Cells[15], "0,0005"); // 0,1 * 1e-3 * 0,5 + 0,3 * 3e-3 * 0,5 J

    // The stand-ins are no maximum, and a percentage of a missing value is empty.
    settings.Mode = ReportValueMode::PercentOfMaximum;
    fill = FillReportTable(store, ReportRowMode::Cycles, 1, engine, settings);
    // The largest value is the 0.3 of cycle 1 itself, hence 100.
    EXPECT_EQ(fill.Lines[1]->Cells[16], "100");
    EXPECT_EQ(fill.Lines[2]->Cells[16], "");
    EXPECT_EQ(fill.Lines[3]->Cells[27], "");
    settings.Mode = ReportValueMode::PercentOfPrevious;
    fill = FillReportTable(store, ReportRowMode::Cycles, 1, engine, settings);
    EXPECT_EQ(fill.Lines[3]->Cells[16], ""); // its previous cycle has no value
}

} // namespace ovalis::processing
