/*
 * Drives the analyser commands over a real link to a simulated instrument on a terminal and
 * compares both ends: the bytes the model received and the values decoded from its replies. A
 * command returns the number of errors, and its results are read afterwards from readings(),
 * status() or sineSamples(). The shared LinkUp flag gates the commands, so the fixture opens the
 * port and sets the flag before a test sends anything.
 */
#include "core/device/Analyser.h"

#include "AnalyserModel.h"
#include "Simulator.h"
#include "core/device/Link.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>

using namespace ovalis;
using device::Analyser;

namespace {

/// The analyser commands over a link opened on the simulator's terminal, link up.
class AnalyserFixture : public ::testing::Test
{
protected:
    // The handlers are installed and the port variable is set before OpenPort, which opens the
    // simulator's terminal as port 1. LinkUp is then set by hand, because no command is sent while
    // it is 0.
    void SetUp() override
    {
        model.install(sim);
        ::setenv("OVALIS_PORTS", sim.portPath().c_str(), 1);
        config.BaudMultiplier = 8;
        link.OpenPort(1);
        state.LinkUp = 1;
    }

    // The variable belongs to the whole process and would otherwise outlive this test.
    void TearDown() override { ::unsetenv("OVALIS_PORTS"); }

    /// Sets the analyser to `hertz` so that its results carry that frequency.
    void tuneTo(double hertz)
    {
        device::AnalyserSetup setup;
        setup.SineOn = 1;
        setup.Frequency = hertz;
        ASSERT_EQ(analyser.SendAnalyserSetup(setup), 0);
    }

    device::SharedState state;
    instrument::DeviceConfig config;
    // Built from the state and config above it, and used by the analyser below it, so the
    // declaration order matters.
    device::Link link{state, config};
    Analyser analyser{link};
    sim::AnalyserModel model;
    // Last, so that it stops serving before anything its handlers use is destroyed.
    sim::Simulator sim;
};

/// What the analyser measures on the model's cell: V = amplitude, I = V / Z, each rounded.
device::AnalyserReadings expectedReadings(const sim::AnalyserModel::Cell &cell, double hertz)
{
    // For 123456 across 250 - 4000i the current is 1.92 + 30.74i, which is expected as 2 and 31.
    std::complex<double> current = cell.VoltageAmplitude / cell.Impedance;
    return {cell.VoltageAmplitude, 0.0, std::nearbyint(current.real()),
            std::nearbyint(current.imag()), hertz, 0.0};
}

} // namespace

TEST_F(AnalyserFixture, SetupValuesAndTriggerReachTheInstrument)
{
    device::AnalyserSetup setup{9, 1, 1, 1000.0, -120, 340, 2};
    EXPECT_EQ(analyser.SendAnalyserSetup(setup), 0);
    EXPECT_EQ(analyser.SendValuePair(-5, 7), 0);
    EXPECT_EQ(analyser.TriggerAnalyser(), 0);

    ASSERT_EQ(model.setupFrames().size(), 1U);
    // The frequency comes first as 8 bytes, high byte first, in millionths of a hertz: 1000 Hz is
    // 1e9, or 3B 9A CA 00. The two signed values are sent with 5000 added: -120 becomes 4880 (13
    // 10) and 340 becomes 5340 (14 DC).
    EXPECT_EQ(model.setupFrames()[0],
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00, 9, 1, 1, 0x13, 0x10,
                    0x14, 0xDC, 2, 0, 0, 0, 0}));
    ASSERT_EQ(model.valueFrames().size(), 1U);
    // 999 999 995 and 1 000 000 007.
    EXPECT_EQ(model.valueFrames()[0],
            (std::vector<std::uint8_t>{0x3B, 0x9A, 0xC9, 0xFB, 0x3B, 0x9A, 0xCA, 0x07, 0, 0}));
    EXPECT_EQ(model.triggerCount(), 1);
    EXPECT_EQ(sim.commands(), (std::vector<std::uint8_t>{45, 46, 48}));
}

TEST_F(AnalyserFixture, ResultAndProgressAreDecoded)
{
    sim::AnalyserModel::Cell cell;
    cell.Impedance = {250.0, -4000.0};
    cell.VoltageAmplitude = 123'456.0;
    model.setCell(cell);
    // The model lists ADC 7 before gain 3, while AnalyserStatus starts with the gain, so a swap in
    // decoding would show. The last number is the working frequency scaled by 1e12: 2.5e15 is 2500
    // Hz.
    model.setProgress({7, 3, 4, 12, 5, 40, 2'500'000'000'000'000ULL});
    tuneTo(0.05);

    ASSERT_EQ(analyser.ReadImpedanceResult(), 0);
    EXPECT_EQ(analyser.readings(), expectedReadings(cell, 0.05));
    EXPECT_EQ(analyser.status(), device::AnalyserStatus{}) << "the result carries no progress";

    ASSERT_EQ(analyser.ReadImpedanceInfo(), 0);
    device::AnalyserReadings withWorking = expectedReadings(cell, 0.05);
    withWorking.WorkingFrequency = 2500.0;
    EXPECT_EQ(analyser.readings(), withWorking);
    EXPECT_EQ(analyser.status(), (device::AnalyserStatus{3, 7, 4, 12, 5, 40}));

    // Clears the result frequency only; the working frequency has to survive.
    analyser.clearResultFrequency();
    analyser.resetStatus();
    EXPECT_EQ(analyser.readings().Frequency, 0.0);
    EXPECT_EQ(analyser.readings().WorkingFrequency, 2500.0);
    EXPECT_EQ(analyser.status(), device::AnalyserStatus{});
}

TEST_F(AnalyserFixture, ImpedanceOfTheCellComesBackThroughTheCorrection)
{
    sim::AnalyserModel::Cell cell;
    cell.Impedance = {1000.0, -500.0};
    model.setCell(cell);
    tuneTo(1000.0);
    ASSERT_EQ(analyser.ReadImpedanceResult(), 0);
    device::AnalyserReadings r = analyser.readings();
    // The correction takes voltage and current of one phase together, unlike the readings, which
    // keep both voltages first. The last two fields receive the corrected impedance.
    device::ImpedanceCorrection area{
            r.VoltageInPhase, r.CurrentInPhase, r.VoltageQuadrature, r.CurrentQuadrature, 0.0, 0.0};
    // Variant 2 without calibration is k V / I: the cell's impedance scaled by k.
    device::CorrectImpedance(2, 0.0, 0.0, 10.0, r.Frequency, 18, area);
    EXPECT_NEAR(area.CorrectedRe, 10'000.0, 1e-6);
    EXPECT_NEAR(area.CorrectedIm, -5'000.0, 1e-6);
}

TEST_F(AnalyserFixture, SamplesAreDecodedFromTheirHalves)
{
    model.setProgress({7, 3, 1, 0, 0, 0, 0});

    struct Case
    {
        const char *name;
        std::int32_t (Analyser::*command)();
        std::uint8_t commandByte;
    };

    for (Case c : {Case{"sample", &Analyser::ReadSineSamples, 47},
                 Case{"fetch", &Analyser::FetchSineSamples, 50}}) {
        SCOPED_TRACE(c.name);
        sim.clearReceived();
        // Clearing the old status proves that gain and ADC come from the reply to this very
        // command.
        analyser.resetStatus();
        ASSERT_EQ((analyser.*c.command)(), 0);
        device::SineSamples samples = analyser.sineSamples();
        auto first = model.firstCodes();
        auto second = model.secondCodes();
        for (std::size_t i = 0; i < device::SineSamples::Count; ++i) {
            ASSERT_EQ(samples.First[i], first[i]) << i;
            ASSERT_EQ(samples.Second[i], second[i]) << i;
        }
        EXPECT_EQ(analyser.status().Gain, 3);
        EXPECT_EQ(analyser.status().Adc, 7);
        EXPECT_EQ(sim.commands(), std::vector<std::uint8_t>{c.commandByte});
    }
}

TEST_F(AnalyserFixture, BadRepliesCountAsErrors)
{
    tuneTo(1000.0);
    ASSERT_EQ(analyser.ReadImpedanceResult(), 0);
    device::AnalyserReadings before = analyser.readings();
    // A different cell makes a wrongly stored result visible, since it could not equal the earlier
    // readings.
    model.setCell({{10.0, 0.0}, 1000.0, 1000, 600});

    // A result with a wrong checksum is not stored.
    sim.injectFault(sim::Fault::WrongChecksum);
    EXPECT_EQ(analyser.ReadImpedanceResult(), 1);
    EXPECT_EQ(analyser.readings(), before);
    // The fault affects one reply, so it is injected again for each command.
    sim.injectFault(sim::Fault::WrongChecksum);
    EXPECT_EQ(analyser.ReadImpedanceInfo(), 1);
    EXPECT_EQ(analyser.readings(), before);

    // Samples are shown whatever the reply was: a wrong checksum still decodes them.
    sim.injectFault(sim::Fault::WrongChecksum);
    EXPECT_EQ(analyser.ReadSineSamples(), 1);
    EXPECT_EQ(analyser.sineSamples().First[0], model.firstCodes()[0]);

    // A set-up that has no frame is refused before anything is sent.
    sim.clearReceived();
    device::AnalyserSetup bad;
    // A negative frequency cannot be put into a frame. The call still counts one error and logs
    // the reason, although nothing goes out.
    bad.Frequency = -1.0;
    EXPECT_EQ(analyser.SendAnalyserSetup(bad), 1);
    EXPECT_TRUE(sim.received().empty());
    auto lines = state.Log.drain();
    ASSERT_FALSE(lines.empty());
    // Searching from position 0 tests for a prefix, as the reason that follows is not fixed here.
    EXPECT_EQ(lines.back().Text.rfind("Настройка анализатора не отправлена: ", 0), 0U);
}

TEST_F(AnalyserFixture, NothingIsSentWhileTheLinkIsDown)
{
    state.LinkUp = 0;
    sim.clearReceived();
    // A command skipped because the link is down returns 0, so the return value alone does not
    // tell that data arrived.
    EXPECT_EQ(analyser.SendAnalyserSetup({}), 0);
    EXPECT_EQ(analyser.SendValuePair(1, 2), 0);
    EXPECT_EQ(analyser.ReadSineSamples(), 0);
    EXPECT_EQ(analyser.TriggerAnalyser(), 0);
    EXPECT_EQ(analyser.ReadImpedanceResult(), 0);
    EXPECT_EQ(analyser.FetchSineSamples(), 0);
    EXPECT_EQ(analyser.ReadImpedanceInfo(), 0);
    EXPECT_TRUE(sim.received().empty());
    EXPECT_EQ(analyser.readings(), device::AnalyserReadings{});
}
