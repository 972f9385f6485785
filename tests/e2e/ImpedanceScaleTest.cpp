#include "InstrumentRig.h"
#include "QuietModelWindows.h"
#include "core/catalogue/ModelCatalogue.h"
#include "core/device/Analyser.h"
#include "core/device/LiveDataStore.h"
#include "core/device/RecordDecoder.h"
#include "core/device/SchedulerBlocks.h"
#include "core/instrument/DeviceConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace ovalis;

namespace {

/// Stands in for the main window while a model loads: the analyser's correction variant goes
/// where the window puts it, and the serial number is the one read with the constants.
class ModelWindow : public test::QuietModelWindows
{
public:
    ModelWindow(device::Analyser &analyser, const instrument::DeviceConstants &constants)
        : m_analyser(analyser),
          m_constants(constants)
    { }

    void setAnalyserVariant(std::int32_t variant) override
    {
        m_analyser.AnalyserVariant.store(variant);
    }

    std::int32_t instrumentSerialNumber() const override { return m_constants.SerialNumberWord; }

private:
    device::Analyser &m_analyser;
    const instrument::DeviceConstants &m_constants;
};

/// Gives every pair of ranges a calibration pair of its own (a reference value A and a
/// parasitic value B of a few pF or nH), so that a pair read for the wrong ranges shows.
void calibrateAnalyser(sim::Instrument &instrument)
{
    instrument.update(1, [](sim::SimChannel &c) {
        for (int p = 1; p <= 4; ++p) {
            for (int r = 1; r <= 9; ++r) {
                const std::size_t first =
                        4 * static_cast<std::size_t>(41 + 18 * (p - 1) + 2 * (r - 1));
                const std::uint32_t a =
                        1'000'000'000u + 150u + 40u * unsigned(p) + 7u * unsigned(r);
                const std::uint32_t b = 1'000'000'000u + 60u + 30u * unsigned(p) + 5u * unsigned(r);
                for (int i = 0; i < 4; ++i) {
                    const int shift = 8 * (3 - i);
                    c.Constants[first + std::size_t(i)] = static_cast<std::uint8_t>(a >> shift);
                    c.Constants[first + 4 + std::size_t(i)] = static_cast<std::uint8_t>(b >> shift);
                }
            }
        }
    });
}

/// The records of one impedance step on ranges p and c from 100 kHz down to 1 Hz, as the
/// instrument writes them with its constants.
std::vector<std::uint8_t> impedanceStep(sim::Instrument &instrument, std::int32_t chassisTypeCode,
        const sim::Cell &cell, int p, int c)
{
    sim::StepProgram step;
    step.Step = 1;
    step.ModeKind = 8;
    step.PotentialRange = static_cast<std::uint8_t>(p);
    step.CurrentRange = static_cast<std::uint8_t>(c);
    step.PeriodMs = 100;
    step.FrequencyStart = 1e5;
    step.FrequencyEnd = 1.0;
    step.FrequencyCount = 11;
    sim::RunRow row;
    row.Steps = {step};
    sim::JobRun run({row}, cell, false, std::nullopt,
            sim::AnalyserEncoding(chassisTypeCode, instrument.channel(1).Constants));
    std::vector<std::uint8_t> records;
    run.advance(1e7, records);
    EXPECT_TRUE(run.finished());
    return records;
}

} // namespace

TEST(ImpedanceScale, EveryModelWithAnAnalyserSavesItsCellOnEveryRange)
{
    struct Model
    {
        std::uint8_t code;
        std::optional<std::int32_t> serial;
    };

    // Serial number 23 of two models has its analyser's scale trimmed.
    const std::vector<Model> models{{4, {}}, {18, {}}, {18, 23}, {25, {}}, {9, {}}, {19, {}},
            {27, {}}, {27, 23}, {30, {}}, {12, {}}, {10, {}}, {20, {}}};
    const sim::Cell cell{1000.0, 10e-6};
    for (const Model &model : models) {
        SCOPED_TRACE("type " + std::to_string(model.code) + ", serial "
                + std::to_string(model.serial.value_or(-1)));
        sim::InstrumentSetup setup = sim::InstrumentSetup::oneChannel(model.code);
        setup.SerialNumber = model.serial;
        test::InstrumentRig rig(setup);
        rig.instrument.calibrate();
        calibrateAnalyser(rig.instrument);
        // The connection's part: the constants over the link, then the model they select.
        device::Analyser analyser(rig.link);
        ASSERT_EQ(rig.commands.ReadDeviceConstants(), 0);
        ASSERT_EQ(rig.config.ImpedanceModulePresent, 1);
        ModelWindow window(analyser, rig.constants);
        catalogue::ModelCatalogue catalogue(rig.config, rig.state, window);
        ASSERT_TRUE(catalogue.SelectModelByChassisCode().has_value());
        ASSERT_GT(rig.config.ImpedanceRangeCount, 0);

        for (int p = 1; p <= rig.config.PotentialRangeCount; ++p) {
            for (int c = 1; c <= rig.config.ImpedanceRangeCount; ++c) {
                SCOPED_TRACE("ranges " + std::to_string(p) + ", " + std::to_string(c));
                device::LiveDataStore store;
                device::SchedulerBlocks blocks;
                device::RecordDecoder decoder(
                        store, rig.state, rig.config, rig.constants, analyser, blocks);
                store.ClearChannelData(1, rig.state);
                decoder.DecodeDataRecords(1, impedanceStep(rig.instrument, model.code, cell, p, c));
                const device::StepData step = store.step(1, 1, 1);
                ASSERT_EQ(step.AcPointCount, 11);
                for (std::int32_t k = 1; k <= step.AcPointCount; ++k) {
                    const device::AcPoint point = *step.acPoint(k);
                    const auto f = static_cast<double>(point.F);
                    const double w = 2.0 * std::numbers::pi * f;
                    const std::complex<double> z = cell.Resistance
                            / std::complex<double>(1.0, w * cell.Resistance * cell.Capacitance);
                    // The components are whole numbers of up to 9e8, the store keeps floats.
                    EXPECT_NEAR(static_cast<double>(point.Re), z.real(), 1e-4 * std::abs(z))
                            << f << " Hz";
                    EXPECT_NEAR(static_cast<double>(point.Im), z.imag(), 1e-4 * std::abs(z))
                            << f << " Hz";
                }
            }
        }
    }
}
