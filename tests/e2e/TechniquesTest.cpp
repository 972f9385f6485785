#include "ThreadRig.h"
#include "core/data/ChannelDataFileWriter.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/WorkProgramImage.h"
#include "core/instrument/ProtectiveLimits.h"
#include "core/techniques/EditorFile.h"
#include "core/techniques/ModeChecks.h"
#include "core/techniques/ModeParameterFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace ovalis;
using techniques::ControlKind;
using techniques::ModeKind;
using techniques::ModeParameters;
using techniques::ReferenceChoice;
using test::ThreadRig;

namespace {

/// The cell every technique runs on: its open-circuit potential tells a relative level from an
/// absolute one, and a current from the resistor alone.
const sim::Cell TestCell{1000.0, 10e-6, 0.05};

/// Instrument time runs this much faster than real time.
constexpr double RunSpeed = 4.0;

/// The point counts the editor forecast: a single count, or points per pulse times the pulses
/// stored, or the impedance and DC points.
struct ForecastPoints
{
    long long points = -1;
    long long perPulse = -1;
    long long pulses = -1;
    long long ac = -1;
    long long dc = -1;
};

/// Point k of a saved series (index 0 holds none).
double at(const std::vector<double> &series, int k)
{
    return series[static_cast<std::size_t>(k)];
}

ForecastPoints parsePoints(const std::string &text)
{
    ForecastPoints f;
    const std::string prefix = "Точек данных ";
    if (!text.starts_with(prefix))
        return f;
    const std::string rest = text.substr(prefix.size());
    if (rest.starts_with("AC: ")) {
        const auto comma = rest.find(", DC: ");
        f.ac = std::stoll(rest.substr(4, comma - 4));
        f.dc = std::stoll(rest.substr(comma + 6));
    } else if (const auto x = rest.find('x'); x != std::string::npos) {
        f.perPulse = std::stoll(rest.substr(0, x));
        f.pulses = std::stoll(rest.substr(x + 1));
    } else {
        f.points = std::stoll(rest);
    }
    return f;
}

/// A technique of `kind` with every option off: ranges 1 and 2 (1 µA per current code), manual
/// registration at `rate` points a second.
ModeParameters base(
        ModeKind kind, ControlKind control = ControlKind::Potentiostat, double rate = 100.0)
{
    ModeParameters p;
    p.kind = kind;
    p.control = control;
    p.potentialRange = 1;
    p.currentRange = 2;
    p.registrationRate = rate;
    p.finestAutoCurrentRange = 1;
    return p;
}

/// What one run left: the editor's forecast, the work program's file, the saved data and the
/// points the instrument wrote.
struct RunOutcome
{
    ForecastPoints forecast;
    ModeParameters written;
    data::OpenDataStore saved;
    std::vector<sim::WrittenPoint> points;
    std::vector<sim::WrittenStepEnd> ends;
};

/// The editor's road for `p` on channel ch: its fields, their forecast and the file "Применить"
/// writes; then the run through the device thread and the data file it is saved to.
void runTechnique(ThreadRig &rig, int ch, const ModeParameters &p, RunOutcome &outcome)
{
    rig.config.MaxRegistrationRate = 1000.0;
    rig.instrument.setCell(ch, TestCell);
    rig.instrument.setRunSpeed(RunSpeed);
    outcome.written = p;
    if (p.kind != ModeKind::AnalyticalPulse) {
        techniques::EditorFields start;
        start.ComboBox32 = 2; // seconds
        techniques::EditorFields fields =
                techniques::parametersToFields(p, start, rig.config, '.').fields;
        techniques::CheckContext context{
                rig.config, instrument::readProtectiveLimits(rig.folder / "CfgFiles" / "Def.txt")};
        const techniques::ForecastReport report = techniques::Forecast(fields, context);
        ASSERT_TRUE(report.estimated) << report.statusTexts[1];
        outcome.forecast = parsePoints(report.statusTexts[1]);
        auto applied = techniques::fieldsToParameters(
                fields, rig.config, '.', report.duration, report.memoryPercent);
        ASSERT_TRUE(applied) << applied.message();
        outcome.written = *applied;
    }
    const auto file = techniques::ModeParameterFile::modePath(rig.folder, p.kind);
    ASSERT_TRUE(techniques::ModeParameterFile::write(file, outcome.written));
    rig.jobs.update([&](techniques::JobState &job) {
        job.SelectedModeKind = static_cast<std::uint8_t>(p.kind);
        job.ProgrammerMode = 0;
        job.SchedulerMode = 0;
    });
    rig.startThread();
    ASSERT_TRUE(rig.post(ch, device::Action::StartWork));
    ASSERT_EQ(rig.waitFinished(), ch);

    data::ChannelSaveRequest request;
    request.SaveMode = 2; // a chosen name
    request.SavePath = (rig.folder / "Run").string();
    request.ProgramFolder = rig.folder.string();
    request.AutosaveFolder = rig.folder.string();
    request.ExperimentName = "Run";
    const data::ChannelSaveResult saved =
            data::SaveChannelDataFile(ch, request, rig.store, rig.config, rig.state.Log);
    ASSERT_TRUE(saved.Saved);
    ASSERT_TRUE(data::ReadDataFile(outcome.saved, saved.SaveName + ".vdf"));
    outcome.points = rig.instrument.writtenPoints(ch);
    outcome.ends = rig.instrument.stepEnds(ch);
}

const data::StepRecord &savedStep(const RunOutcome &run, int step, int cycle = 1)
{
    return run.saved.block(1).step(cycle, step);
}

/// Every saved point of a potentiostatic step draws what the cell draws at its potential, plus
/// what its capacitor takes while the potential moves; under current control the potential is
/// the one the current needs.
void expectCellAnswers(const data::StepRecord &step, ControlKind control)
{
    for (int k = 1; k <= step.DcCount; ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        if (control == ControlKind::Voltmeter) {
            EXPECT_NEAR(at(step.E, k), TestCell.OpenCircuit, 1e-4);
            EXPECT_EQ(at(step.I, k), 0.0);
        } else if (control == ControlKind::Galvanostat) {
            EXPECT_NEAR(at(step.E, k), TestCell.OpenCircuit + at(step.I, k) * TestCell.Resistance,
                    1.5e-4);
        } else {
            // The potential's way through the point: where it turns or jumps it has none, and
            // an end point knows only its one side.
            const double before = k > 1 ? at(step.E, k) - at(step.E, k - 1) : 0.0;
            const double after = k < step.DcCount ? at(step.E, k + 1) - at(step.E, k) : 0.0;
            double slope = 0.0;
            const bool evenly = k > 1 && k < step.DcCount
                    && std::abs(at(step.T, k + 1) - 2.0 * at(step.T, k) + at(step.T, k - 1)) < 1e-6;
            if (evenly && before * after > 0.0 && std::abs(before - after) < 2e-4)
                slope = (at(step.E, k + 1) - at(step.E, k - 1))
                        / (at(step.T, k + 1) - at(step.T, k - 1));
            else if (std::abs(before) > 1e-9 || std::abs(after) > 1e-9)
                continue;
            const double expected = (at(step.E, k) - TestCell.OpenCircuit) / TestCell.Resistance
                    + TestCell.Capacitance * slope;
            EXPECT_NEAR(at(step.I, k), expected, 3e-7);
        }
    }
}

/// A sweep's potential moves by its rate at every registration period and stays within its
/// limits; where it turns, it has reached the limit within one period's travel.
void expectSweep(const data::StepRecord &step, double rate, double period, double high, double low,
        bool turnsAtTop = true, bool turnsAtBottom = true)
{
    const double travel = rate * period;
    double top = -1e9;
    double bottom = 1e9;
    for (int k = 1; k <= step.DcCount; ++k) {
        top = std::max(top, at(step.E, k));
        bottom = std::min(bottom, at(step.E, k));
        EXPECT_LE(at(step.E, k), high + 1e-4);
        EXPECT_GE(at(step.E, k), low - 1e-4);
        if (k > 1) {
            const double move = std::abs(at(step.E, k) - at(step.E, k - 1));
            const double time = at(step.T, k) - at(step.T, k - 1);
            EXPECT_LE(move, rate * time + 2e-4) << k;
            const bool turning =
                    at(step.E, k) > high - travel - 1e-4 || at(step.E, k) < low + travel + 1e-4;
            if (!turning && std::abs(time - period) < 1e-9) {
                EXPECT_NEAR(move, travel, 2e-4) << k;
            }
        }
    }
    if (turnsAtTop) {
        EXPECT_GT(top, high - travel - 1e-4);
    }
    if (turnsAtBottom) {
        EXPECT_LT(bottom, low + travel + 1e-4);
    }
}

struct TechniqueCase
{
    std::string name;
    ModeParameters program;
    /// What the saved run must show besides the forecast's point count.
    std::function<void(const RunOutcome &)> check;
};

ModeParameters stationary(double value, double seconds, ControlKind control, int currentRange = 2)
{
    ModeParameters p = base(ModeKind::Stationary, control);
    p.currentRange = currentRange;
    p.stationary.setValue = value;
    p.stationary.workTime = seconds;
    return p;
}

std::vector<TechniqueCase> oneChannelCases()
{
    std::vector<TechniqueCase> cases;

    cases.push_back({"stationary", stationary(0.2, 1.0, ControlKind::Potentiostat),
            [](const RunOutcome &run) {
                const auto &step = savedStep(run, 1);
                EXPECT_EQ(step.DcCount, run.forecast.points);
                for (int k = 1; k <= step.DcCount; ++k)
                    EXPECT_NEAR(at(step.E, k), 0.2, 1e-4);
                EXPECT_EQ(step.DeviceComment, "Шаг завершен по времени работы");
                expectCellAnswers(step, ControlKind::Potentiostat);
            }});

    cases.push_back({"stationary, galvanostatic", stationary(1e-4, 1.0, ControlKind::Galvanostat),
            [](const RunOutcome &run) {
                const auto &step = savedStep(run, 1);
                EXPECT_EQ(step.DcCount, run.forecast.points);
                for (int k = 1; k <= step.DcCount; ++k)
                    EXPECT_NEAR(at(step.I, k), 1e-4, 1e-7);
                expectCellAnswers(step, ControlKind::Galvanostat);
            }});

    cases.push_back(
            {"voltmeter", stationary(0.0, 0.5, ControlKind::Voltmeter), [](const RunOutcome &run) {
                 const auto &step = savedStep(run, 1);
                 EXPECT_EQ(step.DcCount, run.forecast.points);
                 expectCellAnswers(step, ControlKind::Voltmeter);
             }});

    {
        // Relative to the open-circuit potential measured before the work.
        ModeParameters p = stationary(0.1, 0.5, ControlKind::Potentiostat);
        p.stationary.reference = ReferenceChoice::RelativeToOcp;
        p.ocpBefore = {1, 0.0, 1.0};
        cases.push_back({"stationary relative to the open circuit", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, run.forecast.points);
                             EXPECT_NEAR(step.OcpBefore, TestCell.OpenCircuit, 1e-4);
                             for (int k = 1; k <= step.DcCount; ++k)
                                 EXPECT_NEAR(at(step.E, k), 0.1 + TestCell.OpenCircuit, 1e-4);
                             expectCellAnswers(step, ControlKind::Potentiostat);
                         }});
    }

    for (ControlKind control : {ControlKind::Potentiostat, ControlKind::Galvanostat}) {
        // Four levels of half a second from 0.1 to 0.4 V (or 0.1 to 0.4 mA).
        const bool galvanostatic = control == ControlKind::Galvanostat;
        const double unit = galvanostatic ? 1e-3 : 1.0;
        ModeParameters p = base(ModeKind::Steps, control);
        p.steps = {0.1 * unit, 0.4 * unit, 4, 0.5};
        cases.push_back({galvanostatic ? "steps, galvanostatic" : "steps", p,
                [control, unit](const RunOutcome &run) {
                    const auto &step = savedStep(run, 1);
                    // The forecast counts the levels once more than the instrument records them.
                    EXPECT_EQ(step.DcCount * 4, run.forecast.points);
                    EXPECT_EQ(step.DcCount, 200);
                    for (int k = 1; k <= step.DcCount; ++k) {
                        const int level =
                                static_cast<int>(std::ceil(at(step.T, k) / 0.5 - 1e-9)) - 1;
                        const double set = (0.1 + 0.1 * level) * unit;
                        if (control == ControlKind::Galvanostat)
                            EXPECT_NEAR(at(step.I, k), set, 1e-7) << k;
                        else
                            EXPECT_NEAR(at(step.E, k), set, 1e-4) << k;
                    }
                    expectCellAnswers(step, control);
                }});
    }

    {
        // The potential a current step needs passes the stop potential at the third level: the
        // step ends there, at its first point.
        ModeParameters p = base(ModeKind::Steps, ControlKind::Galvanostat);
        p.steps = {0.1e-3, 0.4e-3, 4, 0.5};
        p.stopPotential = {0.3, 0, 1};
        cases.push_back({"steps ending at the stop potential", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, 101);
                             EXPECT_NEAR(at(step.E, 101), 0.35, 1e-4);
                             EXPECT_EQ(step.DeviceComment, "Шаг завершен по пределу потенциала");
                         }});
    }

    {
        // Limits and ends on a grid of the forecast's hundredth of the span, in whole
        // microvolts, so that its walk meets the end value exactly where the instrument does.
        ModeParameters p = base(ModeKind::LinearSweep);
        p.linearSweep = {0.0, 0.125, 0.390625, -0.390625, 0.125, 1.0};
        cases.push_back({"linear sweep", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, run.forecast.points);
                             EXPECT_EQ(step.DcCount, 100);
                             EXPECT_NEAR(at(step.E, 1), 0.125 * 0.01, 1e-4);
                             EXPECT_NEAR(at(step.E, step.DcCount), 0.125, 1e-4);
                             expectSweep(step, 0.125, 0.01, 0.390625, -0.390625, false, false);
                             EXPECT_NEAR(step.ScanRate, 0.125, 1e-9);
                             EXPECT_EQ(step.DeviceComment, "Шаг завершен по окончанию развертки");
                             expectCellAnswers(step, ControlKind::Potentiostat);
                         }});
        // Downwards first: it passes the end value on its way back up.
        ModeParameters down = p;
        down.linearSweep.sweepRate = -0.84375;
        down.linearSweep.endValue = 0.0625;
        cases.push_back({"linear sweep downwards", down, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, run.forecast.points);
                             EXPECT_EQ(step.DcCount, 100);
                             EXPECT_LT(at(step.E, 1), 0.0);
                             expectSweep(step, 0.84375, 0.01, 0.390625, -0.390625, false, true);
                             EXPECT_NEAR(at(step.E, step.DcCount), 0.0625, 1e-4);
                         }});
    }

    {
        ModeParameters p = base(ModeKind::CyclicSweep);
        p.cyclicSweep.startValue = 0.0;
        p.cyclicSweep.upperLimit = 0.1;
        p.cyclicSweep.lowerLimit = -0.1;
        p.cyclicSweep.sweepRate = 0.4;
        p.cyclicSweep.cycles = 2;
        p.cyclicSweep.idleOrSkippedCycles = 1;
        cases.push_back({"cyclic sweep with an idle cycle", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, run.forecast.points);
                             EXPECT_EQ(step.DcCount, 200);
                             expectSweep(step, 0.4, 0.01, 0.1, -0.1);
                             EXPECT_NEAR(std::abs(step.ScanRate), 0.4, 1e-9);
                             expectCellAnswers(step, ControlKind::Potentiostat);
                         }});
        ModeParameters galvanostatic = base(ModeKind::CyclicSweep, ControlKind::Galvanostat);
        galvanostatic.cyclicSweep = p.cyclicSweep;
        galvanostatic.cyclicSweep.upperLimit = 1e-4;
        galvanostatic.cyclicSweep.lowerLimit = -1e-4;
        galvanostatic.cyclicSweep.sweepRate = -4e-4;
        galvanostatic.cyclicSweep.cycles = 1;
        galvanostatic.cyclicSweep.idleOrSkippedCycles = 0;
        cases.push_back({"cyclic sweep, galvanostatic", galvanostatic, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, run.forecast.points);
                             EXPECT_NEAR(at(step.I, 1), -4e-6, 1e-7);
                             EXPECT_NEAR(std::abs(step.ScanRate), 4e-4, 1e-12);
                             for (int k = 2; k <= step.DcCount; ++k)
                                 EXPECT_NEAR(
                                         std::abs(at(step.I, k) - at(step.I, k - 1)), 4e-6, 1.1e-7);
                             expectCellAnswers(step, ControlKind::Galvanostat);
                         }});
        ModeParameters multi = base(ModeKind::MulticycleSweep);
        multi.cyclicSweep = p.cyclicSweep;
        multi.cyclicSweep.sweepRate = 0.8;
        multi.cyclicSweep.cycles = 4;
        multi.cyclicSweep.idleOrSkippedCycles = 1;
        cases.push_back(
                {"multicycle sweep storing every other cycle", multi, [](const RunOutcome &run) {
                     const auto &step = savedStep(run, 1);
                     EXPECT_EQ(step.DcCount, run.forecast.points);
                     EXPECT_EQ(step.DcCount, 100);
                     // Cycles 1 and 3 of half a second each: the second starts a second in.
                     EXPECT_NEAR(at(step.T, 51), 1.01, 1e-6);
                     expectSweep(step, 0.8, 0.01, 0.1, -0.1);
                     expectCellAnswers(step, ControlKind::Potentiostat);
                 }});
    }

    {
        ModeParameters p = base(ModeKind::ArbitraryChrono);
        p.chrono.timeUnit = 1; // milliseconds
        p.chrono.rows[0] = {300, 0.1, false};
        p.chrono.rows[1] = {500, -0.1, false};
        p.chrono.rows[2] = {200, 0.2, false};
        cases.push_back({"arbitrary chrono", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, run.forecast.points);
                             EXPECT_EQ(step.DcCount, 100);
                             for (int k = 1; k <= step.DcCount; ++k) {
                                 const double t = at(step.T, k);
                                 const double set =
                                         t <= 0.3 + 1e-6 ? 0.1 : (t <= 0.8 + 1e-6 ? -0.1 : 0.2);
                                 EXPECT_NEAR(at(step.E, k), set, 1e-4) << k;
                             }
                             expectCellAnswers(step, ControlKind::Potentiostat);
                         }});
        // Relative to the open-circuit potential: every row moves with it.
        ModeParameters relative = p;
        relative.chrono.reference = ReferenceChoice::RelativeToOcp;
        relative.ocpBefore = {1, 0.0, 1.0};
        cases.push_back({"arbitrary chrono relative to the open circuit", relative,
                [](const RunOutcome &run) {
                    const auto &step = savedStep(run, 1);
                    EXPECT_EQ(step.DcCount, run.forecast.points);
                    EXPECT_NEAR(at(step.E, 1), 0.1 + TestCell.OpenCircuit, 1e-4);
                    EXPECT_NEAR(at(step.E, step.DcCount), 0.2 + TestCell.OpenCircuit, 1e-4);
                }});
    }

    {
        // A pulse is one cycle of 20 ms between -0.1 and 0.1 V; 44 pulses, the first of every
        // 22 stored.
        ModeParameters p = base(ModeKind::PulseSweep);
        p.pulseSweep.startValue = 0.0;
        p.pulseSweep.upperLimit = 0.1;
        p.pulseSweep.lowerLimit = -0.1;
        p.pulseSweep.sweepRate = 20.0;
        p.pulseSweep.cycles = 1;
        p.pulseSweep.pulseCount = 44;
        p.pulseSweep.keepEvery = 22;
        cases.push_back({"pulse sweep", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             const auto sampling = device::PulseSampling(20'030.0);
                             EXPECT_EQ(run.forecast.pulses, 2);
                             // The instrument records the points per pulse of its program.
                             EXPECT_EQ(step.DcCount, run.forecast.pulses * sampling.PointsPerPulse);
                             EXPECT_LE(
                                     std::abs(run.forecast.perPulse - sampling.PointsPerPulse), 2);
                             const int perPulse = sampling.PointsPerPulse;
                             // The second stored pulse is the 23rd: 440 ms after the first.
                             EXPECT_NEAR(at(step.T, perPulse + 1) - at(step.T, 1), 0.44, 1e-3);
                             for (int k = 1; k <= step.DcCount; ++k) {
                                 EXPECT_LE(at(step.E, k), 0.1 + 1e-4);
                                 EXPECT_GE(at(step.E, k), -0.1 - 1e-4);
                             }
                             double top = -1.0;
                             double bottom = 1.0;
                             for (int k = 1; k <= perPulse; ++k) {
                                 top = std::max(top, at(step.E, k));
                                 bottom = std::min(bottom, at(step.E, k));
                             }
                             EXPECT_NEAR(top, 0.1, 5e-4);
                             EXPECT_NEAR(bottom, -0.1, 5e-4);
                             EXPECT_EQ(step.DeviceComment, "Шаг завершен импульсным режимом");
                         }});
    }

    {
        ModeParameters p = base(ModeKind::ArbitraryPulse);
        p.arbitraryPulse.timeUnit = 0; // milliseconds
        p.arbitraryPulse.rows[0] = {5, 0.1, false};
        p.arbitraryPulse.rows[1] = {10, -0.1, false};
        p.arbitraryPulse.rows[2] = {5, 0.0, false};
        p.arbitraryPulse.pulseCount = 44;
        p.arbitraryPulse.keepEvery = 22;
        cases.push_back({"arbitrary pulse", p, [](const RunOutcome &run) {
                             const auto &step = savedStep(run, 1);
                             const auto sampling = device::PulseSampling(20'018.0);
                             EXPECT_EQ(run.forecast.pulses, 2);
                             EXPECT_EQ(step.DcCount, run.forecast.pulses * sampling.PointsPerPulse);
                             EXPECT_LE(
                                     std::abs(run.forecast.perPulse - sampling.PointsPerPulse), 2);
                             const double interval = sampling.Interval / 22.0 * 1e-6;
                             for (int k = 1; k <= sampling.PointsPerPulse; ++k) {
                                 // Pulses follow each other: past its end the next has begun.
                                 const double within = std::fmod(k * interval, 0.020);
                                 const double set = within <= 0.005 + 1e-7
                                         ? 0.1
                                         : (within <= 0.015 + 1e-7 ? -0.1 : 0.0);
                                 EXPECT_NEAR(at(step.E, k), set, 1e-4) << k;
                             }
                             expectCellAnswers(step, ControlKind::Potentiostat);
                         }});
    }

    {
        ModeParameters p = base(ModeKind::Impedance, ControlKind::Potentiostat, 10.0);
        p.currentRange = 3;
        p.impedance.dcValue = 0.0;
        p.impedance.startFrequency = 10000.0;
        p.impedance.endFrequency = 100.0;
        p.impedance.frequencyCount = 5;
        p.impedance.amplitude = 0.01;
        p.impedance.startFrequencyUnit = 2;
        p.impedance.endFrequencyUnit = 2;
        cases.push_back(
                {"impedance", p, [](const RunOutcome &run) {
                     const auto &step = savedStep(run, 1);
                     EXPECT_EQ(step.AcCount, run.forecast.ac);
                     EXPECT_EQ(step.DcCount, run.forecast.dc);
                     for (int k = 1; k <= step.AcCount; ++k) {
                         const double w = 2.0 * std::numbers::pi * at(step.F, k);
                         const std::complex<double> z = TestCell.Resistance
                                 / std::complex<double>(
                                         1.0, w * TestCell.Resistance * TestCell.Capacitance);
                         EXPECT_NEAR(at(step.Re, k), z.real(), 1e-4 * std::abs(z));
                         EXPECT_NEAR(at(step.Im, k), z.imag(), 1e-4 * std::abs(z));
                     }
                     EXPECT_EQ(step.DeviceComment, "Шаг завершен последней частотой импеданса");
                 }});
    }

    {
        // Two pulses a period over a staircase that rises 10 mV a period: the instrument
        // averages each pulse into a series of its own and their difference into a third.
        ModeParameters p = base(ModeKind::AnalyticalPulse);
        p.analyticalPulse.startValue = 0.0;
        p.analyticalPulse.endValue = 0.1;
        p.analyticalPulse.sweepRate = 0.25;
        p.analyticalPulse.pulseCount = 20;
        p.analyticalPulse.rows[0] = {0.0, 20.0, 0.0};
        p.analyticalPulse.rows[1] = {0.05, 20.0, 0.0};
        p.analyticalPulse.technique = 3;
        p.analyticalPulse.skipPoints = 0;
        p.analyticalPulse.averagePoints = 2;
        cases.push_back({"analytical pulses", p, [](const RunOutcome &run) {
                             // Eleven periods reach the end value; no forecast is made.
                             const auto &step = savedStep(run, 1);
                             EXPECT_EQ(step.DcCount, 11 * 4);
                             for (int k = 1; k <= step.DcCount; ++k) {
                                 const int period = (k - 1) / 4;
                                 const double pulse = (k - 1) % 4 >= 2 ? 0.05 : 0.0;
                                 EXPECT_NEAR(at(step.E, k), 0.01 * period + pulse, 1e-4) << k;
                             }
                             const auto &base = savedStep(run, 2);
                             const auto &top = savedStep(run, 3);
                             ASSERT_EQ(base.DcCount, 11);
                             ASSERT_EQ(top.DcCount, 11);
                             for (int k = 1; k <= 11; ++k) {
                                 EXPECT_NEAR(at(base.E, k), 0.01 * (k - 1), 1e-4);
                                 EXPECT_NEAR(at(top.E, k), 0.01 * (k - 1) + 0.05, 1e-4);
                             }
                             expectCellAnswers(step, ControlKind::Potentiostat);
                         }});
    }
    return cases;
}

/// The kinds the eight-channel chassis offers, each on channel 2 of the chassis: what the
/// chassis does apart from the other instrument is its converters' sign and its plain rates, so
/// the variants that differ only in what both instruments share run on the other alone.
std::vector<TechniqueCase> chassisCases()
{
    const std::vector<std::string> shared{"stationary, galvanostatic", "voltmeter",
            "stationary relative to the open circuit", "steps, galvanostatic",
            "steps ending at the stop potential", "arbitrary chrono relative to the open circuit"};
    std::vector<TechniqueCase> cases;
    for (TechniqueCase c : oneChannelCases()) {
        const ModeKind kind = c.program.kind;
        const bool offered = kind == ModeKind::Stationary || kind == ModeKind::Steps
                || kind == ModeKind::LinearSweep || kind == ModeKind::CyclicSweep
                || kind == ModeKind::ArbitraryChrono || kind == ModeKind::MulticycleSweep;
        if (offered && std::find(shared.begin(), shared.end(), c.name) == shared.end())
            cases.push_back(std::move(c));
    }
    return cases;
}

/// A case shows as its name where a test's parameter is printed.
[[maybe_unused]] void PrintTo(const TechniqueCase &c, std::ostream *os)
{
    *os << c.name;
}

/// The case's name as a test name: its words run together, each with a capital.
std::string testName(const ::testing::TestParamInfo<TechniqueCase> &info)
{
    std::string name;
    bool capital = true;
    for (char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            capital = true;
            continue;
        }
        name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        capital = false;
    }
    return name;
}

class OneChannel : public ::testing::TestWithParam<TechniqueCase>
{ };

class EightChannels : public ::testing::TestWithParam<TechniqueCase>
{ };

/// Runs the case on channel ch of the rig and checks what was saved.
void runCase(ThreadRig &rig, int ch, const TechniqueCase &c)
{
    RunOutcome run;
    runTechnique(rig, ch, c.program, run);
    if (::testing::Test::HasFatalFailure())
        return;
    c.check(run);
    // The instrument's own record of the step: its end reason came through.
    ASSERT_FALSE(run.ends.empty());
    EXPECT_NE(run.ends.front().Reason, 0);
}

} // namespace

TEST_P(OneChannel, RunsFromTheEditorsFileToTheSavedData)
{
    ThreadRig rig;
    runCase(rig, 1, GetParam());
}

TEST_P(EightChannels, RunsFromTheEditorsFileToTheSavedData)
{
    ThreadRig rig(sim::InstrumentSetup::eightChannel());
    runCase(rig, 2, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Techniques, OneChannel, ::testing::ValuesIn(oneChannelCases()), testName);
INSTANTIATE_TEST_SUITE_P(Techniques, EightChannels, ::testing::ValuesIn(chassisCases()), testName);

TEST(Techniques, LevelsRelativeToTheLastFollowTheStepsAndCyclesBefore)
{
    // Each step starts where the one before left the potential; the first of the run from 0.
    ThreadRig rig;
    rig.instrument.setCell(1, TestCell);
    rig.instrument.setRunSpeed(RunSpeed);
    for (const auto &[step, offset] : {std::pair{1, 0.1}, std::pair{2, 0.05}}) {
        ModeParameters p = stationary(offset, 0.3, ControlKind::Potentiostat);
        p.stationary.reference = ReferenceChoice::RelativeToLast;
        ASSERT_TRUE(techniques::ModeParameterFile::write(
                techniques::ModeParameterFile::stepPath(rig.folder, step), p));
    }
    rig.jobs.update([](techniques::JobState &job) {
        job.ProgrammerMode = 1;
        job.StepModeKinds[1] = 1;
        job.StepModeKinds[2] = 1;
        job.ProgrammerCycles = 2;
        job.ProgrammerSkip = 0;
    });
    rig.startThread();
    ASSERT_TRUE(rig.post(1, device::Action::StartWork));
    ASSERT_EQ(rig.waitFinished(), 1);
    const double levels[2][2] = {{0.1, 0.15}, {0.25, 0.3}};
    for (int cycle : {1, 2}) {
        for (int step : {1, 2}) {
            SCOPED_TRACE("cycle " + std::to_string(cycle) + ", step " + std::to_string(step));
            const device::StepData data = rig.store.step(1, cycle, step);
            ASSERT_EQ(data.DcPointCount, 30);
            for (std::int32_t k = 1; k <= data.DcPointCount; ++k)
                EXPECT_NEAR(data.dcPoint(k)->E, levels[cycle - 1][step - 1], 1e-4);
        }
    }
}

TEST(Techniques, TheStatusReportsTheChargeTheCellHasPassed)
{
    // The status's charge is the cell's current integrated over the step's work, as far as the
    // same status's time: held levels make it a sum of current times time. The time comes in
    // whole milliseconds and the charge as a mantissa of at least 2e5 counts, so they agree to
    // half a millisecond of the largest current and 2.5e-6 of the charge.
    struct Case
    {
        const char *name;
        ModeParameters program;
        std::function<double(double)> charge; ///< C passed by t s of work
        double largestCurrent; ///< A
    };

    const double oc = TestCell.OpenCircuit;
    const double r = TestCell.Resistance;
    std::vector<Case> cases;
    cases.push_back(
            {"stationary, potentiostatic", stationary(0.25, 60.0, ControlKind::Potentiostat, 1),
                    [=](double t) { return (0.25 - oc) / r * t; }, (0.25 - oc) / r});
    cases.push_back({"stationary, galvanostatic, a negative current",
            stationary(-3e-4, 60.0, ControlKind::Galvanostat, 1),
            [](double t) { return -3e-4 * t; }, 3e-4});
    ModeParameters steps = base(ModeKind::Steps, ControlKind::Potentiostat);
    steps.currentRange = 1;
    steps.steps = {0.1, 0.4, 4, 2.0};
    cases.push_back({"steps", steps,
            [=](double t) {
                // Each level of 2 s draws its own current.
                double q = 0.0;
                for (int level = 0; level < 4 && t > 2.0 * level; ++level)
                    q += (0.1 + 0.1 * level - oc) / r * std::min(2.0, t - 2.0 * level);
                return q;
            },
            (0.4 - oc) / r});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig;
        rig.instrument.setCell(1, TestCell);
        rig.instrument.setRunSpeed(RunSpeed);
        ASSERT_TRUE(techniques::ModeParameterFile::write(
                techniques::ModeParameterFile::modePath(rig.folder, c.program.kind), c.program));
        rig.jobs.update([&](techniques::JobState &job) {
            job.SelectedModeKind = static_cast<std::uint8_t>(c.program.kind);
            job.ProgrammerMode = 0;
            job.SchedulerMode = 0;
        });
        rig.startThread();
        ASSERT_TRUE(rig.post(1, device::Action::StartWork));
        // Every status of the running step until five seconds of work (the runs go on longer),
        // by when the charge has outgrown the first decade and the steps have changed level.
        std::vector<device::ChannelStatus> seen;
        const bool reached = rig.waitFor([&] {
            const device::ChannelStatus s = rig.state.channelStatus(1);
            if (rig.state.ChannelWorkState[1].load() == 2 && s.Time > 0.0
                    && (seen.empty() || s.Time != seen.back().Time))
                seen.push_back(s);
            return !seen.empty() && seen.back().Time >= 5.0;
        });
        ASSERT_TRUE(reached) << seen.size() << " statuses, the last at "
                             << (seen.empty() ? 0.0 : seen.back().Time) << " s";
        EXPECT_GE(seen.back().ChargeDecade, 1);
        for (const device::ChannelStatus &s : seen) {
            SCOPED_TRACE("at " + std::to_string(s.Time) + " s");
            EXPECT_EQ(s.StatusBit1, 1);
            const double q = c.charge(s.Time);
            EXPECT_NEAR(s.Charge, q, 0.5e-3 * c.largestCurrent + 2.5e-6 * std::abs(q));
        }
    }
}
