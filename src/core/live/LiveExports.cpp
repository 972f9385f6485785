/*
 * Turns the step summaries of one channel into the report histogram's chart plan, clipboard text,
 * text file and sheets, and lays out the pop-up column and data table exports. The chart scales
 * values to display units and checks its step field strictly, while the histogram exports keep SI
 * values and force the step into range. Charges and stationary values are read as they stand in
 * the summaries, where BuildReportTable writes them, so its last run decides what appears here.
 */
#include "core/live/LiveExports.h"

#include "core/common/NumericHelpers.h"
#include "core/device/LiveDataStore.h"

#include <algorithm>
#include <optional>

namespace ovalis::live {

namespace {

    [[gnu::noinline]] std::string decimal(std::int64_t value)
    {
        return std::to_string(value);
    }

    // Gives no step both for text that can't be converted and for a number outside 1..MaxSteps.
    // Differs from exportStep on purpose of use: "12" is no step here but becomes 10 there.
    std::optional<int> strictStep(const std::string &text)
    {
        try {
            const int step = common::CleanStrToInt(text);
            if (step >= 1 && step <= device::MaxSteps)
                return step;
        } catch (const std::exception &) { }
        return std::nullopt;
    }

    /// The quantity's SI value in a step's summary.
    double quantityValue(const device::StepSummary &s, HistogramQuantity quantity)
    {
        switch (quantity) {
        case HistogramQuantity::PhysicalCycle:
            return s.PhysicalCycle;
        case HistogramQuantity::WorkCharge:
            return s.Charge;
        case HistogramQuantity::OcpBefore:
            return s.OcpBefore;
        case HistogramQuantity::OcpAfter:
            return s.OcpAfter;
        case HistogramQuantity::SettlingPotential:
            return s.SettlingPotential;
        case HistogramQuantity::SettlingCurrent:
            return s.SettlingCurrent;
        case HistogramQuantity::PointCount:
            return s.PointCount;
        // The time of the step's latest point. The summary's own WorkTime is the run time and
        // serves only as an abscissa.
        case HistogramQuantity::WorkTime:
            return s.LastTime;
        case HistogramQuantity::StationaryPotential:
            return s.StationaryPotential;
        case HistogramQuantity::StationaryCurrent:
            return s.StationaryCurrent;
        case HistogramQuantity::StationaryPower:
            return s.StationaryPower;
        }
        return 0.0;
    }

    struct Scale
    {
        double Factor;
        std::string Unit;
    };

    // Picks the factor and the unit caption together, so a plotted number and the unit in its
    // title can't disagree.
    Scale chartScale(HistogramQuantity quantity, const LiveUnits &u)
    {
        switch (quantity) {
        case HistogramQuantity::WorkCharge:
            return {u.Charge, u.ChargeCaption};
        case HistogramQuantity::OcpBefore:
        case HistogramQuantity::OcpAfter:
        case HistogramQuantity::SettlingPotential:
        case HistogramQuantity::StationaryPotential:
            return {u.Potential, u.PotentialCaption};
        case HistogramQuantity::SettlingCurrent:
        case HistogramQuantity::StationaryCurrent:
            return {u.Current, u.CurrentCaption};
        // Watts are volts times amperes, and with the volts left unscaled the current's factor
        // alone converts power: at a factor of 1e3 for mA, 0.5 W becomes 500 mW.
        case HistogramQuantity::StationaryPower:
            return {u.Current, u.PowerCaption};
        case HistogramQuantity::WorkTime:
            return {u.Time, u.TimeCaption};
        case HistogramQuantity::PhysicalCycle:
        case HistogramQuantity::PointCount:
            break;
        }
        return {1.0, {}};
    }

    // Indexed by the enum's value, so the order must follow HistogramQuantity. The two plain
    // counts already end with the words before the channel number; the others end with a comma
    // that waits for the unit, and planHistogram joins them accordingly.
    const char *chartTitle(HistogramQuantity quantity)
    {
        static const std::array<const char *, 11> Titles = {"Физический № цикла, для канала ",
                "Прошедший заряд, ", "Потенциал РЦ до, ", "Потенциал РЦ после, ",
                "Потенциал установления, ", "Ток установления, ",
                "Количество точек данных, для канала ", "Время работы, ",
                "Стационарный потенциал (за последнюю секунду), ",
                "Стационарный ток (за последнюю секунду), ",
                "Стационарная мощность (за последнюю секунду), "};
        return Titles[static_cast<std::size_t>(quantity)];
    }

    /// The abscissa's file value: the stored SI value, the run time alone for the time axis.
    double fileAbscissa(const device::StepSummary &s, int cycle, HistogramAbscissa abscissa)
    {
        switch (abscissa) {
        case HistogramAbscissa::ProgramCycle:
            return cycle;
        case HistogramAbscissa::PhysicalCycle:
            return s.PhysicalCycle;
        case HistogramAbscissa::RunTime:
            return s.WorkTime;
        case HistogramAbscissa::StationaryPotential:
            return s.StationaryPotential;
        case HistogramAbscissa::StationaryCurrent:
            return s.StationaryCurrent;
        }
        return cycle;
    }

    const char *fileHeader(HistogramAbscissa abscissa)
    {
        static const std::array<const char *, 5> Headers = {"Program Cycle", "Real cycle",
                "Time from experiment start (s)", "Stacionary E (V)", "Stacionary I (A)"};
        return Headers[static_cast<std::size_t>(abscissa)];
    }

    // Indexed like fileHeader. The blanks place the label after the header: 13 characters + 30 and
    // 10 + 33 both put it at offset 43 for the two cycle abscissas.
    std::size_t headerBlanks(HistogramAbscissa abscissa)
    {
        static const std::array<std::size_t, 5> Blanks = {30, 33, 5, 5, 5};
        return Blanks[static_cast<std::size_t>(abscissa)];
    }

    /// Calls visit(cycle, summary) for cycles 1..100 of the step whose summary holds points.
    template <typename Visit>
    void forEachExportedCycle(
            const device::LiveDataStore &store, int ch, const std::string &stepText, Visit visit)
    {
        const int step = exportStep(stepText);
        // Tries every recordable cycle rather than stopping at CurrentCycle as the chart does. The
        // summary is copied, so visit works on values of its own.
        for (int cycle = 1; cycle <= device::MaxRecordedCycles; ++cycle) {
            const device::StepSummary summary = store.step(ch, cycle, step).Summary;
            // Cycles without points are skipped, not written as blanks: data in cycles 1, 2 and 4
            // gives three consecutive rows.
            if (summary.PointCount > 0)
                visit(cycle, summary);
        }
    }

} // namespace

int exportStep(const std::string &stepText)
{
    // Stays 1 when the conversion throws, since the assignment is then never reached. Numbers are
    // clamped: "0" gives 1 and "12" gives 10.
    int step = 1;
    try {
        step = common::CleanStrToInt(stepText);
    } catch (const std::exception &) { }
    return std::clamp(step, 1, device::MaxSteps);
}

std::string quantityLabel(HistogramQuantity quantity, bool forClipboard)
{
    static const std::array<const char *, 11> Labels = {"Real cycle number", "Charge, C",
            "EMF before, V", "EMF after, V", "Stationary E, V", "Stationary i, A", "Data points",
            "Work Time, s", "E-stationary, V", "I-stationary, A", "P-stationary, W"};
    // The two spellings that differ in files are handled before the table, which holds the
    // clipboard forms. The table's order must follow HistogramQuantity.
    if (!forClipboard && quantity == HistogramQuantity::StationaryCurrent)
        return "I-stacionary, A";
    if (!forClipboard && quantity == HistogramQuantity::StationaryPower)
        return "P-stacionary, W";
    return Labels[static_cast<std::size_t>(quantity)];
}

// Builds all titles before the step and channel are checked, so an unusable field still yields a
// labelled, empty chart.
HistogramPlan planHistogram(device::LiveDataStore &store, const HistogramInputs &inputs)
{
    HistogramPlan plan;
    const LiveUnits &u = inputs.Units;
    switch (inputs.Abscissa) {
    case HistogramAbscissa::ProgramCycle:
        plan.BottomTitle = "Программный номер цикла";
        break;
    case HistogramAbscissa::PhysicalCycle:
        plan.BottomTitle = "Физический номер цикла";
        break;
    case HistogramAbscissa::RunTime:
        plan.BottomTitle = "Время от начала всего экспермента, " + u.TimeCaption;
        break;
    case HistogramAbscissa::StationaryPotential:
        plan.BottomTitle = "Стационарный потенциал (за последнюю секунду), " + u.PotentialCaption;
        break;
    case HistogramAbscissa::StationaryCurrent:
        plan.BottomTitle = "Стационарный ток (за последнюю секунду), " + u.CurrentCaption;
        break;
    }
    const std::optional<int> step = strictStep(inputs.StepText);
    const int ch = inputs.Channel;
    // A usable step is printed as the number that was read; otherwise the field's text is echoed
    // as typed.
    const std::string where = decimal(ch) + ", шага " + (step ? decimal(*step) : inputs.StepText);
    const Scale scale = chartScale(inputs.Quantity, u);
    if (inputs.Quantity == HistogramQuantity::PhysicalCycle
            || inputs.Quantity == HistogramQuantity::PointCount)
        plan.TitleLines.push_back(chartTitle(inputs.Quantity) + where);
    else
        plan.TitleLines.push_back(
                chartTitle(inputs.Quantity) + scale.Unit + ", для канала " + where);
    // Only the charge depends on the report window, so only its title gains a second line, and not
    // when the whole time is counted.
    if (inputs.Quantity == HistogramQuantity::WorkCharge && !inputs.WholeTime)
        plan.TitleLines.push_back("Расчет в интервале от " + inputs.WindowStartText + " c. до "
                + inputs.WindowEndText + " c.");
    // Must come before the store is asked for the channel, so that no invalid channel number
    // reaches it.
    if (!step || !instrument::isChannel(ch))
        return plan;

    auto channel = store.channel(ch);
    // Limits the loop to the cycles that can be recorded: a CurrentCycle of 130 gives 100 points,
    // and 0 gives none.
    for (int cycle = 1; cycle <= std::min(channel->CurrentCycle, device::MaxRecordedCycles);
            ++cycle) {
        const device::StepData *data = channel->findStep(cycle, *step);
        // A cycle lacking this step is plotted from a default summary instead of being left out,
        // which keeps one point per cycle.
        const device::StepSummary s = data ? data->Summary : device::StepSummary{};
        double x = cycle;
        switch (inputs.Abscissa) {
        case HistogramAbscissa::ProgramCycle:
            break;
        case HistogramAbscissa::PhysicalCycle:
            x = s.PhysicalCycle;
            break;
        case HistogramAbscissa::RunTime:
            // The chart adds the latest point's time to the run time, while fileAbscissa gives the
            // run time alone. With WorkTime 3600 s, LastTime 1800 s and hours as the unit, the
            // point lies at 1.5 and the file holds 3600.
            x = (s.WorkTime + s.LastTime) * u.Time;
            break;
        case HistogramAbscissa::StationaryPotential:
            x = s.StationaryPotential * u.Potential;
            break;
        case HistogramAbscissa::StationaryCurrent:
            x = s.StationaryCurrent * u.Current;
            break;
        }
        plan.Points.add(x, quantityValue(s, inputs.Quantity) * scale.Factor);
    }
    return plan;
}

std::string histogramClipboardText(const device::LiveDataStore &store, int ch,
        const std::string &stepText, HistogramQuantity quantity, char separator)
{
    std::string text = quantityLabel(quantity, true) + "\r\n";
    // The cycle number is ignored, so the pasted column doesn't tell which cycles were skipped.
    forEachExportedCycle(store, ch, stepText, [&](int, const device::StepSummary &s) {
        text += common::FloatToText(quantityValue(s, quantity), separator) + "\r\n";
    });
    return text;
}

std::string histogramTextFile(const device::LiveDataStore &store, int ch,
        const std::string &stepText, HistogramQuantity quantity, HistogramAbscissa abscissa,
        char separator)
{
    std::string text;
    for (int line = 0; line < 6; ++line)
        text += "\r\n";
    text += fileHeader(abscissa) + std::string(headerBlanks(abscissa), ' ')
            + quantityLabel(quantity, false) + "\r\n\r\n";
    // The 35 blanks are a fixed gap, not a column position: the value's start moves with the
    // length of the abscissa's text.
    forEachExportedCycle(store, ch, stepText, [&](int cycle, const device::StepSummary &s) {
        text += common::FloatToText(fileAbscissa(s, cycle, abscissa), separator)
                + std::string(35, ' ') + common::FloatToText(quantityValue(s, quantity), separator)
                + "\r\n";
    });
    return text;
}

std::vector<SheetRow> histogramSheet(const device::LiveDataStore &store, int ch,
        const std::string &stepText, HistogramQuantity quantity, HistogramAbscissa abscissa)
{
    // Room for the header row and 100 cycles, with the remaining rows left empty. The check on
    // next keeps the writes inside if the number of recordable cycles ever grows.
    std::vector<SheetRow> rows(110);
    rows[0] = {fileHeader(abscissa), quantityLabel(quantity, false), {}};
    std::size_t next = 1;
    forEachExportedCycle(store, ch, stepText, [&](int cycle, const device::StepSummary &s) {
        if (next < rows.size())
            rows[next++] = {data::WorkbookCell::number(fileAbscissa(s, cycle, abscissa)),
                    data::WorkbookCell::number(quantityValue(s, quantity)), {}};
    });
    return rows;
}

std::string columnText(const std::vector<std::string> &rows)
{
    std::string text;
    for (const std::string &row : rows)
        text += row + "\r\n";
    return text;
}

std::vector<SheetRow> columnSheet(const std::vector<std::string> &cells)
{
    // 110 is a minimum, not a limit: 5 cells give 110 rows, 300 cells give 300.
    std::vector<SheetRow> rows(std::max<std::size_t>(110, cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i)
        rows[i][0] = data::WorkbookCell::fromTyped(cells[i]);
    return rows;
}

std::vector<SheetRow> dataTableSheet(const std::vector<DataTableRow> &table, bool &incomplete)
{
    constexpr std::size_t LastRow = 65530;
    // The five spare rows also keep an empty table from giving an empty sheet. A table of 70000
    // rows gives 65535 sheet rows.
    std::vector<SheetRow> rows(std::min(table.size(), LastRow) + 5);
    std::size_t next = 1; // 1-based row of the sheet
    for (const auto &cells : table) {
        for (std::size_t col = 0; col < cells.size(); ++col)
            rows[next - 1][col] = data::WorkbookCell::fromTyped(cells[col]);
        // Once next reaches LastRow it stays there, so each further table row overwrites the one
        // before and the last one remains.
        if (next < LastRow)
            ++next;
    }
    // next is one past the last row written until it reaches the limit: 65499 table rows leave it
    // at 65500 and the flag false, 65500 rows leave it at 65501 and the flag true.
    incomplete = next > 65500;
    return rows;
}

} // namespace ovalis::live
