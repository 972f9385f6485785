/*
 * Builds the report table of the active channel, either one step over all cycles or one cycle over
 * all steps, and the channel's total charge. BuildReportTable first computes the windowed charges,
 * then fills the rows, then sums the total; the rows depend on the charges being there. The
 * results are also written back into the channel: charges and stationary averages into the step
 * summaries, where the histogram reads them, and the total into the channel's Totals.
 */
#include "core/live/ReportTable.h"

#include "core/common/NumericHelpers.h"
#include "core/device/LiveDataStore.h"
#include "core/live/LiveUnits.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ovalis::live {

namespace {

    // Kept out of line: GCC 12 inlines std::to_string into the loops here and then warns,
    // wrongly, of a write outside its buffer.
    [[gnu::noinline]] std::string decimal(std::int64_t value)
    {
        return std::to_string(value);
    }

    // Text that can't be converted and a number out of range give the same empty result, which the
    // caller shows as a title without a number and rows without data.
    std::optional<int> numberIn(const std::string &text, int low, int high)
    {
        try {
            const int value = common::CleanStrToInt(text);
            if (value >= low && value <= high)
                return value;
        } catch (const std::exception &) { }
        return std::nullopt;
    }

    // An unreadable window bound counts as 0. With a start of 5 and an unreadable end, the window
    // 5..0 holds no time and every windowed charge is 0.
    double realOf(const std::string &text)
    {
        try {
            return common::CleanStrToFloat(text, '.');
        } catch (const std::exception &) {
            return 0.0;
        }
    }

    // Code 2, the galvanostat, is also the one fillRow tests to choose the scan rate's unit. An
    // unknown code gives an empty cell.
    std::string controlText(std::uint8_t control)
    {
        switch (control) {
        case 0:
            return "Вольтметр";
        case 1:
            return "Потенцио.";
        case 2:
            return "Гальвано.";
        case 3:
            return "Ист.Напр.";
        default:
            return {};
        }
    }

    std::string techniqueText(std::uint8_t technique)
    {
        static const std::array<const char *, 8> Texts = {"Стационарный", "Ступенчатый",
                "Лин. разв.", "Цикл. разв.", "Произв. хроно", "Импульс разв.", "Импульс произв.",
                "Импеданс"};
        // Codes start at 1, hence the shift by one. Code 0 is what fillRow takes as a step without
        // data.
        if (technique >= 1 && technique <= 8)
            return Texts[technique - 1U];
        return {};
    }

    // A galvanostat sweeps the current, so its rate takes the current's unit index; every other
    // mode takes the potential's. An index outside the table gives the caption without a unit.
    std::string scanRateCaption(bool galvanostat, const settings::DisplayUnits &units)
    {
        if (!galvanostat) {
            static const std::array<const char *, 3> Potential = {
                    "Развертка В/c", "Развертка мВ/c", "Развертка мкВ/c"};
            const int i = units.PotentialUnit;
            return i >= 0 && i < 3 ? Potential[static_cast<std::size_t>(i)] : "Развертка ";
        }
        static const std::array<const char *, 5> Current = {"Развертка А/c", "Развертка. мА/c",
                "Развертка мкА/c", "Развертка нА/c", "Развертка пА/c"};
        const int i = units.CurrentUnit;
        return i >= 0 && i < 5 ? Current[static_cast<std::size_t>(i)] : "Развертка ";
    }

    /// Fills the rows of one channel, under its lock.
    class ReportBuilder
    {
    public:
        // Keeps references to the channel, the inputs and the table, which must all outlive the
        // builder. The units are resolved once for all rows.
        ReportBuilder(device::ChannelData &data, const ReportInputs &inputs, ReportTable &table)
            : m_data(data),
              m_inputs(inputs),
              m_table(table),
              m_units(liveUnits(inputs.Units))
        { }

        std::string text(double value) const
        {
            return common::FloatToText(value, m_inputs.Separator);
        }

        std::string shown(double value) const { return text(common::RoundForDisplay(value)); }

        /// The windowed working charge of every step of the channel and each step's maximum.
        void computeWorkCharges()
        {
            double t1 = realOf(m_inputs.WindowStartText);
            double t2 = realOf(m_inputs.WindowEndText);
            // Replaces the typed bounds by a span of 0 to 999999999 s.
            if (m_inputs.WholeTime) {
                t1 = 0.0;
                t2 = 999999999.0;
            }
            for (int s = 1; s <= device::MaxSteps; ++s) {
                double &maximum = m_table.StepChargeMaximum[static_cast<std::size_t>(s - 1)];
                maximum = 0.0;
                for (int c = 1; c <= device::MaxRecordedCycles; ++c) {
                    // findStep tells whether the step exists, and step() then gives the writable
                    // data; it is asked only for steps that exist.
                    device::StepData *step = m_data.findStep(c, s) ? m_data.step(c, s) : nullptr;
                    if (!step)
                        continue;
                    const double q = windowedCharge(
                            step->Series.t, step->Series.I, step->DcPointCount, t1, t2);
                    // Stored with its sign in SI units. fillChargeCell and the histogram read it
                    // from here.
                    step->Summary.Charge = q;
                    // The maximum is taken by magnitude: charges of 2 and -5 give 5.
                    maximum = std::max(maximum, std::fabs(q));
                }
            }
        }

        // Row 0 holds the captions, so a cycle or step number is its own row index. Captions are
        // rewritten on each call, with or without data, while cells are written only for a step
        // that has a technique.
        void fillRow(int cycle, int stepNumber)
        {
            const int row = m_inputs.RowsAreCycles ? cycle : stepNumber;
            ReportRow &cells = m_table.Cells[static_cast<std::size_t>(row)];
            ReportRow &captions = m_table.Cells[0];
            device::StepData *step =
                    m_data.findStep(cycle, stepNumber) ? m_data.step(cycle, stepNumber) : nullptr;
            const device::StepSummary summary = step ? step->Summary : device::StepSummary{};
            const bool filled = summary.Technique != 0;
            auto put = [&](int column, std::string value) {
                if (filled)
                    cells[static_cast<std::size_t>(column)] = std::move(value);
            };
            put(15, summary.EndReason);
            put(1, decimal(summary.PhysicalCycle));
            captions[9] = "Время работы, " + m_units.TimeCaption;
            // The time of the step's latest point; the summary's WorkTime is the run time.
            put(9, shown(summary.LastTime * m_units.Time));
            put(10, controlText(summary.ControlKind));
            put(11, techniqueText(summary.Technique));
            put(8, decimal(summary.PointCount) + " / " + decimal(step ? step->AcPointCount : 0));

            // Exactly 0 stands for a value that wasn't measured, and is tested before scaling. A
            // true reading of exactly 0 therefore shows the same text.
            auto measured = [&](int column, std::string caption, double value, double factor,
                                    const char *none) {
                captions[static_cast<std::size_t>(column)] = std::move(caption);
                put(column, value == 0.0 ? std::string(none) : shown(value * factor));
            };
            const std::string &potential = m_units.PotentialCaption;
            measured(3, "E РЦ до, " + potential, summary.OcpBefore, m_units.Potential, "Не изм.");
            measured(4, "E РЦ посл, " + potential, summary.OcpAfter, m_units.Potential, "Не изм.");
            measured(5, "Е уст. " + potential, summary.SettlingPotential, m_units.Potential,
                    "Не изм.");
            measured(6, "I уст. " + m_units.CurrentCaption, summary.SettlingCurrent,
                    m_units.Current, "Не изм.");
            const bool galvanostat = summary.ControlKind == 2;
            measured(7, scanRateCaption(galvanostat, m_inputs.Units), summary.ScanRate,
                    galvanostat ? m_units.Current : m_units.Potential, "нет");

            fillChargeCell(cycle, stepNumber, filled, cells, captions);
            // Needs an existing step, because the averages are stored in its summary as well as
            // shown.
            if (step)
                fillStationary(*step, filled, cells, captions);
        }

        // Relies on computeWorkCharges having run: the percentages compare this charge with the
        // previous cycle's or with the step's maximum over all cycles.
        void fillChargeCell(
                int cycle, int stepNumber, bool filled, ReportRow &cells, ReportRow &captions)
        {
            const device::StepData *step = m_data.findStep(cycle, stepNumber);
            const double q = step ? step->Summary.Charge : 0.0;
            double value = q * m_units.Charge;
            std::string caption = "Заряд рабочий, " + m_units.ChargeCaption;
            if (m_inputs.Charge == ChargeDisplay::PercentOfPrevious) {
                value = 0.0;
                if (cycle > 1) {
                    const device::StepData *previous = m_data.findStep(cycle - 1, stepNumber);
                    const double before = previous ? previous->Summary.Charge : 0.0;
                    // The change is relative to the current charge: 4 followed by 5 gives (5 - 4)
                    // x 100 / 5 = 20. A current charge of 0 keeps the value at 0 and avoids the
                    // division.
                    if (q != 0.0)
                        value = (q - before) * 100.0 / q;
                    caption = "Заряд раб.% отл.от пред.";
                }
            } else if (m_inputs.Charge == ChargeDisplay::PercentOfMaximum) {
                value = 0.0;
                const double maximum =
                        m_table.StepChargeMaximum[static_cast<std::size_t>(stepNumber - 1)];
                // The maximum is 0 when no cycle of the step has charge in the window, and the
                // value then stays 0. Otherwise the sign is dropped: -2 against a maximum of 5
                // gives 40.
                if (maximum > 0.0)
                    value = std::fabs(q * 100.0 / maximum);
                caption = "Заряд раб.% от макс.";
            }
            if (filled) {
                cells[2] = shown(value);
                // A rise gets an explicit plus and is rounded to five significant digits. Zero and
                // falls keep the text set just above.
                if (m_inputs.Charge == ChargeDisplay::PercentOfPrevious && value > 0.0)
                    cells[2] = "+" + text(common::RoundSignificant5(value));
            }
            captions[2] = caption;
        }

        /// The averages over the last second of the step, from its summary's point count down.
        void fillStationary(
                device::StepData &step, bool filled, ReportRow &cells, ReportRow &captions)
        {
            device::StepSummary &summary = step.Summary;
            // Cleared before the early returns, so averages of an earlier build don't survive when
            // there is nothing to average.
            summary.StationaryPotential = 0.0;
            summary.StationaryCurrent = 0.0;
            summary.StationaryPower = 0.0;
            const std::int32_t n = std::min<std::int32_t>(
                    step.DcPointCount, static_cast<std::int32_t>(step.Series.t.size()));
            if (summary.PointCount <= 0 || n <= 0)
                return;
            const auto &t = step.Series.t;
            const auto &E = step.Series.E;
            const auto &I = step.Series.I;
            const double latest = static_cast<double>(t[static_cast<std::size_t>(n - 1)]);
            double e = 0.0;
            double i = 0.0;
            double p = 0.0;
            int counted = 0;
            // Walks back until a point is more than 1 s older than the latest: times 8.5, 9.2, 9.5
            // and 10.0 average the last three. The start may lie before the latest point when
            // PointCount is below n; if that point is already too old, nothing is counted and the
            // averages stay 0.
            for (std::int32_t k = std::min(summary.PointCount, n); k >= 1; --k) {
                const auto at = static_cast<std::size_t>(k - 1);
                if (latest - static_cast<double>(t[at]) > 1.0)
                    break;
                e += static_cast<double>(E[at]);
                i += static_cast<double>(I[at]);
                p += static_cast<double>(E[at]) * static_cast<double>(I[at]);
                ++counted;
            }
            if (counted == 0)
                return;
            // Each point weighs the same, whatever its distance in time from its neighbours. The
            // summary keeps SI values; only the cells are scaled.
            summary.StationaryPotential = e / counted;
            summary.StationaryCurrent = i / counted;
            summary.StationaryPower = p / counted;
            captions[12] = "E-стационарный " + m_units.PotentialCaption;
            captions[13] = "I-стационарный " + m_units.CurrentCaption;
            captions[14] = "P-стационарная " + m_units.PowerCaption;
            // An average of exactly 0 leaves the cell blank, unlike the measured columns, which
            // show a text.
            auto put = [&](int column, double value) {
                if (filled)
                    cells[static_cast<std::size_t>(column)] =
                            value == 0.0 ? std::string() : text(common::RoundSignificant5(value));
            };
            put(12, summary.StationaryPotential * m_units.Potential);
            put(13, summary.StationaryCurrent * m_units.Current);
            put(14, summary.StationaryPower * m_units.Current);
        }

        /// Each recorded cycle's charge counts once for every physical cycle it stands for.
        void computeTotal()
        {
            device::ExperimentTotals &totals = m_data.Totals;
            // Starting from fresh totals keeps repeated builds from adding the same charge again.
            totals = device::ExperimentTotals{};
            int last = 1;
            for (int c = 1; c <= device::MaxRecordedCycles; ++c) {
                // A cycle without data adds nothing and keeps the last physical cycle.
                if (!m_data.CycleUsed(c))
                    continue;
                double sum = 0.0;
                for (int s = 1; s <= device::MaxSteps; ++s) {
                    const device::StepData *step = m_data.findStep(c, s);
                    if (!step)
                        continue;
                    // A charge needs at least one pair of points. The last step that has one also
                    // supplies the cycle's physical number below.
                    if (step->DcPointCount > 1) {
                        last = s;
                        // The infinite window takes in every point, so the total doesn't depend on
                        // the report's window or on the charges in the summaries.
                        sum += windowedCharge(step->Series.t, step->Series.I, step->DcPointCount,
                                -HUGE_VAL, HUGE_VAL);
                    }
                    // Added for every existing step, including those with fewer than two DC
                    // points.
                    sum += step->InstrumentCharge;
                }
                const device::StepData *lastStep = m_data.findStep(c, last);
                const std::int32_t physical = lastStep ? lastStep->PhysicalCycleNumber : 0;
                // The weight is the number of physical cycles since the last recorded one.
                // Physical cycles 1 and 5 with sums 2 and 3 give (1 - 0) x 2 + (5 - 1) x 3 = 14.
                totals.TotalCharge += (physical - totals.LastPhysicalCycle) * sum;
                totals.LastPhysicalCycle = physical;
            }
            m_table.TotalValue =
                    text(common::RoundSignificant5(totals.TotalCharge * m_units.Charge));
            m_table.TotalUnit = m_units.ChargeCaption;
        }

    private:
        device::ChannelData &m_data;
        const ReportInputs &m_inputs;
        ReportTable &m_table;
        LiveUnits m_units;
    };

} // namespace

// The positions are the column numbers used by ReportBuilder. It replaces the captions that carry
// units and leaves columns 1, 8, 10, 11 and 15 as they were passed in.
ReportRow initialReportCaptions()
{
    return {"Цикл", "Физ. цикл", "Заряд, мкКл", "E РЦ до, мкВ", "E РЦ посл, мкВ", "Е уст. мкВ",
            "I уст. мкВ", "Развертка мкВ/с", "Точек DC / AC", "Время, с. / всего", "Режим прибора",
            "Режим работы", "E-стационарный", "I-стационарный", "P-стационарная", "Завершение"};
}

// Sums trapezoids between neighbouring points. Times 0, 1, 3 with currents 2, 4, 4 give 3 + 8 =
// 11.
double windowedCharge(const std::vector<float> &t, const std::vector<float> &current,
        std::int32_t count, double t1, double t2)
{
    // A negative count is taken as 0, and the shorter vector limits the range. Fewer than two
    // points give a charge of 0.
    const auto n = std::min<std::size_t>(
            {static_cast<std::size_t>(std::max(count, 0)), t.size(), current.size()});
    double q = 0.0;
    auto inside = [&](double x) { return x >= t1 && x <= t2; };
    for (std::size_t i = 1; i < n; ++i) {
        const double a = static_cast<double>(t[i - 1]);
        const double b = static_cast<double>(t[i]);
        // Both ends must lie in the window, bounds included. A segment that crosses an edge is
        // dropped whole, not cut: a window of 0..2 over times 0, 1, 3 keeps only the first
        // segment.
        if (inside(a) && inside(b))
            q += (static_cast<double>(current[i - 1]) + static_cast<double>(current[i])) * (b - a)
                    / 2.0;
    }
    return q;
}

// The captions, row numbers and title are set before any check, so an invalid channel or field
// still gives a complete but empty grid.
ReportTable BuildReportTable(
        device::LiveDataStore &store, const ReportInputs &inputs, const ReportRow &captions)
{
    ReportTable table;
    const int rows = inputs.RowsAreCycles ? device::MaxRecordedCycles : device::MaxSteps;
    table.Cells.assign(static_cast<std::size_t>(rows) + 1, ReportRow{});
    table.Cells[0] = captions;
    // Replaces the first caption passed in, since the rows may be cycles or steps.
    table.Cells[0][0] = inputs.RowsAreCycles ? "Цикл" : "Шаг";
    for (int row = 1; row <= rows; ++row)
        table.Cells[static_cast<std::size_t>(row)][0] = decimal(row);

    const std::optional<int> step = numberIn(inputs.StepText, 1, device::MaxSteps);
    const std::optional<int> cycle = numberIn(inputs.CycleText, 1, device::MaxRecordedCycles);
    const std::string chosen = inputs.RowsAreCycles
            ? "Отчетная таблица по всем циклам для шага " + (step ? decimal(*step) : "")
            : "Отчетная таблица по всем шагам для цикла " + (cycle ? decimal(*cycle) : "");
    table.Title = chosen;
    if (inputs.ChannelCount > 1)
        table.Title += ", канала " + decimal(inputs.ActiveChannel);
    // Returns before the store is asked for a channel it doesn't have; the total's texts then keep
    // their defaults.
    if (!instrument::isChannel(inputs.ActiveChannel))
        return table;

    auto channel = store.channel(inputs.ActiveChannel);
    ReportBuilder builder(*channel, inputs, table);
    // Every row shows the charges of one and the same window, so they are computed once.
    if ((inputs.RowsAreCycles && step) || (!inputs.RowsAreCycles && cycle))
        builder.computeWorkCharges();
    if (inputs.RowsAreCycles && step) {
        for (int c = 1; c <= device::MaxRecordedCycles; ++c)
            builder.fillRow(c, *step);
    } else if (!inputs.RowsAreCycles && cycle) {
        for (int s = 1; s <= device::MaxSteps; ++s)
            builder.fillRow(*cycle, s);
    }
    // Covers all cycles and steps, so it runs even when the step or cycle field is unusable and no
    // row was filled.
    builder.computeTotal();
    return table;
}

} // namespace ovalis::live
