/*
 * Applies the rules of the selected measurement mode to the editor's text fields and corrects them
 * in place. techniqueRules branches on f.kind; a branch passes its set values through setValue or
 * table, compares them with the next finer range, then limits times, rates, counts or frequencies.
 * The helpers largely share one pattern: read the text, convert it to the unit of the limits,
 * clamp, write the result back and mark changes through paint and warn. They rely on p, c, fac,
 * limits and setsCurrent, which run and checkAll fill in before techniqueRules is called.
 */
#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorCaptions.h"
#include "core/techniques/ModeValidation.h"

#include <algorithm>
#include <cmath>

namespace ovalis::techniques::checks {

namespace {

    // Both advice sentences are left open so that a mode can append a tail naming what it records.
    // The tails begin with a space because the parts are joined without a separator.
    constexpr std::string_view PotentialFinerText = "Возможно стоит задать более тонкий диапазон "
                                                    "потенциала для более точной регистрации";
    constexpr std::string_view CurrentFinerText = "Возможно стоит задать более тонкий диапазон "
                                                  "тока для более точной регистрации";
    constexpr std::string_view PlainData = " данных";
    constexpr std::string_view Voltammogram = " вольтамперограммы";
    constexpr std::string_view SweepSteps =
            " вольтамперограммы и отработки развертки с меньшим шагом";
    constexpr std::string_view Spectrum = " спектра импеданса";

    std::string finerPotentialText(std::string_view tail)
    {
        return std::string(PotentialFinerText) + std::string(tail);
    }

    std::string finerCurrentText(std::string_view tail)
    {
        return std::string(CurrentFinerText) + std::string(tail);
    }

} // namespace

void Validation::workTime(std::string &text, std::string_view component, bool stationary)
{
    const double typedValue = typed(text, component);
    double t = typedValue * fac.time;
    // The lower bound is ten registration periods: a MinRegistrationPeriod of 50 gives 10 * 50 /
    // 1000 = 0.5. MaxTimeSetting is applied afterwards, so it wins if the two bounds ever cross.
    t = std::max(t, 10.0 * cfg.MinRegistrationPeriod / 1000.0);
    t = std::min(t, cfg.MaxTimeSetting);
    if (stationary)
        t = std::min(t, 100000.0);
    const double back = common::RoundForDisplay(t / fac.time);
    // The rounded value is compared, so the field turns red when a limit moved the number and also
    // when display rounding alone changed it.
    if (back != typedValue)
        paint(component, Colour::Red);
    text = show(back);
}

// Must follow the setValue calls for Edit8 and Edit9, because the step height is computed from the
// text they may have rewritten.
void Validation::stepCount()
{
    const double typedValue = typed(f.Edit25, "Edit25");
    // The lower bound of 2 keeps the divisor n - 1 at 1 or more.
    const double n =
            std::clamp(static_cast<double>(roundChecked(typedValue, f.Edit25)), 2.0, 100.0);
    if (n != typedValue)
        paint("Edit25", Colour::Red);
    f.Edit25 = show(n);
    const double start = typed(f.Edit8, "Edit8");
    const double end = typed(f.Edit9, "Edit9");
    // n counts the levels including both ends, which leaves n - 1 gaps: from 0 to 1 with n = 11
    // the height is 0.1. Start and end are in editor units, so no factor is applied.
    rep.stepHeight =
            LabelText{"Label8", show(common::RoundSignificant5(std::fabs(end - start) / (n - 1.0))),
                    Colour::Black, editorUnitTexts(f).value};
}

// The count becomes a whole number from 1 to 100: 0 turns into 1 and 250 into 100.
void Validation::passes()
{
    const double typedValue = typed(f.Edit27, "Edit27");
    const double n =
            std::clamp(static_cast<double>(roundChecked(typedValue, f.Edit27)), 1.0, 100.0);
    if (n != typedValue) {
        paint("Edit27", Colour::Red);
        warn("Количество проходов конечного значения должно быть не более 100", 2);
    }
    f.Edit27 = show(n);
}

// The upper bound is 1 in programmer mode, 100 for a plain cyclic sweep and a million for a
// multicycle one. The programmer bound comes first, so once it has acted the later bounds cannot
// add a second warning.
void Validation::cycles(bool multicycle)
{
    const double typedValue = typed(f.Edit19, "Edit19");
    double n = std::max(static_cast<double>(roundChecked(typedValue, f.Edit19)), 1.0);
    if (ctx.programmerMode && n > 1.0) {
        n = 1.0;
        warn("В программаторе может быть использован ЦВА-режим только с одним рабочим "
             "циклом. Программатор сам является циклическим режимом",
                2);
    }
    if (!multicycle && n > 100.0) {
        n = 100.0;
        warn("Количество циклов должно быть не более 100", 2);
    }
    if (multicycle && n > 1000000.0) {
        n = 1000000.0;
        warn("Количество циклов должно быть не более миллиона", 2);
    }
    // Rounding or the lower bound of 1 may be the only change; the field then turns red without a
    // warning.
    if (n != typedValue)
        paint("Edit19", Colour::Red);
    f.Edit19 = show(n);
}

// Has to run after cycles, since it works on the cycle count that cycles has limited and written
// back to Edit19.
void Validation::idleCycles(bool multicycle)
{
    const double count = typed(f.Edit19, "Edit19");
    const double typedValue = typed(f.Edit33, "Edit33");
    double k = std::max(static_cast<double>(roundChecked(typedValue, f.Edit33)), 0.0);
    // In a multicycle sweep the idle count must stay below the cycle count. Otherwise it falls
    // back to 0, which the last check may raise again: 500 idle of 500 cycles gives 0, then 5.
    if (multicycle && k >= count)
        k = 0.0;
    if (k > 32000.0) {
        k = 32000.0;
        paint("Edit33", Colour::Red);
        warn("Количество холостых циклов должно быть не более 32000", 2);
    }
    // Keeps cycles / (skip + 1) at 100 or less. With 1000 cycles and skip 0 the quotient is 1000,
    // so k becomes 10 and 1000 / 11 gives 90. Since cycles caps the count at a million, a raised k
    // is at most 10000 and stays within the 32000 bound.
    if (multicycle) {
        const long long cyclesCount = roundChecked(count, f.Edit19);
        const auto skip = static_cast<long long>(k);
        if (cyclesCount / (skip + 1) > 100)
            k = static_cast<double>(cyclesCount / 100);
    }
    f.Edit33 = show(k);
}

// Counterpart of cycles for the pulse sweep, working on the same Edit19. The result lies between 1
// and 100, or is exactly 1 in programmer mode.
void Validation::storedCycles()
{
    const double typedValue = typed(f.Edit19, "Edit19");
    double n = std::max(static_cast<double>(roundChecked(typedValue, f.Edit19)), 1.0);
    if (ctx.programmerMode)
        n = std::min(n, 1.0);
    n = std::min(n, 100.0);
    if (n != typedValue) {
        paint("Edit19", Colour::Red);
        warn("Количество сохраняемых циклов должно быть не более 100", 2);
    }
    f.Edit19 = show(n);
}

// Outside programmer mode neither the marks nor the two fields are touched. Inside it the marks
// are reset first, so red remains only on a field corrected in this run.
void Validation::programmerPulses()
{
    if (!ctx.programmerMode)
        return;
    paint("Edit34", Colour::White);
    paint("Edit35", Colour::White);
    if (common::CleanStrToInt(f.Edit34) > 1) {
        f.Edit34 = "1";
        paint("Edit34", Colour::Red);
        warn("В программаторе может быть использован только один импульс, так как "
             "программатор уже является циклическим режимом",
                2);
    }
    if (common::CleanStrToInt(f.Edit35) > 0) {
        f.Edit35 = "0";
        paint("Edit35", Colour::Red);
    }
}

// The field is painted red before it is read and turns white only if the number comes through
// unchanged. Should the conversion throw, the red mark stays.
void Validation::frequencyCount()
{
    paint("Edit23", Colour::Red);
    const double typedValue = common::TypedStrToFloat(f.Edit23, ctx.separator);
    double n = static_cast<double>(roundChecked(typedValue, f.Edit23));
    n = std::min(n, 32000.0);
    if (f.CheckBox21)
        n = std::min(n, 16000.0);
    n = std::max(n, 2.0);
    f.Edit23 = show(n);
    if (n == typedValue)
        paint("Edit23", Colour::White);
}

// Limits are applied in base units, and the result is divided by the same factor before it is
// shown. The mark works as in frequencyCount: red first, lifted at the end.
void Validation::frequency(std::string &text, std::string_view component, int unit)
{
    paint(component, Colour::Red);
    const double typedValue = common::TypedStrToFloat(text, ctx.separator);
    // An index outside the unit table, such as -1, counts as factor 1.
    const double k = unit >= 0 && unit < static_cast<int>(FrequencyUnits.size())
            ? FrequencyUnits[static_cast<std::size_t>(unit)].factor
            : 1.0;
    double hz = typedValue * k;
    // A range without a frequency limit in the model's table does not limit.
    if (P(p).frequencyMax > 0.0)
        hz = std::min(hz, P(p).frequencyMax);
    if (C(c).frequencyMax > 0.0)
        hz = std::min(hz, C(c).frequencyMax);
    // The order decides which bound wins: the instrument's minimum can lift a value above the
    // range limits, while the compensation cap that follows has the last word.
    hz = std::max(hz, cfg.MinImpedanceFrequency);
    if (f.CheckBox22 && cfg.IrCompensationAvailable == 1 && cfg.MaxFrequencyWithIr > 0.0)
        hz = std::min(hz, cfg.MaxFrequencyWithIr);
    const double back = hz / k;
    text = show(back);
    if (back == typedValue)
        paint(component, Colour::White);
}

// The amplitude belongs to the controlled quantity, so the factor and the range must both follow
// setsCurrent.
void Validation::amplitude()
{
    const double k = setsCurrent ? fac.current : fac.potential;
    const double typedValue = typed(f.Edit24, "Edit24");
    const RangeView range = setsCurrent ? C(c) : P(p);
    double a = typedValue * k;
    a = std::min(a, range.acMax);
    a = std::max(a, range.acMin);
    const double back = a / k;
    f.Edit24 = show(back);
    paint("Edit24", back != typedValue ? Colour::Red : Colour::White);
}

void Validation::sweepRate(std::string &text, std::string_view component, bool pulse)
{
    const double v = typed(text, component);
    // The verdict is left in RateFlagged and has to be read before another rate check. The text is
    // rewritten even without a flag, because the returned rate is rounded too.
    const double checked = CheckSweepRate(setsCurrent ? Current : Potential, v, pulse);
    if (RateFlagged)
        paint(component, Colour::Red);
    text = show(checked);
}

// Returns whether some row is too large for the next finer potential range and for the next finer
// current range; techniqueRules negates both answers to get the fits argument. rows must not
// exceed the size of StringGrid1 or of the mark arrays, which are indexed by it.
std::pair<bool, bool> Validation::table(int rows, bool pulse)
{
    bool end = false;
    bool potentialRow = false;
    bool currentRow = false;
    const int kind = setsCurrent ? Current : Potential;
    // Empty cells, up to seven spaces and a lone separator count as no entry, which keeps them
    // away from the number conversion.
    auto blank = [](const std::string &cell) {
        for (const std::string_view b :
                {"", " ", "  ", "   ", "    ", "     ", "      ", "       ", ".", ","}) {
            if (cell == b)
                return true;
        }
        return false;
    };
    for (int row = 0; row < rows; ++row) {
        TableRowText &cells = f.StringGrid1[static_cast<std::size_t>(row)];
        // In both mark arrays index 0 stands for the value cell and index 1 for the duration cell.
        auto &red = rep.marks.red[static_cast<std::size_t>(row)];
        auto &orange = rep.marks.orange[static_cast<std::size_t>(row)];
        if (blank(cells.value) || blank(cells.duration)) {
            cells.value = "0";
            cells.duration = "0";
            continue;
        }
        double w = common::TypedStrToFloat(cells.value, ctx.separator);
        if (!relativeSum(f.Reference14)) {
            w = CheckRangeLimit(kind, w);
            if (ValueFlagged)
                red[0] = true;
            cells.value = show(w);
            w = CheckProtectiveLimit(kind, w);
            if (ValueFlagged)
                orange[0] = true;
        } else if (common::TypedStrToFloat(cells.duration, ctx.separator) > 0.0) {
            // A relative value stays in the cell as typed. Only its sum with the measured
            // potential is checked, and only for rows with a duration above 0.
            const SumCheck sum = checkSum(w);
            orange[0] = orange[0] || sum.outOfRange || sum.protectedValue;
            w = sum.value;
        }
        // The finer range is looked up only if one exists. A single row that does not fit settles
        // the answer for the whole table.
        if (cfg.PotentialRangeCount > 1 && !setsCurrent && p < cfg.PotentialRangeCount) {
            const double e = pulse ? w * fac.potential + ctx.ocpValue : w * fac.potential;
            potentialRow = potentialRow || std::fabs(e) > P(p + 1).fullScale;
        }
        if (cfg.CurrentRangeCount > 1 && setsCurrent && c < cfg.CurrentRangeCount)
            currentRow = currentRow || std::fabs(w * fac.current) > C(c + 1).fullScale;

        // Durations are whole numbers of the instrument's time step: seconds or
        // milliseconds for the chrono table, microseconds for the pulse table.
        const double typedDuration = common::TypedStrToFloat(cells.duration, ctx.separator);
        // With ComboBox11 at 0 the pulse table scales by 1000: 0.5 becomes 500 steps, while 70
        // becomes 70000, is cut to 65000 and returns to the cell as 65.
        const double toStep = pulse ? (f.ComboBox11 == 0 ? 1000.0 : 1.0) : 1.0;
        double d = typedDuration * toStep;
        if (d > 65000.0) {
            d = 65000.0;
            red[1] = true;
        }
        if (d != std::nearbyint(d)) {
            red[1] = true;
            // A fraction that would round to 0 is raised to 1, because a zero duration would end
            // the table: 0.4 becomes 1, 2.6 becomes 3.
            if (std::nearbyint(d) == 0.0)
                d = 1.0;
            warn("Времена в таблице доложны быть целыми. При необходимости выберите ближайшее "
                 "целое или другие единицы измерения времени для этой таблицы",
                    2);
        }
        d = std::nearbyint(d);
        if (pulse) {
            const auto shortest = static_cast<double>(cfg.MinPulseStep);
            if (d > 0.0 && d < shortest) {
                d = shortest;
                red[1] = true;
            }
        } else {
            // The minimum is compared in milliseconds and converted back to the cell's unit. A
            // duration of 0 is exempt, since it marks the end.
            const double ms = f.ComboBox11 == 1 ? 1.0 : 1000.0;
            if (d > 0.0 && d * ms < cfg.MinChronoStep) {
                d = cfg.MinChronoStep / ms;
                red[1] = true;
            }
        }
        // The first zero duration to get this far closes the table, and the rows after it get
        // duration 0 whatever was typed.
        if (end)
            d = 0.0;
        if (d == 0.0)
            end = true;
        cells.duration = show(d / toStep);
    }
    return {potentialRow, currentRow};
}

// The order inside a branch matters. Set values are checked first because checkSum may set
// suppressFiner, which finerPotential reads. ocpOverload follows finerPotential because both paint
// ComboBox1, and the reset to white would wipe out the overload mark.
void Validation::techniqueRules()
{
    const double PF = fac.potential;
    const double CF = fac.current;
    // p + 1 and c + 1 denote the next finer range. finerPotential and finerCurrent disregard the
    // answer when the chosen range is already the last.
    auto withinP = [&](double w) { return std::fabs(w * PF) <= P(p + 1).fullScale; };
    auto withinC = [&](double w) { return std::fabs(w * CF) <= C(c + 1).fullScale; };
    auto belowP = [&](double w) { return std::fabs(w * PF) < P(p + 1).fullScale; };
    auto belowC = [&](double w) { return std::fabs(w * CF) < C(c + 1).fullScale; };
    switch (f.kind) {
    case ModeKind::Stationary: {
        ocpAdvice();
        // A voltmeter sets nothing, so Edit3 is not read and 0 stands for the value, leaving the
        // potential advice to the other conditions in finerPotential.
        const double w = f.control == ControlKind::Voltmeter
                ? 0.0
                : setValue(f.Edit3, "Edit3", f.Reference7);
        finerPotential(withinP(w), finerPotentialText(PlainData));
        finerCurrent(withinC(w), finerCurrentText(PlainData));
        ocpOverload();
        workTime(f.Edit7, "Edit7", true);
        break;
    }
    case ModeKind::Steps: {
        ocpAdvice();
        const double a = setValue(f.Edit8, "Edit8", f.Reference8);
        const double b = setValue(f.Edit9, "Edit9", f.Reference9);
        finerPotential(withinP(a) && withinP(b), finerPotentialText(Voltammogram));
        finerCurrent(withinC(a) && withinC(b), finerCurrentText(Voltammogram));
        ocpOverload();
        stepCount();
        workTime(f.Edit26, "Edit26", false);
        break;
    }
    case ModeKind::LinearSweep: {
        ocpAdvice();
        setValue(f.Edit10, "Edit10", f.Reference10);
        setValue(f.Edit11, "Edit11", f.Reference11);
        const double high = setValue(f.Edit12, "Edit12", f.Reference12);
        const double low = setValue(f.Edit13, "Edit13", f.Reference13);
        finerPotential(withinP(high) && withinP(low), finerPotentialText(SweepSteps));
        ocpOverload();
        sweepRate(f.Edit14, "Edit14", false);
        // Read again because sweepRate may have corrected the field; the finer current range must
        // cope with the corrected rate as well as with both vertices.
        const double rate = common::TypedStrToFloat(f.Edit14, ctx.separator);
        finerCurrent(withinC(high) && withinC(low) && std::fabs(rate * CF) <= C(c + 1).sweepMax,
                finerCurrentText(Voltammogram));
        passes();
        break;
    }
    case ModeKind::CyclicSweep:
    case ModeKind::MulticycleSweep:
    case ModeKind::PulseSweep: {
        const bool pulse = f.kind == ModeKind::PulseSweep;
        ocpAdvice();
        setValue(f.Edit15, "Edit15", f.Reference16);
        const double high = setValue(f.Edit16, "Edit16", f.Reference17);
        const double low = setValue(f.Edit17, "Edit17", f.Reference18);
        // Pulses may reach the finer full scale exactly, the other two sweeps may not: with a
        // finer full scale of 1 V, vertices of ±1 V can bring the advice only for pulses.
        if (pulse)
            finerPotential(withinP(high) && withinP(low), finerPotentialText(SweepSteps));
        else
            finerPotential(belowP(high) && belowP(low), finerPotentialText(SweepSteps));
        ocpOverload();
        sweepRate(f.Edit18, "Edit18", pulse);
        const double rate = common::TypedStrToFloat(f.Edit18, ctx.separator);
        const RangeView finer = C(c + 1);
        if (pulse) {
            finerCurrent(withinC(high) && withinC(low) && std::fabs(rate * CF) <= finer.pulseMax,
                    finerCurrentText(Voltammogram));
            storedCycles();
            programmerPulses();
        } else {
            // The fit of kind 3 applies; the strict fit is the potential's alone.
            (void)belowC;
            finerCurrent(withinC(high) && withinC(low) && std::fabs(rate * CF) <= finer.sweepMax,
                    finerCurrentText(Voltammogram));
            const bool multicycle = f.kind == ModeKind::MulticycleSweep;
            cycles(multicycle);
            idleCycles(multicycle);
        }
        break;
    }
    case ModeKind::ArbitraryChrono:
    case ModeKind::ArbitraryPulse: {
        const bool pulse = f.kind == ModeKind::ArbitraryPulse;
        ocpAdvice();
        const auto [potentialRow, currentRow] =
                table(pulse ? PulseTableRows : ChronoTableRows, pulse);
        finerPotential(!potentialRow, finerPotentialText(Voltammogram));
        finerCurrent(!currentRow, finerCurrentText(Voltammogram));
        ocpOverload();
        if (pulse)
            programmerPulses();
        break;
    }
    case ModeKind::Impedance: {
        ocpAdvice();
        const double w = setValue(f.Edit20, "Edit20", f.Reference15);
        // finerCurrent is not called in this mode, so the current range gets no advice here.
        finerPotential(withinP(w), finerPotentialText(Spectrum));
        ocpOverload();
        frequencyCount();
        frequency(f.Edit21, "Edit21", f.ComboBox6);
        frequency(f.Edit22, "Edit22", f.ComboBox10);
        amplitude();
        if (!f.CheckBox20 && f.CheckBox2)
            warn("Нет смысла в НЕ отключении ячейки после завершения, последующее измерение "
                 "потенциала РЦ \"После\" все равно ее отключит",
                    1);
        break;
    }
    default:
        break;
    }
}

} // namespace ovalis::techniques::checks
