/*
 * Checks the rules that turn a channel's state and its measured values into the texts, units and
 * control states of the channel table. The tests call pure-looking rule functions with small
 * aggregates and compare the results, mostly from tables of cases. The column tests start from
 * workingChannel(), change the few inputs they are about and pass the result to
 * BuildChannelColumn. Optional results matter throughout: an unset value differs from an empty
 * text or from false.
 */
#include "core/control/ChannelTableRules.h"

#include "core/device/DeviceCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

using namespace ovalis;
using namespace ovalis::control;

TEST(ChannelTableRules, StateTextsOfBothRoutines)
{
    struct Case
    {
        // Filled by position: board present, switched on, work state, overheating, action, request
        // taken, and then the lost link, which is zero when left out.
        ChannelView channel;
        const char *refresh;
        const char *fill;
    };

    // Later rows pin the precedence. Work state 2 alone reads "Работаю", the overheating flag
    // replaces that, and a lost link replaces both. The two routines have separate expected texts
    // because they differ for some states, so a change to one must not be copied blindly to the
    // other.
    const Case cases[] = {
            {{0, 1, 0, 0, 0, 1}, "Отсутствует", "Отсутствует"},
            {{1, 1, 1, 0, 0, 1}, "Ожидание", "Ожидание"},
            {{1, 1, 1, 0, 1, 1}, "Мониторинг", "Мониторниг"},
            {{1, 1, 2, 0, 3, 1}, "Работаю", "Работаю"},
            {{1, 1, 1, 0, 3, 1}, "keep", "Загрузка"},
            {{1, 1, 4, 0, 2, 1}, "Жду ЕРЦ после", "Жду ЕРЦ посл"},
            {{1, 1, 6, 0, 2, 1}, "Изм.ЕРЦ после", "Изм.ЕРЦ посл"},
            {{1, 1, 7, 0, 2, 1}, "Пауза", "Пауза"},
            {{1, 1, 8, 0, 2, 1}, "Установление", "Установление"},
            {{1, 1, 2, 1, 2, 1}, "Перегрев!", "Перегрев!"},
            // A run the link was lost to for good no longer claims to work.
            {{1, 1, 2, 0, 2, 1, 1}, "Нет связи", "Нет связи"},
            {{1, 1, 2, 1, 2, 1, 1}, "Нет связи", "Нет связи"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fill);
        // The second argument comes back unchanged when the refresh has no text of its own, as for
        // action 3 in work state 1, where the fill routine says "Загрузка".
        EXPECT_EQ(RefreshStateText(c.channel, "keep"), c.refresh);
        EXPECT_EQ(FillStateText(c.channel), c.fill);
    }
}

TEST(ChannelTableRules, TheTypedNameIsKeptWhileTheHeaderHoldsItAsTheInstrumentStoresIt)
{
    // Builds the header as the instrument would hold it, from the same frame that carries the name
    // to it. The date is all zeros because the name alone is compared. The frame must not be
    // longer than ExperimentInfo, since std::copy does not check the target.
    auto header = [](const std::string &name) {
        const auto frame = device::DeviceCommands::commentFrame(name, std::tm{});
        device::ExperimentInfo info{};
        std::copy(frame.begin(), frame.end(), info.begin());
        return info;
    };

    struct Case
    {
        std::string typed;
        std::string started; ///< the name the run was started with
        std::string kept;
    };

    // Spaces and Cyrillic letters do not survive the trip through the header. "Импеданс тест 1" is
    // stored as "1", which is also what the typed name reduces to, so the full typed name is kept.
    // Typed "Опыт 1" against a header holding "2" does not match, and the header's "2" is
    // returned.
    const Case cases[] = {
            {"Импеданс тест 1", "Импеданс тест 1", "Импеданс тест 1"},
            {"Опыт 1", "Опыт 1", "Опыт 1"},
            {"Run1", "Run1", "Run1"},
            // Another run's header, or a program started again during a run: the header names it.
            {"Опыт 1", "Опыт 2", "2"},
            {"Run1", "Run2", "Run2"},
            {"", "Run3", "Run3"},
            {"Опыт", "Опыт 1", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed + " / " + c.started);
        EXPECT_EQ(keptExperimentName(c.typed, header(c.started)), c.kept);
    }
    // Latin letters, digits and the underscore stay, while the space, the slash and the Cyrillic
    // letter are dropped.
    EXPECT_EQ(experimentNameFromHeader(header("a b/Ц_1")), "ab_1");
}

TEST(ChannelTableRules, ChannelControls)
{
    // Absent, overheating and idle switched-off channels lose the active role.
    auto absent = ChannelControlRule({0, 1, 1, 0, 0, 1});
    // The rule is an optional, so this must stop the test before the dereferences below.
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->CheckTicked, false);
    EXPECT_TRUE(absent->LosesActiveRole);
    auto hot = ChannelControlRule({1, 1, 1, 1, 0, 1});
    EXPECT_EQ(hot->CheckEnabled, false);
    EXPECT_TRUE(hot->LosesActiveRole);
    // A busy channel stays on and cannot be switched off.
    auto busy = ChannelControlRule({1, 1, 2, 0, 2, 1});
    EXPECT_EQ(busy->CheckTicked, true);
    EXPECT_EQ(busy->CheckEnabled, false);
    // Unset means that the rule does not decide the radio mark of a busy channel, which is not the
    // same as clearing it.
    EXPECT_FALSE(busy->RadioTicked.has_value());
    EXPECT_EQ(busy->RadioEnabled, true);
    // Idle channels can be switched on and off; only switched-on ones can be made active.
    auto idleOff = ChannelControlRule({1, 0, 1, 0, 0, 1});
    EXPECT_EQ(idleOff->CheckEnabled, true);
    EXPECT_EQ(idleOff->RadioEnabled, false);
    EXPECT_TRUE(idleOff->LosesActiveRole);
    auto idleOn = ChannelControlRule({1, 1, 1, 0, 0, 1});
    EXPECT_EQ(idleOn->CheckTicked, true);
    EXPECT_EQ(idleOn->RadioEnabled, true);
    EXPECT_FALSE(idleOn->LosesActiveRole);
    // Switched off, yet with an action going on: the tick box stays locked until the channel is
    // idle.
    auto offBusy = ChannelControlRule({1, 0, 1, 0, 1, 1});
    EXPECT_EQ(offBusy->CheckEnabled, false);
    EXPECT_EQ(offBusy->ColourEnabled, false);
    // Work state 0 on a present channel yields no rule at all.
    EXPECT_FALSE(ChannelControlRule({1, 1, 0, 0, 0, 1}).has_value());
}

TEST(ChannelTableRules, AutomaticUnitsAtTheirThresholds)
{
    // The functions return an index into a list of units, and a larger index is a smaller unit.
    // For currents 0 is А and 1 is мА, so 2.0 A is still shown in мА and 10.0 A in А. Each
    // quantity has its own list, so equal indices of two functions do not mean equal prefixes.
    EXPECT_EQ(AutoCurrentUnit(2.0), 1);
    EXPECT_EQ(AutoCurrentUnit(10.0), 0);
    EXPECT_EQ(AutoCurrentUnit(0.02), 1);
    EXPECT_EQ(AutoCurrentUnit(0.002), 2);
    EXPECT_EQ(AutoCurrentUnit(2e-6), 3);
    EXPECT_EQ(AutoCurrentUnit(2e-9), 4);
    EXPECT_EQ(AutoPotentialUnit(10.0), 0);
    EXPECT_EQ(AutoPotentialUnit(2.0), 1);
    EXPECT_EQ(AutoPotentialUnit(0.005), 2);
    // The magnitude decides: a large negative charge gets the largest unit, not the smallest.
    EXPECT_EQ(AutoChargeUnit(-2e6), 0);
    EXPECT_EQ(AutoChargeUnit(0.5), 3);
    EXPECT_EQ(AutoChargeUnit(1e-7), 5);
    EXPECT_EQ(AutoTimeUnit(3600.0), 0);
    EXPECT_EQ(AutoTimeUnit(59.0), 2);
    EXPECT_EQ(AutoTimeUnit(0.05), 3);
    EXPECT_EQ(AutoImpedanceUnit(1e9), 1);
    EXPECT_EQ(AutoImpedanceUnit(999.0), 4);
    EXPECT_EQ(AutoImpedanceUnit(1e-4), 6);
}

TEST(ChannelTableRules, FrequencyScaling)
{
    // The value is divided or multiplied along with the choice of unit: 2500 / 1000 = 2.5 and 0.05
    // * 1000 = 50.
    EXPECT_EQ(ScaleFrequency(2500.0).Unit, "КГц");
    EXPECT_DOUBLE_EQ(ScaleFrequency(2500.0).Value, 2.5);
    EXPECT_EQ(ScaleFrequency(0.05).Unit, "мГц");
    EXPECT_DOUBLE_EQ(ScaleFrequency(0.05).Value, 50.0);
    EXPECT_EQ(ScaleFrequency(50.0).Unit, "Гц");
    EXPECT_EQ(ScaleFrequency(2e6).Unit, "МГц");
}

namespace {

// A channel in the middle of a run, with a value in each status field that the column tests read.
// The expected texts below follow from these numbers, so changing one here changes several tests.
ColumnInputs workingChannel()
{
    ColumnInputs in;
    in.Channel = {1, 1, 2, 0, 2, 1};
    in.Status.RunningModeKind = 4;
    in.Status.StepNumber = 3;
    in.Status.ProgramCycle = 2;
    in.Status.PhysicalCycle = 5;
    in.Status.Potential = 0.5;
    in.Status.Current = 0.002;
    in.Status.PotentialRangeNumber = 1;
    in.Status.CurrentRangeNumber = 4;
    in.Status.StatusBit1 = 1;
    in.Status.Charge = 0.25;
    in.Status.Time = 12.5;
    in.Status.MemoryUsedPercent = 1.5;
    in.Units = {1, 1, 2, 3, 0, 4}; // мВ, мА, с, мКл
    in.Separator = ',';
    return in;
}

} // namespace

TEST(ChannelTableRules, ColumnOfAWorkingChannel)
{
    ColumnTexts column = BuildChannelColumn(workingChannel());
    EXPECT_EQ(column.Cells[1], "Работаю");
    EXPECT_EQ(column.Cells[5], "3");
    EXPECT_EQ(column.Cells[6], "2 / 5");
    // 0.5 V in мВ is 500, and the number after the ampersand is the potential range.
    EXPECT_EQ(column.Cells[7], "500 & 1");
    EXPECT_EQ(column.Captions[7], "Потен-л, мВ");
    EXPECT_EQ(column.Cells[8], "2 & 4");
    EXPECT_EQ(column.Captions[8], "Ток, мА");
    EXPECT_EQ(column.Cells[9], "250");
    EXPECT_EQ(column.Captions[9], "Заряд, мКл");
    // Power is the product of the two readings: 0.5 V * 0.002 A = 0.001 W, shown as 1 мВт.
    EXPECT_EQ(column.Cells[10], "1");
    EXPECT_EQ(column.Captions[10], "Мощн., мВт");
    EXPECT_EQ(column.Cells[11], "12,5");
    EXPECT_EQ(column.Captions[11], "Время, с.");
    EXPECT_EQ(column.Cells[12], "1,5");
    EXPECT_EQ(column.Cells[13], "ЦВА Пот.");
    // Without an impedance module the impedance captions are emptied.
    EXPECT_EQ(column.Captions[14], "");
    EXPECT_EQ(column.Summary[0], "3");
    EXPECT_EQ(column.Summary[5], "ЦВА Пот.");
    EXPECT_EQ(column.SummaryCaptions[2], "Заряд, мКл");
    EXPECT_EQ(column.PotentialValue, "500");
    EXPECT_EQ(column.CurrentValue, "2");
}

TEST(ChannelTableRules, ASmallCurrentInAmperesIsShownRatherThanZero)
{
    ColumnInputs in = workingChannel();
    in.Units = {0, 0, 2, 2, 0, 4}; // В, А, с, Кл

    struct Case
    {
        double current;
        const char *value;
        const char *charge; ///< after two seconds
        const char *power; ///< at 0.5 V
    };

    // Three decimals are used unless they would round a nonzero value to zero. 4.5e-4 would become
    // 0, so it is shown in full, while its charge of 9e-4 rounds to 0,001 and stays that way. The
    // power of the first row, 0.5 * 1.25e-4 = 6.25e-5, is small enough for the exponent form.
    const Case cases[] = {
            {1.25e-4, "0,000125", "0,00025", "6,25E-5"},
            {4.5e-4, "0,00045", "0,001", "0,000225"},
            // Already shown as a thousandth of an ampere: as ever.
            {-9.5e-4, "-0,001", "-0,002", "-0,000475"},
            {0.0, "0", "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        in.Status.Current = c.current;
        in.Status.Charge = c.current * 2.0;
        ColumnTexts column = BuildChannelColumn(in);
        EXPECT_EQ(column.Cells[8], std::string(c.value) + " & 4");
        EXPECT_EQ(column.CurrentValue, c.value);
        EXPECT_EQ(column.Cells[9], c.charge);
        EXPECT_EQ(column.Cells[10], c.power);
    }
}

TEST(ChannelTableRules, ColumnInMonitoringShowsOnlyThePotential)
{
    ColumnInputs in = workingChannel();
    // Work state 1 with action 1 is monitoring; the measured values of the baseline stay in place,
    // so the empty rows come from the state and not from missing data.
    in.Channel = {1, 1, 1, 0, 1, 1};
    ColumnTexts column = BuildChannelColumn(in);
    EXPECT_EQ(column.Cells[1], "Мониторниг");
    EXPECT_EQ(column.Cells[7], "500 & 1");
    for (int row = 8; row <= 13; ++row)
        EXPECT_EQ(column.Cells[static_cast<std::size_t>(row)], "") << row;
    EXPECT_FALSE(column.CurrentValue.has_value());
}

TEST(ChannelTableRules, ImpedanceRowsWithAutomaticUnits)
{
    ColumnInputs in = workingChannel();
    in.ImpedanceModule = true;
    in.ResultFrequency = 2500.0;
    in.AutoUnits = true;
    // The last result holds its own time, 30, and a real part of 1e9, which differ from the status
    // values so that the source of each cell can be told.
    in.Last = {30.0, 1e9, 0.0, 2500.0, 0.0};
    ColumnTexts column = BuildChannelColumn(in);
    EXPECT_EQ(column.Cells[14], "2,5");
    EXPECT_EQ(column.Captions[14], "Частота, КГц");
    EXPECT_EQ(column.ImpedanceUnit, 1);
    EXPECT_EQ(column.Captions[15], "Re, ГОм");
    EXPECT_EQ(column.Cells[15], "1");
    // With a result frequency the time comes from the last result, 30, and not from the status,
    // 12.5.
    EXPECT_EQ(column.Cells[11], "30");
    EXPECT_EQ(column.Summary[6], "2,5");

    // No result frequency yet: the rows stay empty.
    in.ResultFrequency = 0.0;
    column = BuildChannelColumn(in);
    EXPECT_EQ(column.Cells[14], "");
    // Unset here, whereas a channel without the impedance module gets an empty caption.
    EXPECT_FALSE(column.Captions[14].has_value());
    EXPECT_EQ(column.Cells[11], "12,5");
}
