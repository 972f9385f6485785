/*
 * Runs the instrument's self-test on made-up readings and checks the plan, the tolerances and the
 * report text. planSelfTest turns a configuration into an ordered list of checks; soundReading
 * supplies what a good instrument would measure for each, and a test may spoil chosen readings
 * before they go to one SelfTestReport. The report gathers errors across addCheck calls, so
 * closingLines, which gives the total and the verdict, has to come after them. Tests address
 * checks by their position in the plan, so a changed plan order breaks them.
 */
#include "core/service/SelfTest.h"

#include "core/service/ServiceFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ovalis;
using namespace ovalis::service;

namespace {

/// What a sound instrument reads after each check: the set potential across the 1 kOhm
/// equivalent, or the set current through it.
std::pair<double, double> soundReading(const SelfTestCheck &check)
{
    // Current checks set amperes, so the potential follows from Ohm's law: 10 µA through 1 kOhm
    // reads as 0.01 V.
    if (check.Series == SelfTestSeries::Current)
        return {check.SetValue * 1000.0, check.SetValue};
    return {check.SetValue, check.SetValue / 1000.0};
}

using Spoil = std::function<void(std::size_t, double &, double &)>;

/// The report of a whole self-test over `config`'s plan, with `spoil` changing the readings of
/// chosen checks.
std::vector<std::string> runReport(const instrument::DeviceConfig &config, const Spoil &spoil,
        bool accessCode, int *errors = nullptr)
{
    // One report object takes the whole plan, because the error total and the estimates in its
    // closing lines build on the checks added before.
    SelfTestReport report(config, ',');
    std::vector<std::string> lines;
    auto plan = planSelfTest(config);
    for (std::size_t n = 0; n < plan.size(); ++n) {
        auto [e, i] = soundReading(plan[n]);
        // The readings are passed by reference, so a spoil function that leaves them alone keeps
        // the sound values.
        spoil(n, e, i);
        auto added = report.addCheck(plan[n], e, i);
        lines.insert(lines.end(), added.begin(), added.end());
    }
    instrument::ChannelConstants constants;
    // The gains are indexed by potential range from 1. They come out as the resolutions in the
    // closing lines: 3051757 as 305 мкВ and 610351 as 61 мкВ.
    constants.PotentialAdcGain[1] = 3051757;
    constants.PotentialAdcGain[2] = 610351;
    auto closing = report.closingLines(accessCode, constants, "сервисного центра");
    lines.insert(lines.end(), closing.begin(), closing.end());
    if (errors)
        *errors = report.errorCount();
    return lines;
}

} // namespace

TEST(SelfTest, PotentialIsAThirdOfTheRangeInWholeVolts)
{
    struct Case
    {
        double fullScale, expected;
    } cases[] = {{10.0, 3.0}, {2.0, 1.0}, {13.0, 4.0}, {5.5, 2.0}, {1.1, 1.0}, {1.0, 1.0},
            // Narrower than 1 V: a third of the range, never beyond its full scale.
            {0.2, 0.2 / 3.0}, {0.5, 0.5 / 3.0}};

    for (const Case &c : cases) {
        SCOPED_TRACE(c.fullScale);
        EXPECT_DOUBLE_EQ(selfTestPotential(c.fullScale), c.expected);
    }
    // The tolerance is four times the accuracy: 0.1 % of 10 V is 0.01 V, and four times that is
    // 0.04 V.
    EXPECT_DOUBLE_EQ(rangeTolerance(0.1, 10.0), 0.04);
}

TEST(SelfTest, PlanRunsZerosPotentialsBothWaysThenCurrents)
{
    auto config = test::serviceConfig();
    // The last range gets the second equivalent, so that the plan is seen to take it from the
    // range rather than use a fixed one.
    config.currentRange(5).TestEquivalent = 2;
    auto plan = planSelfTest(config);
    // Two potential ranges have a zero, a positive and a negative check each, at positions 0-1,
    // 2-3 and 4-5. The five current ranges follow at 6-10.
    ASSERT_EQ(plan.size(), 2u * 3u + 5u);
    EXPECT_EQ(plan[0].Series, SelfTestSeries::Zero);
    EXPECT_EQ(plan[0].Frame.CurrentRange, 1);
    EXPECT_EQ(plan[1].Frame.PotentialRange, 2);
    EXPECT_EQ(plan[2].Series, SelfTestSeries::Positive);
    EXPECT_EQ(plan[2].Frame.CurrentRange, 2);
    // Frames carry potentials in microvolts: 3 V on the 10 V range is 3e6, and -1 V on the 2 V
    // range is -1e6.
    EXPECT_DOUBLE_EQ(plan[2].Frame.Value, 3e6);
    EXPECT_DOUBLE_EQ(plan[5].Frame.Value, -1e6);
    EXPECT_EQ(plan[5].Series, SelfTestSeries::Negative);
    const SelfTestCheck &last = plan.back();
    EXPECT_EQ(last.Series, SelfTestSeries::Current);
    EXPECT_EQ(last.Frame.CurrentRange, 5);
    EXPECT_EQ(last.Frame.PotentialRange, 1);
    EXPECT_EQ(last.Frame.ControlKind, 1);
    // Currents travel in picoamperes, so the test current of 1e-5 A becomes 1e7.
    EXPECT_DOUBLE_EQ(last.Frame.Value, 1e-5 * 1e12);
    EXPECT_EQ(last.Frame.Equivalent, 2);
    for (const SelfTestCheck &check : plan) {
        EXPECT_EQ(check.Frame.CellOn, 1);
        EXPECT_EQ(check.Frame.ExternalCell, 0);
        EXPECT_EQ(check.Frame.PhysicalValueFlag, 1);
    }
}

TEST(SelfTest, ReportLinesOfEachSeries)
{
    auto config = test::serviceConfig();
    auto plan = planSelfTest(config);
    SelfTestReport report(config, ',');
    EXPECT_EQ(report.addCheck(plan[0], 0.039, 0.0),
            (std::vector<std::string>{"", "Проверка нулей, диап 10 В, задаю 0 В",
                    "АЦП пот-л: 39 мВ, ток 0 мА", "Нуль диапазона 10 В в норме"}));
    // The 2 V range allows 4 * 0.1 % * 2 V = 8 mV, so 8.1 mV is just outside. Potential and
    // current are judged apart, and this one check adds two errors.
    EXPECT_EQ(report.addCheck(plan[1], 0.0081, 0.0041),
            (std::vector<std::string>{"", "Проверка нулей, диап 2 В, задаю 0 В",
                    "АЦП пот-л: 8,1 мВ, ток 4,1 мА", "!!!!!!!! Ошибка нуля потенциала!",
                    "!!!!!!!! Ошибка нуля тока!"}));
    EXPECT_EQ(report.addCheck(plan[2], 3.0, 0.003),
            (std::vector<std::string>{"", "Проверка потенциалала, диап 10 В, задаю 3 В",
                    "АЦП пот-л: 3000 мВ, ток 3 мА", "Диапазон 10 В в норме", "R тестовое 1000 Ом",
                    "Тестовое сопротивлнение в норме"}));
    // A resistor of 830 Ohm is too low for the positive series (0.85) but not the negative (0.8).
    EXPECT_EQ(report.addCheck(plan[3], 1.0, 1.0 / 830.0).back(),
            "!!!!!!!! Ошибка тестового сопротивления!");
    EXPECT_EQ(
            report.addCheck(plan[5], -1.0, -1.0 / 830.0).back(), "Тестовое сопротивлнение в норме");
    EXPECT_EQ(report.addCheck(plan[10], 0.01, 1e-5),
            (std::vector<std::string>{"", "Проверка тока, диап 100 мкА, задаю 10 мкA",
                    "АЦП пот-л: 10 мВ, ток 10 мкA", "Диапазон 100 мкА в норме"}));
    // Element 3 is the verdict, after the blank line, the title and the readings. The 1 A range is
    // tested at 0.1 A with 4 mA allowed, and 105 mA is 5 mA off.
    EXPECT_EQ(report.addCheck(plan[6], 0.1, 0.105)[3], "!!!!!!!! Ошибка тока!");
    // The total is two errors from the 2 V zero check, one from the resistor and one from the
    // current.
    EXPECT_EQ(report.errorCount(), 4);
}

TEST(SelfTest, ToleranceBoundsOfTheZeroAndThePotential)
{
    auto config = test::serviceConfig();

    struct Case
    {
        std::size_t check;
        double e;
        int errors;
    } cases[] = {{0, 0.039, 0}, {0, 0.041, 1}, {0, -0.041, 1}, {2, 3.04, 0}, {2, 3.0401, 1},
            {2, 2.96, 0}, {2, 2.9599, 1}};

    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "check " << c.check << " at " << c.e);
        int errors = 0;
        // The whole plan runs with one potential replaced, so an error in the total can come only
        // from the check under test. At 10 V the margin is 0.04 V on either side of the set value.
        runReport(
                config,
                [&](std::size_t n, double &e, double &i) {
                    if (n == c.check) {
                        e = c.e;
                        // Keep the test resistor in its window.
                        if (i != 0.0)
                            i = e / 1000.0;
                    }
                },
                false, &errors);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST(SelfTest, VerdictByTheErrorTotal)
{
    auto config = test::serviceConfig();

    struct Case
    {
        const char *name;
        Spoil spoil;
        int errors;
        // A single error still leaves the instrument sound; the verdict turns at two.
        bool sound;
    } cases[] = {
            {"sound", [](std::size_t, double &, double &) {}, 0, true},
            {"one zero off",
                    [](std::size_t n, double &e, double &) {
                        if (n == 0)
                            e = 0.05;
                    },
                    1, true},
            {"two checks off",
                    [](std::size_t n, double &e, double &i) {
                        if (n == 0)
                            e = 0.05;
                        // Doubling the last current gives 20 µA instead of 10 µA, far beyond the
                        // 0.4 µA allowed on the 100 µA range, and counts as one error.
                        if (n == 10)
                            i *= 2.0;
                    },
                    2, false},
            // No current in the first potential check: one error for the missing current and
            // one for the test resistor, whose last value is still 0.
            {"no current",
                    [](std::size_t n, double &, double &i) {
                        if (n == 2)
                            i = 0.0;
                    },
                    2, false},
            {"resistor off",
                    [](std::size_t n, double &e, double &i) {
                        // Positions 2 to 5 are the potential checks in both directions. A
                        // resistance of 1500 Ohm fails in each of them, hence four errors.
                        if (n >= 2 && n < 6)
                            i = e / 1500.0;
                    },
                    4, false},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int errors = 0;
        auto lines = runReport(config, c.spoil, false, &errors);
        EXPECT_EQ(errors, c.errors);
        ASSERT_GE(lines.size(), 3u);
        // Without the access code the closing lines end with the total and then the verdict, so
        // both are found from the back.
        EXPECT_EQ(lines[lines.size() - 2], "Всего ошибок: " + std::to_string(c.errors));
        EXPECT_EQ(lines.back(),
                c.sound ? std::string("Ваш прибор исправен!")
                        : "Ваш прибор НЕисправен, пожалуйста обратитесь в технический отдел "
                          "Varnak по адресу сервисного центра для проведения диагностики и "
                          "ремонта");
    }
}

TEST(SelfTest, AccessCodeAddsEstimatesAndResolutions)
{
    auto config = test::serviceConfig();
    auto lines = runReport(
            config,
            [](std::size_t n, double &e, double &i) {
                // A reading of 3.012 V is within 0.04 V of the set 3 V, so it changes an estimate
                // without adding an error.
                if (n == 2) {
                    e = 3.012;
                    i = e / 1000.0;
                }
            },
            true);
    auto start = std::find(lines.begin(), lines.end(), "Оценки теста:");
    ASSERT_NE(start, lines.end());
    std::vector<std::string> tail(start + 1, lines.end());
    // Four potential checks and five current checks give one estimate each, and two potential
    // ranges give one resolution each. The zero checks have no estimate.
    ASSERT_EQ(tail.size(), 2u * 2u + 5u + 2u);
    // The left figure is the deviation in percent of full scale, 0.012 V / 10 V = 0.12 %, and the
    // right one is the range's accuracy.
    EXPECT_EQ(tail[0], "0,12      0,1");
    EXPECT_EQ(tail[1], "0      0,1");
    EXPECT_EQ(tail[9], "Дискрет диапазона 10 В 305 мкВ");
    EXPECT_EQ(tail[10], "Дискрет диапазона 2 В 61 мкВ");
    // With the access code the verdict is no longer the last line: it stands just before the
    // heading of the estimates.
    EXPECT_EQ(*(start - 1), "Ваш прибор исправен!");
}
