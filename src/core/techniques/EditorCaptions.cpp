/*
 * Derives what the technique editor shows from its fields and the instrument's options, and
 * rewrites the fields that those choices make meaningless. applyCaptionRules() is one ordered pass
 * in which later rules read fields that earlier ones have reset. changeEditorUnit() rescales the
 * texts tied to a unit, using setValueTexts() to find those that depend on the technique. The
 * layout functions are plain arithmetic on pixel heights and touch no fields.
 */
#include "core/techniques/EditorCaptions.h"

#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/EditorUnits.h"

#include <array>
#include <vector>

namespace ovalis::techniques {

namespace {

    // Indexed by the position in the time list, ComboBox32, so the order here must stay that of
    // the list.
    constexpr std::array<std::string_view, 5> TimeWords{"час.", "мин.", "с.", "мс.", "мкс."};

    // The pointers lead into `f`, so callers change the fields through them and must not keep the
    // vector longer than the fields.
    std::vector<ReferenceField *> referencePairs(EditorFields &f)
    {
        return {&f.Reference7, &f.Reference8, &f.Reference9, &f.Reference10, &f.Reference11,
                &f.Reference12, &f.Reference13, &f.Reference16, &f.Reference17, &f.Reference18,
                &f.Reference14, &f.Reference15};
    }

    /// The set values of the edited technique that follow the value unit.
    std::vector<std::string *> setValueTexts(EditorFields &f)
    {
        switch (f.kind) {
        case ModeKind::Stationary:
            return {&f.Edit3};
        case ModeKind::Steps:
            return {&f.Edit8, &f.Edit9};
        case ModeKind::LinearSweep:
            return {&f.Edit10, &f.Edit11, &f.Edit12, &f.Edit13, &f.Edit14};
        case ModeKind::CyclicSweep:
        case ModeKind::PulseSweep:
        case ModeKind::MulticycleSweep:
            return {&f.Edit15, &f.Edit16, &f.Edit17, &f.Edit18};
        case ModeKind::ArbitraryChrono:
        case ModeKind::ArbitraryPulse: {
            const int rows = f.kind == ModeKind::ArbitraryChrono ? ChronoTableRows : PulseTableRows;
            std::vector<std::string *> cells;
            for (int row = 0; row < rows; ++row)
                cells.push_back(&f.StringGrid1[static_cast<std::size_t>(row)].value);
            return cells;
        }
        case ModeKind::Impedance:
            return {&f.Edit20, &f.Edit24};
        case ModeKind::AnalyticalPulse: {
            std::vector<std::string *> texts{
                    &f.AnalyticalStart, &f.AnalyticalEnd, &f.AnalyticalRate};
            // The row must be bound by reference: addresses of its strings are kept, and those of
            // a copy would dangle after each turn of the loop.
            for (PulseRowText &row : f.AnalyticalPulses) {
                texts.push_back(&row.height);
                texts.push_back(&row.growth);
            }
            return texts;
        }
        // Without a technique there are no set values, so the caller gets an empty vector and its
        // loop does nothing.
        case ModeKind::None:
            break;
        }
        return {};
    }

} // namespace

EditorUnitTexts editorUnitTexts(const EditorFields &f)
{
    EditorUnitTexts t;
    t.potential = unitCaption(PotentialUnits, f.ComboBox27);
    t.current = unitCaption(CurrentUnits, f.ComboBox31);
    t.charge = unitCaption(ChargeUnits, f.ComboBox33);
    t.timeList = unitCaption(TimeUnits, f.ComboBox32);
    // A position of -1 or past the last word leaves timeWord empty instead of reading outside the
    // array.
    if (f.ComboBox32 >= 0 && static_cast<std::size_t>(f.ComboBox32) < TimeWords.size())
        t.timeWord = TimeWords[static_cast<std::size_t>(f.ComboBox32)];
    // Only the galvanostat sets a current; every other control kind, the voltmeter included, takes
    // the potential's unit.
    t.value = f.control == ControlKind::Galvanostat ? t.current : t.potential;
    t.rate = t.value + "/c";
    return t;
}

EditorCaptions applyCaptionRules(EditorFields &f, const CaptionContext &context)
{
    const instrument::DeviceConfig &config = context.config;
    EditorCaptions c;
    const bool galvanostat = f.control == ControlKind::Galvanostat;
    const bool potentiostat = f.control == ControlKind::Potentiostat;
    c.voltmeter = f.control == ControlKind::Voltmeter;

    c.channelVisible = config.ChannelCount >= 2;
    c.activeChannel = context.activeChannel;

    c.pulseKind = f.kind == ModeKind::PulseSweep || f.kind == ModeKind::ArbitraryPulse;
    if (c.pulseKind) {
        c.startFinishTitle = "Запуск, завершение, количество импульсов";
        c.cyclicTitle = "Параметры и форма одного импульса";
        c.chronoTitle = "Параметры и форма одного импульса";
        c.rateVisible = false;
        c.rateCaption = "Импульсная регистрация";
        c.tableHint = "Выходные значения и индивидуальные времена их выдержки, которые будут "
                      "последовательно отработаны прибором. До 28 штук. Ноль длительности - "
                      "признак окончания режима";
    } else {
        c.startFinishTitle = "Запуск и завершение";
        c.cyclicTitle = "Параметры циклической развертки";
        c.chronoTitle = "Параметры произвольного хроно-режима";
        c.rateVisible = true;
        c.rateUnit = "точек/c";
        c.rateCaption = "Скорость регистрации";
        c.tableHint = "Выходные значения и индивидуальные времена их выдержки, которые будут "
                      "последовательно отработаны прибором. До 30 штук. Ноль длительности  - "
                      "признак окончания режима";
        if (f.kind == ModeKind::Impedance) {
            c.rateVisible = false;
            c.rateCaption = "Скорость регистрации AC и DC выбирается автоматически по текущей "
                            "частоте";
        }
    }

    c.voltageSourceEnabled = config.VoltageSourceAvailable != 0;
    c.units = editorUnitTexts(f);
    c.tableValueHeader = (galvanostat ? "Ток, " : "Потенциал, ") + c.units.value;

    // One pulse technique, voltmeter, galvanostat or single current range is enough to rule out
    // automatic ranging.
    c.autoRangeEnabled =
            !(c.pulseKind || c.voltmeter || galvanostat || config.CurrentRangeCount == 1);
    // Has to come before finestRangeEnabled is worked out below, which asks for ComboBox25 == 1.
    if (!c.autoRangeEnabled)
        f.ComboBox25 = 0;

    // A pulse technique hides this row even with the box set. Edit4 then keeps its text, because
    // the reset looks at the box alone.
    c.stopPotentialRow = f.CheckBox3 && !c.pulseKind;
    if (!f.CheckBox3)
        f.Edit4 = "0";
    if (!f.CheckBox4)
        f.Edit5 = "0";
    if (!f.CheckBox5)
        f.Edit6 = "0";

    c.ocpBeforeShown = f.CheckBox1;
    if (!f.CheckBox1)
        f.Edit29 = f.Edit30 = "0";
    c.ocpAfterShown = f.CheckBox2;
    if (!f.CheckBox2)
        f.Edit31 = f.Edit32 = "0";

    // The box and the value are cleared together, so a compensation value entered for another
    // technique does not linger behind a hidden field.
    if (config.IrCompensationAvailable != 1 || f.kind == ModeKind::Impedance) {
        f.CheckBox22 = false;
        f.Edit2 = "0";
        c.irEnabled = false;
        c.irValueVisible = false;
    } else {
        c.irEnabled = true;
        c.irValueVisible = f.CheckBox22;
    }

    c.analogSpeedEnabled = config.AmplifierModeSelectable != 0;
    if (!c.analogSpeedEnabled)
        f.ComboBox4 = 0;

    // Must come before the two row flags below, which read these boxes; the voltmeter thus shows
    // neither a charge nor a current stop row.
    if (c.voltmeter)
        f.CheckBox4 = f.CheckBox5 = false;
    c.stopChargeRow = f.CheckBox5;
    c.stopCurrentRow = f.CheckBox4 && !c.pulseKind;

    c.finestRangeEnabled = potentiostat && f.ComboBox25 == 1 && config.CurrentRangeCount > 1;
    // With the choice disabled, ComboBox5 simply follows ComboBox2, so the two lists agree.
    if (!c.finestRangeEnabled)
        f.ComboBox5 = f.ComboBox2;

    // The scheduler option decides whether references are chosen from lists or by boxes; under the
    // potentiostat exactly one of the two forms is visible, otherwise neither.
    const bool lists = config.SchedulerOption == 1;
    c.referenceListsVisible = lists && potentiostat;
    c.referenceBoxesVisible = !lists && potentiostat;
    if (!potentiostat)
        for (ReferenceField *pair : referencePairs(f)) {
            // The list choice is reset only where the instrument shows lists, while the relative
            // flag is cleared in both cases.
            if (lists)
                pair->choice = static_cast<int>(ReferenceChoice::Absolute);
            pair->relative = false;
        }

    c.upperCaption = galvanostat ? "Максимум тока" : "Максимум потенциала";
    c.lowerCaption = galvanostat ? "Минимум тока" : "Минимум потенциала";

    c.settlingVisible = f.kind != ModeKind::Stationary;
    if (!c.settlingVisible)
        f.Edit28 = "0";
    c.voltmeterEnabled = f.kind == ModeKind::None || f.kind == ModeKind::Stationary;
    return c;
}

EditorLayout layoutEditor(const PanelHeights &h)
{
    EditorLayout layout;
    // A chart lower than 32 px takes 8 px off the window height, and `a` is added back in
    // listHeight so that the list does not shrink with it.
    const int a = h.chart < 32 ? 8 : 0;
    // With the default heights this gives 32 + 32 + 71 + 57 + 32 + 205 + 25 + 32 + 8 - 0 + 2 =
    // 496.
    layout.windowHeight =
            h.panel3 + h.panel4 + h.panel2 + h.panel1 + 32 + h.panel9 + 25 + h.chart + 8 - a + 2;
    layout.panel3Top = TechniqueRegionTop + h.panel9 + 8;
    // The tops build on one another, so they are computed downwards. With the default heights
    // panel 3 starts at 64 + 205 + 8 = 277, panel 4 at 277 + 32 + 8 = 317 and the chart at 317 +
    // 32 + 8 = 357.
    layout.panel4Top = layout.panel3Top + h.panel3 + 8;
    layout.chartTop = layout.panel4Top + h.panel4 + 8;
    // With the default heights this is 496 - 57 + 0 - 71 - 57 - 32 - 100 = 179, which puts panel
    // 11 at 64 + 179 + 8 = 251. The chart's height is part of windowHeight and is subtracted again
    // here, so it cancels out.
    layout.listHeight = layout.windowHeight - 57 + a - h.panel2 - h.panel1 - h.chart - h.panel11;
    layout.panel11Top = TechniqueRegionTop + layout.listHeight + 8;
    layout.chartAxes = h.chart >= 100;
    return layout;
}

int instrumentOptionsHeight(const instrument::DeviceConfig &config)
{
    // iR compensation is tested first, so an instrument with both options gets 257, not 228.
    if (config.IrCompensationAvailable == 1)
        return 257;
    if (config.AmplifierModeSelectable == 1)
        return 228;
    return 187;
}

Status changeEditorUnit(
        EditorFields &fields, UnitQuantity quantity, int newPosition, char separator)
{
    // The work is done on this copy, and the pointers gathered in `texts` must lead into it and
    // not into `fields`.
    EditorFields changed = fields;
    const EditorFactors before = editorFactors(fields);
    std::vector<std::string *> texts;
    double stored = 1.0;
    switch (quantity) {
    case UnitQuantity::Potential:
        changed.ComboBox27 = newPosition;
        stored = before.potential;
        texts.push_back(&changed.Edit4);
        // Under the galvanostat the set values are currents, so a new potential unit rescales only
        // the stop potential, Edit4. The Current case is the mirror image.
        if (changed.control != ControlKind::Galvanostat)
            for (std::string *text : setValueTexts(changed))
                texts.push_back(text);
        break;
    case UnitQuantity::Current:
        changed.ComboBox31 = newPosition;
        stored = before.current;
        texts.push_back(&changed.Edit5);
        if (changed.control == ControlKind::Galvanostat)
            for (std::string *text : setValueTexts(changed))
                texts.push_back(text);
        break;
    case UnitQuantity::Time:
        changed.ComboBox32 = newPosition;
        stored = before.time;
        // For other techniques `texts` stays empty, so only the list position changes.
        if (changed.kind == ModeKind::Stationary)
            texts.push_back(&changed.Edit7);
        else if (changed.kind == ModeKind::Steps)
            texts.push_back(&changed.Edit26);
        break;
    case UnitQuantity::Charge:
        changed.ComboBox33 = newPosition;
        stored = before.charge;
        texts.push_back(&changed.Edit6);
        break;
    }
    const EditorFactors after = editorFactors(changed);
    const double next = quantity == UnitQuantity::Potential ? after.potential
            : quantity == UnitQuantity::Current             ? after.current
            : quantity == UnitQuantity::Time                ? after.time
                                                            : after.charge;
    // A zero `next` would divide by zero and a zero `stored` would turn every text into 0, so the
    // new position is taken with the texts unscaled.
    if (next == 0.0 || stored == 0.0) {
        fields = changed;
        return Status::success();
    }
    try {
        // Each text goes to the common unit through the old factor and out through the new one:
        // with `stored` 1 and `next` 0.001, a text of 0.5 becomes 0.5 * 1 / 0.001 = 500.
        for (std::string *text : texts)
            *text = common::FloatToText(
                    common::CleanStrToFloat(*text, separator) * stored / next, separator);
    } catch (const common::ConversionError &error) {
        // Texts converted before the failing one exist only in the copy, which is dropped here
        // together with the new list position.
        return Error{std::string("Единицы не изменены: ") + error.what()};
    }
    fields = changed;
    return Status::success();
}

} // namespace ovalis::techniques
