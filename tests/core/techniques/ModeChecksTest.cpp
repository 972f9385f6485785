/*
 * Checks the rules that correct and colour an editor form, and the forecast of duration, data
 * points and curves made from it. A case takes a ready form for one technique, changes a few
 * fields, runs Validate or Forecast with a context, and then reads both the report and the form,
 * since both calls write corrected text back into the fields. Protective limits travel through a
 * real file in a temporary folder: a case rewrites the file first and builds the context
 * afterwards. Pulse planning, sweep simulation and impedance point times are also called directly
 * with bare numbers.
 */
#include "core/techniques/ModeChecks.h"

#include "core/instrument/DeviceConfig.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/techniques/ModeForecast.h"
#include "support/CheckFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace ovalis;
using namespace ovalis::techniques;
namespace fs = std::filesystem;
using test::fields;
using test::model;
using Colour = FieldColour::Colour;

namespace {

// Supplies a device model, a temporary folder with a limits file, and contexts that read that
// file.
class ModeChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "CfgFiles");
        limits({10.0, -10.0, 1.0, -1.0});
    }

    // Assertions with ASSERT_ need a function returning void, and a failure leaves only this
    // helper, not the test that called it. The second number is the lower potential limit, as the
    // -0.8 case below shows.
    void limits(const instrument::ProtectiveLimits &l)
    {
        ASSERT_TRUE(instrument::writeProtectiveLimits(folder / "CfgFiles" / "Def.txt", l));
    }

    // Reads the limits file anew on every call, so limits() must run before it to have an effect.
    // The separator is the decimal comma used in all the typed texts.
    CheckContext context()
    {
        CheckContext c{config, instrument::readProtectiveLimits(folder / "CfgFiles" / "Def.txt")};
        c.separator = ',';
        // The source of the 5 expected for Edit2 further down: 5000 / 1000.
        c.rangeLimit = 5000.0;
        return c;
    }

    // Rules append colours to a list, and one field may appear several times, so the last entry is
    // what the user would see. No value means that no rule coloured the field at all, which
    // differs from being coloured white.
    static std::optional<Colour> lastColour(
            const std::vector<FieldColour> &colours, const std::string &component)
    {
        std::optional<Colour> last;
        for (const FieldColour &c : colours) {
            if (c.component == component)
                last = c.colour;
        }
        return last;
    }

    instrument::DeviceConfig config = model();
    // Must stay above the path member, which is initialised from it; members are initialised in
    // order of declaration.
    const test::TempFolder m_folder{"checks"};
    const fs::path folder = m_folder.path();
};

TEST_F(ModeChecksTest, SetValueAgainstRangeResolutionAndProtection)
{
    struct Case
    {
        std::string typed;
        std::string after;
        Colour colour;
        std::string warning;
        int level;
    };

    // A value beyond the range is replaced by the nearest limit, so 2 becomes 1. One below the
    // resolution keeps its value and is only written in another notation. Both turn red, while
    // crossing a protective limit gives orange.
    const Case cases[] = {
            {"2", "1", Colour::Red, "Выход задаваемого значения за диапазон потенциала", 2},
            {"0,00005", "5E-5", Colour::Red,
                    "Задаваемое значение меньше разрешения диапазона потенциала, прибор задаст "
                    "ноль. Рекомендуется более тонкий диапазон или значение ноль",
                    1},
            // The protective clamp changes the working value only: the field keeps its text.
            {"-0,9", "-0,9", Colour::Orange,
                    "Выход задаваемого значения за пределы пользоваетльской защиты по "
                    "потенциалу, проверьте правильность параметров",
                    1},
            {"0,5", "0,5", Colour::White, "", 0},
    };
    // On the finest range no finer-range advice follows to take the line.
    limits({10.0, -0.8, 1.0, -1.0});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EditorFields f = fields(ModeKind::Stationary);
        f.ComboBox1 = 1;
        f.Edit3 = c.typed;
        const CheckReport r = Validate(f, context());
        ASSERT_FALSE(r.error);
        EXPECT_EQ(f.Edit3, c.after);
        EXPECT_EQ(lastColour(r.colours, "Edit3"), c.colour);
        // Level 0 marks the row that has no warning to compare.
        if (c.level != 0) {
            ASSERT_TRUE(r.warning);
            EXPECT_EQ(r.warning->text, c.warning);
            EXPECT_EQ(r.warning->level, c.level);
        }
    }
}

// For a relative value the sum with the measured potential is what must fit the range: 9.5 + 1.0 =
// 10.5 exceeds 10. The field turns red but keeps its text, because the typed number itself is not
// what is out of range.
TEST_F(ModeChecksTest, RelativeValueChecksOnlyItsSumWithTheMeasuredPotential)
{
    EditorFields f = fields(ModeKind::Stationary);
    f.Edit3 = "9,5";
    f.Reference7.relative = true;
    f.CheckBox1 = true;
    f.Edit30 = "5";
    CheckContext ctx = context();
    ctx.ocpCheck = true;
    ctx.ocpMeasured = true;
    ctx.ocpValue = 1.0;
    CheckReport r = Validate(f, ctx);
    EXPECT_EQ(f.Edit3, "9,5");
    EXPECT_EQ(lastColour(r.colours, "Edit3"), Colour::Red);
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->text,
            "Сумма задаваемого потенциала и измеренного потенциала РЦ выходит за пределы "
            "выбранного диапазона потенциала");

    // Without a measured potential the value is checked as it stands.
    ctx.ocpValue = 0.0;
    f.Edit3 = "12";
    r = Validate(f, ctx);
    EXPECT_EQ(f.Edit3, "10");

    // The voltmeter leaves the set value alone.
    f = fields(ModeKind::Stationary);
    f.control = ControlKind::Voltmeter;
    f.Edit3 = "50";
    r = Validate(f, context());
    EXPECT_EQ(f.Edit3, "50");
    // No colour entry at all, which shows that the set value's rules are passed over and did not
    // merely succeed.
    EXPECT_EQ(lastColour(r.colours, "Edit3"), std::nullopt);
}

TEST_F(ModeChecksTest, FinerRangeAdviceAtTheFinerFullScale)
{
    // 1 V is the full scale of range 2: advice for the stationary, not for the cyclic sweep.
    EditorFields f = fields(ModeKind::Stationary);
    f.Edit3 = "1";
    CheckReport r = Validate(f, context());
    EXPECT_EQ(lastColour(r.colours, "ComboBox1"), Colour::Orange);

    f = fields(ModeKind::CyclicSweep);
    r = Validate(f, context());
    // White and not absent, so the range was examined and found suitable.
    EXPECT_EQ(lastColour(r.colours, "ComboBox1"), Colour::White);

    f = fields(ModeKind::LinearSweep);
    r = Validate(f, context());
    EXPECT_EQ(lastColour(r.colours, "ComboBox1"), Colour::Orange);
}

TEST_F(ModeChecksTest, SweepRatesAreHeldToTheRange)
{
    struct Case
    {
        std::string typed;
        std::string after;
    };

    // Zero and tiny rates move to the smallest magnitude, 1E-5, and a negative rate keeps its
    // sign. Rates above the range drop to 10, and a rate inside it keeps its text.
    for (const Case &c :
            {Case{"0", "1E-5"}, Case{"-0,000005", "-1E-5"}, Case{"20", "10"}, Case{"0,1", "0,1"}}) {
        SCOPED_TRACE(c.typed);
        EditorFields f = fields(ModeKind::LinearSweep);
        f.Edit14 = c.typed;
        Validate(f, context());
        EXPECT_EQ(f.Edit14, c.after);
    }
}

TEST_F(ModeChecksTest, ChronoTableDurationsAndBlankRows)
{
    // Durations become whole numbers with halves going to the even neighbour, so 1.5 and 2.5 both
    // give 2. A positive duration that would round to nothing, such as 0.3, becomes 1 instead,
    // since zero would end the table.
    EditorFields f = fields(ModeKind::ArbitraryChrono);
    f.StringGrid1[0] = {"0,1", "1,5"};
    f.StringGrid1[1] = {"0,2", "2,5"};
    f.StringGrid1[2] = {"0,3", "0,3"};
    f.StringGrid1[3] = {"  ", "4"};
    f.StringGrid1[4] = {"0,4", "0"};
    f.StringGrid1[5] = {"0,5", "7"};
    const CheckReport r = Validate(f, context());
    ASSERT_FALSE(r.error);
    EXPECT_EQ(f.StringGrid1[0].duration, "2");
    EXPECT_EQ(f.StringGrid1[1].duration, "2");
    EXPECT_EQ(f.StringGrid1[2].duration, "1");
    // Column 1 holds the duration. Each of the three rows was altered, so each is marked.
    for (int row : {0, 1, 2})
        EXPECT_TRUE(r.marks.red[static_cast<std::size_t>(row)][1]) << row;
    // A value of spaces only blanks the row completely, and its duration of 4 is lost with it.
    EXPECT_EQ(f.StringGrid1[3], (TableRowText{"0", "0"}));
    // After the first zero duration every row ends there, keeping its value.
    EXPECT_EQ(f.StringGrid1[5], (TableRowText{"0,5", "0"}));
    // A duration zeroed because the table ended earlier is a consequence and not a typing mistake,
    // so it gets no mark.
    EXPECT_FALSE(r.marks.red[5][1]);
}

TEST_F(ModeChecksTest, CountsAndTimesOfTheFieldRules)
{
    EditorFields f = fields(ModeKind::Stationary);
    f.CheckBox22 = true;
    f.Edit2 = "1";
    Validate(f, context());
    EXPECT_EQ(f.Edit2, "5") << "raised to a thousandth of the 5000 ohm limit, silently";
    // Zero is a setting of its own and is not raised to the minimum.
    f.Edit2 = "0";
    Validate(f, context());
    EXPECT_EQ(f.Edit2, "0");

    f = fields(ModeKind::MulticycleSweep);
    // A million cycles force the skip in Edit33 up to 10000, a hundredth of the count. The
    // opposite case follows: a skip of 7 exceeds the 5 cycles there are and drops to 0.
    f.Edit19 = "1000000";
    Validate(f, context());
    EXPECT_EQ(f.Edit33, "10000");
    f.Edit19 = "5";
    f.Edit33 = "7";
    Validate(f, context());
    EXPECT_EQ(f.Edit33, "0");

    f = fields(ModeKind::Impedance);
    f.Edit23 = "40000";
    Validate(f, context());
    EXPECT_EQ(f.Edit23, "32000");
    // This option halves the upper limit of Edit23, from 32000 to 16000.
    f.CheckBox21 = true;
    f.Edit23 = "40000";
    Validate(f, context());
    EXPECT_EQ(f.Edit23, "16000");
}

TEST_F(ModeChecksTest, MissingOrBadLimitsFileUsesTheSwitchedOffLimits)
{
    for (const std::string &content : {std::string(), std::string("abc\r\n")}) {
        SCOPED_TRACE(content.empty() ? "missing" : "malformed");
        // Does nothing if the file is already gone, as it is in the second pass.
        fs::remove(folder / "CfgFiles" / "Def.txt");
        if (!content.empty())
            std::ofstream(folder / "CfgFiles" / "Def.txt") << content;
        EditorFields f = fields(ModeKind::Stationary);
        f.Edit3 = "5";
        const CheckReport r = Validate(f, context());
        ASSERT_FALSE(r.error);
        ASSERT_TRUE(r.warning);
        EXPECT_NE(r.warning->text.find("Защитные пределы не заданы"), std::string::npos);
        // Unusable limits produce a warning but no error, so the check carries on and still
        // delivers a forecast.
        EXPECT_TRUE(r.forecast.estimated);
    }
}

TEST_F(ModeChecksTest, TextThatIsNoNumberStopsWithItsFieldRed)
{
    EditorFields f = fields(ModeKind::Stationary);
    // A minus sign inside the text makes it unreadable as a number; it is not evaluated as a
    // subtraction.
    f.Edit7 = "5-3";
    const CheckReport r = Validate(f, context());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(lastColour(r.colours, "Edit7"), Colour::Red);
    // The error ends the check before a forecast can be made from an unreadable field.
    EXPECT_FALSE(r.forecast.estimated);
}

TEST_F(ModeChecksTest, StationaryEstimate)
{
    EditorFields f = fields(ModeKind::Stationary);
    f.CheckBox1 = true;
    f.Edit29 = "3";
    f.Edit30 = "2";
    f.ComboBox32 = 1; // minutes: the open-circuit times stay seconds
    // 10 minutes are 600 s, and the two open-circuit times add 3 + 2 s, giving 605 s or 10.0833
    // minutes. The automatic rate aims at 1000 points over the working time alone: 1000 / 600 =
    // 1.667.
    f.Edit7 = "10";
    const ForecastReport r = Forecast(f, context());
    ASSERT_TRUE(r.estimated);
    EXPECT_EQ(f.Edit1, "1,667");
    EXPECT_DOUBLE_EQ(r.duration, 605.0);
    EXPECT_EQ(r.statusTexts[2], "Время работы 10,0833 Мин.");
    EXPECT_EQ(r.leftTitle, "E, В");
    EXPECT_EQ(r.bottomTitle, "t, Мин.");

    f = fields(ModeKind::Stationary);
    const ForecastReport s = Forecast(f, context());
    // The same aim of 1000 points over the 10 s of the unchanged form gives 100 per second.
    EXPECT_EQ(f.Edit1, "100");
    EXPECT_EQ(s.statusTexts[1], "Точек данных 1000");
    EXPECT_DOUBLE_EQ(s.memoryPercent, 0.134);
    EXPECT_EQ(s.series[0].x, (std::vector<double>{0.0, 10.0}));
    EXPECT_EQ(s.series[0].y, (std::vector<double>{0.5, 0.5}));
}

TEST_F(ModeChecksTest, ManualRateQuantisedAndCompared)
{
    EditorFields f = fields(ModeKind::Stationary);
    // Switches the rate to manual, so the typed text is held to the range from 0.1 to 1000 instead
    // of being computed.
    f.ComboBox3 = 0;
    f.Edit1 = "0,001";
    Forecast(f, context());
    EXPECT_EQ(f.Edit1, "0,1");

    f.Edit1 = "5000";
    Forecast(f, context());
    EXPECT_EQ(f.Edit1, "1000");

    // With no working time the rate left by the previous call, 1000, is replaced by 100 and a
    // level 3 warning is raised.
    f.Edit7 = "0";
    const ForecastReport r = Forecast(f, context());
    EXPECT_EQ(f.Edit1, "100");
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->level, 3);
}

// The step count enters the product twice. At a rate of 10 and 2 s per step, one step gives 10 x 2
// = 20 points, but five steps give 10 x 2 x 5 x 5 = 500 and not 100.
TEST_F(ModeChecksTest, StepPointsCountTheStepsTwice)
{
    EditorFields f = fields(ModeKind::Steps);
    f.ComboBox3 = 0;
    f.Edit1 = "10";
    f.Edit26 = "2";
    f.Edit25 = "1";
    ForecastReport r = Forecast(f, context());
    EXPECT_EQ(r.statusTexts[1], "Точек данных 20");
    EXPECT_EQ(r.series[0].y, (std::vector<double>{0.0, 0.0}));
    f.Edit25 = "5";
    r = Forecast(f, context());
    EXPECT_EQ(r.statusTexts[1], "Точек данных 500");
}

TEST_F(ModeChecksTest, LinearSweepStartChecks)
{
    EditorFields f = fields(ModeKind::LinearSweep);
    f.Edit10 = "1";
    ForecastReport r = Forecast(f, context());
    EXPECT_EQ(lastColour(r.colours, "Edit10"), Colour::Red);
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->text,
            "Стартовое значение развертки должно быть между максимумом и минимумом и не равно им");
    // An impossible start leaves the chart without a title.
    EXPECT_FALSE(r.chartTitle);

    // A relative start depends on a potential that is added later, so it cannot be rejected
    // outright. It is marked orange, and the curve is drawn from the midpoint between the
    // extremes.
    f.Reference10.relative = true;
    r = Forecast(f, context());
    EXPECT_EQ(lastColour(r.colours, "Edit10"), Colour::Orange);
    EXPECT_EQ(r.workColour, Colour::Orange);
    EXPECT_TRUE(r.chartTitle);
    EXPECT_DOUBLE_EQ(r.series[0].y.front(), 0.0) << "drawn from the middle";
}

TEST_F(ModeChecksTest, LinearSweepStopsAtTheStepLimit)
{
    EditorFields f = fields(ModeKind::LinearSweep);
    // More passes than the hundred allowed, so the simulation has to stop before reaching the
    // requested count.
    f.Edit27 = "150";
    const ForecastReport r = Forecast(f, context());
    EXPECT_NE(r.bottomTitle.find("прорисована сокращенно"), std::string::npos);
    // 10005 steps of 0.02 V at 0.1 V/s.
    EXPECT_NEAR(r.duration, 2001.0, 1e-9);
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->text, "Проходов конченого значения развертки не должно быть больше ста");

    ForecastSeries series;
    // Runs the simulation without a form to see its counters. It stops with 100 passes of the 150
    // requested, so reached stays false.
    const checks::SweepSimulation sim = checks::simulateSweep(
            {0.0, 1.0, -1.0, 0.1, 2.0, 100.0, 0.5, 150, 219, 20, 1.0}, series);
    EXPECT_EQ(sim.turns, 10005);
    EXPECT_EQ(sim.passes, 100);
    EXPECT_FALSE(sim.reached);
}

TEST_F(ModeChecksTest, CyclicSweepDurationIdleCyclesAndSkips)
{
    EditorFields f = fields(ModeKind::CyclicSweep);
    ForecastReport r = Forecast(f, context());
    EXPECT_DOUBLE_EQ(r.duration, 120.0);
    f.Edit33 = "10";
    r = Forecast(f, context());
    // Ten idle cycles add 400 s, or 40 s each; the first 120 s equal three cycles of that length.
    EXPECT_DOUBLE_EQ(r.duration, 520.0);

    f = fields(ModeKind::MulticycleSweep);
    f.Edit19 = "1000";
    const ForecastReport whole = Forecast(f, context());
    // Skipping 9 cycles stores one in ten, so 1000000 points shrink to 100000. Memory is compared
    // with a tolerance because it need not scale exactly.
    f.Edit33 = "9";
    const ForecastReport tenth = Forecast(f, context());
    EXPECT_EQ(whole.statusTexts[1], "Точек данных 1000000");
    EXPECT_EQ(tenth.statusTexts[1], "Точек данных 100000");
    EXPECT_NEAR(tenth.memoryPercent, whole.memoryPercent / 10, 0.001);

    // A rate or a cycle count of zero leaves nothing to divide by: no estimate.
    for (const auto &[rate, cycles] : {std::pair{"0", "3"}, std::pair{"0,1", "0"}}) {
        f = fields(ModeKind::CyclicSweep);
        f.Edit18 = rate;
        f.Edit19 = cycles;
        r = Forecast(f, context());
        EXPECT_FALSE(r.estimated);
        EXPECT_FALSE(r.error);
    }
}

// Several rules read the cycle count, and each may add a colour. Since the last colour wins, a
// later rule that finds the corrected number acceptable must not turn the field white again. The
// cap depends on the kind: 100 for the cyclic sweep and 1000000 for the multicycle sweep.
TEST_F(ModeChecksTest, ACorrectedCycleCountStaysRedThroughTheLaterRulesThatReadIt)
{
    struct Case
    {
        ModeKind kind;
        const char *typed;
        const char *corrected;
        Colour colour;
    };

    const Case cases[] = {{ModeKind::CyclicSweep, "150", "100", Colour::Red},
            {ModeKind::CyclicSweep, "0", "1", Colour::Red},
            {ModeKind::CyclicSweep, "7", "7", Colour::White},
            {ModeKind::MulticycleSweep, "2000000", "1000000", Colour::Red},
            {ModeKind::MulticycleSweep, "150", "150", Colour::White}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EditorFields f = fields(c.kind);
        f.Edit19 = c.typed;
        const CheckReport r = Validate(f, context());
        EXPECT_EQ(f.Edit19, c.corrected);
        EXPECT_EQ(lastColour(r.colours, "Edit19"), c.colour);
    }
}

TEST_F(ModeChecksTest, ChronoStagesJoinedInTime)
{
    // Three stages of 1, 2 and 3 s follow one another without gaps, although their rows are not
    // adjacent. Each stage adds a start and an end point, so a boundary time such as 1 appears
    // twice and draws a vertical jump.
    EditorFields f = fields(ModeKind::ArbitraryChrono);
    f.StringGrid1[0] = {"0,1", "1"};
    f.StringGrid1[2] = {"0,3", "2"};
    f.StringGrid1[4] = {"0,5", "3"};
    const ForecastReport r = Forecast(f, context());
    EXPECT_EQ(r.series[0].x, (std::vector<double>{0, 1, 1, 3, 3, 6}));
    EXPECT_EQ(r.series[0].y, (std::vector<double>{0.1, 0.1, 0.3, 0.3, 0.5, 0.5}));
    EXPECT_DOUBLE_EQ(r.duration, 6.0);
}

TEST_F(ModeChecksTest, NoTechniqueOrAnalyticalPulsesGiveNoEstimate)
{
    for (ModeKind kind : {ModeKind::None, ModeKind::AnalyticalPulse}) {
        EditorFields f = fields(kind);
        f.Edit28 = "5";
        const ForecastReport r = Forecast(f, context());
        EXPECT_FALSE(r.estimated);
        // The main curve stays empty while series 5, which holds the settling, is filled, so the
        // two must be handled independently.
        EXPECT_TRUE(r.series[0].x.empty());
        EXPECT_EQ(r.series[5].x.size(), 2u) << "the settling is still drawn";
    }
}

TEST(PulsePlan, ExamplesOfStoredPulses)
{
    struct Case
    {
        double seconds;
        double offset;
        long long count;
        long long every;
        double interval;
        double points;
        long long countAfter;
        long long everyAfter;
        long long stored;
    };

    // For a non-zero interval the stored pulses are count / every, rounded down, plus one: 1000 /
    // 11 gives 90 + 1 = 91, and 150 / 1 gives 151. An interval of 0 becomes 999 and stores a
    // single pulse. An interval equal to the count is lowered by one, so 10 of 10 becomes 9 and
    // stores two. Small intervals may be raised, as from 5 to 11.
    const Case cases[] = {
            {0.5, 30e-6, 1000, 0, 501, 998, 1000, 999, 1},
            {0.5, 30e-6, 1000, 5, 501, 998, 1000, 11, 91},
            {0.5, 30e-6, 10, 10, 501, 998, 10, 9, 2},
            {0.5, 30e-6, 150, 1, 501, 998, 150, 1, 151},
            {0.001, 18e-6, 1000, 10, 2, 509, 1000, 223, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " every " + std::to_string(c.every));
        const checks::PulsePlan plan = checks::planPulses(c.seconds, c.offset, c.count, c.every);
        EXPECT_EQ(plan.interval, c.interval);
        EXPECT_EQ(plan.pointsPerPulse, c.points);
        EXPECT_EQ(plan.count, c.countAfter);
        EXPECT_EQ(plan.every, c.everyAfter);
        EXPECT_EQ(plan.stored, c.stored);
    }
}

TEST(ImpedancePointTimes, FastAndPrecise)
{
    // At 10 kHz one period lasts only 0.1 ms, so 0.36 s covers thousands of periods. The fast
    // variant at 10 Hz takes 0.29 s, about three periods, and asks for 20 DC points where the
    // precise one asks for 5.
    const ImpedancePointTime precise = ImpedancePointTimePrecise(10000.0);
    EXPECT_NEAR(precise.seconds, 0.363797, 1e-6);
    EXPECT_EQ(precise.averaging, 8);
    EXPECT_EQ(precise.dcPoints, 5);
    const ImpedancePointTime fast = ImpedancePointTimeFast(10.0);
    EXPECT_NEAR(fast.seconds, 0.29172, 1e-5);
    EXPECT_EQ(fast.dcPoints, 20);
}

TEST_F(ModeChecksTest, ImpedanceRatioAndDirection)
{
    EditorFields f = fields(ModeKind::Impedance);
    f.CheckBox20 = true;
    f.ComboBox25 = 1;
    ForecastReport r = Forecast(f, context());
    ASSERT_TRUE(r.estimated);
    ASSERT_FALSE(r.labels.empty());
    // 1.259 is the tenth root of ten, the ratio between neighbouring frequencies at ten per
    // decade. The 61 AC points below then span six decades, with both ends counted.
    EXPECT_EQ(r.labels.back().text, "1,259");
    EXPECT_EQ(r.labels.back().colour, Colour::Black);
    // A search that may match only at position 0 serves as a prefix test, which leaves the DC
    // count after it open.
    EXPECT_EQ(r.statusTexts[1].rfind("Точек данных AC: 61, DC: ", 0), 0u);

    // Both numbers are 1, so the two unit boxes alone decide the direction of the sweep.
    f.Edit21 = "1";
    f.ComboBox6 = 2;
    f.Edit22 = "1";
    f.ComboBox10 = 1;
    r = Forecast(f, context());
    ASSERT_TRUE(r.warning);
    EXPECT_EQ(r.warning->text,
            "Настоятельно рекомендуется развертка частоты от большей к меньшей, а не наоборот");

    // Frequencies at or below zero are taken as 1 mHz rather than dividing by zero.
    f.Edit21 = "0";
    f.Edit22 = "0";
    r = Forecast(f, context());
    EXPECT_TRUE(r.estimated);
    // The curve keeps its full 300 points even when both ends fall on the same frequency.
    EXPECT_EQ(r.series[0].x.size(), 300u);
}

} // namespace
