/*
 * Converts between the single-mode editor's typed fields and the SI parameters kept in mode files,
 * and picks the file a given edit reads or writes. On writing, fieldsToParameters multiplies typed
 * numbers by the factors of the selected units; on reading, parametersToFields divides by the
 * factors of the same lists, so a change to one mode's case needs its counterpart in the other.
 * The programmer path runs from editorJob to selectionFile for loading and applyFile for saving,
 * and recordApplied then stores the step's kind, which later selections depend on. stepDescription
 * works on the typed texts alone, without converting them.
 */
#include "core/techniques/EditorFile.h"

#include "core/common/NumericHelpers.h"
#include "core/common/PositionalFile.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorCaptions.h"
#include "core/techniques/EditorUnits.h"

#include <cmath>
#include <limits>

namespace ovalis::techniques {

namespace {

    // A position outside the table, including the -1 of a list without a selection, yields 0
    // instead of indexing the array. Code that divides by the result has to exclude that 0 first,
    // as parametersToFields does.
    template <std::size_t N> double factorAt(const std::array<EditorUnit, N> &units, int position)
    {
        if (position < 0 || static_cast<std::size_t>(position) >= N)
            return 0.0;
        return units[static_cast<std::size_t>(position)].factor;
    }

    // Rounds by the current floating-point mode, which by default sends ties to the even
    // neighbour: 2.5 becomes 2 and 3.5 becomes 4. Results beyond the 32-bit range are clamped, so
    // 3e9 gives 2147483647, because casting such a double directly is undefined behaviour.
    std::int32_t roundToInt(double x)
    {
        const double r = std::nearbyint(x);
        // The comparison is negated so that NaN, which fails every ordering test, also ends here
        // and returns the minimum instead of reaching the cast.
        if (!(r > std::numeric_limits<std::int32_t>::min()))
            return std::numeric_limits<std::int32_t>::min();
        if (!(r < std::numeric_limits<std::int32_t>::max()))
            return std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(r);
    }

    /// Reads typed numbers; the first text that is no number stops the conversion.
    class Typed
    {
    public:
        // The separator is fixed once per conversion, so all the fields of one write are parsed by
        // the same regional rule.
        explicit Typed(char separator) : m_separator(separator) { }

        // A ConversionError raised while parsing is not handled here; it passes up to the single
        // catch in fieldsToParameters.
        double operator()(const std::string &text) const
        {
            return common::CleanStrToFloat(text, m_separator);
        }

    private:
        char m_separator;
    };

    // Chooses which half of a ReferenceField counts. With the lists shown the tick is ignored and
    // a position outside 0..2 becomes 0; otherwise the list position is ignored and the tick alone
    // decides between RelativeToOcp and Absolute.
    ReferenceChoice referenceLine(const ReferenceField &field, bool listsShown)
    {
        if (listsShown) {
            int choice = field.choice < 0 || field.choice > 2 ? 0 : field.choice;
            return static_cast<ReferenceChoice>(choice);
        }
        return field.relative ? ReferenceChoice::RelativeToOcp : ReferenceChoice::Absolute;
    }

    // The analytical pulse fields have no check box, so their position is used whatever the
    // instrument's option is, with the same fallback to 0 outside 0..2.
    ReferenceChoice listReference(int choice)
    {
        return static_cast<ReferenceChoice>(choice < 0 || choice > 2 ? 0 : choice);
    }

    // Sets both halves from one stored value, so the field is right whichever control the
    // instrument shows. Any choice other than RelativeToOcp leaves the box unticked.
    void readReference(ReferenceField &field, ReferenceChoice line)
    {
        field.relative = line == ReferenceChoice::RelativeToOcp;
        field.choice = static_cast<int>(line);
    }

    // Fills the rows of either table mode from the shared grid. Rows must not have more entries
    // than StringGrid1, because the same index is used for both. Only the value is scaled; the
    // duration stays in the table's own unit, whose list position the caller stores beside the
    // rows.
    template <typename Rows>
    void tableToRows(const EditorFields &f, Rows &rows, const Typed &typed, double factor)
    {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TableRowText &cells = f.StringGrid1[i];
            TableRow &row = rows[i];
            // Resetting first means a row skipped below holds defaults and not numbers from an
            // earlier fill.
            row = TableRow{};
            // One missing cell is enough to mark the row empty. The other cell is then not parsed,
            // so a text there that is no number does not refuse the write.
            if (cells.duration.empty() || cells.value.empty()) {
                row.empty = true;
                continue;
            }
            row.duration = typed(cells.duration);
            row.value = typed(cells.value) * factor;
        }
    }

} // namespace

EditorFactors editorFactors(const EditorFields &fields)
{
    return {factorAt(PotentialUnits, fields.ComboBox27), factorAt(CurrentUnits, fields.ComboBox31),
            factorAt(TimeUnits, fields.ComboBox32), factorAt(ChargeUnits, fields.ComboBox33)};
}

// Takes the control kind from the fields and leaves the choice between the potential and current
// factors to the three-argument overload. The fields' control must therefore be up to date before
// this is called.
double setValueFactor(const EditorFields &fields, const EditorFactors &factors)
{
    return setValueFactor(fields.control, factors.potential, factors.current);
}

// Converts the settings common to all kinds first and then only the block of the selected kind. A
// bad text in a common field refuses the write whatever the kind, while one in another mode's
// panel goes unnoticed because it is not read.
Result<ModeParameters> fieldsToParameters(const EditorFields &f,
        const instrument::DeviceConfig &config, char separator, double forecastDuration,
        double forecastMemoryPercent)
{
    const Typed typed(separator);
    const EditorFactors factors = editorFactors(f);
    const double sv = setValueFactor(f, factors);
    // This option decides, for all the ReferenceField values below, whether the list or the check
    // box is written.
    const bool listsShown = config.SchedulerOption == 1;
    auto ref = [listsShown](
                       const ReferenceField &field) { return referenceLine(field, listsShown); };
    ModeParameters p;
    // All parsing of typed text happens inside this block, so the first ConversionError abandons
    // the partly filled parameters and the caller receives only the error.
    try {
        p.kind = f.kind;
        p.control = f.control;
        // Ranges are numbered from 1 in the parameters and from 0 in the lists: position 2 is
        // stored as range 3. The reading side subtracts the 1 again.
        p.potentialRange = f.ComboBox1 + 1;
        p.registrationRateChoice = f.ComboBox3;
        p.currentRange = f.ComboBox2 + 1;
        p.currentRangeChoice = f.ComboBox25;
        p.registrationRate = typed(f.Edit1);
        p.analogSpeed = f.ComboBox4;
        p.irCompensation = f.CheckBox22 ? 1 : 0;
        p.irResistance = typed(f.Edit2);
        p.ocpBefore = {f.CheckBox1 ? 1 : 0, typed(f.Edit29), typed(f.Edit30)};
        p.ocpAfter = {f.CheckBox2 ? 1 : 0, typed(f.Edit31), typed(f.Edit32)};
        // Stop values are parsed and scaled even when their box is unticked, so the number is kept
        // for a later tick, and a text that is no number still refuses the write.
        p.stopPotential = {typed(f.Edit4) * factors.potential, f.ComboBox7, f.CheckBox3 ? 1 : 0};
        p.stopCurrent = {typed(f.Edit5) * factors.current, f.ComboBox8, f.CheckBox4 ? 1 : 0};
        p.stopCharge = {typed(f.Edit6) * factors.charge, f.ComboBox9, f.CheckBox5 ? 1 : 0};
        p.settlingTime = typed(f.Edit28);
        p.finestAutoCurrentRange = f.ComboBox5 + 1;

        switch (f.kind) {
        case ModeKind::None:
            break;
        case ModeKind::Stationary:
            // The braces fill the block by position, so the order here has to match the member
            // order of the block. With a time factor of 60, a typed work time of 2 is stored as
            // 120.
            p.stationary = {typed(f.Edit3) * sv, typed(f.Edit7) * factors.time, ref(f.Reference7)};
            break;
        case ModeKind::Steps:
            p.steps = {typed(f.Edit8) * sv, typed(f.Edit9) * sv, typed(f.Edit25),
                    typed(f.Edit26) * factors.time, ref(f.Reference8), ref(f.Reference9)};
            break;
        case ModeKind::LinearSweep:
            p.linearSweep = {typed(f.Edit10) * sv, typed(f.Edit11) * sv, typed(f.Edit12) * sv,
                    typed(f.Edit13) * sv, typed(f.Edit14) * sv, typed(f.Edit27), ref(f.Reference10),
                    ref(f.Reference11), ref(f.Reference12), ref(f.Reference13)};
            break;
        case ModeKind::CyclicSweep:
        case ModeKind::MulticycleSweep:
            // Both sweep kinds share one block and one panel. The two cycle counts are whole
            // numbers in the block, so a typed 2.6 is stored as 3; noteWrittenCycles later shows
            // the rounded cycle count to the user.
            p.cyclicSweep = {typed(f.Edit15) * sv, typed(f.Edit16) * sv, typed(f.Edit17) * sv,
                    typed(f.Edit18) * sv, roundToInt(typed(f.Edit19)), roundToInt(typed(f.Edit33)),
                    ref(f.Reference16), ref(f.Reference17), ref(f.Reference18)};
            break;
        case ModeKind::ArbitraryChrono:
            // The unit position is stored with the rows because tableToRows leaves durations
            // unscaled; without it they could not be interpreted.
            p.chrono.timeUnit = f.ComboBox11;
            tableToRows(f, p.chrono.rows, typed, sv);
            p.chrono.reference = ref(f.Reference14);
            break;
        // Reads the same panel as the cyclic sweeps, plus the pulse count and the keep-every
        // number from the common fields Edit34 and Edit35.
        case ModeKind::PulseSweep:
            p.pulseSweep = {typed(f.Edit15) * sv, typed(f.Edit16) * sv, typed(f.Edit17) * sv,
                    typed(f.Edit18) * sv, roundToInt(typed(f.Edit19)), roundToInt(typed(f.Edit33)),
                    roundToInt(typed(f.Edit34)), roundToInt(typed(f.Edit35)), ref(f.Reference16),
                    ref(f.Reference17), ref(f.Reference18)};
            break;
        case ModeKind::ArbitraryPulse:
            p.arbitraryPulse.timeUnit = f.ComboBox11;
            tableToRows(f, p.arbitraryPulse.rows, typed, sv);
            p.arbitraryPulse.pulseCount = roundToInt(typed(f.Edit34));
            p.arbitraryPulse.keepEvery = roundToInt(typed(f.Edit35));
            p.arbitraryPulse.reference = ref(f.Reference14);
            break;
        case ModeKind::Impedance: {
            ImpedanceBlock &b = p.impedance;
            b.dcValue = typed(f.Edit20) * sv;
            // Start and end frequency have separate unit lists, so each is scaled by its own. The
            // positions are stored as well, which lets reading show the numbers in the units they
            // were typed in.
            b.startFrequency = typed(f.Edit21) * factorAt(FrequencyUnits, f.ComboBox6);
            b.endFrequency = typed(f.Edit22) * factorAt(FrequencyUnits, f.ComboBox10);
            b.frequencyCount = typed(f.Edit23);
            b.amplitude = typed(f.Edit24) * sv;
            b.dcReference = ref(f.Reference15);
            b.startFrequencyUnit = f.ComboBox6;
            b.endFrequencyUnit = f.ComboBox10;
            // Repeats the common current range choice inside the block. Reading takes the common
            // one, so the two have to be written from the same field.
            b.currentRangeChoice = f.ComboBox25;
            b.switchCellOff = f.CheckBox20 ? 1 : 0;
            b.accuracy = f.RadioButton2 ? 1 : 0;
            b.reversePass = f.CheckBox21 ? 1 : 0;
            break;
        }
        case ModeKind::AnalyticalPulse: {
            AnalyticalPulseBlock &b = p.analyticalPulse;
            b.startValue = typed(f.AnalyticalStart) * sv;
            b.endValue = typed(f.AnalyticalEnd) * sv;
            b.sweepRate = typed(f.AnalyticalRate) * sv;
            b.pulseCount = typed(f.AnalyticalPulseCount);
            b.startReference = listReference(f.AnalyticalStartReference);
            b.endReference = listReference(f.AnalyticalEndReference);
            for (std::size_t i = 0; i < b.rows.size(); ++i) {
                const PulseRowText &row = f.AnalyticalPulses[i];
                // Height and growth are set values and take the set value factor; the duration is
                // stored as typed, independent of the editor's time unit.
                b.rows[i] = {typed(row.height) * sv, typed(row.duration), typed(row.growth) * sv};
            }
            b.technique = f.AnalyticalTechnique;
            b.skipPoints = typed(f.AnalyticalSkipPoints);
            b.averagePoints = typed(f.AnalyticalAveragePoints);
            b.firstPulse = f.AnalyticalFirstPulse;
            b.operation = f.AnalyticalOperation;
            b.secondPulse = f.AnalyticalSecondPulse;
            break;
        }
        }
    } catch (const common::ConversionError &error) {
        // The prefix says that the mode was not written; the converter's own message follows it.
        return Error{std::string("Режим не записан: ") + error.what()};
    }
    // These values come from the caller and the device configuration, not from typed text, so they
    // need no conversion and are set only after all fields have parsed.
    p.ForecastDuration = forecastDuration;
    p.ForecastMemoryPercent = forecastMemoryPercent;
    p.ModelCode = config.ModelCode;
    return p;
}

// Replaces the typed text with the count that was stored, for example "2.6" with "3", so the
// screen agrees with the file. Kinds without a cycle count leave the field alone.
void noteWrittenCycles(EditorFields &fields, const ModeParameters &written)
{
    if (written.kind == ModeKind::CyclicSweep || written.kind == ModeKind::MulticycleSweep)
        fields.Edit19 = std::to_string(written.cyclicSweep.cycles);
    else if (written.kind == ModeKind::PulseSweep)
        fields.Edit19 = std::to_string(written.pulseSweep.cycles);
}

// Starts from a copy of the current fields and overwrites the common settings and the panel of the
// file's kind. The other panels and the four unit lists stay as they were, and those lists decide
// the units the numbers are shown in.
ReadFields parametersToFields(const ModeParameters &parameters, const EditorFields &current,
        const instrument::DeviceConfig &config, char separator)
{
    // The ranges are fitted in this working copy, which leaves the caller's parameters untouched.
    // The fit has to come before the range fields are filled, so that they show the adjusted
    // numbers.
    ModeParameters p = parameters;
    ReadFields read{current, fitRangesToInstrument(p, config)};
    EditorFields &f = read.fields;
    EditorFactors factors = editorFactors(f);
    // A list without a selection has factor 0, which would make the divisions below produce
    // infinities or NaN. With 1 in its place the plain SI value is shown.
    for (double *factor : {&factors.potential, &factors.current, &factors.time, &factors.charge})
        if (*factor == 0.0)
            *factor = 1.0;
    auto show = [separator](double x) { return common::FloatToText(x, separator); };
    // A negative choice in the file becomes the first list position instead of an empty selection.
    auto position = [](std::int32_t x) { return x < 0 ? 0 : static_cast<int>(x); };

    f.kind = p.kind;
    f.control = p.control;
    // Must follow the assignment of f.control: the factor depends on the control kind, and taken
    // earlier it would be that of the mode shown before.
    const double sv = setValueFactor(f, factors);
    f.ComboBox1 = p.potentialRange - 1;
    f.ComboBox3 = position(p.registrationRateChoice);
    f.ComboBox2 = p.currentRange - 1;
    f.ComboBox25 = position(p.currentRangeChoice);
    f.Edit1 = show(p.registrationRate);
    f.ComboBox4 = position(p.analogSpeed);
    // Flags count as set only when they are exactly 1; any other stored number leaves the box
    // unticked.
    f.CheckBox22 = p.irCompensation == 1;
    f.Edit2 = show(p.irResistance);
    f.CheckBox1 = p.ocpBefore.enabled == 1;
    f.Edit29 = show(p.ocpBefore.holdTime);
    f.Edit30 = show(p.ocpBefore.measuringTime);
    f.CheckBox2 = p.ocpAfter.enabled == 1;
    f.Edit31 = show(p.ocpAfter.holdTime);
    f.Edit32 = show(p.ocpAfter.measuringTime);
    f.Edit4 = show(p.stopPotential.value / factors.potential);
    f.ComboBox7 = p.stopPotential.comparison;
    f.CheckBox3 = p.stopPotential.enabled == 1;
    f.Edit5 = show(p.stopCurrent.value / factors.current);
    f.ComboBox8 = p.stopCurrent.comparison;
    f.CheckBox4 = p.stopCurrent.enabled == 1;
    f.Edit6 = show(p.stopCharge.value / factors.charge);
    f.ComboBox9 = p.stopCharge.comparison;
    f.CheckBox5 = p.stopCharge.enabled == 1;
    f.Edit28 = show(p.settlingTime);
    f.ComboBox5 = p.finestAutoCurrentRange - 1;
    // For the two pulse kinds the stop conditions are unticked and the current range choice is set
    // to manual, whatever the file holds. This has to stay after the common assignments, which
    // would otherwise restore the file's values. The stop values themselves remain visible.
    if (p.kind == ModeKind::PulseSweep || p.kind == ModeKind::ArbitraryPulse) {
        f.CheckBox3 = f.CheckBox4 = f.CheckBox5 = false;
        f.ComboBox25 = 0;
    }

    // Only values are divided by the factor. Durations are shown as stored, and the cases using
    // this also restore ComboBox11, the unit they are expressed in.
    auto showRows = [&](const auto &rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            f.StringGrid1[i] = {show(rows[i].value / sv), show(rows[i].duration)};
    };
    // The cyclic sweeps and the pulse sweep share one panel.
    auto showSweep = [&](const auto &b) {
        f.Edit15 = show(b.startValue / sv);
        f.Edit16 = show(b.upperLimit / sv);
        f.Edit17 = show(b.lowerLimit / sv);
        f.Edit18 = show(b.sweepRate / sv);
        readReference(f.Reference16, b.startReference);
        readReference(f.Reference17, b.upperReference);
        readReference(f.Reference18, b.lowerReference);
    };
    switch (p.kind) {
    case ModeKind::None:
        break;
    case ModeKind::Stationary:
        f.Edit3 = show(p.stationary.setValue / sv);
        f.Edit7 = show(p.stationary.workTime / factors.time);
        readReference(f.Reference7, p.stationary.reference);
        break;
    case ModeKind::Steps:
        f.Edit8 = show(p.steps.startValue / sv);
        f.Edit9 = show(p.steps.endValue / sv);
        f.Edit25 = show(p.steps.stepCount);
        f.Edit26 = show(p.steps.stepDuration / factors.time);
        readReference(f.Reference8, p.steps.startReference);
        readReference(f.Reference9, p.steps.endReference);
        break;
    case ModeKind::LinearSweep: {
        const LinearSweepBlock &b = p.linearSweep;
        f.Edit10 = show(b.startValue / sv);
        f.Edit11 = show(b.endValue / sv);
        f.Edit12 = show(b.upperLimit / sv);
        f.Edit13 = show(b.lowerLimit / sv);
        f.Edit14 = show(b.sweepRate / sv);
        // The number of passes is not rounded in either direction, unlike the cycle counts of the
        // cyclic sweeps.
        f.Edit27 = show(b.endPasses);
        readReference(f.Reference10, b.startReference);
        readReference(f.Reference11, b.endReference);
        readReference(f.Reference12, b.upperReference);
        readReference(f.Reference13, b.lowerReference);
        break;
    }
    case ModeKind::CyclicSweep:
    case ModeKind::MulticycleSweep: {
        const CyclicSweepBlock &b = p.cyclicSweep;
        showSweep(b);
        f.Edit19 = std::to_string(b.cycles);
        f.Edit33 = std::to_string(b.idleOrSkippedCycles);
        break;
    }
    case ModeKind::ArbitraryChrono:
        f.ComboBox11 = p.chrono.timeUnit;
        showRows(p.chrono.rows);
        readReference(f.Reference14, p.chrono.reference);
        break;
    case ModeKind::PulseSweep: {
        const PulseSweepBlock &b = p.pulseSweep;
        showSweep(b);
        // The two cycle fields get fixed texts, not the block's numbers. If they are left
        // unchanged, the next write of this mode stores 1 and 0.
        f.Edit19 = "1";
        f.Edit33 = "0";
        f.Edit34 = std::to_string(b.pulseCount);
        f.Edit35 = std::to_string(b.keepEvery);
        break;
    }
    case ModeKind::ArbitraryPulse:
        f.ComboBox11 = p.arbitraryPulse.timeUnit;
        showRows(p.arbitraryPulse.rows);
        f.Edit34 = std::to_string(p.arbitraryPulse.pulseCount);
        f.Edit35 = std::to_string(p.arbitraryPulse.keepEvery);
        readReference(f.Reference14, p.arbitraryPulse.reference);
        break;
    case ModeKind::Impedance: {
        const ImpedanceBlock &b = p.impedance;
        // An unknown unit falls back to position 2, the one EditorFields starts with. Passed on
        // unchanged, it would make factorAt return 0 and spoil the frequency divisions below.
        auto unit = [](std::int32_t u) {
            return u >= 0 && u < static_cast<std::int32_t>(FrequencyUnits.size()) ? u : 2;
        };
        f.Edit20 = show(b.dcValue / sv);
        f.ComboBox6 = unit(b.startFrequencyUnit);
        f.ComboBox10 = unit(b.endFrequencyUnit);
        // Relies on the unit lists having been set just above; the frequency has to be divided by
        // the file's unit and not by the one shown before.
        f.Edit21 = show(b.startFrequency / factorAt(FrequencyUnits, f.ComboBox6));
        f.Edit22 = show(b.endFrequency / factorAt(FrequencyUnits, f.ComboBox10));
        f.Edit23 = show(b.frequencyCount);
        f.Edit24 = show(b.amplitude / sv);
        readReference(f.Reference15, b.dcReference);
        f.CheckBox20 = b.switchCellOff == 1;
        f.RadioButton2 = b.accuracy == 1;
        f.CheckBox21 = b.reversePass == 1;
        break;
    }
    case ModeKind::AnalyticalPulse: {
        const AnalyticalPulseBlock &b = p.analyticalPulse;
        f.AnalyticalStart = show(b.startValue / sv);
        f.AnalyticalEnd = show(b.endValue / sv);
        f.AnalyticalRate = show(b.sweepRate / sv);
        // The block holds this count as typed, possibly with a fraction, but it is shown as a
        // whole number: a stored 4.6 appears as 5. The skip and average counts below are treated
        // the same way.
        f.AnalyticalPulseCount = std::to_string(roundToInt(b.pulseCount));
        f.AnalyticalStartReference = static_cast<int>(b.startReference);
        f.AnalyticalEndReference = static_cast<int>(b.endReference);
        for (std::size_t i = 0; i < b.rows.size(); ++i)
            f.AnalyticalPulses[i] = {show(b.rows[i].height / sv), show(b.rows[i].duration),
                    show(b.rows[i].growth / sv)};
        f.AnalyticalTechnique = b.technique;
        f.AnalyticalSkipPoints = std::to_string(roundToInt(b.skipPoints));
        f.AnalyticalAveragePoints = std::to_string(roundToInt(b.averagePoints));
        f.AnalyticalFirstPulse = b.firstPulse;
        f.AnalyticalOperation = b.operation;
        f.AnalyticalSecondPulse = b.secondPulse;
        break;
    }
    }
    return read;
}

// TechniqueAvailable is indexed by the kind's own number, starting at 1. The range test comes
// first in the && chain, so ModeKind::None and numbers above ModeKindCount give false without
// touching the array.
bool modeAvailable(const instrument::DeviceConfig &config, ModeKind kind)
{
    const auto k = static_cast<std::size_t>(kind);
    return k >= 1 && k <= static_cast<std::size_t>(ModeKindCount)
            && config.TechniqueAvailable[k] == 1;
}

// Looks at the first integer alone before the full read, so a file of an unsuitable kind is
// refused with WorkFileRefused even if its remaining lines could not be read. Only then does
// ModeParameterFile read the whole file by its path.
Result<ModeParameters> readWorkFile(
        const std::filesystem::path &path, const instrument::DeviceConfig &config)
{
    Result<common::PositionalReader> opened =
            common::PositionalReader::open(path, common::EndOfFile::IsError);
    if (!opened)
        return Error{opened.message()};
    Result<std::int32_t> kind = opened.value().readInteger();
    if (!kind)
        return Error{kind.message()};
    // The raw integer is checked against 1..ModeKindCount before it is cast, so modeAvailable
    // receives only numbers in that range.
    if (*kind < 1 || *kind > ModeKindCount || !modeAvailable(config, static_cast<ModeKind>(*kind)))
        return Error{std::string(WorkFileRefused)};
    return ModeParameterFile::read(path);
}

EditorJob editorJob(const JobState &job)
{
    EditorJob editor;
    editor.programmerMode = job.ProgrammerMode == 1;
    editor.editedStep = job.EditedStep;
    // editsStep depends on the two members set above and confirms that the step is within 1..10,
    // which makes it usable as an index. StepModeKinds is indexed by the step number itself,
    // without subtracting 1. Outside a step edit stepKind stays None.
    if (editor.editsStep())
        editor.stepKind = static_cast<ModeKind>(job.StepModeKinds[job.EditedStep]);
    return editor;
}

std::filesystem::path selectionFile(
        const std::filesystem::path &programFolder, const EditorJob &job, ModeKind kind)
{
    // For a filled step the path depends only on the step number, and the requested kind is
    // ignored. With step 3 still at None, the kind's own mode file is chosen instead.
    if (job.editsStep() && job.stepKind != ModeKind::None)
        return ModeParameterFile::stepPath(programFolder, job.editedStep);
    return ModeParameterFile::modePath(programFolder, kind);
}

std::filesystem::path applyFile(
        const std::filesystem::path &programFolder, const EditorJob &job, ModeKind kind)
{
    // Unlike selectionFile this does not look at stepKind, so the first Apply on an unfilled step
    // already goes to the step's file and leaves the single mode's file alone.
    if (job.editsStep())
        return ModeParameterFile::stepPath(programFolder, job.editedStep);
    return ModeParameterFile::modePath(programFolder, kind);
}

void recordApplied(JobState &job, ModeKind kind)
{
    // Going through editorJob reuses its mode and 1..10 checks, so nothing is stored outside a
    // step edit. Once a kind is recorded, selectionFile starts returning the step's own file,
    // which is why the file has to be written first.
    const EditorJob editor = editorJob(job);
    if (editor.editsStep())
        job.StepModeKinds[editor.editedStep] = static_cast<std::uint8_t>(kind);
}

// Builds the text in three parts: the mode name with its control kind, the mode's main values, and
// one " | " section for each ticked stop condition. Kinds without a description of their own
// contribute no leading text, but their stop conditions are still appended.
std::string stepDescription(const EditorFields &f)
{
    const EditorUnitTexts units = editorUnitTexts(f);
    const std::string &u = units.value;
    // Two forms of the control name: a ends in a comma for modes that list values straight after
    // it, b has none and is used where the text ends or adds its own comma.
    std::string a;
    std::string b;
    switch (f.control) {
    case ControlKind::Voltmeter:
        a = f.kind == ModeKind::Stationary ? " вольтметр, " : "";
        break;
    case ControlKind::Potentiostat:
        a = " потенциостат, ";
        b = " потенциостат";
        break;
    case ControlKind::Galvanostat:
        a = " гальваностат, ";
        b = " гальваностат";
        break;
    case ControlKind::VoltageSource:
        a = " источник напряжения, ";
        b = " источник напряжения";
        break;
    }
    auto v = [&u](const std::string &text) { return text + " " + u; };
    std::string text;
    switch (f.kind) {
    case ModeKind::Stationary:
        text = "Стационарный режим, " + a;
        // A voltmeter applies no set value, so only the work time follows its name.
        if (f.control != ControlKind::Voltmeter)
            text += v(f.Edit3) + ", ";
        text += f.Edit7 + " " + units.timeList;
        break;
    case ModeKind::Steps:
        text = "Ступенчатый режим, " + a + "от " + v(f.Edit8) + ", до " + v(f.Edit9) + ", "
                + f.Edit25 + " ступеней" + ", по " + f.Edit26 + " " + units.timeWord;
        break;
    case ModeKind::LinearSweep:
        text = "Линейная развертка, " + a + "от " + v(f.Edit10) + ", до " + v(f.Edit11)
                + ", максимум " + v(f.Edit12) + ", минимум " + v(f.Edit13) + ", скорость "
                + f.Edit14 + " " + units.rate + ", " + f.Edit27 + " проходов";
        break;
    case ModeKind::CyclicSweep:
        text = "Циклическая развертка, " + a + "от " + v(f.Edit15) + ", максимум " + v(f.Edit16)
                + ", минимум " + v(f.Edit17) + ", скорость " + f.Edit18 + " " + units.rate + ", "
                + f.Edit19 + " циклов";
        break;
    case ModeKind::ArbitraryChrono:
        text = "Хроно режим, " + b;
        break;
    case ModeKind::PulseSweep:
        text = "Импульсная развертка, " + a + "от " + v(f.Edit15) + ", максимум " + v(f.Edit16)
                + ", минимум " + v(f.Edit17) + ", скорость " + f.Edit18 + " " + units.rate;
        break;
    case ModeKind::ArbitraryPulse:
        text = "Импульсный произвольный, " + b;
        break;
    case ModeKind::Impedance:
        text = "Импеданс, " + b + ", " + v(f.Edit20) + ", от " + f.Edit21 + " "
                + std::string(unitCaption(FrequencyUnits, f.ComboBox6)) + ", до " + f.Edit22 + " "
                + std::string(unitCaption(FrequencyUnits, f.ComboBox10));
        break;
    case ModeKind::None:
    case ModeKind::MulticycleSweep:
    case ModeKind::AnalyticalPulse:
        break;
    }
    // Only 1 gives "<"; any other position, including -1, reads as ">". With position 0 and a
    // typed 1,2 the potential section reads " | До Е>1,2" followed directly by the unit.
    auto comparison = [](int c) { return std::string(c == 1 ? "<" : ">"); };
    if (f.CheckBox3)
        text += " | До Е" + comparison(f.ComboBox7) + f.Edit4 + units.potential;
    if (f.CheckBox4)
        text += " | До I" + comparison(f.ComboBox8) + f.Edit5 + units.current;
    if (f.CheckBox5)
        text += " | До Q" + comparison(f.ComboBox9) + f.Edit6 + units.charge;
    return text;
}

} // namespace ovalis::techniques
