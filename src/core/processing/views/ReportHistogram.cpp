/*
 * Turns the stored report records of one block and step into a bar chart over cycles, and writes
 * the same bars out as a text file, clipboard text or a workbook. fillReportHistogram builds the
 * HistogramData once; its points carry a display-unit pair for drawing and a separate SI pair for
 * export, so the writers do no unit conversion. The writers are handed quantity and abscissa again
 * and need the same ones the data was filled with, since headers and number format follow from
 * them. Labels come from two constant tables indexed by quantity and abscissa, and the switches
 * below use the same numbers, so a row's position is part of the contract.
 */
#include "core/processing/views/ReportHistogram.h"

#include "core/common/AtomicFile.h"
#include "core/common/NumericHelpers.h"
#include "core/processing/views/ParameterResultView.h"
#include "core/processing/views/ReportTableRows.h"

#include <array>
#include <cstddef>

namespace ovalis::processing {

namespace {

    /// What a quantity's chart value is scaled by.
    enum class Scale { None, Charge, Potential, Current, Time, ScanRate, Impedance, Special };

    // A row's position is the quantity number that exportValue, chartValue, hasValue and
    // isTimeWindowQuantity test for. Inserting or moving a row therefore means renumbering those
    // as well. A row too few would still compile and leave blank texts at the end of the table.
    struct QuantityRow
    {
        std::string_view Item;
        // For a quantity without a unit this already ends in "для блока " and AfterUnit is empty,
        // so titleLine can join the three parts the same way for both kinds of row.
        std::string_view Title; ///< before the unit; empty unit for Scale::None
        std::string_view AfterUnit; ///< after the unit, up to "для блока "
        Scale Unit;
        // Serves the text file and the clipboard. It is blank for the scan rate, whose header
        // depends on the instrument mode, and for the special parameter, which has none.
        std::string_view TextHeader;
        // Kept apart from TextHeader because the stationary quantities 23..25 are worded
        // differently in the workbook, for example "E-stationary, V" against "Stacionary E, V".
        std::string_view WorkbookHeader;
    };

    // clang-format off
    constexpr std::array<QuantityRow, HistogramQuantityCount> Quantities{{
        {"Физический № цикла", "Физический № цикла, для блока ", "", Scale::None, "Real cycle number", "Real cycle number"},
        {"Рабочий заряд", "Прошедший рабочий заряд, ", ", для блока ", Scale::Charge, "Charge, C", "Charge, C"},
        {"Заряд установления", "Прошедший заряд установления, ", ", для блока ", Scale::Charge, "Charge St., C", "Charge St., C"},
        {"Потенциал РЦ до", "Потенциал РЦ до, ", ", для блока ", Scale::Potential, "EMF before, V", "EMF before, V"},
        {"Потенциал РЦ после", "Потенциал РЦ после, ", ", для блока ", Scale::Potential, "EMF after, V", "EMF after, V"},
        {"Потенциал установления", "Потенциал установления, ", ", для блока ", Scale::Potential, "Stationary E, V", "Stationary E, V"},
        {"Ток установления", "Ток установления, ", ", для блока ", Scale::Current, "Stationary i, A", "Stationary i, A"},
        {"Количество точек DC", "Количество точек данных, для блока ", "", Scale::None, "Data points", "Data points"},
        {"Время работы", "Время работы, ", ", для блока ", Scale::Time, "Work Time, s", "Work Time, s"},
        {"Скорость развертки", "Скорость развертки, ", "/с., для блока ", Scale::ScanRate, "", ""},
        {"R поляризационное", "Поляризационное сопротивление, Ом,  для блока ", "", Scale::None, "R polarization, Ohms", "R polarization, Ohms"},
        {"Максимум пот-л", "Максимум потенциала, ", ", для блока ", Scale::Potential, "Potential max, V", "Potential max, V"},
        {"Минимум пот-л", "Минимум потенциала, ", ", для блока ", Scale::Potential, "Potential min, V", "Potential min, V"},
        {"Средний пот-л", "Средний потенциал, ", ", для блока ", Scale::Potential, "Potential average, V", "Potential average, V"},
        {"Размах пот-л", "Размах потенциала, ", ", для блока ", Scale::Potential, "Potential span, V", "Potential span, V"},
        {"Наклон пот-л", "Наклон потенциала, ", "/c., для блока ", Scale::Potential, "Potential slope, V/s", "Potential slope, V/s"},
        {"Максимум ток", "Максимум тока, ", ", для блока ", Scale::Current, "Current max, A", "Current max, A"},
        {"Минимум ток", "Минимум тока, ", ", для блока ", Scale::Current, "Current min, A", "Current min, A"},
        {"Средний ток", "Средний ток, ", ", для блока ", Scale::Current, "Current average, A", "Current average, A"},
        {"Размах ток", "Размах тока, ", ", для блока ", Scale::Current, "Current span, A", "Current span, A"},
        {"Наклон ток", "Наклон тока, ", "/c., для блока ", Scale::Current, "Current slope, A/s", "Current slope, A/s"},
        {"Энергия", "Энергия, ", ", для блока ", Scale::Current, "Energy, J", "Energy, J"},
        {"(Разм.пот-л)/(Разм.ток)", "Отношение размаха потенциала к размаху тока, ", ", для блока ", Scale::Impedance, "Potential span / Current span, Ohms", "Potential span / Current span, Ohms"},
        {"Стационарный пот-л", "Стационарный потенциал (за последнюю секунду), ", ", для блока ", Scale::Potential, "Stacionary E, V", "E-stationary, V"},
        {"Стационарный ток", "Стационарный ток (за последнюю секунду), ", ", для блока ", Scale::Current, "Stacionary I, A", "I-stacionary, A"},
        {"Стационарная мощность", "Стационарная мощность (за последнюю секунду), ", ", для блока ", Scale::Current, "Stacionary P, W", "P-stacionary, W"},
        {"Спец.П.Интеграл по t", "", "", Scale::Special, "", ""},
    }};

    // clang-format on

    struct AbscissaRow
    {
        std::string_view Item;
        // The time, potential and current titles end in a comma and a space, because
        // fillReportHistogram appends the unit name; the two cycle titles are already complete.
        std::string_view AxisTitle;
        std::string_view TextHeader; ///< padded
        std::string_view WorkbookHeader;
    };

    // Rows stand in the order of the HistogramAbscissa values, because abscissaRow uses the value
    // itself as the index.
    constexpr std::array<AbscissaRow, 5> Abscissas{{
            {"Цикл программный", "Программный номер цикла",
                    "Program Cycle                              ", "Program Cycle"},
            {"Цикл физический", "Физический номер цикла",
                    "Real cycle                                 ", "Real cycle"},
            {"Время от начала эксперимента", "Время от начала всего экспермента, ",
                    "Time from experiment start (s)     ", "Time from experiment start (s)"},
            {"Стационарный пот-л", "Стационарный потенциал, ", "Stacionary E (V)     ",
                    "Stacionary E (V)"},
            {"Стационарный ток", "Стационарный ток, ", "Stacionary I (A)     ", "Stacionary I (A)"},
    }};

    // A number outside the table reads row 0, so 27 or -1 gives the cycle number's texts.
    // fillReportHistogram applies the same fallback before it fetches values; otherwise
    // exportValue would take 27 for the special parameter while the title spoke of cycles.
    const QuantityRow &quantityRow(int q)
    {
        return Quantities[static_cast<std::size_t>(q >= 0 && q < HistogramQuantityCount ? q : 0)];
    }

    // The argument has to be one of the five enumerators, since it becomes the index directly.
    const AbscissaRow &abscissaRow(HistogramAbscissa a)
    {
        return Abscissas[static_cast<std::size_t>(a)];
    }

    /// The export value of a quantity from the record, SI.
    double exportValue(int q, const data::StepReportRecord &r)
    {
        // The labels are positions in Quantities, and the default branch serves the special
        // parameter, 26. Values leave here unscaled; only chartValue applies display units.
        switch (q) {
        case 0:
            return r.PhysicalCycle;
        case 1:
            return r.WorkingCharge;
        case 2:
            return r.SettlingCharge;
        case 3:
            return r.OcpBefore;
        case 4:
            return r.OcpAfter;
        case 5:
            return r.SettlingPotential;
        case 6:
            return r.SettlingCurrent;
        case 7:
            return r.DcCount;
        case 8:
            return r.WorkTime;
        case 9:
            return r.ScanRate;
        case 10:
            return r.PolarisationResistance;
        case 11:
            return r.PotentialMax;
        case 12:
            return r.PotentialMin;
        case 13:
            return r.PotentialMean;
        case 14:
            return r.PotentialRange;
        case 15:
            return r.PotentialSlope;
        case 16:
            return r.CurrentMax;
        case 17:
            return r.CurrentMin;
        case 18:
            return r.CurrentMean;
        case 19:
            return r.CurrentRange;
        case 20:
            return r.CurrentSlope;
        case 21:
            return r.Energy;
        case 22:
            return r.RangeRatio;
        case 23:
            return r.StationaryPotential;
        case 24:
            return r.StationaryCurrent;
        case 25:
            return r.StationaryPower;
        default:
            return r.SpecialParameter;
        }
    }

    /// Whether the record holds a value of quantity q: a time-window quantity may have none
    /// (its slot of the report's percentage quantities).
    bool hasValue(int q, const data::StepReportRecord &r)
    {
        // Slots of quantities 1 and 10..22.
        constexpr std::array<std::size_t, 23> Slots{
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 4, 6, 7, 8, 10, 9, 11, 12, 1, 13};
        // Quantities outside the time window count as present whenever the record is. This return
        // also keeps q inside the 23 entries of Slots, as only 1 and 10..22 get past it.
        if (!isTimeWindowQuantity(q))
            return true;
        // Slots translates the item order into the order of reportPercentQuantities, where the
        // mean stands before the minimum. Quantity 12, the potential minimum, reads slot 5, and
        // quantity 13, the mean, reads slot 4.
        return shownReportQuantities(r)[Slots[static_cast<std::size_t>(q)]].has_value();
    }

    // Points are counted from index 1 here: with DcCount 50 the last time is T[50], not T[49]. A T
    // too short for that index gives 0.
    double lastTime(const data::StepRecord &step)
    {
        const auto n = static_cast<std::size_t>(step.DcCount);
        return n < step.T.size() ? step.T[n] : 0.0;
    }

    /// The chart value: items 0 and 3..8 from the open data, the others from the record.
    double chartValue(int q, const data::StepReportRecord &r, const data::CycleRecord &cycle,
            const data::StepRecord &step, const ProcessingUnits &u,
            const HistogramSettings &settings)
    {
        // The cases listed here read the open data or need a factor that the row's Scale alone
        // does not settle. Quantities 1, 2, 10..21 and 23..25 fall through to the scaling by Scale
        // at the end.
        switch (q) {
        case 0:
            return cycle.PhysicalCycle;
        case 3:
            return step.OcpBefore * u.Potential;
        case 4:
            return step.OcpAfter * u.Potential;
        case 5:
            return step.SettlingPotential * u.Potential;
        case 6:
            return step.SettlingCurrent * u.Current;
        case 7:
            return step.DcCount;
        case 8:
            // The bar takes the last time held in T, while the exported figure is the record's
            // WorkTime.
            return lastTime(step) * u.Time;
        case 9:
            // In instrument mode 2 the sweep is a current per second, otherwise a potential per
            // second. Time stays in seconds, as the title's "/с." says: with a current factor of
            // 1000, 0.002 A/s is drawn as 2. The choice is made per record, so bars of one chart
            // can differ in kind.
            return r.ScanRate * (r.InstrumentMode == 2 ? u.Current : u.Potential);
        case 22:
            // Potential span over current span is in ohms, hence the impedance factor and not the
            // potential or current one.
            return r.RangeRatio * u.Impedance;
        case HistogramSpecialQuantity:
            return r.SpecialParameter
                    * specialParameterFactor(
                            settings.ComboBox22, settings.ComboBox23, settings.Units);
        default:
            break;
        }
        const double v = exportValue(q, r);
        // Energy (21) and stationary power (25) are also marked Scale::Current: potential stays in
        // volts and only the current prefix scales them, so with a factor of 1000 a power of 0.005
        // W is drawn as 5 мВт. Polarisation resistance has Scale::None and stays in ohms.
        switch (quantityRow(q).Unit) {
        case Scale::Charge:
            return v * u.Charge;
        case Scale::Potential:
            return v * u.Potential;
        case Scale::Current:
            return v * u.Current;
        default:
            return v;
        }
    }

    // Returns the title up to and including "для блока "; the caller adds the block and step
    // numbers.
    std::string titleLine(
            int q, const HistogramSettings &s, const ProcessingUnits &u, bool galvanostaticTitle)
    {
        const QuantityRow &row = quantityRow(q);
        // The special parameter's table row is blank, so its title is put together from the chosen
        // operator and operand. The "*" and "/" time suffixes must go with the same operators for
        // which specialParameterFactor multiplies or divides by time.
        if (q == HistogramSpecialQuantity) {
            std::string line = "Спец.Параметр - " + specialOperatorItem(s.ComboBox23) + " ("
                    + specialOperandItem(s.ComboBox22) + "), "
                    + specialOperandUnit(s.ComboBox22, s.Units);
            if (s.ComboBox23 == SpecialOperator::TimeIntegral)
                line += "*" + u.TimeName;
            else if (s.ComboBox23 == SpecialOperator::TimeSlope)
                line += "/" + u.TimeName;
            return line + ", для блока ";
        }
        std::string unit;
        switch (row.Unit) {
        case Scale::Charge:
            unit = u.ChargeName;
            break;
        case Scale::Potential:
            unit = u.PotentialName;
            break;
        case Scale::Current:
            // Three unit names share the current factor: joules for quantity 21, watts for 25 and
            // amperes for the rest. The name must carry the same prefix that chartValue scales by.
            unit = q == 21 ? energyUnitName(s.Units) : (q == 25 ? u.PowerName : u.CurrentName);
            break;
        case Scale::Time:
            unit = u.TimeName;
            break;
        case Scale::ScanRate:
            // There is one title for all bars, so the caller decides the kind of sweep instead of
            // it being read from each record.
            unit = galvanostaticTitle ? u.CurrentName : u.PotentialName;
            break;
        case Scale::Impedance:
            unit = u.ImpedanceName;
            break;
        case Scale::None:
        case Scale::Special:
            break;
        }
        return std::string(row.Title) + unit + std::string(row.AfterUnit);
    }

    // The cycle number and the count of data points are whole numbers and are printed without a
    // decimal part.
    bool integralQuantity(int q)
    {
        return q == 0 || q == 7;
    }

    bool integralAbscissa(HistogramAbscissa a)
    {
        return a == HistogramAbscissa::ProgramCycle || a == HistogramAbscissa::PhysicalCycle;
    }

    // The whole-number branch cuts off any fraction and ignores the separator, so it suits only
    // cycle numbers and counts.
    std::string numberText(double v, bool integral, char separator)
    {
        return integral ? std::to_string(static_cast<long long>(v))
                        : common::FloatToText(v, separator);
    }

} // namespace

// The scan rate's header is stored in the data because it depends on a record. It is filled only
// when the data was built for quantity 9; with data of another quantity it comes back empty.
std::string histogramQuantityHeader(const HistogramData &data, int quantity)
{
    if (quantity == 9)
        return data.ScanRateHeader;
    if (quantity == HistogramSpecialQuantity)
        return {};
    return std::string(quantityRow(quantity).TextHeader);
}

// Covers 14 quantities, one for each slot of reportPercentQuantities. hasValue relies on this
// range to index its slot table, so widening the range means extending that table too.
bool isTimeWindowQuantity(int quantity)
{
    return quantity == 1 || (quantity >= 10 && quantity <= 22);
}

// Built on the first call and kept for the life of the program, so the reference may be held. An
// item's index in the list is the quantity number.
const std::vector<std::string> &histogramQuantityItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> out;
        for (const QuantityRow &row : Quantities)
            out.emplace_back(row.Item);
        return out;
    }();
    return items;
}

// Built once like the quantity list; the item index equals the HistogramAbscissa value.
const std::vector<std::string> &histogramAbscissaItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> out;
        for (const AbscissaRow &row : Abscissas)
            out.emplace_back(row.Item);
        return out;
    }();
    return items;
}

HistogramData fillReportHistogram(const data::OpenDataStore &store, int block, int activeCycle,
        int step, const HistogramSettings &settings)
{
    HistogramData out;
    const ProcessingUnits u = processingUnits(settings.Units);
    // Settled once at the top so that title, values and presence test all work with the same
    // quantity.
    const int q = settings.ComboBox19 >= 0 && settings.ComboBox19 < HistogramQuantityCount
            ? settings.ComboBox19
            : 0;
    const HistogramAbscissa a = settings.ComboBox20;
    std::string axis(abscissaRow(a).AxisTitle);
    if (a == HistogramAbscissa::TimeFromStart)
        axis += u.TimeName;
    else if (a == HistogramAbscissa::StationaryPotential)
        axis += u.PotentialName;
    else if (a == HistogramAbscissa::StationaryCurrent)
        axis += u.CurrentName;
    out.AxisTitle = axis;

    // Must be known before the store is touched. With a bad block or step the result has no
    // points, but the axis title and title lines are still filled in.
    const bool validStep =
            block >= 1 && block <= data::OpenDataStore::MaxBlocks && data::isStep(step);
    if (validStep) {
        const data::DataBlock &b = store.block(block);
        for (int c = 1; c <= data::MaxCycles; ++c) {
            // A cycle without a live record, or without a value for this quantity, gets no bar.
            // Points can therefore be shorter than the cycle range, and a point's place in the
            // vector is not its cycle number; Cycle holds that.
            const data::StepReportRecord *r = liveReportRecord(store, block, c, step);
            if (r == nullptr || !hasValue(q, *r))
                continue;
            const data::CycleRecord &cycle = b.cycle(c);
            const data::StepRecord &s = cycle.step(step);
            HistogramPoint p;
            p.Cycle = c;
            p.ColourIndex = s.ColourIndex;
            switch (a) {
            case HistogramAbscissa::ProgramCycle:
                p.X = c;
                p.ExportX = c;
                break;
            case HistogramAbscissa::PhysicalCycle:
                p.X = cycle.PhysicalCycle;
                p.ExportX = r->PhysicalCycle;
                break;
            case HistogramAbscissa::TimeFromStart:
                // Both parts are seconds and are scaled together: a last time of 50, a WorkTime of
                // 70 and a factor of 1/60 put the bar at 2 minutes.
                p.X = (lastTime(s) + s.WorkTime) * u.Time;
                p.ExportX = r->TimeFromStart;
                break;
            case HistogramAbscissa::StationaryPotential:
                p.X = r->StationaryPotential * u.Potential;
                p.ExportX = r->StationaryPotential;
                break;
            case HistogramAbscissa::StationaryCurrent:
                p.X = r->StationaryCurrent * u.Current;
                p.ExportX = r->StationaryCurrent;
                break;
            }
            // Y is in display units and ExportValue in SI, so changing a unit box alters the chart
            // but not the exported numbers.
            p.Y = chartValue(q, *r, cycle, s, u, settings);
            p.ExportValue = exportValue(q, *r);
            out.Points.push_back(p);
        }
    }
    // The title's scan-rate unit follows cycle 1, whichever cycle is active. Without a live record
    // there the title falls back to the potential unit.
    const data::StepReportRecord *first =
            validStep ? liveReportRecord(store, block, 1, step) : nullptr;
    const bool galvanostaticTitle = first != nullptr && first->InstrumentMode == 2;
    out.TitleLines.push_back(titleLine(q, settings, u, galvanostaticTitle) + std::to_string(block)
            + ", шага " + std::to_string(step));
    // The interval line appears only for quantities the window governs, and only while the
    // whole-time box is off. It repeats the typed limits as they are, without parsing them.
    if (!settings.CheckBox61 && isTimeWindowQuantity(q))
        out.TitleLines.push_back(
                "Расчет в интервале от " + settings.Edit25 + " c. до " + settings.Edit26 + " c.");
    if (q == 9) {
        // Unlike the title, the export header follows the active cycle; if that cycle has no live
        // record, the V/s wording is used.
        const data::StepReportRecord *active =
                validStep ? liveReportRecord(store, block, activeCycle, step) : nullptr;
        out.ScanRateHeader = active != nullptr && active->InstrumentMode == 2
                ? "Linear/CVA slope, A/s"
                : "Linear/CVA slope, V/s";
    }
    return out;
}

std::string histogramTextFile(
        const HistogramData &data, int quantity, HistogramAbscissa abscissa, char separator)
{
    const std::string end = "\r\n";
    std::string text;
    for (int k = 0; k < 6; ++k)
        text += end;
    text += std::string(abscissaRow(abscissa).TextHeader);
    if (quantity != HistogramSpecialQuantity)
        text += histogramQuantityHeader(data, quantity) + end + end;
    else
        text += end;
    for (const HistogramPoint &p : data.Points) {
        // The gap is a fixed 35 spaces, not padding to a column, so the second number shifts with
        // the length of the first.
        text += numberText(p.ExportX, integralAbscissa(abscissa), separator) + std::string(35, ' ')
                + numberText(p.ExportValue, integralQuantity(quantity), separator) + end;
    }
    return text;
}

std::string histogramClipboardText(const HistogramData &data, int quantity, char separator)
{
    // The two line ends are written even when the header is empty, so text for the special
    // parameter opens with two empty lines. The abscissa is left out altogether.
    std::string text = histogramQuantityHeader(data, quantity) + "\r\n\r\n";
    for (const HistogramPoint &p : data.Points)
        text += numberText(p.ExportValue, integralQuantity(quantity), separator) + "\r\n";
    return text;
}

std::vector<data::WorkbookRow> histogramWorkbookRows(
        const HistogramData &data, int quantity, HistogramAbscissa abscissa)
{
    // The size is fixed whatever the number of bars; rows past the last bar keep their default
    // cells.
    std::vector<data::WorkbookRow> rows(HistogramWorkbookRows);
    rows[0][0] = std::string(abscissaRow(abscissa).WorkbookHeader);
    // The table holds no workbook header for these two quantities, so they share the text file's
    // header: the stored scan-rate text, or nothing for the special parameter.
    rows[0][1] = quantity == 9 || quantity == HistogramSpecialQuantity
            ? histogramQuantityHeader(data, quantity)
            : std::string(quantityRow(quantity).WorkbookHeader);
    std::size_t row = 1;
    for (const HistogramPoint &p : data.Points) {
        // Row 0 holds the headers, which leaves room for 109 bars; more than that would be dropped
        // instead of growing the block.
        if (row >= rows.size())
            break;
        rows[row][0] = data::WorkbookCell::number(p.ExportX);
        rows[row][1] = data::WorkbookCell::number(p.ExportValue);
        ++row;
    }
    return rows;
}

// The full text is composed in memory first, so the file writer receives it in one piece.
Status saveHistogramTextFile(const std::filesystem::path &file, const HistogramData &data,
        int quantity, HistogramAbscissa abscissa, char separator)
{
    return common::writeFileAtomically(
            file, histogramTextFile(data, quantity, abscissa, separator));
}

Status saveHistogramWorkbook(const std::filesystem::path &file, const HistogramData &data,
        int quantity, HistogramAbscissa abscissa)
{
    const std::vector<data::WorkbookRow> rows = histogramWorkbookRows(data, quantity, abscissa);
    return data::WriteWorkbook(file, [&rows](const data::WorkbookSink &sink) {
        // Sheet rows count from 1, so rows[0] with the headers goes out as row 1 and the last one
        // as row 110.
        for (std::size_t r = 0; r < rows.size(); ++r)
            sink(static_cast<std::int32_t>(r + 1), rows[r]);
    });
}

} // namespace ovalis::processing
