#include "Instrument.h"
#include "ProgramFixture.h"
#include "WindowWait.h"
#include "core/common/AtomicFile.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/LiveDataStore.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/TMessageForm.h"
#include "ui/widgets/TColorBox.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

/// The finished block of plan row `row` on channel 1, holding `row` points.
device::FinishedSchedulerBlock finishedBlock(int row)
{
    device::ChannelData data;
    data.CurrentCycle = 1;
    data.setCycleUsed(1);
    device::StepData &step = *data.step(1, 1);
    step.setDcPointCount(row);
    for (int k = 1; k <= row; ++k)
        step.setDcPoint(k, {0.1F * static_cast<float>(k), 1e-6F, static_cast<float>(k)});
    device::FinishedSchedulerBlock block;
    block.Channel = 1;
    block.BlockRow = row;
    block.SchedulerBlockName = "_N" + std::to_string(row) + "_Блок";
    block.SchedulerBlockSaving = row == 1 ? 1 : 0;
    block.Data = std::make_shared<const device::ChannelData>(std::move(data));
    return block;
}

/// The points of the saved files of plan blocks 1 and 2 of the run "План" on channel 1, each -1
/// when its file cannot be read.
std::vector<std::int32_t> savedBlockPoints(Program &program)
{
    const std::string channel = program.core.Config.ChannelCount > 1 ? "_Ch_1" : "";
    std::vector<std::int32_t> points;
    for (int row : {1, 2}) {
        const std::string name = "План" + channel + " _N" + std::to_string(row) + "_Блок.vdf";
        points.push_back(dcPoints(program.programFolder() / "WorkFiles" / "План" / name));
    }
    return points;
}

/// Channel `channel` of the store as a finished run of one cycle with one measured point.
void measureOnePoint(device::LiveDataStore &live, int channel)
{
    auto ch = live.channel(channel);
    ch->CurrentCycle = 1;
    ch->setCycleUsed(1);
    ch->step(1, 1)->setDcPointCount(1);
    ch->step(1, 1)->setDcPoint(1, {0.1F, 1e-6F, 0.5F});
}

} // namespace

class WholeRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void aChassisChannelKeepsTheUsersTickWhenTheWindowRefreshesDuringItsProbe()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        // As the program's start wires it: the window lives on while the connection waits.
        program.core.Link.setMessagePump([] { QCoreApplication::processEvents(); });
        main.BitBtn54Click();
        QVERIFY2(state.ConnectionReady.load() == 1, qPrintable(program.seen()));
        main.BitBtn47Click();

        // The window's poll comes whenever it falls due while the connection waits for a reply:
        // here during the probes of channels 1 and 2 (command 2), each refresh run before the
        // probe is answered.
        std::atomic<int> refreshes{0};
        const auto refreshDuringProbe = [&] {
            const int before = refreshes.load();
            QMetaObject::invokeMethod(
                    &main,
                    [&] {
                        main.RefreshChannelTable();
                        ++refreshes;
                    },
                    Qt::QueuedConnection);
            // Within the reply's deadline: the probe is still answered.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
            while (refreshes.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        instrument.simulator().atArrival(2, [&] {
            refreshDuringProbe();
            instrument.simulator().atArrival(2, refreshDuringProbe);
        });
        main.BitBtn54Click();
        QVERIFY2(state.ConnectionReady.load() == 1, qPrintable(program.seen()));
        QCOMPARE(refreshes.load(), 2);
        main.RefreshChannelTable();
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch) {
            QCOMPARE(state.ChannelEnabled[ch].load(), 1);
            QVERIFY(main.CheckBox[ch]->isChecked());
        }
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void oneRunFromConnectionToTheSavedFile()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;

        QVERIFY2(program.connect(), qPrintable(program.seen()));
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
        OVALIS_WAIT_FOR(main.BitBtn11->isEnabled(), program.seen());

        main.BitBtn11Click();
        ui::TStartForm &start = *program.windows.StartForm;
        QVERIFY(start.isVisible());
        QCOMPARE(start.Edit1->text(), u"Run1"_s);
        start.BitBtn1Click();
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());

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

    void aFailedAutosaveNamesTheFileThenTheReserveCopyAndABadFolderIsRefused()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        const auto work = folder / "WorkFiles";
        // The virtual instrument has eight channels: its files carry the channel.
        const std::string name = program.core.Config.ChannelCount > 1 ? "Run_Ch_1" : "Run";
        std::filesystem::create_directories(work / (name + ".vdf"));
        main.setAutosaveFolder(QString::fromStdString(work.string()));
        measureOnePoint(program.core.Live, 1);
        main.StringGrid1->setItem(17, 1, new QTableWidgetItem(u"Run"_s));
        // The reserve copy alone holds the run, which is on disk all the same.
        QVERIFY(main.AutoSaveChannel(1));
        const QStringList lines = program.windows.MessageForm->Memo1->toPlainText().split(u'\n');
        const auto failed = lines.indexOf(u"Автоматически сохранить данные в файл "_s
                + QString::fromStdString((work / (name + ".vdf")).string()) + u" не удалось"_s);
        const auto reserve = lines.indexOf(u"Данные сохранены только в резервной копии "_s
                + QString::fromStdString(
                        (folder / "AutoReservedFiles" / ("1_" + name + ".vdf")).string()));
        QVERIFY(failed >= 0);
        QVERIFY(reserve > failed);

        // A chosen folder that takes no file is refused and the autosave folder stays.
        const QString before = main.Label5->text();
        std::ofstream(folder / "not-a-folder") << "";
        main.setAutosaveFolder(QString::fromStdString((folder / "not-a-folder").string()));
        QCOMPARE(main.Label5->text(), before);
        QVERIFY(program.windows.MessageForm->Memo1->toPlainText().contains(
                u"записать файлы нельзя"_s));
        main.setAutosaveFolder(QString::fromStdString(folder.string()));
        QCOMPARE(main.Label5->text(), QString::fromStdString(folder.string()));
    }

    void theRunSettingsAreWhatTheWindowShowsAndTheAutosaveReads()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        measureOnePoint(program.core.Live, 2);
        // A name typed into the table and a colour set on the box reach every reader.
        main.StringGrid1->setItem(17, 2, new QTableWidgetItem(u"Опыт"_s));
        main.ColorBox[2]->setCurrentIndex(12);
        const ui::ProgramShell &shell = main;
        QCOMPARE(shell.experimentName(2), u"Опыт"_s);
        QCOMPARE(shell.channelColourIndex(2), 12);
        QCOMPARE(shell.channelColour(2), QColor(255, 0, 0));

        // A first start uses the standard "WorkFiles": the autosave writes there and the
        // caption shows it, with no fallback to mark in red.
        QVERIFY(main.AutoSaveChannel(2));
        const std::string name = program.core.Config.ChannelCount > 1 ? "Опыт_Ch_2" : "Опыт";
        QCOMPARE(dcPoints(program.programFolder() / "WorkFiles" / (name + ".vdf")), 1);
        QCOMPARE(main.runSettings().AutosaveFolderFrom, settings::AutosaveFolderOrigin::Confirmed);
        QCOMPARE(main.runSettings().AutosaveFolder,
                (program.programFolder() / "WorkFiles").string());
        QCOMPARE(main.Label5->text(), QString::fromStdString(main.runSettings().AutosaveFolder));
        QVERIFY(main.Label5->palette().color(QPalette::WindowText) != QColor(Qt::red));
    }

    void aSchedulerBlockWhoseAutosaveFailsIsKeptUntilSaved()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        // The reserve copies cannot be written while a file stands where their folder belongs.
        std::ofstream(folder / "AutoReservedFiles") << "";
        auto post = [&](int row) { program.core.Blocks.post(finishedBlock(row)); };
        main.StringGrid1->setItem(17, 1, new QTableWidgetItem(u"План"_s));
        post(1);
        post(2);
        OVALIS_WAIT_FOR(program.core.Blocks.waitingCount() == 0, program.seen());
        OVALIS_WAIT_FOR(main.Memo1->toPlainText().contains(u"сохраняются в памяти программы"_s),
                program.seen());

        // Once the reserve copies can be written, a new choice of the folder saves both blocks.
        std::filesystem::remove(folder / "AutoReservedFiles");
        std::filesystem::create_directories(folder / "WorkFiles");
        main.setAutosaveFolder(QString::fromStdString((folder / "WorkFiles").string()));
        QCOMPARE(savedBlockPoints(program), (std::vector<std::int32_t>{1, 2}));
    }

    void theProgramClosesOnlyOnceItsKeptBlocksAreSavedOrTheUserLetsThemGo()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        std::ofstream(folder / "AutoReservedFiles") << "";
        main.StringGrid1->setItem(17, 1, new QTableWidgetItem(u"План"_s));
        program.core.Blocks.post(finishedBlock(1));
        OVALIS_WAIT_FOR(main.Memo1->toPlainText().contains(u"сохраняются в памяти программы"_s),
                program.seen());
        // A block still finishing as the program closes is kept with the others.
        program.core.Blocks.post(finishedBlock(2));

        {
            test::QuestionAnswer answer(u"KeepOpen"_s);
            QVERIFY(!main.close());
            QVERIFY(answer.answered());
            QVERIFY(main.isVisible());
        }

        // The folder takes files again: closing saves both blocks without a question.
        std::filesystem::remove(folder / "AutoReservedFiles");
        QVERIFY(main.close());
        QCOMPARE(savedBlockPoints(program), (std::vector<std::int32_t>{1, 2}));
    }

    void closingWithoutTheKeptBlocksIsTheUsersOwnChoice()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        std::ofstream(program.programFolder() / "AutoReservedFiles") << "";
        program.core.Blocks.post(finishedBlock(1));
        test::QuestionAnswer answer(u"CloseWithoutSaving"_s);
        QVERIFY(main.close());
        QVERIFY(answer.answered());
        QVERIFY(answer.text().contains(u"будут потеряны"_s));
    }

    void closingWhileAChannelWorksAsksFirst()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        state.LinkUp.store(1);
        for (int ch : {1, 3}) {
            state.ChannelBoardType[ch].store(1);
            state.ChannelWorkState[ch].store(1);
        }

        // A run goes on in the instrument: the program asks, and stays with its link if told so.
        state.ChannelWorkState[3].store(2);
        {
            test::QuestionAnswer answer(u"KeepOpen"_s);
            QVERIFY(!main.close());
            QVERIFY(answer.answered());
            QVERIFY(answer.text().contains(u"На канале 3 идет эксперимент"_s));
            QVERIFY(answer.text().contains(u"кнопкой \"⇩\" после следующего подключения"_s));
            QVERIFY(main.isVisible());
            QCOMPARE(state.LinkUp.load(), 1);
        }
        state.ChannelWorkState[1].store(7);
        {
            test::QuestionAnswer answer(u"CloseWhileWorking"_s);
            QVERIFY(main.close());
            QVERIFY(answer.answered());
            QVERIFY(answer.text().contains(u"На каналах 1, 3 идут эксперименты"_s));
            QCOMPARE(state.LinkUp.load(), 0);
        }
    }

    void closingWhileDataAreDownloadedOrTheLinkReconnectsAsksFirst()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        state.LinkUp.store(1);
        state.ConnectionReady.store(1);
        for (int ch : {1, 2}) {
            state.ChannelBoardType[ch].store(1);
            state.ChannelWorkState[ch].store(1);
        }

        // The run on channel 2 has ended and its data are being read.
        state.Downloading[2].store(1);
        {
            test::QuestionAnswer answer(u"KeepOpen"_s);
            QVERIFY(!main.close());
            QVERIFY(answer.answered());
            QVERIFY(answer.text().contains(u"С канала 2 загружаются данные"_s));
            QVERIFY(answer.text().contains(u"данные останутся в приборе"_s));
            QVERIFY(!answer.text().contains(u"восстановление связи"_s));
            QCOMPARE(state.LinkUp.load(), 1);
        }
        // A load asked of channel 1 is a download too; the link is being restored meanwhile.
        state.Requests.post(1, device::Action::LoadData);
        state.Reconnecting.store(1);
        {
            test::QuestionAnswer answer(u"KeepOpen"_s);
            QVERIFY(!main.close());
            QVERIFY(answer.text().contains(u"С каналов 1, 2 загружаются данные"_s));
            QVERIFY(answer.text().contains(u"Идет восстановление связи с прибором"_s));
        }
        // Only the reconnection is left.
        state.Requests.set(1, device::ChannelRequest{device::Action::Stop, 1});
        state.Downloading[2].store(0);
        {
            test::QuestionAnswer answer(u"CloseWhileWorking"_s);
            QVERIFY(main.close());
            QVERIFY(answer.answered());
            QVERIFY(!answer.text().contains(u"загружаются"_s));
            QVERIFY(answer.text().contains(u"Идет восстановление связи с прибором"_s));
            QCOMPARE(state.LinkUp.load(), 0);
        }
    }

    // The message window stays on top; a run's end adds to it while the close question waits.
    // The question is in front of it all the while, keeps the keyboard, and its answer works.
    void theCloseQuestionStaysInFrontOfTheMessageWindow()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        state.LinkUp.store(1);
        for (int ch : {1, 2}) {
            state.ChannelBoardType[ch].store(1);
            state.ChannelWorkState[ch].store(1);
        }
        state.ChannelWorkState[2].store(2);
        ui::TMessageForm &messages = *program.windows.MessageForm;
        main.AppendMessageWindow(
                u"Канал 1, работа и загрузка экспериментальных данных завершены."_s);
        OVALIS_WAIT_WINDOW(messages, Active);

        QString seen;
        bool appended = false;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (question == nullptr || !question->isVisible())
                return;
            if (!appended) {
                appended = true;
                main.AppendMessageWindow(u"Данные автоматически сохранены"_s);
                return;
            }
            look.stop();
            QWidget *active = QApplication::activeWindow();
            const bool stayOnTop = question->windowHandle() != nullptr
                    && question->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
            if (active != question || !stayOnTop || !messages.isVisible())
                seen = u"active window: %1, question stays on top: %2, message window shown: %3"_s
                               .arg(active != nullptr ? active->objectName() : u"none"_s)
                               .arg(stayOnTop)
                               .arg(messages.isVisible());
            QTest::mouseClick(
                    question->findChild<QAbstractButton *>(u"CloseWhileWorking"_s), Qt::LeftButton);
        });
        look.start();
        QVERIFY(main.close());
        QVERIFY2(appended, "no question came");
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QCOMPARE(state.LinkUp.load(), 0);
        QVERIFY(messages.lines().contains(u"Данные автоматически сохранены"_s));
    }

    // The runs go on while the close question waits: it names only what goes on, leaves once
    // nothing does, and a "Закрыть" given to a question that no longer says what goes on asks
    // again.
    void theCloseQuestionFollowsTheChannels()
    {
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        state.LinkUp.store(1);
        for (int ch : {1, 2, 3}) {
            state.ChannelBoardType[ch].store(1);
            state.ChannelWorkState[ch].store(2);
        }
        state.ChannelWorkState[3].store(1);
        // Each text the question shows, and what to do on it; a question that stops following
        // is answered "Не закрывать" once the program had time to change it.
        QStringList asked;
        std::function<void(QMessageBox &)> onText;
        QElapsedTimer sinceChange;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (question == nullptr)
                return;
            if (!asked.isEmpty() && asked.back() == question->text()) {
                if (sinceChange.elapsed() > test::StateWaitMs)
                    question->findChild<QAbstractButton *>(u"KeepOpen"_s)->click();
                return;
            }
            asked << question->text();
            sinceChange.start();
            onText(*question);
        });
        look.start();

        onText = [&](QMessageBox &question) {
            if (asked.size() == 1) {
                // The run on channel 1 ends.
                state.ChannelWorkState[1].store(1);
            } else if (asked.size() == 2) {
                // Channel 3 starts to download before the next poll says so, and the user
                // answers the question that does not say it yet.
                state.Downloading[3].store(1);
                question.findChild<QAbstractButton *>(u"CloseWhileWorking"_s)->click();
            } else {
                question.findChild<QAbstractButton *>(u"KeepOpen"_s)->click();
            }
        };
        QVERIFY(!main.close());
        const QString all = asked.join(u"\n---\n"_s);
        QVERIFY2(asked.size() == 3, qPrintable(all));
        QVERIFY(asked[0].contains(u"На каналах 1, 2 идут эксперименты"_s));
        QVERIFY2(asked[1].startsWith(u"На канале 2 идет эксперимент"_s), qPrintable(all));
        QVERIFY(!asked[1].contains(u"загружаются"_s));
        QVERIFY2(asked[2].contains(u"С канала 3 загружаются данные"_s), qPrintable(all));
        QCOMPARE(state.LinkUp.load(), 1);

        // Both end while the question waits: the question stays until it is answered and says
        // that closing cuts nothing short; "Закрыть" then closes.
        asked.clear();
        onText = [&](QMessageBox &question) {
            if (asked.size() == 1) {
                state.ChannelWorkState[2].store(1);
                state.Downloading[3].store(0);
            } else {
                question.findChild<QAbstractButton *>(u"CloseWhileWorking"_s)->click();
            }
        };
        QVERIFY2(main.close(), qPrintable(asked.join(u"\n---\n"_s)));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1],
                u"Эксперименты завершены, закрытие программы ничего не прервет. Закрыть "
                u"программу?"_s);
        QCOMPARE(state.LinkUp.load(), 0);
    }

    void closingWithIdleChannelsAsksNothing()
    {
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        state.LinkUp.store(1);
        state.ChannelBoardType[1].store(1);
        state.ChannelWorkState[1].store(1);
        test::QuestionAnswer answer(u"KeepOpen"_s);
        QVERIFY(program.main().close());
        QVERIFY(!answer.answered());
    }
};

QTEST_MAIN(WholeRunTest)
#include "WholeRunTest.moc"
