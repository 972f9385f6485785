/*
 * Checks the calculations behind the manual check, the verification and the idle state of the
 * service functions. A typed value and its unit index become a set value in microvolts or
 * picoamperes inside a frame, and measured volts and amperes are scaled back to the chosen units.
 * The functions share no state here; each result follows from the arguments and, for verification,
 * from the configuration.
 */
#include "core/service/ServiceChecks.h"

#include "core/service/ServiceFixture.h"

#include <gtest/gtest.h>

using namespace ovalis;
using namespace ovalis::service;

TEST(ServiceChecks, UnitFactorsAndTheChannelUnderTest)
{
    EXPECT_DOUBLE_EQ(unitFactor(0), 1.0);
    EXPECT_DOUBLE_EQ(unitFactor(1), 1e3);
    EXPECT_DOUBLE_EQ(unitFactor(4), 1e12);

    struct Case
    {
        // With no button chosen (0) the first channel is used, and button 5 on a one-channel
        // instrument also gives channel 1.
        int button, channels, expected;
    } cases[] = {{3, 8, 3}, {0, 8, 1}, {5, 1, 1}, {8, 8, 8}, {0, 1, 1}};

    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " of " << c.channels);
        EXPECT_EQ(chooseServiceChannel(c.button, c.channels), c.expected);
    }
}

TEST(ServiceChecks, ManualCheckSendsMicrovoltsOrPicoamperes)
{
    // 5 mA is 0.005 A, times 1e12 gives 5e9 pA; 250 mV is 0.25 V, times 1e6 gives 250000 µV.
    EXPECT_DOUBLE_EQ(manualCheckSetValue(5.0, CheckKind::Current, 1), 5e9);
    EXPECT_DOUBLE_EQ(manualCheckSetValue(250.0, CheckKind::Potential, 1), 250000.0);
    EXPECT_DOUBLE_EQ(manualCheckSetValue(-1.5, CheckKind::Potential, 0), -1.5e6);

    auto frame = manualCheckFrame(3, 2, CheckKind::Current, 5e9, true, 2);
    EXPECT_EQ(frame.CurrentRange, 3);
    EXPECT_EQ(frame.PotentialRange, 2);
    EXPECT_EQ(frame.ControlKind, 1);
    EXPECT_EQ(frame.ExternalCell, 1);
    EXPECT_EQ(frame.CellOn, 1);
    EXPECT_EQ(frame.PhysicalValueFlag, 1);
    EXPECT_EQ(frame.Equivalent, 2);
    EXPECT_TRUE(checkSendable(frame).ok());
    // The same frame is refused once its value is too large to send.
    frame.Value = 1e30;
    EXPECT_FALSE(checkSendable(frame).ok());
}

TEST(ServiceChecks, ManualReadoutsInTheChosenUnits)
{
    auto r = manualCheckReadouts(0.5, 0.001, 1, 2);
    EXPECT_DOUBLE_EQ(r.Potential, 500.0);
    EXPECT_DOUBLE_EQ(r.Current, 1000.0);
    EXPECT_DOUBLE_EQ(r.Resistance, 500.0);
    // With no current the resistance cannot be computed, so a fixed 99999 stands in for the
    // division by zero. The potential is rounded to three decimals.
    EXPECT_DOUBLE_EQ(manualCheckReadouts(1.2345678, 0.0, 0, 1).Resistance, 99999.0);
    EXPECT_DOUBLE_EQ(manualCheckReadouts(1.2345678, 0.0, 0, 1).Potential, 1.235);
}

TEST(ServiceChecks, VerificationClampsToTheRangeAndShowsTheClampedValue)
{
    instrument::DeviceConfig config = test::serviceConfig();
    // Range 4 becomes the last one and gets a full scale of 2 mA in place of the fixture's 1 mA.
    config.CurrentRangeCount = 4;
    config.currentRange(4).FullScale = 0.002;

    struct Case
    {
        CheckKind mode;
        int range;
        double typed;
        int item;
        // The shown value stays in the typed unit: -3000 mV on the 2 V range is cut to -2000 mV
        // and sent as -2e6 µV.
        double shown, sent;
    } cases[] = {
            {CheckKind::Potential, 1, 20.0, 0, 10.0, 10e6}, // 10 V range, "20 В"
            {CheckKind::Potential, 2, 1500.0, 1, 1500.0, 1.5e6}, // inside 2 V
            {CheckKind::Potential, 2, -3000.0, 1, -2000.0, -2e6},
            {CheckKind::Current, 4, -5.0, 1, -2.0, -2e9}, // -5 мА on 2 мА
            {CheckKind::Current, 4, 1500.0, 2, 1500.0, 1.5e9}, // мкА
            {CheckKind::Current, 4, 700.0, 3, 700.0, 7e5}, // нА
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " item " << c.item);
        auto setting = verificationSetting(config, c.mode, c.range, c.typed, c.item);
        ASSERT_TRUE(setting.ok()) << setting.message();
        EXPECT_NEAR(setting->ShownValue, c.shown, 1e-9 * std::abs(c.shown));
        EXPECT_NEAR(setting->Frame.Value, c.sent, 1e-6 * std::abs(c.sent));
        EXPECT_EQ(setting->Frame.ExternalCell, 1);
        EXPECT_EQ(setting->Frame.Equivalent, 0);
        EXPECT_EQ(setting->Frame.ControlKind, static_cast<int>(c.mode));
        // The quantity that is not being verified stays on its range 1.
        EXPECT_EQ(setting->Frame.CurrentRange, c.mode == CheckKind::Current ? c.range : 1);
        EXPECT_EQ(setting->Frame.PotentialRange, c.mode == CheckKind::Potential ? c.range : 1);
    }
    EXPECT_FALSE(verificationSetting(config, CheckKind::Potential, 0, 1.0, 0).ok());
    // Range 5 still has its data in the configuration, but the count of 4 excludes it.
    EXPECT_FALSE(verificationSetting(config, CheckKind::Current, 5, 1.0, 0).ok());
    EXPECT_DOUBLE_EQ(verificationReadoutFactor(3), 1e9);
}

TEST(ServiceChecks, IdleSwitchesTheCellOffOnTheSecondCurrentRange)
{
    // An argument of 9 gives current range 2 and an argument of 1 gives range 1, so the range
    // never exceeds the argument in these cases.
    auto idle = idleFrame(9);
    EXPECT_EQ(idle.CurrentRange, 2);
    EXPECT_EQ(idle.PotentialRange, 1);
    EXPECT_EQ(idle.CellOn, 0);
    EXPECT_EQ(idle.ExternalCell, 0);
    EXPECT_EQ(idle.PhysicalValueFlag, 1);
    EXPECT_EQ(idle.Equivalent, 1);
    EXPECT_EQ(idleFrame(1).CurrentRange, 1);
}
