/*
 * Builds the texts of the report table, with one row per cycle of a step or one per step of a
 * cycle, and answers the window's questions about colours, clicks and visible columns.
 * FillReportTable first has the block's records computed, then gathers the column maxima, then
 * formats the rows; the later stages read what the first one stored, so this order must stay.
 * Fourteen quantities travel in a fixed slot order, and the column table, the maxima and the
 * histogram all depend on that order. shownReportQuantities decides which slots hold a value, and
 * formatting, percentages and maxima go through it, so they agree on what counts as empty.
 */
#include "core/processing/views/ReportTableRows.h"

#include "core/common/NumericHelpers.h"
#include "core/processing/numerics/LeastSquares.h"
#include "core/processing/views/ParameterResultView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ovalis::processing {

namespace {

    // Indexed by the current box's item, so that energy carries the same prefix as current: item
    // 1, mA, gives "мДж".
    constexpr std::array<std::string_view, 5> EnergyNames{"Дж", "мДж", "мкДж", "нДж", "пДж"};

    // Indexed by InstrumentMode. Position 2, "Гальвано.", is the mode in which the scan rate is a
    // current per second.
    constexpr std::array<std::string_view, 4> ControlNames{
            "Вольтметр", "Потенцио.", "Гальвано.", "Ист.Напр."};

    // Technique counts from 1, so the lookup subtracts one: technique 1 is "Стационарный", and 0
    // gives an empty text.
    constexpr std::array<std::string_view, 8> TechniqueNames{"Стационарный", "Ступенчатый",
            "Лин. разв.", "Цикл. разв.", "Произв. хроно", "Импульс разв.", "Импульс произв.",
            "Импеданс"};

    /// Column of each percentage slot.
    constexpr std::array<int, ReportMaximaCount> SlotColumns{
            2, 15, 26, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27};

    // The two headings that replace a column's normal one when the table shows percentages.
    struct PercentHeaders
    {
        int Column;
        std::string_view Previous;
        std::string_view Maximum;
    };

    // Looked up by Column, so the row order is free, unlike SlotColumns. The set of columns has to
    // match SlotColumns, or a percentage column would lose its heading.
    constexpr std::array<PercentHeaders, ReportMaximaCount> PercentHeaderTable{{
            {2, "Заряд раб.% отл.от пред.", "Заряд раб.% от макс."},
            {15, "Энергия % отл.от пред.", "Энергия % от макс."},
            {16, "Макс.E % отл.от пред.", "Макс.E % от макс."},
            {17, "Средн.E % отл.от пред.", "Средн.E % от макс."},
            {18, "Мин.E % отл.от пред.", "Мин.E % от макс."},
            {19, "Размах E % отл.от пред.", "Размах E % от макс."},
            {20, "Наклон E % отл.от пред.", "Наклон E % от макс."},
            {21, "Макс.I % отл.от пред.", "Макс.I % от макс."},
            {22, "Средн.I % отл.от пред.", "Средн.I % от макс."},
            {23, "Мин.I % отл.от пред.", "Мин.I % от макс."},
            {24, "Размах I % отл.от пред.", "Размах I % от макс."},
            {25, "Наклон I % отл.от пред.", "Наклон I % от макс."},
            {26, "R поляризац.% отл.от пред.", "R поляризац.% от макс."},
            {27, "(РазмахE)/(РазмахI)% отл.от пред.", "(РазмахE)/(РазмахI)% от макс."},
    }};

    // Inverse of SlotColumns: column 26 gives slot 2 and column 15 slot 1, while a column outside
    // the fourteen, such as 28, gives -1.
    int slotOfColumn(int column)
    {
        for (std::size_t s = 0; s < SlotColumns.size(); ++s) {
            if (SlotColumns[s] == column)
                return static_cast<int>(s);
        }
        return -1;
    }

    // Any mode other than PercentOfPrevious gets the maximum heading, so the Value mode has to be
    // dealt with before calling this, as formatReportRecord does.
    std::string_view percentHeader(int column, ReportValueMode mode)
    {
        for (const PercentHeaders &h : PercentHeaderTable) {
            if (h.Column == column)
                return mode == ReportValueMode::PercentOfPrevious ? h.Previous : h.Maximum;
        }
        return {};
    }

    template <std::size_t N>
    std::string_view nameAt(
            const std::array<std::string_view, N> &names, int index, std::string_view outside)
    {
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        return index >= 0 && static_cast<std::size_t>(index) < N
                ? names[static_cast<std::size_t>(index)]
                : outside;
    }

    // The range tests must come before the store is read: callers pass numbers straight from loops
    // and selections, and FormatReportRow passes cycle - 1.
    bool isPresentRecord(const data::OpenDataStore &store, int block, int cycle, int step)
    {
        if (block < 1 || block > data::OpenDataStore::MaxBlocks || !data::isCycle(cycle)
                || !data::isStep(step))
            return false;
        return store.block(block).step(cycle, step).isPresent();
    }

} // namespace

// Energy is scaled by the current factor alone, which is why its name is chosen by the current
// box; an index outside the table gives plain joules.
std::string energyUnitName(const UnitChoice &units)
{
    return std::string(nameAt(EnergyNames, units.ComboBox15, "Дж"));
}

// Callers scale to the display unit first, so the rounding applies to the figure the user sees.
// The histogram's exports skip this rounding.
std::string reportNumberText(double value, char separator)
{
    return common::FloatToText(common::RoundSignificant5(value), separator);
}

ReportMaxima reportPercentQuantities(const data::StepReportRecord &r)
{
    // This order defines the slots. SlotColumns, the slot numbers in formatReportRecord, the
    // resets in shownReportQuantities and the histogram's slot table all count on it; note that
    // the mean comes before the minimum.
    return {r.WorkingCharge, r.Energy, r.PolarisationResistance, r.PotentialMax, r.PotentialMean,
            r.PotentialMin, r.PotentialRange, r.PotentialSlope, r.CurrentMax, r.CurrentMean,
            r.CurrentMin, r.CurrentRange, r.CurrentSlope, r.RangeRatio};
}

// The comparison is exact because these are marker values, not measurements. All four must match:
// a single differing extreme makes the window count as filled.
bool reportWindowEmpty(const data::StepReportRecord &r)
{
    return r.PotentialMax == EmptyWindowMaximum && r.PotentialMin == EmptyWindowMinimum
            && r.CurrentMax == EmptyWindowMaximum && r.CurrentMin == EmptyWindowMinimum;
}

ShownReportQuantities shownReportQuantities(const data::StepReportRecord &r)
{
    ShownReportQuantities shown{};
    // With an empty window none of the fourteen slots gets a value, not even charge and energy,
    // whose own numbers would not reveal it.
    if (reportWindowEmpty(r))
        return shown;
    const ReportMaxima values = reportPercentQuantities(r);
    for (std::size_t s = 0; s < values.size(); ++s)
        shown[s] = values[s];
    // Slots of the least-squares quantities and of the range ratio.
    for (const std::size_t s : {std::size_t{2}, std::size_t{7}, std::size_t{12}})
        if (values[s] == LeastSquaresSentinel)
            shown[s].reset();
    // The ratio has a marker of its own, apart from the least-squares one used for slots 2, 7 and
    // 12 (polarisation resistance and the two slopes). Resetting the slot keeps the marker out of
    // cells, maxima and percentages.
    if (values[13] == FlatCurrentRatio)
        shown[13].reset();
    return shown;
}

bool isTimeWindowColumn(int column)
{
    return slotOfColumn(column) >= 0;
}

// Works on a filled table and puts the message into one cell per affected row, the first visible
// column that depends on the time window. Which column that is follows from the flags, so they
// must be final before the call.
void sayEmptyWindows(ReportTableFill &fill, const ReportColumnFlags &flags)
{
    int first = 0;
    for (int column = 1; column < ReportColumnCount && first == 0; ++column)
        if (isTimeWindowColumn(column) && reportColumnShown(flags, column))
            first = column;
    // With no such column visible there is no place for the message, and the table stays as it is.
    if (first == 0)
        return;
    for (std::optional<ReportRowTexts> &line : fill.Lines)
        if (line && line->EmptyWindow)
            line->Cells[static_cast<std::size_t>(first)] = std::string(EmptyWindowText);
}

// Presence is judged by the open data while the values come from ReportValues, so results still
// stored for a step that is not present are not handed out. The pointer refers into the store and
// owns nothing; null means no live record.
const data::StepReportRecord *liveReportRecord(
        const data::OpenDataStore &store, int block, int cycle, int step)
{
    if (!isPresentRecord(store, block, cycle, step))
        return nullptr;
    return &store.ReportValues.at(block, cycle, step);
}

// Takes the largest absolute value of each slot over the step's cycles: -5 and 3 give 5. Slots
// start at 0, so one without any value stays 0, which the percentage code treats as having no
// reference.
ReportMaxima ReportColumnMaxima(const data::OpenDataStore &store, int block, int step)
{
    ReportMaxima maxima{};
    for (int c = 1; c <= data::MaxCycles; ++c) {
        const data::StepReportRecord *record = liveReportRecord(store, block, c, step);
        if (record == nullptr)
            continue;
        const ShownReportQuantities values = shownReportQuantities(*record);
        for (std::size_t s = 0; s < maxima.size(); ++s) {
            if (values[s] && std::fabs(*values[s]) > maxima[s])
                maxima[s] = std::fabs(*values[s]);
        }
    }
    return maxima;
}

// An integral carries the time unit as a multiplier, a slope as a divisor. With a current factor
// of 1000 and a time factor of 1/60, 0.06 A·s becomes 0.06 * 1000 / 60 = 1 mA·min, whereas a slope
// is multiplied by 60000. Other operators keep the operand's own factor.
double specialParameterFactor(SpecialOperand operand, SpecialOperator op, const UnitChoice &units)
{
    const ProcessingUnits u = processingUnits(units);
    double factor = operand == SpecialOperand::Potential ? u.Potential : u.Current;
    if (op == SpecialOperator::TimeIntegral)
        factor *= u.Time;
    else if (op == SpecialOperator::TimeSlope)
        factor /= u.Time;
    return factor;
}

std::string specialParameterColumnHeader(
        SpecialOperand operand, SpecialOperator op, const UnitChoice &units)
{
    std::string header =
            specialParameterName(operand, op) + " ," + specialOperandUnit(operand, units);
    // Uses the table's time names, as the other time columns do, and not the axis names of the
    // chart title. The branches below must mirror those of specialParameterFactor, or heading and
    // number would disagree.
    const std::string time = dataTableTimeName(units.ComboBox18);
    if (op == SpecialOperator::TimeIntegral)
        header += "*" + time;
    else if (op == SpecialOperator::TimeSlope)
        header += "/" + time;
    return header;
}

// Fills the columns with plain values first and, in the percentage modes, then overwrites the
// fourteen time-window columns. previous may be null, and maxima is read only in the
// PercentOfMaximum mode.
ReportRowTexts formatReportRecord(const data::StepReportRecord &r,
        const data::StepReportRecord *previous, const ReportMaxima &maxima,
        const ReportTableSettings &settings)
{
    const ProcessingUnits u = processingUnits(settings.Units);
    const std::string time = dataTableTimeName(settings.Units.ComboBox18);
    const std::string energy = energyUnitName(settings.Units);
    const char sep = settings.Separator;
    auto num = [sep](double v) { return reportNumberText(v, sep); };

    ReportRowTexts row;
    // Writes heading and cell together, so a later call for the same column replaces both; the
    // percentage step at the end depends on that.
    auto set = [&row](int column, std::string header, std::string cell) {
        row.Headers[static_cast<std::size_t>(column)] = std::move(header);
        row.Cells[static_cast<std::size_t>(column)] = std::move(cell);
    };

    set(1, "Физ. цикл", std::to_string(r.PhysicalCycle));
    set(3, "Заряд уст., " + u.ChargeName, num(r.SettlingCharge * u.Charge));
    set(4, "E РЦ до, " + u.PotentialName,
            r.OcpBefore == 0.0 ? "Не изм." : num(r.OcpBefore * u.Potential));
    set(5, "E РЦ После, " + u.PotentialName,
            r.OcpAfter == 0.0 ? "Не изм." : num(r.OcpAfter * u.Potential));
    // Settling counts as not measured only when potential and current are both exactly zero; if
    // one of them is nonzero, the other is printed as a real 0. The two open-circuit potentials
    // are judged separately.
    const bool noSettling = r.SettlingPotential == 0.0 && r.SettlingCurrent == 0.0;
    set(6, "Е уст., " + u.PotentialName,
            noSettling ? "Не изм." : num(r.SettlingPotential * u.Potential));
    set(7, "I уст., " + u.CurrentName, noSettling ? "Не изм." : num(r.SettlingCurrent * u.Current));
    // The scan rate's heading and factor must switch together. Headings belong to the row, so rows
    // of one table may differ here.
    const bool galvanostatic = r.InstrumentMode == 2;
    set(8, "Развертка " + (galvanostatic ? u.CurrentName : u.PotentialName) + "/c.",
            r.ScanRate == 0.0 ? "Нет"
                              : num(r.ScanRate * (galvanostatic ? u.Current : u.Potential)));
    set(9, "Точек DC", std::to_string(r.DcCount));
    set(10, "Точек AC", std::to_string(r.AcCount));
    set(11, "Время раб., " + time, num(r.WorkTime * u.Time));
    set(12, "Время от старта, " + time, num(r.TimeFromStart * u.Time));
    set(13, "Режим прибора", std::string(nameAt(ControlNames, r.InstrumentMode, "")));
    set(14, "Режим работы", std::string(nameAt(TechniqueNames, r.Technique - 1, "")));
    const ShownReportQuantities shown = shownReportQuantities(r);
    row.EmptyWindow = reportWindowEmpty(r);
    // A quantity the record holds no result for shows an empty cell.
    auto quantity = [&shown, &num](std::size_t slot, double factor) {
        // The slot number is the position in reportPercentQuantities, not the column: slot 5, the
        // minimum potential, fills column 18. Resistance and span ratio are passed a factor of 1
        // and stay in ohms whatever the impedance box says.
        return shown[slot] ? num(*shown[slot] * factor) : std::string();
    };
    set(2, "Заряд раб., " + u.ChargeName, quantity(0, u.Charge));
    set(15, "Энергия, " + energy, quantity(1, u.Current));
    set(16, "Макс. E, " + u.PotentialName, quantity(3, u.Potential));
    set(17, "Средн. E, " + u.PotentialName, quantity(4, u.Potential));
    set(18, "Мин.E, " + u.PotentialName, quantity(5, u.Potential));
    set(19, "Размах E, " + u.PotentialName, quantity(6, u.Potential));
    set(20, "Наклон E, " + u.PotentialName + "/c.", quantity(7, u.Potential));
    set(21, "Макс. I, " + u.CurrentName, quantity(8, u.Current));
    set(22, "Средн. I, " + u.CurrentName, quantity(9, u.Current));
    set(23, "Мин. I, " + u.CurrentName, quantity(10, u.Current));
    set(24, "Размах I, " + u.CurrentName, quantity(11, u.Current));
    set(25, "Наклон I, " + u.CurrentName + "/c.", quantity(12, u.Current));
    set(26, "R поляризац., Ом", quantity(2, 1.0));
    set(27, "(Размах E)/(Размах I), Ом", quantity(13, 1.0));
    set(28, specialParameterColumnHeader(settings.ComboBox22, settings.ComboBox23, settings.Units),
            num(r.SpecialParameter
                    * specialParameterFactor(
                            settings.ComboBox22, settings.ComboBox23, settings.Units)));
    set(30, "E-стационарный, " + u.PotentialName, num(r.StationaryPotential * u.Potential));
    set(31, "I-стационарный, " + u.CurrentName, num(r.StationaryCurrent * u.Current));
    set(32, "P-стационарная, " + u.PowerName, num(r.StationaryPower * u.Current));
    set(33, "Завершение", r.CompletionText);

    if (settings.Mode == ReportValueMode::Value)
        return row;
    ShownReportQuantities before{};
    if (previous != nullptr)
        before = shownReportQuantities(*previous);
    else
        before.fill(0.0);
    for (std::size_t s = 0; s < shown.size(); ++s) {
        const int column = SlotColumns[s];
        std::string text;
        // A quantity without a value, or a reference without one, gives no percentage.
        if (settings.Mode == ReportValueMode::PercentOfPrevious) {
            if (shown[s] && before[s]) {
                const double p = *before[s];
                // From 10 to 12 is +20 and from 10 to 8 is -20. Dividing by the signed reference
                // makes -10 to -12 also +20, so the sign tells growth in magnitude. A zero
                // reference gives 0 and avoids the division.
                const double result = p != 0.0 ? (*shown[s] - p) * 100.0 / p : 0.0;
                // Only a rise needs its sign added; a fall brings its own minus, and zero stays
                // bare.
                text = (result > 0.0 ? "+" : "") + num(result);
            }
        } else if (shown[s]) {
            const double m = maxima[s];
            // The maximum is an absolute value, and so is the result: -3 against a maximum of 5
            // reads 60. A column whose maximum is 0 shows 0.
            text = num(m != 0.0 ? std::fabs(*shown[s] * 100.0 / m) : 0.0);
        }
        set(column, std::string(percentHeader(column, settings.Mode)), std::move(text));
    }
    return row;
}

std::optional<ReportRowTexts> FormatReportRow(const data::OpenDataStore &store, int block,
        int cycle, int step, const ReportMaxima &maxima, const ReportTableSettings &settings)
{
    const data::StepReportRecord *record = liveReportRecord(store, block, cycle, step);
    if (record == nullptr)
        return std::nullopt;
    // The reference is the same step in the cycle before, even when the table's rows are steps; it
    // is not the row above.
    return formatReportRecord(
            *record, liveReportRecord(store, block, cycle - 1, step), maxima, settings);
}

ReportTableFill FillReportTable(data::OpenDataStore &store, ReportRowMode rows, int shownNumber,
        const StepReportSettings &engine, const ReportTableSettings &settings,
        SpecialParameterFigure *figure)
{
    const data::DataSelection &selection = store.Selection;
    const int block = selection.ActiveBlock;
    const bool cycles = rows == ReportRowMode::Cycles;
    ReportTableFill fill;
    fill.Rows = rows;
    // Row 0 is the heading row, hence one more than the number of cycles or steps. Its entry in
    // Lines stays empty.
    fill.RowCount = cycles ? data::MaxCycles + 1 : data::MaxSteps + 1;
    fill.Corner = cycles ? "Цикл" : "Шаг";
    if (selection.ActiveCycle > 0)
        fill.CurrentRow = cycles ? selection.ActiveCycle : selection.ActiveStep;
    fill.Lines.resize(static_cast<std::size_t>(fill.RowCount));
    const bool open = block >= 1 && block <= store.BlockCount();
    fill.Caption = reportTableCaption(
            rows, shownNumber, block, open ? std::string_view(store.block(block).Header.Name) : "");
    // The caption and the row count are already set, so a table without an open block still shows
    // its frame, with no lines.
    if (!open)
        return fill;
    // Has to run before the maxima and the rows, since both read the results it leaves in the
    // store.
    ComputeBlockReports(store, block, engine, selection, figure);
    // Indexed by step number, with entry 0 unused. In the Steps mode every row belongs to a
    // different step and needs that step's own maxima.
    std::array<ReportMaxima, data::MaxSteps + 1> maxima{};
    for (int s = 1; s <= data::MaxSteps; ++s)
        maxima[static_cast<std::size_t>(s)] = ReportColumnMaxima(store, block, s);
    for (int row = 1; row < fill.RowCount; ++row) {
        const int cycle = cycles ? row : shownNumber;
        const int step = cycles ? shownNumber : row;
        // The step is an index into maxima, so a shownNumber that is no step has to be stopped
        // here. A bad cycle needs no test, because liveReportRecord turns it away.
        if (!data::isStep(step))
            continue;
        fill.Lines[static_cast<std::size_t>(row)] = FormatReportRow(
                store, block, cycle, step, maxima[static_cast<std::size_t>(step)], settings);
    }
    return fill;
}

ReportCellPaint reportCellPaint(
        const data::OpenDataStore &store, ReportRowMode rows, int row, int currentRow)
{
    const data::DataSelection &sel = store.Selection;
    const bool cycles = rows == ReportRowMode::Cycles;
    const int cycle = cycles ? row : sel.ActiveCycle;
    const int step = cycles ? sel.ActiveStep : row;
    ReportCellPaint paint;
    // A current row of 0 marks row 1, so a table without an active cycle still has a marked row.
    paint.CurrentRow = row == std::max(currentRow, 1);
    // Returns with Painted unset but CurrentRow already decided, so a row without a valid block,
    // cycle or step can still be marked as current.
    if (sel.ActiveBlock < 1 || sel.ActiveBlock > data::OpenDataStore::MaxBlocks
            || !data::isCycle(cycle) || !data::isStep(step))
        return paint;
    const data::StepRecord &s = store.block(sel.ActiveBlock).step(cycle, step);
    paint.Painted = true;
    paint.Shown = s.Shown == 1;
    paint.ColourIndex = s.ColourIndex;
    return paint;
}

// Changes only the half of the selection the rows stand for and leaves the other as it was. A
// click on the heading or outside the valid range returns false and changes nothing.
bool applyReportRowClick(data::DataSelection &selection, ReportRowMode rows, int row)
{
    if (rows == ReportRowMode::Cycles && data::isCycle(row)) {
        selection.ActiveCycle = row;
        return true;
    }
    if (rows == ReportRowMode::Steps && data::isStep(row)) {
        selection.ActiveStep = row;
        return true;
    }
    return false;
}

ReportHeaderColour reportHeaderColour(int column)
{
    if (column == 28)
        return ReportHeaderColour::Red;
    return isPercentColumn(column) ? ReportHeaderColour::Blue : ReportHeaderColour::Plain;
}

// The same fourteen columns as isTimeWindowColumn: those the time window governs are also the ones
// shown as percentages.
bool isPercentColumn(int column)
{
    return slotOfColumn(column) >= 0;
}

// Flags count from 0 and columns from 1, so these two entries are column 33, the completion text,
// and column 28, the special parameter; both stay visible whatever was chosen.
void forceReportColumnFlags(ReportColumnFlags &flags)
{
    flags[32] = 1;
    flags[27] = 1;
}

// Column 28 reads flags[27]. Column 0 is refused before the subtraction, and only a flag of
// exactly 1 counts as shown.
bool reportColumnShown(const ReportColumnFlags &flags, int column)
{
    return column >= 1 && column < ReportColumnCount
            && flags[static_cast<std::size_t>(column - 1)] == 1;
}

// shownNumber is a step when the rows are cycles and a cycle when the rows are steps, which is why
// the wording changes with the mode.
std::string reportTableCaption(
        ReportRowMode rows, int shownNumber, int block, std::string_view blockName)
{
    const std::string head = rows == ReportRowMode::Cycles
            ? "Отчетная таблица по всем циклам для шага "
            : "Отчетная таблица по всем шагам для цикла ";
    return head + std::to_string(shownNumber) + ", блока данных " + std::to_string(block) + " ("
            + std::string(blockName) + ")";
}

std::string_view reportValueModeHint(ReportValueMode mode)
{
    switch (mode) {
    case ReportValueMode::PercentOfPrevious:
        return "Вывести в отчетную таблицу на сколько % отличается значение для каждого цикла "
               "от значения предыдущего для него цикла. Например, для заряда 2-го цикла: "
               "100%*(Q2-Q1)/Q1";
    case ReportValueMode::PercentOfMaximum:
        return "Вывести в отчетную таблицу какой % составляет значение каждого цикла от "
               "максимального значения среди всех циклов. Абсолютные значения. Например, для "
               "заряда 2-го цикла: 100%*Q2/Qmax";
    // Leaves the switch for the text at the end, which thus also serves any value outside the
    // enumerators.
    case ReportValueMode::Value:
        break;
    }
    return "Вывести в отчетную таблицу сами расчитанные значения параметров синего цвета без "
           "изменений";
}

// Keeps the marked row inside the new table when the number of rows changes. The last valid row is
// rowCount - 1, since row 0 is the heading: with 17 rows, 40 becomes 16, and 0 becomes 1.
int reportRowAfterModeSwitch(int a, int rowCount)
{
    if (a < 1)
        return 1;
    if (a >= rowCount)
        return rowCount - 1;
    return a;
}

} // namespace ovalis::processing
