#include "Instrument.h"
#include "ProgramFixture.h"
#include "core/common/AtomicFile.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "e2e/ThreadRig.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/TMessageForm.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// The stationary mode file of `volts` for `seconds` at 100 points a second.
std::string stationaryMode(double volts, double seconds)
{
    std::string text;
    for (const std::string &line : test::stationaryMode(volts, seconds))
        text += line + "\r\n";
    return text;
}

/// Empty when the file's first step holds exactly the written points, in order; else what differs.
QString compareSaved(
        const std::filesystem::path &file, const std::vector<sim::WrittenPoint> &written)
{
    data::OpenDataStore store;
    if (!data::ReadDataFile(store, file))
        return u"unreadable: "_s + QString::fromStdString(file.string());
    const data::StepRecord &step = store.block(1).step(1, 1);
    if (step.DcCount != static_cast<std::int32_t>(written.size()))
        return u"%1 points saved, %2 written"_s.arg(step.DcCount).arg(written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        const sim::WrittenPoint &w = written[k];
        bool same = std::abs(step.E[k + 1] - w.E) <= 1e-6 * std::abs(w.E) + 1e-9
                && std::abs(step.I[k + 1] - w.I) <= 1e-6 * std::abs(w.I) + 1e-15
                && std::abs(step.T[k + 1] - w.t) <= 1e-6 * w.t + 1e-6;
        if (!same)
            return u"point %1 differs"_s.arg(k + 1);
    }
    return {};
}

/// The reserve copy of the run named `name`, whatever autosave number it was given.
std::filesystem::path reserveOf(const std::filesystem::path &folder, const std::string &name)
{
    for (const auto &entry : std::filesystem::directory_iterator(folder / "AutoReservedFiles")) {
        std::string file = entry.path().filename().string();
        if (file.ends_with("_" + name + ".vdf"))
            return entry.path();
    }
    return {};
}

std::string autosaveCounter(const std::filesystem::path &folder)
{
    std::string counter;
    std::ifstream in(folder / "CfgFiles" / "Autosavenumber.txt");
    std::getline(in, counter);
    return counter;
}

/// Connects the main window and leaves the stationary mode `mode` as the job.
bool connectWithMode(Program &program, const std::string &mode)
{
    ui::TMainForm &main = program.main();
    main.BitBtn54Click();
    if (program.core.State.LinkUp.load() != 1 || program.core.State.ConnectionReady.load() != 1)
        return false;
    auto path = techniques::ModeParameterFile::modePath(
            program.programFolder(), techniques::ModeKind::Stationary);
    if (!common::writeFileAtomically(path, mode).ok())
        return false;
    // As the editor's "Применить" leaves the job after the single-mode work type is chosen.
    main.ComboBox5->setCurrentIndex(0);
    main.SelectWorkType();
    program.core.Jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 1; });
    return true;
}

} // namespace

class WholeRunLinkTest : public QObject
{
    Q_OBJECT

    /// Starts a run named `name` on channel ch from the main window, as a person does.
    static void startRun(Program &program, int ch, const QString &name)
    {
        ui::TMainForm &main = program.main();
        if (program.core.Config.ChannelCount > 1)
            main.RadioButton[ch]->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(int(program.core.State.ActiveChannel.load()), ch, 10000);
        main.StringGrid1->setItem(17, ch, new QTableWidgetItem(name));
        QTRY_VERIFY_WITH_TIMEOUT(main.BitBtn11->isEnabled(), 30000);
        main.BitBtn11Click();
        ui::TStartForm &start = *program.windows.StartForm;
        QVERIFY(start.isVisible());
        QCOMPARE(start.Edit1->text(), name);
        start.BitBtn1Click();
    }

private Q_SLOTS:

    void twoChannelsOfTheChassisFinishingTogetherAreBothSaved()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        instrument.calibrate();
        // Apart cells, so that each file can only hold its own channel's points.
        instrument.setCell(1, sim::Cell{1000.0, 10e-6});
        instrument.setCell(2, sim::Cell{2500.0, 10e-6});
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        QVERIFY(connectWithMode(program, stationaryMode(0.25, 4)));
        QCOMPARE(int(program.core.Config.ChannelCount), 8);

        // Instrument time stands still until both runs are under way, so that the two runs,
        // equally long, write their last points in the same tick of the instrument's clock.
        instrument.setRunSpeed(0.0);
        startRun(program, 1, u"Chan1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.runActive(1), 30000);
        startRun(program, 2, u"Chan2"_s);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.runActive(2), 30000);
        instrument.setRunSpeed(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(
                state.AutosaveDone[1].load() == 1 && state.AutosaveDone[2].load() == 1, 60000);
        // A further poll saves neither again.
        QTest::qWait(1500);
        QCOMPARE(state.AutosaveDone[1].load(), 1);
        QCOMPARE(state.AutosaveDone[2].load(), 1);

        const auto folder = program.programFolder();
        for (int ch : {1, 2}) {
            // The chassis's files carry their channel in the name.
            const std::string name = "Chan" + std::to_string(ch) + "_Ch_" + std::to_string(ch);
            auto written = instrument.writtenPoints(ch);
            QCOMPARE(written.size(), std::size_t(400));
            QCOMPARE(compareSaved(folder / "WorkFiles" / (name + ".vdf"), written), QString());
            auto reserve = reserveOf(folder, name);
            QVERIFY2(!reserve.empty(), name.c_str());
            QCOMPARE(compareSaved(reserve, written), QString());
        }
        QCOMPARE(autosaveCounter(folder), std::string("3"));
        QString summary = program.windows.MessageForm->Memo1->toPlainText();
        QVERIFY(summary.contains(u"Название эксперимента: Chan1"_s));
        QVERIFY(summary.contains(u"Название эксперимента: Chan2"_s));

        program.main().BitBtn47Click();
        QCOMPARE(state.LinkUp.load(), 0);
        ::unsetenv("OVALIS_PORTS");
    }

    void aRunAcrossALostAndRestoredLinkIsSavedWhole()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        QVERIFY(connectWithMode(program, stationaryMode(0.2, 8)));

        startRun(program, 1, u"Lost"_s);
        // The port goes once the program has read some of the run, and comes back once the
        // device thread is trying to reconnect, however slow the machine.
        QTRY_VERIFY_WITH_TIMEOUT(state.DataReadPointer[1].load() > 0, 30000);
        QVERIFY(instrument.runActive(1));
        instrument.simulator().vanish();
        QTRY_VERIFY_WITH_TIMEOUT(state.Reconnecting.load() == 1, 30000);
        instrument.simulator().reappear();
        QTRY_VERIFY_WITH_TIMEOUT(state.AutosaveDone[1].load() == 1, 90000);
        QCOMPARE(state.LinkUp.load(), 1);
        QCOMPARE(state.Reconnecting.load(), 0);
        QCOMPARE(state.Signals.LinkLost.load(), 0);

        auto written = instrument.writtenPoints(1);
        QCOMPARE(written.size(), std::size_t(800));
        const auto folder = program.programFolder();
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Lost.vdf", written), QString());
        QCOMPARE(compareSaved(reserveOf(folder, "Lost"), written), QString());

        program.main().BitBtn47Click();
        QCOMPARE(state.LinkUp.load(), 0);
        ::unsetenv("OVALIS_PORTS");
    }
};

QTEST_MAIN(WholeRunLinkTest)
#include "WholeRunLinkTest.moc"
