/*
 * Runs the whole check of the editor's fields: Validate builds a Validation, run derives ranges
 * and factors, checkAll makes the common checks and then calls techniqueRules, and a forecast
 * follows from the corrected fields. Set values are multiplied by a factor into base units,
 * limited there and divided back into the editor's unit. ValueFlagged and RateFlagged carry the
 * verdict of the latest limit check to its caller and are overwritten by the next one. A
 * conversion error ends the run early and keeps the forecast from being made.
 */
#include "core/techniques/ModeValidation.h"

#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"

#include <algorithm>
#include <cmath>

namespace ovalis::techniques {

namespace checks {

    // Takes and returns the editor's unit. With a factor of 0.001 and a full scale of 1, an input
    // of 1500 gives si = 1.5, is cut to 1 and comes back as 1000.
    double Validation::CheckRangeLimit(int kind, double value)
    {
        ValueFlagged = false;
        const double k = factor(kind);
        const RangeView range = kind == Potential ? P(p) : C(c);
        double si = value * k;
        bool clamped = false;
        if (si > range.fullScale || si < -range.fullScale) {
            si = si > 0 ? range.fullScale : -range.fullScale;
            clamped = true;
            warn(kind == Potential ? "Выход задаваемого значения за диапазон потенциала"
                                   : "Выход задаваемого значения за диапазон тока",
                    2);
            ValueFlagged = true;
        }
        // A nonzero value below the resolution is flagged but not altered; zero itself is a valid
        // setting and passes.
        if (si != 0.0 && std::fabs(si) < range.resolution) {
            warn(kind == Potential
                            ? "Задаваемое значение меньше разрешения диапазона потенциала, прибор "
                              "задаст ноль. Рекомендуется более тонкий диапазон или значение ноль"
                            : "Задаваемое значение меньше разрешения диапазона тока, прибор задаст "
                              "ноль. Рекомендуется более тонкий диапазон или значение ноль",
                    1);
            ValueFlagged = true;
        }
        // An unclamped value is returned as it came in, since multiplying and dividing by k could
        // change its last digits and with them the field's text.
        return clamped ? si / k : value;
    }

    // Resets ValueFlagged, so a caller that also uses CheckRangeLimit must read that flag before
    // calling this. A value equal to a limit counts as inside.
    double Validation::CheckProtectiveLimit(int kind, double value)
    {
        ValueFlagged = false;
        const double k = factor(kind);
        const double high = kind == Potential ? limits.PotentialLimitMax : limits.CurrentLimitMax;
        const double low = kind == Potential ? limits.PotentialLimitMin : limits.CurrentLimitMin;
        const double si = value * k;
        if (si <= high && si >= low)
            return value;
        ValueFlagged = true;
        warn(kind == Potential ? "Выход задаваемого значения за пределы пользоваетльской защиты по "
                                 "потенциалу, проверьте правильность параметров"
                               : "Выход задаваемого значения за пределы пользоваетльской защиты по "
                                 "току, проверьте правильность параметров",
                1);
        return (si > high ? high : low) / k;
    }

    // The bounds are mirrored around zero, so a negative rate keeps its sign and is limited by
    // magnitude. A rate of exactly 0 becomes the positive minimum.
    double Validation::CheckSweepRate(int kind, double rate, bool pulse)
    {
        RateFlagged = false;
        const double k = factor(kind);
        const RangeView range = kind == Potential ? P(p) : C(c);
        const double maximum = pulse ? range.pulseMax : range.sweepMax;
        const double minimum = pulse ? range.pulseMin : range.sweepMin;
        double si = rate * k;
        if (si > maximum || si < -maximum) {
            si = si > 0 ? maximum : -maximum;
            warn("Выход задаваемого значения скорости развертки за возможный предел", 2);
            RateFlagged = true;
        }
        // The small margin keeps a rate equal to the minimum from being flagged when the
        // multiplication by k lands a hair below it.
        const double low = 0.99999999 * minimum;
        if (si > -low && si < low) {
            si = si >= 0.0 ? minimum : -minimum;
            warn(kind == Potential && !pulse ? "Слишком низкая скорость развертки."
                                             : "Слишком низкая скорость развертки",
                    2);
            RateFlagged = true;
        }
        // Rounds in base units to multiples of 1e-6 for potential and 1e-12 for current. With k =
        // 0.001 a rate of 12.3456 becomes 0.0123456, then 0.012346, and returns as 12.346. This
        // rounding does not set RateFlagged.
        const double scale = kind == Potential ? 1e6 : 1e12;
        return std::nearbyint(si * scale) / scale / k;
    }

    // Has to run before techniqueRules, whose set values are compared with limits through
    // CheckProtectiveLimit.
    void Validation::LoadProtectiveLimits()
    {
        const Result<instrument::ProtectiveLimits> &read = ctx.protectiveLimits;
        if (read) {
            limits = *read;
            return;
        }
        // Without the user's limits the set values are held to those of "Отключить", and the
        // line says so: a check against limits nobody set would only mislead.
        limits = {UnsetPotentialLimit, -UnsetPotentialLimit, UnsetCurrentLimit, -UnsetCurrentLimit};
        warn("Защитные пределы не заданы (" + read.message()
                        + "). Задаваемые значения проверены по пределам ±100 В и ±100 А",
                1);
    }

    // Checks one set field and returns, in the editor's unit, the value that techniqueRules
    // compares with the finer range. It can differ from the text left in the field.
    double Validation::setValue(
            std::string &text, std::string_view component, const ReferenceField &box)
    {
        const int kind = setsCurrent ? Current : Potential;
        double w = typed(text, component);
        if (!relativeSum(box)) {
            w = CheckRangeLimit(kind, w);
            if (ValueFlagged)
                paint(component, Colour::Red);
            // The text is written between the two checks. It shows the range-limited value, while
            // a cut by the protective limits reaches only the return value and the orange mark,
            // which is painted after a red one.
            text = show(w);
            w = CheckProtectiveLimit(kind, w);
            if (ValueFlagged)
                paint(component, Colour::Orange);
            return w;
        }
        // Only the sum with the measured potential reaches the cell, so only the sum is held to
        // the range; the field keeps its relative value.
        const SumCheck sum = checkSum(w);
        if (sum.outOfRange)
            paint(component, Colour::Red);
        if (sum.protectedValue)
            paint(component, Colour::Orange);
        return sum.value;
    }

    // ocpValue is in base units and is divided by the factor before the addition: with 0.001, a
    // measured 0.25 becomes 250, and a relative 100 gives 350.
    Validation::SumCheck Validation::checkSum(double relative)
    {
        SumCheck sum;
        sum.value = CheckRangeLimit(Potential, ctx.ocpValue / fac.potential + relative);
        if (ValueFlagged) {
            sum.outOfRange = true;
            // One flagged sum is enough to silence finerPotential for the mode, even if its other
            // values would fit.
            suppressFiner = true;
            warn("Сумма задаваемого потенциала и измеренного потенциала РЦ выходит за пределы "
                 "выбранного диапазона потенциала",
                    2);
        }
        sum.value = CheckProtectiveLimit(Potential, sum.value);
        sum.protectedValue = ValueFlagged;
        return sum;
    }

    // fits covers only the values the mode sets. Added here are that potential is the controlled
    // quantity, that a finer range exists and that the measured ocpValue would fit it too. The
    // reset to white removes an earlier mark when no advice is due.
    void Validation::finerPotential(bool fits, const std::string &text)
    {
        paint("ComboBox1", Colour::White);
        if (cfg.PotentialRangeCount > 1 && !setsCurrent && p < cfg.PotentialRangeCount
                && !suppressFiner && std::fabs(ctx.ocpValue) < P(p + 1).fullScale && fits) {
            warn(text, 1);
            paint("ComboBox1", Colour::Orange);
        }
    }

    // The galvanostat counterpart of finerPotential. It ignores ocpValue and suppressFiner, which
    // concern potentials.
    void Validation::finerCurrent(bool fits, const std::string &text)
    {
        paint("ComboBox2", Colour::White);
        if (cfg.CurrentRangeCount > 1 && setsCurrent && c < cfg.CurrentRangeCount && fits) {
            warn(text, 1);
            paint("ComboBox2", Colour::Orange);
        }
    }

    // Relevant only if the potential is to be measured before or after the experiment. A value
    // equal to full scale already counts as an overload.
    void Validation::ocpOverload()
    {
        if (ctx.ocpCheck && std::fabs(ctx.ocpValue) >= P(p).fullScale
                && (f.CheckBox1 || f.CheckBox2)) {
            warn("Крайне вероятно, что при измерении потенциала РЦ на выбранном диапазоне "
                 "потенциала возникнет перегрузка",
                    1);
            paint("ComboBox1", Colour::Orange);
        }
    }

    // Relative set values and the two measuring phases all involve the open-circuit potential, so
    // one of them is enough for the advice. It is given only while the active channel is idle and
    // the check is still off.
    void Validation::ocpAdvice()
    {
        bool relative = false;
        for (const ReferenceField *box : relativeBoxes(f))
            relative = relative || box->relative;
        if (ctx.activeChannelIdle && !ctx.ocpCheck && (relative || f.CheckBox1 || f.CheckBox2)) {
            rep.ocpCheckAdvised = true;
            paint("CheckBox19", Colour::Lime);
            warn("Рекомендуется включить проверку потенциала РЦ (в самом верху этого окна)", 3);
        }
    }

    // measuring selects the lower bound: settling may last 0, measuring must last at least 1,
    // except that 0 is accepted while its box is off. With the box on, 0.4 is rounded to 0 and
    // then becomes 1.
    void Validation::ocpTime(
            std::string &text, std::string_view component, bool box, bool measuring)
    {
        const double typedValue = typed(text, component);
        double v = static_cast<double>(roundChecked(typedValue, text));
        if (v > 60000.0) {
            v = 60000.0;
            warn(measuring ? "Длительность измерения ЕРЦ не должна быть более 60000 секунд"
                           : "Длительность установления ЕРЦ не должна быть более 60000 секунд",
                    1);
        }
        if (!measuring && v < 0.0)
            v = 0.0;
        if (measuring && ((v < 1.0 && v != 0.0) || (box && v == 0.0))) {
            v = 1.0;
            warn("Длительность измерения ЕРЦ должна быть более 1 секунды", 1);
        }
        // expand is called only for a phase that is switched on, but the corrected text is written
        // in either case.
        if (v != typedValue && box)
            expand(component);
        text = show(v);
    }

    // The order carries dependencies: ocpBeforeForRelativeValues may switch on CheckBox1 and
    // rewrite Edit30, which ocpPhases then reads. With ModeKind::None only the steps before the
    // early return take place.
    void Validation::checkAll()
    {
        unmeasuredOcp();
        LoadProtectiveLimits();
        autoRangeFloor();
        // table only adds marks and does not clear them, so they have to be emptied before it
        // runs.
        rep.marks = {};
        paint("Edit28", Colour::White);
        fac = checkFactors(f);
        if (f.kind == ModeKind::None)
            return;
        rep.clearMessageWindow = ctx.messageWindowHidden;
        ocpBeforeForRelativeValues();
        registrationRate();
        irCompensation();
        ocpPhases();
        stopCriteria();
        settling();
        // Back to neutral before techniqueRules, where ocpAdvice may paint the same box lime.
        paint("CheckBox19", Colour::ButtonFace);
        techniqueRules();
    }

    void Validation::unmeasuredOcp()
    {
        if (ctx.ocpCheck && !ctx.ocpMeasured && ctx.activeChannelIdle) {
            rep.ocpUnmeasured = true;
            warn("ЕРЦ не был измерен тк еще не была нажата кнопка Применить, нажмите ее для "
                 "проверки режима и ЕРЦ",
                    3);
        }
    }

    void Validation::autoRangeFloor()
    {
        paint("ComboBox5", Colour::White);
        // Range indexes grow towards finer ranges, so a floor at or below the chosen index leaves
        // automatic selection nothing finer: floor 3 with range 3 warns, floor 4 with range 3 does
        // not.
        if (f.ComboBox25 == 1 && f.ComboBox5 <= f.ComboBox2) {
            if (cfg.AutoRangeFloorSelectable != 0)
                paint("ComboBox5", Colour::Orange);
            warn("Минимальный разрешенный автоматич.диап.тока равен заданному. Прибор не может "
                 "использовать более тонкие диап.тока",
                    1);
        }
    }

    void Validation::ocpBeforeForRelativeValues()
    {
        paint("CheckBox1", Colour::ButtonFace);
        bool relative = false;
        for (const ReferenceField *box : relativeBoxes(f))
            relative = relative || box->relative;
        // A relative potential needs a measured reference, so the measurement is switched on
        // regardless of its duration. The red marks and the warning appear only if the duration
        // was below 1 and had to be raised.
        if (f.control == ControlKind::Potentiostat && relative) {
            f.CheckBox1 = true;
            if (typed(f.Edit30, "Edit30") < 1.0) {
                f.Edit30 = "1";
                paint("Edit30", Colour::Red);
                paint("CheckBox1", Colour::Red);
                rep.ocpBeforeRequired = true;
                warn("Предупрежедение! Для того, чтобы задать потенциал относительно потенциала "
                     "РЦ, необходимо измерить потенциал РЦ до эксперимента.",
                        1);
            }
        }
    }

    void Validation::registrationRate()
    {
        double rate = typed(f.Edit1, "Edit1");
        // Both bounds are allowed values themselves; the lower one keeps out zero and negative
        // rates.
        if (rate > cfg.MaxRegistrationRate || rate < 0.01) {
            rate = rate > cfg.MaxRegistrationRate ? cfg.MaxRegistrationRate : 0.01;
            paint("Edit1", Colour::Red);
            warn("Выход за возможные пределы скорости регистрации прибора", 1);
        }
        f.Edit1 = show(rate);
    }

    void Validation::irCompensation()
    {
        double limit = ctx.rangeLimit;
        // The negated comparison also catches NaN. The substitute limit is passed on in the report
        // as well.
        if (!(limit > 0.0)) {
            limit = 1000.0;
            rep.rangeLimitDefault = limit;
        }
        // The resistance is read even with compensation off, but the field then stays as typed and
        // no share is computed.
        double r = common::RoundSignificant5(typed(f.Edit2, "Edit2"));
        if (!f.CheckBox22)
            return;
        paint("Edit2", Colour::White);
        if (r < 0.0) {
            r = 0.0;
            paint("Edit2", Colour::Red);
            warn("Значение сопротивления в IR-компенсации не может быть меньше нуля", 1);
        }
        if (r > limit) {
            r = limit;
            paint("Edit2", Colour::Red);
            warn("Выход значения сопротивления в IR-компенсации за возможные пределы для "
                 "выбранного диапазона тока",
                    1);
        }
        // Zero is kept, while a smaller nonzero value than a thousandth of the limit is raised
        // without mark or warning: with a limit of 1000, 0.3 becomes 1.
        const double floor = common::RoundSignificant5(limit / 1000.0);
        if (r > 0.0 && r < floor)
            r = floor;
        f.Edit2 = show(r);
        // The square root gives small resistances more of the 0 to 100 span: 250 of 1000 yields
        // sqrt(2500) = 50, and the full limit yields 100.
        rep.irResistanceShare = static_cast<int>(
                std::clamp(std::nearbyint(std::sqrt(r * 10000.0 / limit)), 0.0, 100.0));
    }

    void Validation::ocpPhases()
    {
        ocpTime(f.Edit29, "Edit29", f.CheckBox1, false);
        ocpTime(f.Edit31, "Edit31", f.CheckBox2, false);
        ocpTime(f.Edit30, "Edit30", f.CheckBox1, true);
        ocpTime(f.Edit32, "Edit32", f.CheckBox2, true);
    }

    // A threshold is checked only while its box is on. Potential is held to the selected range,
    // current to the instrument's maximum and not to the selected range; a negative threshold is
    // cut to the negative bound.
    void Validation::stopCriteria()
    {
        if (f.CheckBox3) {
            const double v = typed(f.Edit4, "Edit4") * fac.potential;
            const double fs = P(p).fullScale;
            if (v > fs || v < -fs) {
                warn("Выход признака остановки по потенциалу за пределы выбранного диапазона "
                     "потенциала",
                        2);
                expand("Edit4");
                f.Edit4 = show((v > 0 ? fs : -fs) / fac.potential);
            }
        }
        if (f.CheckBox4) {
            const double v = typed(f.Edit5, "Edit5") * fac.current;
            const double most = cfg.MaxCurrent;
            if (v > most || v < -most) {
                warn("Выход признака остановки по току за пределы максимального тока прибора", 2);
                expand("Edit5");
                f.Edit5 = show((v > 0 ? most : -most) / fac.current);
            }
        }
        // No limit applies to Edit6: the number is dropped, and only the reading through typed
        // takes place.
        if (f.CheckBox5)
            typed(f.Edit6, "Edit6");
    }

    // Zero is a valid duration. A value between 0 and 1, such as 0.5, is raised to 1, while a
    // negative one becomes 0 without a warning.
    void Validation::settling()
    {
        const double typedSettling = typed(f.Edit28, "Edit28");
        double s = std::max(typedSettling, 0.0);
        if (s > 0.0 && s < 1.0) {
            s = 1.0;
            warn("Длительность установления не должна быть меньше 1 секунды", 1);
        }
        if (s > 32000.0) {
            s = 32000.0;
            warn("Длительность установления не должна быть больше 32000 секунд", 1);
        }
        if (s != typedSettling)
            expand("Edit28");
        f.Edit28 = show(s);
    }

    void Validation::run()
    {
        // Ranges are numbered from 1, so box index 0 selects range 1, and an index of -1 is raised
        // to 1 as well.
        p = std::max(f.ComboBox1 + 1, 1);
        c = std::max(f.ComboBox2 + 1, 1);
        setsCurrent = f.control == ControlKind::Galvanostat;
        fac = checkFactors(f);
        // A conversion error abandons the remaining checks; corrections and warnings made up to
        // that point are not undone.
        try {
            checkAll();
        } catch (const common::ConversionError &e) {
            rep.error = e.what();
        }
    }

} // namespace checks

CheckReport Validate(EditorFields &fields, const CheckContext &context)
{
    CheckReport report;
    checks::Validation(fields, context, report).run();
    if (report.error)
        return report;
    // Comes after run so that the forecast is based on corrected fields. A forecast warning
    // replaces the one already in the report.
    report.forecast = Forecast(fields, context);
    if (report.forecast.warning)
        report.warning = report.forecast.warning;
    if (report.forecast.error)
        report.error = report.forecast.error;
    return report;
}

} // namespace ovalis::techniques
