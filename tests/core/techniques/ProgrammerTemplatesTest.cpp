/*
 * Checks how typed cycler and scan-rate inputs become step fields. A check function first corrects
 * the input in place and reports by flags what it changed; cyclerStep or scanRateSteps then turns
 * the corrected input into fields. Where stored values matter, written() converts those fields to
 * mode parameters. Inputs are in millivolts or milliamperes, while the parameters and the device
 * configuration use volts and amperes.
 */
#include "core/techniques/ProgrammerTemplates.h"

#include "core/instrument/DeviceConfig.h"
#include "core/techniques/EditorFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace ovalis;
using namespace ovalis::techniques;

namespace {

/// Two potential ranges (10 V, 1 V) and four current ranges (2 A down to 2 mA).
instrument::DeviceConfig model()
{
    instrument::DeviceConfig config;
    config.ModelCode = 7;
    config.PotentialRangeCount = 2;
    config.CurrentRangeCount = 4;
    for (int kind = 1; kind <= 9; ++kind)
        config.TechniqueAvailable[static_cast<std::size_t>(kind)] = 1;
    config.potentialRange(1).FullScale = 10.0;
    config.potentialRange(2).FullScale = 1.0;
    config.potentialRange(1).SweepRateMax = 100.0;
    config.potentialRange(1).SweepRateMin = 1e-5;
    // Ranges are numbered from 1 and run from coarse to fine, so range n takes currents[n - 1].
    // The combo box indexes checked below count from 0, one less than the range number.
    const double currents[] = {2.0, 0.2, 0.02, 0.002};
    for (int n = 1; n <= 4; ++n) {
        config.currentRange(n).FullScale = currents[n - 1];
        config.currentRange(n).SweepRateMax = currents[n - 1];
        config.currentRange(n).SweepRateMin = currents[n - 1] * 1e-6;
    }
    return config;
}

EditorFields defaults()
{
    EditorFields fields;
    SetTemplateDefaults(fields);
    return fields;
}

// Converts the fields against the same model, with a dot as decimal separator. A failed conversion
// fails the test but yields default parameters, so the caller's later checks still run instead of
// dereferencing an error.
ModeParameters written(const EditorFields &fields)
{
    Result<ModeParameters> parameters = fieldsToParameters(fields, model(), '.', 0.0, 0.0);
    EXPECT_TRUE(parameters) << parameters.message();
    return parameters ? *parameters : ModeParameters{};
}

TEST(CyclerTemplateTest, GalvanostaticChargeAndDischarge)
{
    const instrument::DeviceConfig config = model();
    CyclerFrame forward{true, 100.0, 0, 4200.0, 1, 3600.0, true, 0.0, false, 0.0};
    CyclerFrame reverse{true, -100.0, 1, 2500.0, 1, 3600.0, false, 0.0, true, 30.0};
    // The check edits the frame itself, so cyclerStep below sees the corrected pause of 1, not the
    // typed 0.
    const CyclerCorrections forwardFix = checkCyclerFrame(forward, config);
    EXPECT_TRUE(forwardFix.ocpBeforeTime) << "a ticked time of 0 becomes 1";
    EXPECT_TRUE(forwardFix.value == false && forwardFix.endValue == false);
    const CyclerCorrections reverseFix = checkCyclerFrame(reverse, config);
    EXPECT_FALSE(reverseFix.ocpAfterTime || reverseFix.timeLimit);

    const GeneratedStep one = cyclerStep(forward, 1, defaults(), config, '.');
    // Step 2 starts from the fields of step 1, so ComboBox25 has to be set for both steps;
    // otherwise the 0 of step 1 would carry over.
    const GeneratedStep two = cyclerStep(reverse, 2, one.fields, config, '.');
    EXPECT_EQ(one.fields.ComboBox25, 0) << "step 1 ranges by hand";
    EXPECT_EQ(two.fields.ComboBox25, 1);
    EXPECT_EQ(one.fields.Edit29, "0");
    EXPECT_EQ(one.fields.Edit30, "1");
    EXPECT_EQ(two.fields.Edit31, "29");
    EXPECT_EQ(one.fields.ComboBox2, 1) << "200 mA is the finest range that holds 100 mA";

    const ModeParameters p1 = written(one.fields);
    EXPECT_EQ(p1.kind, ModeKind::Stationary);
    EXPECT_EQ(p1.control, ControlKind::Galvanostat);
    // 100 mA is stored as 0.1 A, and index 1 of ComboBox2 becomes current range 2.
    EXPECT_DOUBLE_EQ(p1.stationary.setValue, 0.1);
    EXPECT_DOUBLE_EQ(p1.stationary.workTime, 3600.0);
    EXPECT_EQ(p1.currentRange, 2);
    const ModeParameters p2 = written(two.fields);
    EXPECT_DOUBLE_EQ(p2.stationary.setValue, -0.1);

    const CyclerWarnings none = cyclerWarnings(forward, reverse);
    EXPECT_FALSE(
            none.sameSign || none.sameDirection || none.forwardCondition || none.reverseCondition);
    reverse.value = 50.0;
    reverse.condition = 0;
    const CyclerWarnings both = cyclerWarnings(forward, reverse);
    EXPECT_TRUE(both.sameSign);
    EXPECT_TRUE(both.sameDirection);
}

TEST(CyclerTemplateTest, PotentiostaticReverseEndsOnTheTypedCurrent)
{
    const instrument::DeviceConfig config = model();
    // Three values are out of bounds at once: 20000 mV against the 10 V range, -5000 mA against
    // the 2 A range, and a time limit of 1e12. Each is cut to its bound, and the end current keeps
    // its sign.
    CyclerFrame reverse{false, 20000.0, 1, -5000.0, 1, 1e12, false, 0.0, false, 0.0};
    const CyclerCorrections fix = checkCyclerFrame(reverse, config);
    EXPECT_TRUE(fix.value);
    EXPECT_DOUBLE_EQ(reverse.value, 10000.0);
    EXPECT_TRUE(fix.timeLimit);
    EXPECT_DOUBLE_EQ(reverse.timeLimit, MaxModeDuration);
    EXPECT_TRUE(fix.endValue) << "-5 A is beyond the coarsest current range";
    EXPECT_DOUBLE_EQ(reverse.endValue, -2000.0);
    const GeneratedStep step = cyclerStep(reverse, 2, defaults(), config, '.');
    EXPECT_TRUE(step.fields.CheckBox4);
    EXPECT_FALSE(step.fields.CheckBox5);
    EXPECT_EQ(step.fields.Edit5, "-2000");
    EXPECT_EQ(step.fields.ComboBox8, 1);
    EXPECT_EQ(step.fields.ComboBox1, 0);
    EXPECT_EQ(step.fields.ComboBox2, 2) << "the middle current range";
    EXPECT_TRUE(step.rangeMessage.empty());
}

TEST(ScanRateTemplateTest, RatesInGeometricProgression)
{
    // Neighbouring rates differ by the factor (10 / 100)^(1/2), about 0.316, so the middle one is
    // 31.6; both end rates belong to the series.
    const std::vector<double> rates = scanRateSeries(100.0, 10.0, 3);
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_DOUBLE_EQ(rates[0], 100.0);
    EXPECT_NEAR(rates[1], 31.6227766017, 1e-9);
    EXPECT_NEAR(rates[2], 10.0, 1e-12);

    const instrument::DeviceConfig config = model();
    // The limits are typed the wrong way round and get swapped, the negative rate loses its sign,
    // a single rate is raised to 2, and 5000 idle cycles are cut to 1000.
    ScanRateInput input{false, 50.0, -5.0, 0.0, -200.0, 300.0, 1, 5000};
    const ScanRateCorrections fix = checkScanRate(input, config);
    EXPECT_TRUE(fix.lastRate && fix.maximum && fix.minimum && fix.rates && fix.idleCycles);
    EXPECT_FALSE(fix.firstRate || fix.start);
    EXPECT_DOUBLE_EQ(input.lastRate, 5.0);
    EXPECT_DOUBLE_EQ(input.maximum, 300.0);
    EXPECT_DOUBLE_EQ(input.minimum, -200.0);
    EXPECT_EQ(input.rates, 2);
    EXPECT_EQ(input.idleCycles, 1000);

    input.rates = 3;
    const std::vector<GeneratedStep> steps = scanRateSteps(input, defaults(), config, '.');
    ASSERT_EQ(steps.size(), 3u);
    const ModeParameters middle = written(steps[1].fields);
    EXPECT_EQ(middle.kind, ModeKind::CyclicSweep);
    // The middle rate is the geometric mean, sqrt(50 x 5) = 15.81 mV/s, stored in V/s.
    EXPECT_NEAR(middle.cyclicSweep.sweepRate, 0.0158113883, 1e-10);
    EXPECT_DOUBLE_EQ(middle.cyclicSweep.upperLimit, 0.3);
    EXPECT_DOUBLE_EQ(middle.cyclicSweep.lowerLimit, -0.2);
    EXPECT_EQ(middle.potentialRange, 2) << "1 V holds 300 mV";
    EXPECT_EQ(steps[2].fields.Edit33, "1000");
    EXPECT_EQ(steps[0].fields.Edit18, "50");
}

TEST(ScanRateTemplateTest, CurrentSweepTakesTheRangeOfItsLargestValue)
{
    const instrument::DeviceConfig config = model();
    ScanRateInput input{true, 0.0, 1.0, 0.0, 15.0, -15.0, 2, 0};
    const ScanRateCorrections fix = checkScanRate(input, config);
    EXPECT_TRUE(fix.firstRate) << "0 is raised to the range's slowest rate";
    // Limits of 15 mA select the 20 mA range, whose slowest rate of 2e-8 A/s is 2e-5 mA/s.
    EXPECT_DOUBLE_EQ(input.firstRate, 0.02 * 1e-6 * 1000.0);
    const std::vector<GeneratedStep> steps = scanRateSteps(input, defaults(), config, '.');
    EXPECT_EQ(steps[0].fields.ComboBox2, 2) << "20 mA holds 15 mA";
    EXPECT_EQ(steps[0].fields.ComboBox25, 0);

    // 5000 mA exceeds the 2 A range. The input is not checked again, so scanRateSteps has to
    // report it; it still returns a step, on the coarsest range.
    input.maximum = 5000.0;
    const std::vector<GeneratedStep> large = scanRateSteps(input, defaults(), config, '.');
    EXPECT_EQ(large[0].rangeMessage, "Задан слишком большой ток!");
    EXPECT_EQ(large[0].fields.ComboBox2, 0);
}

} // namespace
