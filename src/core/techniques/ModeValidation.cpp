#include "core/common/NumericHelpers.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/techniques/EditorCaptions.h"
#include "core/techniques/ModeCheckTools.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ovalis::techniques {

namespace {

    using namespace checks;

    constexpr int Potential = 0;
    constexpr int Current = 1;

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

    /// One validation: the fields, what it reads, and the working values of the checkers.
    class Validation
    {
    public:
        Validation(EditorFields &fields, const CheckContext &context, CheckReport &report)
            : f(fields),
              ctx(context),
              rep(report),
              cfg(context.config)
        { }

        void run();

    private:
        // The value checkers, in editor units.
        double CheckRangeLimit(int kind, double value);
        double CheckProtectiveLimit(int kind, double value);
        double CheckSweepRate(int kind, double rate, bool pulse);

        void LoadProtectiveLimits();

        void warn(std::string_view text, int level) { rep.warning = {std::string(text), level}; }

        void paint(std::string_view component, Colour colour)
        {
            rep.colours.push_back({std::string(component), colour});
        }

        /// A typed real: the field is red while it is read, so a text that is no number leaves
        /// it red when the conversion error stops the validation. A field an earlier rule of
        /// this check corrected stays red when a later rule reads it again.
        double typed(const std::string &text, std::string_view component)
        {
            const bool corrected = lastColour(component) == Colour::Red;
            paint(component, Colour::Red);
            const double v = common::TypedStrToFloat(text, ctx.separator);
            paint(component, corrected ? Colour::Red : Colour::White);
            return v;
        }

        std::optional<Colour> lastColour(std::string_view component) const
        {
            for (auto it = rep.colours.rbegin(); it != rep.colours.rend(); ++it)
                if (it->component == component)
                    return it->colour;
            return std::nullopt;
        }

        std::string show(double v) const { return numberText(v, ctx.separator); }

        double setValue(std::string &text, std::string_view component, const ReferenceField &box);

        /// A relative value's sum with the measured open-circuit potential, held to the range
        /// and the protective limits.
        struct SumCheck
        {
            double value = 0.0;
            bool outOfRange = false;
            bool protectedValue = false;
        };

        SumCheck checkSum(double relative);

        bool relativeSum(const ReferenceField &box) const
        {
            return box.relative && ctx.ocpCheck && !setsCurrent && ctx.ocpValue != 0.0;
        }

        void finerPotential(bool fits, const std::string &text);
        void finerCurrent(bool fits, const std::string &text);
        void ocpOverload();
        void ocpAdvice();

        void expand(std::string_view component)
        {
            rep.panel4Expanded = true;
            paint(component, Colour::Red);
        }

        void common();
        void ocpTime(std::string &text, std::string_view component, bool box, bool measuring);
        void techniqueRules();
        void workTime(std::string &text, std::string_view component, bool stationary);
        void stepCount();
        void cycles(bool multicycle);
        void idleCycles(bool multicycle);
        void storedCycles();
        void passes();
        void programmerPulses();
        void frequencyCount();
        void frequency(std::string &text, std::string_view component, int unit);
        void amplitude();
        void sweepRate(std::string &text, std::string_view component, bool pulse);
        /// The table rules; true when a row called for the finer potential (current) range.
        std::pair<bool, bool> table(int rows, bool pulse);

        const RangeView P(int n) const { return potentialRange(cfg, n); }

        const RangeView C(int n) const { return currentRange(cfg, n); }

        double factor(int kind) const { return kind == Potential ? fac.potential : fac.current; }

        EditorFields &f;
        const CheckContext &ctx;
        CheckReport &rep;
        const instrument::DeviceConfig &cfg;
        EditorFactors fac;
        int p = 1;
        int c = 1;
        bool setsCurrent = false;
        bool suppressFiner = false;
        bool ValueFlagged = false;
        bool RateFlagged = false;
        instrument::ProtectiveLimits limits;
    };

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
        if (si != 0.0 && std::fabs(si) < range.resolution) {
            warn(kind == Potential
                            ? "Задаваемое значение меньше разрешения диапазона потенциала, прибор "
                              "задаст ноль. Рекомендуется более тонкий диапазон или значение ноль"
                            : "Задаваемое значение меньше разрешения диапазона тока, прибор задаст "
                              "ноль. Рекомендуется более тонкий диапазон или значение ноль",
                    1);
            ValueFlagged = true;
        }
        return clamped ? si / k : value;
    }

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
        const double low = 0.99999999 * minimum;
        if (si > -low && si < low) {
            si = si >= 0.0 ? minimum : -minimum;
            warn(kind == Potential && !pulse ? "Слишком низкая скорость развертки."
                                             : "Слишком низкая скорость развертки",
                    2);
            RateFlagged = true;
        }
        const double scale = kind == Potential ? 1e6 : 1e12;
        return std::nearbyint(si * scale) / scale / k;
    }

    void Validation::LoadProtectiveLimits()
    {
        const auto read = instrument::readProtectiveLimits(
                instrument::protectiveLimitsPath(ctx.programFolder.string()));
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

    double Validation::setValue(
            std::string &text, std::string_view component, const ReferenceField &box)
    {
        const int kind = setsCurrent ? Current : Potential;
        double w = typed(text, component);
        if (!relativeSum(box)) {
            w = CheckRangeLimit(kind, w);
            if (ValueFlagged)
                paint(component, Colour::Red);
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

    Validation::SumCheck Validation::checkSum(double relative)
    {
        SumCheck sum;
        sum.value = CheckRangeLimit(Potential, ctx.ocpValue / fac.potential + relative);
        if (ValueFlagged) {
            sum.outOfRange = true;
            suppressFiner = true;
            warn("Сумма задаваемого потенциала и измеренного потенциала РЦ выходит за пределы "
                 "выбранного диапазона потенциала",
                    2);
        }
        sum.value = CheckProtectiveLimit(Potential, sum.value);
        sum.protectedValue = ValueFlagged;
        return sum;
    }

    void Validation::finerPotential(bool fits, const std::string &text)
    {
        paint("ComboBox1", Colour::White);
        if (cfg.PotentialRangeCount > 1 && !setsCurrent && p < cfg.PotentialRangeCount
                && !suppressFiner && std::fabs(ctx.ocpValue) < P(p + 1).fullScale && fits) {
            warn(text, 1);
            paint("ComboBox1", Colour::Orange);
        }
    }

    void Validation::finerCurrent(bool fits, const std::string &text)
    {
        paint("ComboBox2", Colour::White);
        if (cfg.CurrentRangeCount > 1 && setsCurrent && c < cfg.CurrentRangeCount && fits) {
            warn(text, 1);
            paint("ComboBox2", Colour::Orange);
        }
    }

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

    void Validation::ocpAdvice()
    {
        bool relative = false;
        for (const ReferenceField *box : relativeBoxes(f))
            relative = relative || box->relative;
        if (ctx.activeChannelIdle && !ctx.ocpCheck && (relative || f.CheckBox1 || f.CheckBox2)) {
            rep.shape6 = true;
            paint("CheckBox19", Colour::Lime);
            warn("Рекомендуется включить проверку потенциала РЦ (в самом верху этого окна)", 3);
        }
    }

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
        if (v != typedValue && box)
            expand(component);
        text = show(v);
    }

    void Validation::common()
    {
        // 1, 2: frames and the unmeasured open-circuit label.
        if (ctx.ocpCheck && !ctx.ocpMeasured && ctx.activeChannelIdle) {
            rep.label109Red = true;
            warn("ЕРЦ не был измерен тк еще не была нажата кнопка Применить, нажмите ее для "
                 "проверки режима и ЕРЦ",
                    3);
        }
        // 3.
        LoadProtectiveLimits();
        // 4: the automatic range's floor.
        paint("ComboBox5", Colour::White);
        if (f.ComboBox25 == 1 && f.ComboBox5 <= f.ComboBox2) {
            if (cfg.AutoRangeFloorSelectable != 0)
                paint("ComboBox5", Colour::Orange);
            warn("Минимальный разрешенный автоматич.диап.тока равен заданному. Прибор не может "
                 "использовать более тонкие диап.тока",
                    1);
        }
        // 5.
        rep.marks = {};
        paint("Edit28", Colour::White);
        fac = checkFactors(f);
        if (f.kind == ModeKind::None)
            return;
        // 7.
        rep.clearMessageWindow = ctx.messageWindowHidden;
        paint("CheckBox1", Colour::ButtonFace);
        // 8: a value relative to the open-circuit potential needs it measured first.
        bool relative = false;
        for (const ReferenceField *box : relativeBoxes(f))
            relative = relative || box->relative;
        if (f.control == ControlKind::Potentiostat && relative) {
            f.CheckBox1 = true;
            if (typed(f.Edit30, "Edit30") < 1.0) {
                f.Edit30 = "1";
                paint("Edit30", Colour::Red);
                paint("CheckBox1", Colour::Red);
                rep.shape3 = true;
                warn("Предупрежедение! Для того, чтобы задать потенциал относительно потенциала "
                     "РЦ, необходимо измерить потенциал РЦ до эксперимента.",
                        1);
            }
        }
        // 9: registration rate.
        double rate = typed(f.Edit1, "Edit1");
        if (rate > cfg.MaxRegistrationRate || rate < 0.01) {
            rate = rate > cfg.MaxRegistrationRate ? cfg.MaxRegistrationRate : 0.01;
            paint("Edit1", Colour::Red);
            warn("Выход за возможные пределы скорости регистрации прибора", 1);
        }
        f.Edit1 = show(rate);
        // 10: iR compensation against the limit of the range pair.
        double limit = ctx.rangeLimit;
        if (!(limit > 0.0)) {
            limit = 1000.0;
            rep.rangeLimitDefault = limit;
        }
        double r = common::RoundSignificant5(typed(f.Edit2, "Edit2"));
        if (f.CheckBox22) {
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
            const double floor = common::RoundSignificant5(limit / 1000.0);
            if (r > 0.0 && r < floor)
                r = floor;
            f.Edit2 = show(r);
            rep.irGauge = static_cast<int>(
                    std::clamp(std::nearbyint(std::sqrt(r * 10000.0 / limit)), 0.0, 100.0));
        }
        // 11, 12: open-circuit phases.
        ocpTime(f.Edit29, "Edit29", f.CheckBox1, false);
        ocpTime(f.Edit31, "Edit31", f.CheckBox2, false);
        ocpTime(f.Edit30, "Edit30", f.CheckBox1, true);
        ocpTime(f.Edit32, "Edit32", f.CheckBox2, true);
        // 13: stop criteria.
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
        if (f.CheckBox5)
            typed(f.Edit6, "Edit6");
        // 14: settling.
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
        // 15, 16.
        paint("CheckBox19", Colour::ButtonFace);
        techniqueRules();
    }

    void Validation::workTime(std::string &text, std::string_view component, bool stationary)
    {
        const double typedValue = typed(text, component);
        double t = typedValue * fac.time;
        t = std::max(t, 10.0 * cfg.MinRegistrationPeriod / 1000.0);
        t = std::min(t, cfg.MaxTimeSetting);
        if (stationary)
            t = std::min(t, 100000.0);
        const double back = common::RoundForDisplay(t / fac.time);
        if (back != typedValue)
            paint(component, Colour::Red);
        text = show(back);
    }

    void Validation::stepCount()
    {
        const double typedValue = typed(f.Edit25, "Edit25");
        const double n =
                std::clamp(static_cast<double>(roundChecked(typedValue, f.Edit25)), 2.0, 100.0);
        if (n != typedValue)
            paint("Edit25", Colour::Red);
        f.Edit25 = show(n);
        const double start = typed(f.Edit8, "Edit8");
        const double end = typed(f.Edit9, "Edit9");
        rep.stepHeight = LabelText{"Label8",
                show(common::RoundSignificant5(std::fabs(end - start) / (n - 1.0))), Colour::Black,
                editorUnitTexts(f).value};
    }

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
        if (n != typedValue)
            paint("Edit19", Colour::Red);
        f.Edit19 = show(n);
    }

    void Validation::idleCycles(bool multicycle)
    {
        const double count = typed(f.Edit19, "Edit19");
        const double typedValue = typed(f.Edit33, "Edit33");
        double k = std::max(static_cast<double>(roundChecked(typedValue, f.Edit33)), 0.0);
        if (multicycle && k >= count)
            k = 0.0;
        if (k > 32000.0) {
            k = 32000.0;
            paint("Edit33", Colour::Red);
            warn("Количество холостых циклов должно быть не более 32000", 2);
        }
        if (multicycle) {
            const long long cyclesCount = roundChecked(count, f.Edit19);
            const auto skip = static_cast<long long>(k);
            if (cyclesCount / (skip + 1) > 100)
                k = static_cast<double>(cyclesCount / 100);
        }
        f.Edit33 = show(k);
    }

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

    void Validation::frequency(std::string &text, std::string_view component, int unit)
    {
        paint(component, Colour::Red);
        const double typedValue = common::TypedStrToFloat(text, ctx.separator);
        const double k = unit >= 0 && unit < static_cast<int>(FrequencyUnits.size())
                ? FrequencyUnits[static_cast<std::size_t>(unit)].factor
                : 1.0;
        double hz = typedValue * k;
        // A range without a frequency limit in the model's table does not limit.
        if (P(p).frequencyMax > 0.0)
            hz = std::min(hz, P(p).frequencyMax);
        if (C(c).frequencyMax > 0.0)
            hz = std::min(hz, C(c).frequencyMax);
        hz = std::max(hz, cfg.MinImpedanceFrequency);
        if (f.CheckBox22 && cfg.IrCompensationAvailable == 1 && cfg.MaxFrequencyWithIr > 0.0)
            hz = std::min(hz, cfg.MaxFrequencyWithIr);
        const double back = hz / k;
        text = show(back);
        if (back == typedValue)
            paint(component, Colour::White);
    }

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
        const double checked = CheckSweepRate(setsCurrent ? Current : Potential, v, pulse);
        if (RateFlagged)
            paint(component, Colour::Red);
        text = show(checked);
    }

    std::pair<bool, bool> Validation::table(int rows, bool pulse)
    {
        bool end = false;
        bool potentialRow = false;
        bool currentRow = false;
        const int kind = setsCurrent ? Current : Potential;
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
                const SumCheck sum = checkSum(w);
                orange[0] = orange[0] || sum.outOfRange || sum.protectedValue;
                w = sum.value;
            }
            if (cfg.PotentialRangeCount > 1 && !setsCurrent && p < cfg.PotentialRangeCount) {
                const double e = pulse ? w * fac.potential + ctx.ocpValue : w * fac.potential;
                potentialRow = potentialRow || std::fabs(e) > P(p + 1).fullScale;
            }
            if (cfg.CurrentRangeCount > 1 && setsCurrent && c < cfg.CurrentRangeCount)
                currentRow = currentRow || std::fabs(w * fac.current) > C(c + 1).fullScale;

            // Durations are whole numbers of the instrument's time step: seconds or
            // milliseconds for the chrono table, microseconds for the pulse table.
            const double typedDuration = common::TypedStrToFloat(cells.duration, ctx.separator);
            const double toStep = pulse ? (f.ComboBox11 == 0 ? 1000.0 : 1.0) : 1.0;
            double d = typedDuration * toStep;
            if (d > 65000.0) {
                d = 65000.0;
                red[1] = true;
            }
            if (d != std::nearbyint(d)) {
                red[1] = true;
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
                const double ms = f.ComboBox11 == 1 ? 1.0 : 1000.0;
                if (d > 0.0 && d * ms < cfg.MinChronoStep) {
                    d = cfg.MinChronoStep / ms;
                    red[1] = true;
                }
            }
            if (end)
                d = 0.0;
            if (d == 0.0)
                end = true;
            cells.duration = show(d / toStep);
        }
        return {potentialRow, currentRow};
    }

    void Validation::techniqueRules()
    {
        const double PF = fac.potential;
        const double CF = fac.current;
        auto withinP = [&](double w) { return std::fabs(w * PF) <= P(p + 1).fullScale; };
        auto withinC = [&](double w) { return std::fabs(w * CF) <= C(c + 1).fullScale; };
        auto belowP = [&](double w) { return std::fabs(w * PF) < P(p + 1).fullScale; };
        auto belowC = [&](double w) { return std::fabs(w * CF) < C(c + 1).fullScale; };
        switch (f.kind) {
        case ModeKind::Stationary: {
            ocpAdvice();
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
            if (pulse)
                finerPotential(withinP(high) && withinP(low), finerPotentialText(SweepSteps));
            else
                finerPotential(belowP(high) && belowP(low), finerPotentialText(SweepSteps));
            ocpOverload();
            sweepRate(f.Edit18, "Edit18", pulse);
            const double rate = common::TypedStrToFloat(f.Edit18, ctx.separator);
            const RangeView finer = C(c + 1);
            if (pulse) {
                finerCurrent(
                        withinC(high) && withinC(low) && std::fabs(rate * CF) <= finer.pulseMax,
                        finerCurrentText(Voltammogram));
                storedCycles();
                programmerPulses();
            } else {
                // The fit of kind 3 applies; the strict fit is the potential's alone.
                (void)belowC;
                finerCurrent(
                        withinC(high) && withinC(low) && std::fabs(rate * CF) <= finer.sweepMax,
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

    void Validation::run()
    {
        p = std::max(f.ComboBox1 + 1, 1);
        c = std::max(f.ComboBox2 + 1, 1);
        setsCurrent = f.control == ControlKind::Galvanostat;
        fac = checkFactors(f);
        try {
            common();
        } catch (const common::ConversionError &e) {
            rep.error = e.what();
        }
    }

} // namespace

CheckReport Validate(EditorFields &fields, const CheckContext &context)
{
    CheckReport report;
    Validation(fields, context, report).run();
    if (report.error)
        return report;
    report.forecast = Forecast(fields, context);
    if (report.forecast.warning)
        report.warning = report.forecast.warning;
    if (report.forecast.error)
        report.error = report.forecast.error;
    return report;
}

} // namespace ovalis::techniques
