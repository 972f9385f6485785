/*
 * Turns one channel's status into the texts, units and control settings of the channel table.
 * BuildChannelColumn does the main work: it settles a unit index per quantity, scales the readings
 * with UnitFactor, words the state through FillStateText and finally copies nine rows into the
 * measurement window's summary. The label arrays and the factor arrays share one index order, so a
 * unit added to one needs the same place in the other. No state is kept between calls.
 */
#include "core/control/ChannelTableRules.h"

#include "core/common/NumericHelpers.h"
#include "core/device/DeviceCommands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <string_view>

namespace ovalis::control {

namespace {

    // Codes 0, 1 and those above 8 give an empty string, on which both callers keep the text they
    // already have. The wording of 4 and 6 is passed in because the callers differ there.
    std::string stateByWork(
            std::uint8_t workState, std::string_view after4, std::string_view after6)
    {
        switch (workState) {
        case 2:
            return "Работаю";
        case 3:
            return "Жду ЕРЦ до";
        case 4:
            return std::string(after4);
        case 5:
            return "Изм.ЕРЦ до";
        case 6:
            return std::string(after6);
        case 7:
            return "Пауза";
        case 8:
            return "Установление";
        default:
            return {};
        }
    }

    constexpr std::array<std::string_view, 3> PotentialUnits{"В", "мВ", "мкВ"};
    constexpr std::array<std::string_view, 5> CurrentUnits{"А", "мА", "мкА", "нА", "пА"};
    constexpr std::array<std::string_view, 5> PowerUnits{"Вт", "мВт", "мкВт", "нВт", "пВт"};
    constexpr std::array<std::string_view, 6> ChargeUnits{"МКл", "ККл", "Кл", "мКл", "мкКл", "нКл"};
    constexpr std::array<std::string_view, 5> TimeUnits{"час.", "мин.", "с.", "мс.", "мкс."};
    // The thousand is written with a Latin K here, as the table has always shown it.
    constexpr std::array<std::string_view, 7> ImpedanceUnits{
            "ТОм", "ГОм", "МОм", "KОм", "Ом", "мОм", "мкОм"};

    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N> &labels, std::int32_t index)
    {
        return labels[static_cast<std::size_t>(index)];
    }

    std::string text(double value, char separator)
    {
        return common::FloatToText(value, separator);
    }

    // Kind 4 with StatusBit1 set and StatusBit0 clear gives "ЦВА Пот.". A kind outside 1..8 drops
    // the first word and StatusBit0 set alone drops the second, so the result may be empty.
    std::string techniqueWord(const device::ChannelStatus &s)
    {
        static constexpr std::array<std::string_view, 9> words{"", "Стац. ", "Ступен. ", "Разв. ",
                "ЦВА ", "Хроно ", "Имп.Разв.", "Имп.Хрон.", "Импеданс "};
        std::string word;
        if (s.RunningModeKind >= 1 && s.RunningModeKind <= 8)
            word = words[static_cast<std::size_t>(s.RunningModeKind)];
        if (s.StatusBit0 == 0 && s.StatusBit1 == 0)
            word += "Вольтм.";
        else if (s.StatusBit1 == 1 && s.StatusBit0 == 0)
            word += "Пот.";
        else if (s.StatusBit0 == 1 && s.StatusBit1 == 1)
            word += "Гал.";
        return word;
    }

    bool nameCharacter(char c)
    {
        return c == '!' || c == '%' || c == '(' || c == ')' || c == '*' || c == '+' || c == ','
                || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == '<' || c == '='
                || c == '>' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
    }

    constexpr std::size_t HeaderNameSize = 24;

} // namespace

// All 24 places are looked at: a zero byte is dropped like any other refused character and does
// not end the name, so characters after it still join on.
std::string experimentNameFromHeader(const device::ExperimentInfo &info)
{
    std::string name;
    for (std::size_t k = 0; k < HeaderNameSize; ++k)
        if (nameCharacter(info[k]))
            name.push_back(info[k]);
    return name;
}

std::string keptExperimentName(const std::string &typed, const device::ExperimentInfo &info)
{
    const device::DeviceCommands::CommentBytes stored =
            device::DeviceCommands::commentFrame(typed, std::tm{});
    // Header characters may be signed: a stored byte 200 reads as -56 there, and without the cast
    // the two would compare as different integers.
    const bool same = std::equal(stored.begin(), stored.begin() + HeaderNameSize, info.begin(),
            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    // An empty typed name is not kept even when the bytes match, so the header decides.
    return same && !typed.empty() ? typed : experimentNameFromHeader(info);
}

// The conditions run from weakest to strongest and a later match overwrites an earlier one:
// WorkState 5 with overheating and a lost link reads as the lost link. WorkState 1 with an Action
// other than 0 or 1 matches none of the first four, so `previous` can survive.
std::string RefreshStateText(const ChannelView &c, std::string previous)
{
    std::string text = std::move(previous);
    if (c.WorkState == 0)
        text = "Отсутствует";
    if (c.WorkState == 1 && c.Action == 0)
        text = "Ожидание";
    if (c.WorkState == 1 && c.Action == 1)
        text = "Мониторинг";
    if (std::string byWork = stateByWork(c.WorkState, "Жду ЕРЦ после", "Изм.ЕРЦ после");
            !byWork.empty())
        text = byWork;
    if (c.Overheat == 1)
        text = "Перегрев!";
    if (c.CutOff == 1)
        text = LinkCutOffText;
    return text;
}

// Same precedence as in RefreshStateText, but a channel that matches nothing gets an empty text.
std::string FillStateText(const ChannelView &c)
{
    std::string text;
    if (c.WorkState == 0)
        text = "Отсутствует";
    if (c.WorkState == 1 && c.Action == 0)
        text = "Ожидание";
    if (c.WorkState == 1 && c.Action == 1)
        text = "Мониторниг";
    // Work states 2..8 overwrite this a few lines below, so among the codes up to 8 the word
    // survives only for WorkState 1.
    if (c.WorkState > 0 && c.Action == 3)
        text = "Загрузка";
    if (std::string byWork = stateByWork(c.WorkState, "Жду ЕРЦ посл", "Изм.ЕРЦ посл");
            !byWork.empty())
        text = byWork;
    if (c.Overheat == 1)
        text = "Перегрев!";
    if (c.CutOff == 1)
        text = LinkCutOffText;
    return text;
}

// The initialisers are positional: tick, tick enabled, active choice, active choice enabled,
// colour enabled, loses active role. The rules run top down and the first match wins, so
// overheating beats a running work. A switched-off channel with WorkState above 1 and no action
// matches none and gets no value.
std::optional<ChannelControlSetting> ChannelControlRule(const ChannelView &c)
{
    if (!c.present() || c.Overheat != 0)
        return ChannelControlSetting{false, false, false, false, false, true};
    bool on = c.Enabled == 1;
    if (on && (c.WorkState > 1 || c.Action > 0))
        return ChannelControlSetting{true, false, std::nullopt, true, true, false};
    if (!on && c.Action > 0)
        return ChannelControlSetting{false, false, std::nullopt, false, false, false};
    if (c.WorkState == 1 && !on && c.Action == 0)
        return ChannelControlSetting{false, true, false, false, false, true};
    if (c.WorkState == 1 && on && c.Action == 0)
        return ChannelControlSetting{true, true, std::nullopt, true, true, false};
    return std::nullopt;
}

namespace {

    /// The first unit index whose threshold the value falls below, counting from 0 upwards.
    template <std::size_t N>
    std::int32_t unitBelow(double value, const std::array<double, N> &thresholds)
    {
        // Each later match overwrites the earlier one, so with thresholds in falling order the
        // result is the finest unit that applies. A value at or above the first threshold gives 0,
        // and so does NaN.
        std::int32_t unit = 0;
        for (std::size_t k = 0; k < N; ++k)
            if (value < thresholds[k])
                unit = static_cast<std::int32_t>(k + 1);
        return unit;
    }

} // namespace

// 0.002 A lies below 10 and 0.01 but not below 0.00001, which gives index 2, microamperes. A value
// equal to a threshold stays in the coarser unit: 0.01 A gives 1, milliamperes.
std::int32_t AutoCurrentUnit(double fullScale)
{
    return unitBelow(fullScale, std::array{10.0, 0.01, 0.00001, 1e-8});
}

std::int32_t AutoPotentialUnit(double fullScale)
{
    return unitBelow(fullScale, std::array{10.0, 0.01});
}

// The sign is dropped first, since a negative charge would fall below every threshold and land in
// the last unit. Both 0.5 C and -0.5 C give 3, millicoulombs.
std::int32_t AutoChargeUnit(double charge)
{
    return unitBelow(std::fabs(charge), std::array{1e6, 1000.0, 1.0, 0.001, 1e-6});
}

std::int32_t AutoTimeUnit(double seconds)
{
    return unitBelow(seconds, std::array{3600.0, 60.0, 0.1, 0.0001});
}

std::int32_t AutoImpedanceUnit(double modulus)
{
    return unitBelow(modulus, std::array{1e12, 999999999.9999999, 1e6, 1000.0, 1.0, 0.001});
}

// An impedance of 4700 ohm at index 3 is multiplied by 1e-3 and reads 4.7 in kiloohms.
double UnitFactor(settings::UnitKind kind, std::int32_t index)
{
    static constexpr std::array potential{1.0, 1e3, 1e6};
    static constexpr std::array current{1.0, 1e3, 1e6, 1e9, 1e12};
    static constexpr std::array charge{1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9};
    static constexpr std::array time{1.0 / 3600.0, 1.0 / 60.0, 1.0, 1e3, 1e6};
    static constexpr std::array impedance{1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6};
    auto k = static_cast<std::size_t>(settings::unitIndexOrStandard(kind, index));
    switch (kind) {
    case settings::UnitKind::Potential:
        return potential[k];
    case settings::UnitKind::Current:
        return current[k];
    case settings::UnitKind::Charge:
        return charge[k];
    case settings::UnitKind::Time:
        return time[k];
    case settings::UnitKind::Impedance:
        return impedance[k];
    }
    return 1.0;
}

// The order of the tests matters: they leave 1000 Hz up to just below 1 MHz for the last line.
// 0.05 Hz becomes 50 мГц, 2500 Hz becomes 2.5 КГц, and zero falls into the мГц branch.
ScaledFrequency ScaleFrequency(double f)
{
    if (f >= 1e6)
        return {f / 1e6, "МГц"};
    if (f < 0.1)
        return {f * 1000.0, "мГц"};
    if (f < 1000.0)
        return {f, "Гц"};
    return {f / 1000.0, "КГц"};
}

std::string ValueAndRange(double value, std::int32_t range, char separator)
{
    return text(value, separator) + " & " + std::to_string(range);
}

ColumnTexts BuildChannelColumn(const ColumnInputs &in)
{
    using settings::UnitKind;
    ColumnTexts out;
    const device::ChannelStatus &s = in.Status;
    const int action = in.Channel.Action;
    const char sep = in.Separator;
    const auto unit = [&](UnitKind kind, std::int32_t index) {
        return settings::unitIndexOrStandard(kind, index);
    };
    std::int32_t potentialUnit = unit(UnitKind::Potential, in.Units.PotentialUnit);
    std::int32_t currentUnit = unit(UnitKind::Current, in.Units.CurrentUnit);
    std::int32_t chargeUnit = unit(UnitKind::Charge, in.Units.ChargeUnit);
    std::int32_t timeUnit = unit(UnitKind::Time, in.Units.TimeUnit);
    out.ImpedanceUnit = unit(UnitKind::Impedance, in.Units.ImpedanceUnit);

    bool timeFromLastPoint = false;
    if (!in.ImpedanceModule) {
        // An empty string, unlike no value, counts as a rewritten caption, so the impedance
        // captions are blanked and not left as they were.
        for (int row = 14; row <= 16; ++row)
            out.Captions[static_cast<std::size_t>(row)] = std::string();
    } else if (in.ResultFrequency > 0 && s.CurrentRangeNumber > 0 && s.PotentialRangeNumber > 0
            && (action == 1 || action == 2)) {
        ScaledFrequency f = ScaleFrequency(in.Last.Frequency);
        out.Cells[14] = text(common::RoundSignificant5(f.Value), sep);
        out.Captions[14] = "Частота, " + f.Unit;
        // One unit is chosen from the modulus and used for both parts, so they stay comparable: Re
        // 3000 and Im 4000 give 5000 ohm, index 3, and read 3 and 4 in kiloohms.
        if (in.AutoUnits)
            out.ImpedanceUnit = AutoImpedanceUnit(std::hypot(in.Last.Re, in.Last.Im));
        double factor = UnitFactor(UnitKind::Impedance, out.ImpedanceUnit);
        std::string impedanceUnit(pick(ImpedanceUnits, out.ImpedanceUnit));
        out.Cells[15] = text(common::RoundSignificant5(in.Last.Re * factor), sep);
        out.Cells[16] = text(common::RoundSignificant5(in.Last.Im * factor), sep);
        out.Captions[15] = "Re, " + impedanceUnit;
        out.Captions[16] = "Im, " + impedanceUnit;
        out.Captions[11] = "Время, " + std::string(pick(TimeUnits, timeUnit));
        // For action 2 the time shown belongs to the same point as the impedance beside it; the
        // flag keeps s.Time from replacing it further down.
        if (action == 2) {
            out.Cells[11] = text(
                    common::RoundForReadout(in.Last.Time * UnitFactor(UnitKind::Time, timeUnit)),
                    sep);
            timeFromLastPoint = true;
        }
    }

    out.Cells[1] = FillStateText(in.Channel);
    // Has to follow the impedance block, which fills these cells for action 1 as well: a monitored
    // idle channel keeps the captions but shows no values.
    if (in.Channel.WorkState == 1 && action == 1)
        for (int row = 14; row <= 16; ++row)
            out.Cells[static_cast<std::size_t>(row)].clear();

    if (action == 2) {
        out.Cells[5] = std::to_string(s.StepNumber);
        out.Cells[6] = std::to_string(s.ProgramCycle) + " / " + std::to_string(s.PhysicalCycle);
    }

    out.PotentialUnit = pick(PotentialUnits, potentialUnit);
    out.Captions[7] = "Потен-л, " + out.PotentialUnit;
    double potential =
            common::RoundForReadout(s.Potential * UnitFactor(UnitKind::Potential, potentialUnit));
    if (action == 1 || action == 2) {
        out.Cells[7] = ValueAndRange(potential, s.PotentialRangeNumber, sep);
        out.PotentialValue = text(potential, sep);
    }

    out.CurrentUnit = pick(CurrentUnits, currentUnit);
    out.Captions[8] = "Ток, " + out.CurrentUnit;
    double currentFactor = UnitFactor(UnitKind::Current, currentUnit);
    if (action == 2) {
        double current = common::RoundForReadout(s.Current * currentFactor);
        out.Cells[8] = ValueAndRange(current, s.CurrentRangeNumber, sep);
        out.CurrentValue = text(current, sep);
    }

    out.Captions[9] = "Заряд, " + std::string(pick(ChargeUnits, chargeUnit));
    // Power borrows the current's unit index, because volts times the scaled current carry the
    // same prefix: 2 V and 0.003 A with factor 1e3 give 6 мВт.
    out.Captions[10] = "Мощн., " + std::string(pick(PowerUnits, currentUnit));
    out.Captions[11] = "Время, " + std::string(pick(TimeUnits, timeUnit));
    out.Captions[12] = "Память, %";
    if (action == 2) {
        out.Cells[9] = text(
                common::RoundForReadout(s.Charge * UnitFactor(UnitKind::Charge, chargeUnit)), sep);
        out.Cells[10] = text(common::RoundForReadout(s.Potential * s.Current * currentFactor), sep);
        if (!timeFromLastPoint)
            out.Cells[11] = text(
                    common::RoundForReadout(s.Time * UnitFactor(UnitKind::Time, timeUnit)), sep);
        out.Cells[12] = text(common::RoundForDisplay(s.MemoryUsedPercent), sep);
        out.Cells[13] = techniqueWord(s);
    }

    // The measurement window's summary: step, cycle, charge, power, time, technique, impedance.
    constexpr std::array<int, 9> rowOf{5, 6, 9, 10, 11, 13, 14, 15, 16};
    // Runs last, since it copies finished cells, including those cleared above.
    for (std::size_t k = 0; k < rowOf.size(); ++k) {
        auto row = static_cast<std::size_t>(rowOf[k]);
        out.Summary[k] = out.Cells[row];
        // Places 0, 1 and 5 are step, cycle and technique, whose captions are not built here.
        if (k != 0 && k != 1 && k != 5)
            out.SummaryCaptions[k] = out.Captions[row];
    }
    return out;
}

} // namespace ovalis::control
