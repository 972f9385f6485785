#include "Instrument.h"
#include "ProgramFixture.h"
#include "core/common/AtomicFile.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/TMessageForm.h"

#include <QtTest>

#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// A stationary mode: 0.25 V for 3 s at 100 points a second, current range 2.
std::string stationaryMode()
{
    std::vector<std::string> lines{"1", "1", "1", "0", "2", "0", "100"};
    while (lines.size() < 30)
        lines.push_back("0");
    for (const char *line : {"0.25", "3", "0"})
        lines.push_back(line);
    while (lines.size() < 113)
        lines.push_back("0");
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

std::int32_t dcPoints(const std::filesystem::path &file)
{
    data::OpenDataStore store;
    auto read = data::ReadDataFile(store, file);
    if (!read)
        return -1;
    return store.block(1).step(1, 1).DcCount;
}

} // namespace

class WholeRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void oneRunFromConnectionToTheSavedFile()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;

        main.BitBtn54Click();
        QCOMPARE(state.LinkUp.load(), 1);
        QCOMPARE(state.ConnectionReady.load(), 1);
        QVERIFY(main.BitBtn47->isVisible());
        QVERIFY(main.connection().threadRunning());

        auto mode = techniques::ModeParameterFile::modePath(
                program.programFolder(), techniques::ModeKind::Stationary);
        QVERIFY(common::writeFileAtomically(mode, stationaryMode()).ok());
        // As the editor's "Применить" leaves the job after the single-mode work type is chosen.
        main.ComboBox5->setCurrentIndex(0);
        main.SelectWorkType();
        program.core.Jobs.update([](techniques::JobState &job) { job.SelectedModeKind = 1; });
        main.StringGrid1->setItem(17, 1, new QTableWidgetItem(u"Run1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(main.BitBtn11->isEnabled(), 5000);

        main.BitBtn11Click();
        ui::TStartForm &start = *program.windows.StartForm;
        QVERIFY(start.isVisible());
        QCOMPARE(start.Edit1->text(), u"Run1"_s);
        start.BitBtn1Click();
        QTRY_VERIFY_WITH_TIMEOUT(state.AutosaveDone[1].load() == 1, 30000);

        QString summary = program.windows.MessageForm->Memo1->toPlainText();
        QVERIFY(summary.contains(u"Работа и загрузка экспериментальных данных завершены"_s));
        QVERIFY(summary.contains(u"Название эксперимента: Run1"_s));
        auto written = instrument.writtenPoints(1);
        QCOMPARE(written.size(), std::size_t(300));
        auto saved = program.programFolder() / "WorkFiles" / "Run1.vdf";
        auto reserve = program.programFolder() / "AutoReservedFiles" / "1_Run1.vdf";
        QCOMPARE(dcPoints(saved), 300);
        QCOMPARE(dcPoints(reserve), 300);
        std::string counter;
        {
            std::ifstream in(program.programFolder() / "CfgFiles" / "Autosavenumber.txt");
            std::getline(in, counter);
        }
        QCOMPARE(counter, std::string("2"));

        main.BitBtn47Click();
        QCOMPARE(state.LinkUp.load(), 0);
        QVERIFY(!main.connection().threadRunning());
        QVERIFY(main.BitBtn54->isVisible());
        ::unsetenv("OVALIS_PORTS");
    }
};

QTEST_MAIN(WholeRunTest)
#include "WholeRunTest.moc"
