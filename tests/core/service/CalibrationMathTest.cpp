#include "core/service/CalibrationMath.h"

#include "core/service/TwoRcModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ovalis;
using namespace ovalis::service;

TEST(CalibrationMath, ZeroCorrectionRunsOppositeWaysInTheTwoFamilies)
{
    // Family 1: a higher code raises the count, so a count 40 above the offset asks 40 more.
    EXPECT_EQ(zeroDacCorrection(BlockForm::Channel240, 32768, 32000, 32040), 32808);
    EXPECT_EQ(zeroDacCorrection(BlockForm::Instrument500, 32768, 32000, 32040), 32728);
}

TEST(CalibrationMath, GainsAgainstHandComputedValues)
{
    // 320 µV over 8000 counts: 1e4 x 320e-6 x 1e6 / 8000 = 400, and / 16000 = 200.
    EXPECT_EQ(*potentialGains(320e-6, 40000, 32000), (GainPair{400, 200}));
    EXPECT_EQ(*potentialGains(320e-6, 24000, 32000), (GainPair{400, 200}));
    // 1 mA over 5000 counts on range 1: 2e5 pA per count, / 10 = 20000; step 5000 the same.
    EXPECT_EQ(*currentGains(1, 1e-3, 37000, 32000), (GainPair{20000, 20000}));
    // Range 4 keeps a x 100; the DAC uses the step of 20000.
    EXPECT_EQ(*currentGains(4, 1e-3, 37000, 32000), (GainPair{20'000'000, 5'000'000}));
    // Ties go to the even neighbour: 2.5 counts -> 2.
    EXPECT_EQ(currentGains(2, 2.5e-12, 32001, 32000)->Adc, 2);
    EXPECT_EQ(currentGainStep(1), 5000);
    EXPECT_EQ(currentGainStep(2), 20000);
    EXPECT_FALSE(potentialGains(1.0, 32000, 32000).ok());
    EXPECT_FALSE(currentGains(3, 1e-3, 100, 100).ok());
}

TEST(CalibrationMath, StepsTrackBarsAndPrefixes)
{
    EXPECT_EQ(*gainStepDown(3200, 1100), 3520);
    EXPECT_EQ(*gainStepUp(3520, 1100), 3200);
    EXPECT_FALSE(gainStepUp(3200, 0).ok());
    EXPECT_EQ(trackBarFromShiftOffset(32768), 750);
    EXPECT_EQ(trackBarFromBackupOffset(2048), 750);
    EXPECT_EQ(shiftOffsetFromTrackBar(750), 32768);
    EXPECT_EQ(referencePrefixDivisor(0), 1.0);
    EXPECT_EQ(referencePrefixDivisor(2), 1e6);
    EXPECT_EQ(correctionVariant(3, 2), 1);
    EXPECT_EQ(correctionVariant(2, 2), 2);
}

TEST(CalibrationMath, RangeScaleUsesTheDivisorItTests)
{
    instrument::DeviceConstants c;
    instrument::DeviceConfig config;
    c.Channel[1].PotentialAdcGain[2] = 1000;
    c.Channel[1].PotentialAdcGain[4] = 3000;
    c.Channel[1].CurrentAdcGain[3] = 500;
    config.ChassisTypeCode = 7;
    EXPECT_DOUBLE_EQ(rangeScale(c, config, 2, 3), 1000.0 / 500.0 * 1e3);
    config.ChassisTypeCode = 25;
    EXPECT_DOUBLE_EQ(rangeScale(c, config, 2, 3), 3000.0 / 500.0 * 1e3);
    EXPECT_DOUBLE_EQ(rangeScale(c, config, 1, 3), 2.0 * 3000.0 / 500.0 * 1e3);
    // A zero ADC current gain gives the plain decade even though the DAC gain is set.
    c.Channel[1].CurrentDacGain[5] = 77;
    EXPECT_DOUBLE_EQ(rangeScale(c, config, 2, 5), 1e5);
}

TEST(CalibrationMath, SweepFrequencies)
{
    auto f = sweepFrequencies(100e3, 1.3);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f->size(), 27u);
    EXPECT_EQ(f->front(), 100e3);
    EXPECT_NEAR((*f)[1], 100e3 / 1.3, 1e-9);
    EXPECT_GT(f->back(), 100.0);
    EXPECT_LE(f->back() / 1.3, 100.0);
    EXPECT_TRUE(sweepFrequencies(99.0, 1.3)->empty());
    EXPECT_EQ(
            sweepFrequencies(1e9, 1.0001)->size(), static_cast<std::size_t>(TestSpectrumMaxPoints));
    EXPECT_FALSE(sweepFrequencies(1e5, 1.0).ok());
    EXPECT_FALSE(sweepFrequencies(1e5, 0.5).ok());
}

TEST(TwoRcModel, TwoParallelRcPairsInSeries)
{
    // R = 1 kΩ, C = 1 µF at f = 1000/6.283 Hz: ω = 1000, ωRC = 1, so Z = 500 - j500.
    const double f[] = {1000.0 / 6.283};
    auto one = modelSpectrum(f, 1000.0, 1e-6, 0.0, 0.0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].Re, 500.0, 1e-9);
    EXPECT_NEAR(one[0].Im, 500.0, 1e-9);
    // A second pair without capacitance adds its resistance only.
    auto two = modelSpectrum(f, 1000.0, 1e-6, 250.0, 0.0);
    EXPECT_NEAR(two[0].Re, 750.0, 1e-9);
    EXPECT_NEAR(two[0].Im, 500.0, 1e-9);
    EXPECT_EQ(resistanceUnitFactor("КОм"), 1e3);
    EXPECT_EQ(resistanceUnitFactor("мОм"), 1e-3);
    EXPECT_EQ(capacitanceUnitFactor("пФ"), 1e-12);
}
