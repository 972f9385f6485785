#include "Instrument.h"
#include "ProgramFixture.h"
#include "core/common/AtomicFile.h"
#include "core/control/Autosave.h"
#include "core/control/ChannelCommands.h"
#include "core/control/ChannelTableRules.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/SharedState.h"
#include "core/techniques/JobSelection.h"
#include "core/techniques/ModeParameterFile.h"
#include "e2e/ThreadRig.h"
#include "ui/live/Tdiagramform.h"
#include "ui/main/TMainForm.h"
#include "ui/main/TStartForm.h"
#include "ui/shell/TMessageForm.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ovalis;
using ovalis::test::Program;

namespace {

/// Holds the instrument's answer to the first download block asked for while `armed` holds, until
/// the test releases it, so that what the test does meanwhile happens while the program reads a
/// run. A hold longer than the program's reply time costs it a reconnection, after which it asks
/// for the same block again.
class HeldBlock
{
public:
    HeldBlock(sim::Instrument &instrument, std::function<bool()> armed)
        : m_instrument(instrument),
          m_state(std::make_shared<State>())
    {
        instrument.beforeBlock([state = m_state, armed = std::move(armed)](std::uint32_t address) {
            if (state->held.load() || !armed() || state->held.exchange(true))
                return;
            state->address = address;
            while (!state->released.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }

    ~HeldBlock()
    {
        release();
        m_instrument.beforeBlock({});
    }

    HeldBlock(const HeldBlock &) = delete;
    HeldBlock &operator=(const HeldBlock &) = delete;

    bool held() const { return m_state->held.load(); }

    /// The address of the block held, once held() is true.
    std::uint32_t address() const { return m_state->address.load(); }

    void release() { m_state->released = true; }

private:
    struct State
    {
        std::atomic<bool> held{false};
        std::atomic<bool> released{false};
        std::atomic<std::uint32_t> address{0};
    };

    sim::Instrument &m_instrument;
    std::shared_ptr<State> m_state;
};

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

/// The mode file of `lines`.
std::string modeFile(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

/// As the editor's "Применить" leaves the job of `kind` after the single-mode work type is chosen.
void applyMode(Program &program, techniques::ModeKind kind = techniques::ModeKind::Stationary)
{
    program.main().ComboBox5->setCurrentIndex(0);
    program.main().SelectWorkType();
    program.core.Jobs.update([kind](techniques::JobState &job) {
        job.SelectedModeKind = static_cast<std::uint8_t>(kind);
    });
}

/// Connects the main window, again as the user does after an attempt that failed, and leaves the
/// mode `mode` of `kind` as the job.
bool connectWithMode(Program &program, const std::string &mode,
        techniques::ModeKind kind = techniques::ModeKind::Stationary)
{
    if (!program.connect())
        return false;
    auto path = techniques::ModeParameterFile::modePath(program.programFolder(), kind);
    if (!common::writeFileAtomically(path, mode).ok())
        return false;
    applyMode(program, kind);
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
        OVALIS_WAIT_FOR(int(program.core.State.ActiveChannel.load()) == ch, program.seen());
        main.StringGrid1->setItem(17, ch, new QTableWidgetItem(name));
        OVALIS_WAIT_FOR(main.BitBtn11->isEnabled(), program.seen());
        main.BitBtn11Click();
        ui::TStartForm &start = *program.windows.StartForm;
        QVERIFY(start.isVisible());
        QCOMPARE(start.Edit1->text(), name);
        start.BitBtn1Click();
    }

    /// Disconnects and connects again, the mode applied anew: the memories looked at by the
    /// connection name nothing as not loaded.
    static void reconnectNamingNothing(Program &program)
    {
        ui::TMainForm &main = program.main();
        main.BitBtn47Click();
        main.Memo1->clear();
        QVERIFY2(program.connect(), qPrintable(program.seen()));
        QSignalSpy polls(main.Timer2, &QTimer::timeout);
        OVALIS_WAIT_FOR(polls.count() >= 3, program.seen());
        QVERIFY2(!main.Memo1->toPlainText().contains(u"не загруженные в компьютер"_s),
                qPrintable(program.seen()));
        applyMode(program);
    }

    /// What else befalls the download of a run saved whole that "Отключить" cuts.
    enum class CutLoad : std::uint8_t {
        Plain,
        StatusLost, ///< the status read before it is lost: it has no known end
        ConnectedAtOnce, ///< "Подключить" before the part is saved
        RecordMissing, ///< ReadMemory.txt deleted by hand before it
        LinkLost, ///< cut by a link lost for good in place of "Отключить"
    };

    /// The memory of channel ch, as the instrument holds it, is remembered as read and saved: the
    /// next connection names nothing and a start erases it without a question.
    static void rememberedAndErasedUnasked(Program &program, sim::Instrument &instrument, int ch)
    {
        device::SharedState &state = program.core.State;
        const auto length = std::int32_t(instrument.channel(ch).WritePointer);
        auto remembered = [&] {
            auto memories = state.ReadMemories.load(program.programFolder().string());
            return memories
                    && std::ranges::any_of(memories.value(), [&](const device::ReadMemory &m) {
                           return m.Channel == ch && m.WritePointer == length;
                       });
        };
        OVALIS_WAIT_FOR(remembered(), program.seen());
        reconnectNamingNothing(program);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.MemoryReadBefore[ch].load() == length, program.seen());
        const int erasures = instrument.channel(ch).MemoryErasures;
        test::QuestionAnswer refusal(u"KeepMemory"_s);
        startRun(program, ch, u"Next"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(instrument.channel(ch).MemoryErasures > erasures, program.seen());
        QVERIFY2(!refusal.answered(), qPrintable(refusal.text()));
    }

    /// The run of channel 2 of the chassis, or of the one channel.
    static void cutShortOverTheRunSavedWhole(bool eight, CutLoad how)
    {
        const int ch = eight ? 2 : 1;
        sim::Instrument instrument(
                eight ? sim::InstrumentSetup::eightChannel() : sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        const auto file = folder / "WorkFiles" / (eight ? "Whole_Ch_2.vdf" : "Whole.vdf");
        const QString fileName = QString::fromStdString(file.string());
        QVERIFY2(connectWithMode(program, stationaryMode(0.2, 20)), qPrintable(program.seen()));
        startRun(program, ch, u"Whole"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(instrument.runActive(ch), program.seen());
        instrument.setRunSpeed(200.0);
        OVALIS_WAIT_FOR(!instrument.runActive(ch), program.seen());
        instrument.setRunSpeed(1.0);
        const auto marked = [&] {
            const auto memories = state.ReadMemories.load(state.baseFolder());
            return memories && memories->size() == 1;
        };
        OVALIS_WAIT_FOR(state.AutosaveDone[ch].load() == 1 && marked(), program.seen());
        QCOMPARE(compareSaved(file, instrument.writtenPoints(ch)), QString());
        const Result<std::string> whole = common::readWholeFile(file);
        QVERIFY(whole.ok());
        const auto usedLine = [&] {
            const QStringList used =
                    program.windows.MessageForm->lines().filter(u"Использовано памяти прибора"_s);
            return used.isEmpty() ? QString() : used.last();
        };
        const QString used = usedLine();
        QVERIFY(!used.isEmpty());
        const auto reserves = [&] {
            return std::distance(std::filesystem::directory_iterator(folder / "AutoReservedFiles"),
                    std::filesystem::directory_iterator{});
        };
        QCOMPARE(reserves(), 1);

        // "⇩" of channel ch, made the active channel again after a connection.
        const auto load = [&] {
            if (eight)
                main.RadioButton[ch]->setChecked(true);
            OVALIS_WAIT_FOR(int(state.ActiveChannel.load()) == ch, program.seen());
            OVALIS_WAIT_FOR(main.BitBtn12->isEnabled(), program.seen());
            main.BitBtn12Click();
        };
        program.windows.MessageForm->Memo1->clear();
        HeldBlock block(instrument, [&state, ch] {
            return state.Downloading[ch].load() == 1 && state.DataReadPointer[ch].load() > 0;
        });
        if (how == CutLoad::RecordMissing)
            std::filesystem::remove(folder / "CfgFiles" / "ReadMemory.txt");
        if (how == CutLoad::StatusLost)
            instrument.spoilStatusesWhile(
                    [&state, ch] {
                        return state.Requests.get(ch).Action == device::Action::LoadData
                                && state.Downloading[ch].load() == 0;
                    },
                    ch);
        load();
        OVALIS_WAIT_FOR(block.held(), program.seen());
        // The poll that saves the part waits until the new connection has begun.
        if (how == CutLoad::ConnectedAtOnce)
            main.Timer2->stop();
        if (how != CutLoad::LinkLost)
            main.BitBtn47Click();
        instrument.withholdBlock(block.address());
        block.release();
        // Taken away once the held reply has let the instrument's thread go.
        if (how == CutLoad::LinkLost)
            instrument.simulator().vanish();
        if (how == CutLoad::ConnectedAtOnce) {
            QVERIFY2(state.Signals.hasFinishedChannel() && reserves() == 1,
                    qPrintable(program.seen()));
            instrument.withholdBlock(std::nullopt);
            main.BitBtn54Click();
            main.Timer2->start();
        }
        // The new connection empties the store, and takes the channel as not saved yet.
        OVALIS_WAIT_FOR(reserves() == 2
                        && (how == CutLoad::ConnectedAtOnce || state.AutosaveDone[ch].load() == 1)
                        && (how != CutLoad::LinkLost || state.LinkUp.load() == 0),
                program.seen());
        instrument.withholdBlock(std::nullopt);
        instrument.spoilStatusesWhile({}, ch);
        const QStringList cut = program.windows.MessageForm->lines();
        QVERIFY2(cut.filter(u"загрузка экспериментальных данных прервана"_s, Qt::CaseInsensitive)
                                .size()
                        == 1,
                qPrintable(cut.join(u'\n')));
        // The record tells the whole run; without it, the file's own header tells this run.
        const QString byRecord = u"Работа целиком остается в файле "_s + fileName
                + u", загруженная часть его не заменяет"_s;
        const QString byHeader = u"Файл "_s + fileName
                + u", в котором уже сохранены данные этой работы, остается без изменений: "
                  u"загруженная часть его не заменяет"_s;
        QVERIFY2(how == CutLoad::Plain || how == CutLoad::LinkLost ? cut.contains(byRecord)
                        : how == CutLoad::ConnectedAtOnce
                        ? cut.contains(byRecord) || cut.contains(byHeader)
                        : cut.contains(byHeader),
                qPrintable(cut.join(u'\n')));
        QVERIFY2(cut.filter(u"заменен"_s).isEmpty(), qPrintable(cut.join(u'\n')));
        // The run had ended before the load: neither it nor its last step is cut.
        QVERIFY2(cut.filter(u"во время работы"_s).isEmpty()
                        && cut.filter(QString::fromUtf8(control::LinkLostStepEnd)).isEmpty(),
                qPrintable(cut.join(u'\n')));
        // Without a status the whole run's length is not known: what was read is its least.
        if (how == CutLoad::StatusLost)
            QVERIFY2(usedLine().startsWith(u"Использовано памяти прибора: не менее "_s),
                    qPrintable(usedLine()));
        else
            QCOMPARE(usedLine(), used);
        QCOMPARE(*common::readWholeFile(file), *whole);
        data::OpenDataStore partial;
        const auto lines = cut.filter(u"сохранена только в резервной копии"_s);
        QCOMPARE(lines.size(), 1);
        const QString reserve = lines.first().section(u"копии "_s, 1);
        QVERIFY(data::ReadDataFile(partial, reserve.toStdString()));
        const std::int32_t partPoints = partial.block(1).step(1, 1).DcCount;
        QVERIFY2(partPoints > 0
                        && partPoints
                                < static_cast<std::int32_t>(instrument.writtenPoints(ch).size()),
                qPrintable(QString::number(partPoints)));

        program.windows.MessageForm->Memo1->clear();
        if (how == CutLoad::LinkLost)
            instrument.simulator().reappear();
        if (how != CutLoad::ConnectedAtOnce)
            main.BitBtn54Click();
        QVERIFY2(state.ConnectionReady.load() == 1, qPrintable(program.seen()));
        load();
        OVALIS_WAIT_FOR(reserves() == 3 && state.AutosaveDone[ch].load() == 1, program.seen());
        QCOMPARE(compareSaved(file, instrument.writtenPoints(ch)), QString());
        const QStringList again = program.windows.MessageForm->lines();
        QVERIFY2(again.contains(u"Файл "_s + fileName
                         + u", в котором уже была сохранена эта работа целиком, заменен ее "
                           u"данными, загруженными заново"_s),
                qPrintable(again.join(u'\n')));
        QVERIFY2(again.filter(u"прежнего эксперимента"_s).isEmpty(), qPrintable(again.join(u'\n')));
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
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
        QVERIFY2(connectWithMode(program, stationaryMode(0.25, 4)), qPrintable(program.seen()));
        QCOMPARE(int(program.core.Config.ChannelCount), 8);

        // Instrument time stands still until both runs are under way, so that the two runs,
        // equally long, write their last points in the same tick of the instrument's clock.
        instrument.setRunSpeed(0.0);
        startRun(program, 1, u"Chan1"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(instrument.runActive(1), program.seen());
        startRun(program, 2, u"Chan2"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(instrument.runActive(2), program.seen());
        instrument.setRunSpeed(1.0);
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1 && state.AutosaveDone[2].load() == 1,
                program.seen());
        // Further polls save neither again.
        QSignalSpy polls(program.main().Timer2, &QTimer::timeout);
        OVALIS_WAIT_FOR(polls.count() >= 2, program.seen());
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
        QVERIFY2(connectWithMode(program, stationaryMode(0.2, 8)), qPrintable(program.seen()));

        startRun(program, 1, u"Lost"_s);
        if (QTest::currentTestFailed())
            return;
        // The port goes once the program has read some of the run, and comes back once the
        // device thread is trying to reconnect, however slow the machine.
        OVALIS_WAIT_FOR(state.DataReadPointer[1].load() > 0, program.seen());
        QVERIFY(instrument.runActive(1));
        instrument.simulator().vanish();
        OVALIS_WAIT_FOR(state.Reconnecting.load() == 1, program.seen());
        instrument.simulator().reappear();
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        // A reply late on a loaded machine may start another reconnection, which ends as this
        // one did.
        OVALIS_WAIT_FOR(state.Reconnecting.load() == 0, program.seen());
        QCOMPARE(state.LinkUp.load(), 1);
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

    // The instrument stops answering as a stopped process does, before it acknowledges the
    // start or right after, and answers again only once the program has given the link up: the
    // memo and the message window say that the run may go on in the instrument, and what the
    // device thread wrote after the main window disconnected reaches the memo as well.
    void aStartLostSightOfIsReportedAfterTheDisconnection()
    {
        const QString goesOn = u"Связь с прибором потеряна во время работы канала 1: прибор "
                               u"может продолжать работу, и ее данные останутся в приборе; "
                               u"после следующего подключения их можно будет загрузить кнопкой "
                               u"\"⇩\""_s;
        const QString unconfirmed = u"Запуск работы в канале 1 не подтвержден: прибор мог "
                                    u"запустить работу, и ее данные могут остаться в приборе; "
                                    u"после следующего подключения их можно будет загрузить"_s;
        for (const bool acknowledged : {true, false}) {
            const QString what = acknowledged ? u"acknowledged: "_s : u"unacknowledged: "_s;
            sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
            instrument.calibrate();
            ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
            Program program;
            QVERIFY(program.start());
            ui::TMainForm &main = program.main();
            QVERIFY2(connectWithMode(program, stationaryMode(0.1, 30)), qPrintable(program.seen()));
            if (!acknowledged)
                instrument.simulator().freezeAt(16);
            startRun(program, 1, u"Unknown"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(instrument.runActive(1), what + program.seen());
            if (acknowledged)
                instrument.simulator().freeze();
            OVALIS_WAIT_FOR(main.BitBtn54->isVisible(), what + program.seen());
            OVALIS_WAIT_FOR(program.memoLines(main.Memo1).contains(goesOn), what + program.seen());
            QVERIFY2(program.windows.MessageForm->isVisible()
                            && program.windows.MessageForm->lines().contains(goesOn),
                    qPrintable(what + program.seen()));
            if (!acknowledged)
                OVALIS_WAIT_FOR(
                        program.memoLines(main.Memo1).contains(unconfirmed), what + program.seen());
            instrument.simulator().thaw();
            QVERIFY(instrument.runActive(1));
        }
        ::unsetenv("OVALIS_PORTS");
    }

    void aDisconnectionAskedForIsNotReportedLost()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QVERIFY2(program.connect(), qPrintable(program.seen()));
        // The device thread is mid-command at any moment; taking the link down under it is
        // still only the user's disconnection.
        for (int again = 0; again < 3; ++again) {
            QTest::qWait(700);
            main.Memo1->clear();
            main.BitBtn47Click();
            OVALIS_WAIT_FOR(main.Memo1->toPlainText().contains(u"Прибор отключен от компьютера"_s),
                    program.seen());
            // The device thread has ended with the disconnection; a loss it reported would show
            // at the next poll.
            QSignalSpy polls(main.Timer2, &QTimer::timeout);
            OVALIS_WAIT_FOR(polls.count() >= 1, program.seen());
            const QString memo = main.Memo1->toPlainText();
            QVERIFY2(!memo.contains(u"потеряна"_s) && !memo.contains(u"потеряно"_s),
                    qPrintable(memo));
            QVERIFY2(program.connect(), qPrintable(program.seen()));
        }
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // The instrument chosen from the scan's list no longer answers: the program says that the
    // connection was not made, does not report it made and leaves nothing that looks connected;
    // "Подключить" connects it once it answers again.
    void aConnectionThatFailsSaysSoAndLooksLikeNone()
    {
        sim::Instrument first(sim::InstrumentSetup::oneChannel());
        sim::Instrument second(sim::InstrumentSetup::oneChannel());
        const std::string ports =
                first.simulator().stablePath() + ":" + second.simulator().stablePath();
        ::setenv("OVALIS_PORTS", ports.c_str(), 1);
        Program program;
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        main.BitBtn54Click();
        QVERIFY2(main.ListBox1->count() == 2, qPrintable(program.seen()));
        first.simulator().injectFault(sim::Fault::Silence, 0, 100);
        main.ListBox1->setCurrentRow(0);
        main.BitBtn5->click();
        const QString failed = u"Прибор не ответил при подключении, подключение не выполнено. "
                               u"Проверьте правильность подключения и попробуйте снова"_s;
        QVERIFY2(program.core.State.LinkUp.load() == 0, qPrintable(program.seen()));
        QCOMPARE(program.core.State.ConnectionReady.load(), 0);
        const QStringList memo = program.memoLines(main.Memo1);
        QVERIFY2(memo.filter(u"Подключен "_s).isEmpty(), qPrintable(memo.join(u'\n')));
        QVERIFY2(memo.contains(failed), qPrintable(memo.join(u'\n')));
        QCOMPARE(program.windows.MessageForm->lines(), QStringList{failed});
        QVERIFY2(main.BitBtn54->isVisible() && main.BitBtn54->isEnabled(),
                qPrintable(program.seen()));
        QVERIFY(!main.BitBtn47->isVisible());
        QVERIFY(!main.connection().threadRunning());
        const std::array<QWidget *, 13> channelControls{main.BitBtn11, main.BitBtn15, main.BitBtn12,
                main.BitBtn43, main.BitBtn14, main.BitBtn13, main.BitBtn6, main.BitBtn7,
                main.BitBtn19, main.BitBtn42, main.BitBtn20, main.BitBtn51, main.BitBtn50};
        for (QWidget *control : channelControls)
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!main.N12->isEnabled());
        QVERIFY(!main.N22->isEnabled());

        program.windows.MessageForm->BitBtn1->click();
        first.simulator().injectFault(sim::Fault::None, 0, 0);
        main.BitBtn54->click();
        QVERIFY2(main.ListBox1->count() == 2, qPrintable(program.seen()));
        main.ListBox1->setCurrentRow(0);
        main.BitBtn5->click();
        QVERIFY2(program.core.State.LinkUp.load() == 1
                        && program.core.State.ConnectionReady.load() == 1,
                qPrintable(program.seen()));
        QVERIFY(main.BitBtn47->isVisible());
        QVERIFY(!main.BitBtn54->isVisible());
        QVERIFY(main.connection().threadRunning());
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void aRussianNameIsKeptAndASecondRunOfItSaysWhereTheFirstIsKept()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        QVERIFY2(connectWithMode(program, stationaryMode(0.1, 1)), qPrintable(program.seen()));
        const auto folder = program.programFolder();
        const auto saved = folder / "WorkFiles" / "Опыт 1.vdf";
        for (int run = 1; run <= 2; ++run) {
            startRun(program, 1, u"Опыт 1"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 0, program.seen());
            OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
            QCOMPARE(program.main().StringGrid1->item(17, 1)->text(), u"Опыт 1"_s);
            QCOMPARE(compareSaved(saved, instrument.writtenPoints(1)), QString());
        }
        const QString summary = program.windows.MessageForm->Memo1->toPlainText();
        QCOMPARE(summary.count(u"Название эксперимента: Опыт 1"_s), 2);
        const auto first = folder / "AutoReservedFiles" / "1_Опыт 1.vdf";
        QVERIFY(std::filesystem::exists(first));
        QVERIFY(summary.contains(u"Файл "_s + QString::fromStdString(saved.string())
                + u" прежнего эксперимента с тем же названием заменен; его данные хранит "
                  u"резервная копия "_s
                + QString::fromStdString(first.string())));
        program.main().BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void anImpedanceRunIsSavedWithTheDcPointsOfEachFrequency()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        QVERIFY2(connectWithMode(program, modeFile(test::impedanceMode(0.0, 10.0, 10000.0, 10)),
                         techniques::ModeKind::Impedance),
                qPrintable(program.seen()));

        startRun(program, 1, u"Imp"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        const auto written = instrument.writtenPoints(1);
        QCOMPARE(instrument.writtenImpedance(1).size(), std::size_t(10));
        // From one point a frequency at the top to twenty at the bottom of the range.
        QVERIFY(written.size() > 10 && written.size() < 200);
        const auto folder = program.programFolder();
        for (const auto &file : {folder / "WorkFiles" / "Imp.vdf", reserveOf(folder, "Imp")}) {
            QCOMPARE(compareSaved(file, written), QString());
            data::OpenDataStore store;
            QVERIFY(data::ReadDataFile(store, file));
            const data::StepRecord &step = store.block(1).step(1, 1);
            QCOMPARE(step.AcCount, 10);
            // The impedance the simulated cell has, 1 kΩ in parallel with 10 µF, within 1 %.
            for (std::size_t k = 1; k <= 10; ++k) {
                const std::complex<double> z = 1000.0
                        / std::complex<double>(1.0, 2.0 * std::numbers::pi * step.F[k] * 1e-2);
                QVERIFY2(std::abs(std::complex<double>(step.Re[k], step.Im[k]) - z)
                                < 0.01 * std::abs(z),
                        qPrintable(QString::number(step.F[k])));
            }
        }
        const QString summary = program.windows.MessageForm->Memo1->toPlainText();
        QVERIFY(summary.contains(
                u"Зарегистрировано точек данных DC: %1, AC: 10"_s.arg(written.size())));
        QVERIFY(summary.contains(u"Данные автоматически сохранены в файл"_s));
        program.main().BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // The start reaches the instrument, but neither its acknowledgement nor any status after it
    // does: the link is given up while the run goes on in the instrument and ends there.
    void aRunWhoseStartWasLostIsLoadedAndSavedAtTheNextConnection()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        QVERIFY2(connectWithMode(program, stationaryMode(0.2, 3)), qPrintable(program.seen()));

        instrument.simulator().cutAt(16, sim::CutAt::BeforeReply);
        startRun(program, 1, u"Unseen"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(instrument.simulator().vanished(), program.seen());
        instrument.spoilStatuses(1000000, 1);
        OVALIS_WAIT_FOR(state.Reconnecting.load() == 1, program.seen());
        instrument.simulator().reappear();
        OVALIS_WAIT_FOR(main.BitBtn54->isVisible(), program.seen());
        OVALIS_WAIT_FOR(!instrument.runActive(1), program.seen());
        instrument.spoilStatuses(0);
        QCOMPARE(state.AutosaveDone[1].load(), 0);

        QVERIFY2(program.connect(), qPrintable(program.seen()));
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        const auto written = instrument.writtenPoints(1);
        QCOMPARE(written.size(), std::size_t(300));
        const auto folder = program.programFolder();
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Unseen.vdf", written), QString());
        QCOMPARE(compareSaved(reserveOf(folder, "Unseen"), written), QString());
        QVERIFY2(main.Memo1->toPlainText().contains(
                         u"Канал 1: работа, запущенная до потери связи с прибором, закончилась "
                         u"в приборе; ее данные загружаются и будут сохранены автоматически"_s),
                qPrintable(program.seen()));

        // Read to its end, the memory is erased by the next start without a question.
        applyMode(program);
        const int erasures = instrument.channel(1).MemoryErasures;
        {
            test::QuestionAnswer refusal(u"KeepMemory"_s);
            startRun(program, 1, u"Next"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(instrument.channel(1).MemoryErasures == erasures + 1, program.seen());
            QVERIFY2(!refusal.answered(), qPrintable(refusal.text()));
        }
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Next.vdf", instrument.writtenPoints(1)),
                QString());
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // The link is lost for good while the run goes on, and the run ends in the instrument: what
    // came is saved at once, and the next connection of the instrument saves the run whole.
    void aRunCutOffByALostLinkIsSavedWholeAtTheNextConnection()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        QVERIFY2(connectWithMode(program, stationaryMode(0.2, 4)), qPrintable(program.seen()));

        startRun(program, 1, u"Cut"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.DataReadPointer[1].load() > 0, program.seen());
        instrument.simulator().vanish();
        OVALIS_WAIT_FOR(
                main.BitBtn54->isVisible() && state.AutosaveDone[1].load() == 1, program.seen());
        OVALIS_WAIT_FOR(!instrument.runActive(1), program.seen());
        instrument.simulator().reappear();
        const auto written = instrument.writtenPoints(1);
        const auto folder = program.programFolder();
        QVERIFY(!compareSaved(folder / "WorkFiles" / "Cut.vdf", written).isEmpty());

        QVERIFY2(program.connect(), qPrintable(program.seen()));
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        QCOMPARE(written.size(), std::size_t(400));
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Cut.vdf", written), QString());
        QVERIFY2(main.Memo1->toPlainText().contains(
                         u"Канал 1: работа, запущенная до потери связи с прибором, закончилась "
                         u"в приборе; ее данные загружаются и будут сохранены автоматически"_s),
                qPrintable(program.seen()));
        // The file of the run's part is replaced by the same run, not by another experiment.
        const QString summary = program.windows.MessageForm->Memo1->toPlainText();
        QVERIFY2(summary.contains(u"Файл "_s
                         + QString::fromStdString((folder / "WorkFiles" / "Cut").string())
                         + u".vdf, в котором была сохранена часть данных этой работы, заменен ее "
                           u"данными, загруженными целиком"_s)
                        && !summary.contains(u"прежнего эксперимента"_s),
                qPrintable(summary));
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // "⇩", "▶" and "M" pressed while the program reads a run that has ended, after the run and at
    // the connection that loads a run it lost sight of: they are off, and pressed all the same
    // they do nothing; the run is read and saved whole once, and the next start erases the
    // memory read to its end without a question.
    void nothingActsOnARunWhileItsDataAreRead()
    {
        for (const bool atConnection : {false, true}) {
            const QString what = atConnection ? u"at the connection: "_s : u"after the run: "_s;
            sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
            instrument.calibrate();
            ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
            Program program;
            QVERIFY(program.start());
            device::SharedState &state = program.core.State;
            ui::TMainForm &main = program.main();
            const auto folder = program.programFolder();
            QVERIFY2(connectWithMode(program, stationaryMode(0.2, 20)), qPrintable(program.seen()));

            startRun(program, 1, u"Read"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(state.DataReadPointer[1].load() > 0, what + program.seen());
            // A block of the download that reads the run after its end, once the program has
            // read some of it and shows the connection made.
            HeldBlock block(instrument, [&state] {
                return state.ConnectionReady.load() == 1 && state.DataReadPointer[1].load() > 0;
            });
            if (atConnection) {
                instrument.simulator().vanish();
                OVALIS_WAIT_FOR(main.BitBtn54->isVisible() && state.AutosaveDone[1].load() == 1,
                        what + program.seen());
            }
            const std::string counter = autosaveCounter(folder);
            const int savesBefore = counter.empty() ? 1 : std::stoi(counter);
            // The run ends faster than streaming reads it: most of it is read after its end.
            instrument.setRunSpeed(200.0);
            OVALIS_WAIT_FOR(!instrument.runActive(1), what + program.seen());
            instrument.setRunSpeed(1.0);
            if (atConnection) {
                instrument.simulator().reappear();
                QVERIFY2(program.connect(), qPrintable(what + program.seen()));
            }
            OVALIS_WAIT_FOR(block.held(), what + program.seen());
            QCOMPARE(state.Downloading[1].load(), std::uint8_t{1});
            main.UpdateRunButtons();
            QVERIFY2(!main.BitBtn11->isEnabled() && !main.BitBtn12->isEnabled()
                            && !main.BitBtn43->isEnabled(),
                    qPrintable(what + program.seen()));
            {
                test::QuestionAnswer keep(u"KeepMemory"_s);
                main.BitBtn12Click();
                main.BitBtn43Click();
                main.BitBtn11Click();
                QVERIFY2(!keep.answered(), qPrintable(what + keep.text()));
            }
            QVERIFY(!program.windows.StartForm->isVisible());
            QVERIFY2(state.Requests.get(1) == (device::ChannelRequest{device::Action::Stop, 1}),
                    qPrintable(what + program.seen()));
            block.release();

            OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1 && state.Downloading[1].load() == 0,
                    what + program.seen());
            // A request that slipped through would be served by the passes that follow.
            QSignalSpy polls(main.Timer2, &QTimer::timeout);
            OVALIS_WAIT_FOR(polls.count() >= 3, what + program.seen());
            QVERIFY2(state.Requests.get(1) == (device::ChannelRequest{device::Action::Stop, 1}),
                    qPrintable(what + program.seen()));
            const auto written = instrument.writtenPoints(1);
            QCOMPARE(written.size(), std::size_t(2000));
            QCOMPARE(compareSaved(folder / "WorkFiles" / "Read.vdf", written), QString());
            if (!atConnection)
                QCOMPARE(compareSaved(reserveOf(folder, "Read"), written), QString());
            QCOMPARE(std::stoi(autosaveCounter(folder)), savesBefore + 1);
            const device::StepData stored = program.core.Live.step(1, 1, 1);
            QCOMPARE(stored.DcPointCount, std::int32_t(2000));
            for (std::int32_t k = 1; k <= stored.DcPointCount; ++k)
                QVERIFY2(std::abs(double(stored.dcPoint(k)->t) - written[std::size_t(k - 1)].t)
                                < 1e-3,
                        qPrintable(what + u"point %1"_s.arg(k)));

            // Read to its end, the memory is erased by the next start without a question.
            applyMode(program);
            const int erasures = instrument.channel(1).MemoryErasures;
            test::QuestionAnswer refusal(u"KeepMemory"_s);
            startRun(program, 1, u"Next"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(
                    instrument.channel(1).MemoryErasures == erasures + 1, what + program.seen());
            QVERIFY2(!refusal.answered(), qPrintable(what + refusal.text()));
            instrument.setRunSpeed(200.0);
            OVALIS_WAIT_FOR(!instrument.runActive(1), what + program.seen());
            OVALIS_WAIT_FOR(
                    compareSaved(folder / "WorkFiles" / "Next.vdf", instrument.writtenPoints(1))
                            .isEmpty(),
                    what + program.seen());
            main.BitBtn47Click();
            ::unsetenv("OVALIS_PORTS");
        }
    }

    // A run in the instrument's memory that this program did not start, as after a restart of
    // the program, is named at the connection and erased only with the user's word.
    void dataNotReadAreNamedAndErasedOnlyWhenTheUserAgrees()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        {
            Program earlier;
            QVERIFY(earlier.start());
            QVERIFY2(connectWithMode(earlier, stationaryMode(0.3, 2)), qPrintable(earlier.seen()));
            startRun(earlier, 1, u"Earlier"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(instrument.runActive(1), earlier.seen());
            earlier.main().BitBtn47Click();
        }
        QVERIFY(QTest::qWaitFor([&] { return !instrument.runActive(1); }, test::StateWaitMs));
        const auto earlierRun = instrument.writtenPoints(1);
        QCOMPARE(earlierRun.size(), std::size_t(200));

        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        QVERIFY2(connectWithMode(program, stationaryMode(0.1, 1)), qPrintable(program.seen()));
        auto named = [&] {
            const std::uint32_t bytes = instrument.channel(1).WritePointer;
            return u"В памяти канала 1 есть данные, не загруженные в компьютер (записей: %1, %2 "
                   u"байт). Загрузить их можно кнопкой \"⇩\"; запуск работы в этом канале сотрет "
                   u"их."_s.arg(bytes / 5)
                           .arg(bytes);
        };
        OVALIS_WAIT_FOR(main.Memo1->toPlainText().contains(named()), program.seen());
        QVERIFY(program.windows.MessageForm->isVisible());
        QVERIFY2(
                program.windows.MessageForm->lines().contains(named()), qPrintable(program.seen()));

        // Declined, the start erases nothing.
        const sim::SimChannel before = instrument.channel(1);
        {
            test::QuestionAnswer decline(u"KeepMemory"_s);
            OVALIS_WAIT_FOR(main.BitBtn11->isEnabled(), program.seen());
            main.BitBtn11Click();
            QVERIFY(decline.answered());
            QVERIFY2(decline.text().startsWith(u"В памяти канала 1 есть данные, не загруженные в "
                                               u"компьютер (записей: "_s)
                            && decline.text().endsWith(u"Запуск сотрет их. Запустить работу?"_s),
                    qPrintable(decline.text()));
        }
        QVERIFY(!program.windows.StartForm->isVisible());
        QSignalSpy polls(main.Timer2, &QTimer::timeout);
        OVALIS_WAIT_FOR(polls.count() >= 3, program.seen());
        QCOMPARE(instrument.channel(1).MemoryErasures, before.MemoryErasures);
        QCOMPARE(instrument.channel(1).WritePointer, before.WritePointer);

        // "⇩" loads the run whole, every point once.
        OVALIS_WAIT_FOR(main.BitBtn12->isEnabled(), program.seen());
        main.BitBtn12Click();
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Earlier.vdf", earlierRun), QString());

        // A memory loaded or streamed to its end is erased without a question.
        {
            test::QuestionAnswer refusal(u"KeepMemory"_s);
            for (const QString &name : {u"Second"_s, u"Third"_s}) {
                startRun(program, 1, name);
                if (QTest::currentTestFailed())
                    return;
                OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 0, program.seen());
                OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
                QCOMPARE(compareSaved(folder / "WorkFiles" / (name.toStdString() + ".vdf"),
                                 instrument.writtenPoints(1)),
                        QString());
            }
            QVERIFY2(!refusal.answered(), qPrintable(refusal.text()));
        }

        // Streamed to its end, the run is remembered: a new connection names nothing, and the
        // start asks nothing.
        reconnectNamingNothing(program);
        if (QTest::currentTestFailed())
            return;
        {
            test::QuestionAnswer refusal(u"KeepMemory"_s);
            startRun(program, 1, u"Fourth"_s);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(!refusal.answered(), qPrintable(refusal.text()));
        }
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 0, program.seen());
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Fourth.vdf", instrument.writtenPoints(1)),
                QString());
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void aRunWhoseAutosaveFailsIsNamedAndAskedAfterARestart()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        QTemporaryDir folder;
        const std::filesystem::path at = folder.path().toStdString();
        // The reserve copies cannot be written while a file stands where their folder belongs.
        std::ofstream(at / "AutoReservedFiles") << "";
        {
            Program earlier(folder.path());
            QVERIFY(earlier.start());
            QVERIFY2(connectWithMode(earlier, stationaryMode(0.1, 1)), qPrintable(earlier.seen()));
            // Nor the data file: a run in either is on disk.
            std::filesystem::remove_all(at / "WorkFiles");
            std::ofstream(at / "WorkFiles") << "";
            startRun(earlier, 1, u"Unsaved"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(earlier.main().Memo1->toPlainText().contains(
                                    u"Автоматически сохранить файл не удалось!"_s),
                    earlier.seen());
            // Read whole, but on no disk.
            QCOMPARE(earlier.core.State.unreadBytes(1), std::optional<std::int32_t>(0));
            QCOMPARE(earlier.core.State.AutosaveDone[1].load(), 0);
            earlier.main().BitBtn47Click();
        }
        QVERIFY(!std::filesystem::exists(device::ReadMemoryRecord::path(at.string())));

        Program program(folder.path());
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        QVERIFY2(connectWithMode(program, stationaryMode(0.1, 1)), qPrintable(program.seen()));
        const std::uint32_t bytes = instrument.channel(1).WritePointer;
        const QString named =
                u"В памяти канала 1 есть данные, не загруженные в компьютер (записей: "
                u"%1, %2 байт)."_s.arg(bytes / 5)
                        .arg(bytes);
        OVALIS_WAIT_FOR(main.Memo1->toPlainText().contains(named), program.seen());
        const sim::SimChannel before = instrument.channel(1);
        {
            test::QuestionAnswer decline(u"KeepMemory"_s);
            OVALIS_WAIT_FOR(main.BitBtn11->isEnabled(), program.seen());
            main.BitBtn11Click();
            QVERIFY(decline.answered());
            QVERIFY2(decline.text().startsWith(named), qPrintable(decline.text()));
        }
        QSignalSpy polls(main.Timer2, &QTimer::timeout);
        OVALIS_WAIT_FOR(polls.count() >= 3, program.seen());
        QCOMPARE(instrument.channel(1).MemoryErasures, before.MemoryErasures);
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void aRunReadButNotSavedIsAskedBeforeAStartAndSavedByALoad_data()
    {
        QTest::addColumn<bool>("chassis");
        QTest::addColumn<bool>("statusLost");
        QTest::newRow("one channel") << false << false;
        QTest::newRow("chassis") << true << false;
        QTest::newRow("chassis, the status before the load lost") << true << true;
    }

    // A run streamed to its end whose save fails is only in the instrument: a start asks as for
    // data not loaded, and "⇩" saves it whole once the folders take files again, and marks it,
    // also when the status read before that download is lost and it reads to the end marker.
    void aRunReadButNotSavedIsAskedBeforeAStartAndSavedByALoad()
    {
        QFETCH(bool, chassis);
        QFETCH(bool, statusLost);
        sim::Instrument instrument(chassis ? sim::InstrumentSetup::eightChannel()
                                           : sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        QTemporaryDir temporary;
        const std::filesystem::path folder = temporary.path().toStdString();
        Program program(temporary.path());
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        QVERIFY2(connectWithMode(program, stationaryMode(0.1, 3.6)), qPrintable(program.seen()));
        // Neither folder takes a file while a file stands where it belongs.
        const std::vector<std::filesystem::path> folders{
                folder / "WorkFiles", folder / "AutoReservedFiles"};
        for (const auto &f : folders) {
            std::filesystem::remove_all(f);
            std::ofstream(f) << "";
        }
        const int ch = chassis ? 2 : 1;
        startRun(program, ch, u"Unsaved"_s);
        if (QTest::currentTestFailed())
            return;
        const QString kept = chassis
                ? u"Данные канала 2 остаются только в памяти прибора: запуск работы в этом канале "
                  u"сотрет их. Когда в папку можно будет записать файлы, загрузите и сохраните их "
                  u"заново кнопкой \"⇩\""_s
                : u"Данные остаются только в памяти прибора: запуск работы сотрет их. Когда в "
                  u"папку можно будет записать файлы, загрузите и сохраните их заново кнопкой "
                  u"\"⇩\""_s;
        OVALIS_WAIT_FOR(program.memoLines(main.Memo1).contains(kept), program.seen());
        QCOMPARE(state.unreadBytes(ch), std::optional<std::int32_t>(0));
        const std::vector<sim::WrittenPoint> written = instrument.writtenPoints(ch);
        QCOMPARE(written.size(), std::size_t(360));

        // Asked, and declined: nothing is erased, in the main window and in the measurement
        // window alike.
        const sim::SimChannel before = instrument.channel(ch);
        const QString asked =
                u"В памяти канала %1 есть данные, прочитанные, но не сохраненные на диск (записей: "
                u"%2, %3 байт). Загрузить и сохранить их можно кнопкой \"⇩\". Запуск сотрет их. "
                u"Запустить работу?"_s.arg(ch)
                        .arg(before.WritePointer / 5)
                        .arg(before.WritePointer);
        for (const char *where : {"main window", "measurement window"}) {
            test::QuestionAnswer decline(u"KeepMemory"_s);
            OVALIS_WAIT_FOR(main.BitBtn11->isEnabled(), program.seen());
            if (std::string(where) == "main window")
                main.BitBtn11Click();
            else
                program.windows.diagramform->BitBtn28Click();
            QVERIFY2(decline.answered(), where);
            QCOMPARE(decline.text(), asked);
            QVERIFY(!program.windows.StartForm->isVisible());
        }
        QSignalSpy polls(main.Timer2, &QTimer::timeout);
        OVALIS_WAIT_FOR(polls.count() >= 3, program.seen());
        QCOMPARE(instrument.channel(ch).MemoryErasures, before.MemoryErasures);
        QCOMPARE(instrument.channel(ch).WritePointer, before.WritePointer);

        // "⇩" with the folders writable: saved whole and remembered as read, across a
        // reconnection during the download.
        for (const auto &f : folders) {
            std::filesystem::remove(f);
            std::filesystem::create_directory(f);
        }
        OVALIS_WAIT_FOR(main.BitBtn12->isEnabled(), program.seen());
        // Its first block is answered only after the link was restored, as on a busy line.
        HeldBlock block(instrument, [&state, ch] { return state.Downloading[ch].load() == 1; });
        {
            // Between two passes of the device thread, so that the status lost is the load's.
            std::lock_guard pass(program.core.Link.ThreadPassMutex);
            if (statusLost)
                instrument.spoilStatuses(1, ch);
            main.BitBtn12Click();
        }
        OVALIS_WAIT_FOR(block.held(), program.seen());
        OVALIS_WAIT_FOR(main.Memo1->toPlainText().contains(u"Восстановление связи с прибором"_s),
                program.seen());
        block.release();
        OVALIS_WAIT_FOR(state.AutosaveDone[ch].load() == 1, program.seen());
        const std::string name = chassis ? "Unsaved_Ch_2.vdf" : "Unsaved.vdf";
        QCOMPARE(compareSaved(folder / "WorkFiles" / name, written), QString());
        QCOMPARE(state.ReadNotSaved[ch].load(), 0);
        rememberedAndErasedUnasked(program, instrument, ch);
        if (QTest::currentTestFailed())
            return;
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void aRunSavedInEitherFileIsOnDisk_data()
    {
        QTest::addColumn<bool>("chassis");
        QTest::addColumn<bool>("reserveRefused");
        QTest::newRow("one channel, the data file refused") << false << false;
        QTest::newRow("chassis, the reserve copy refused") << true << true;
    }

    // A run saved whole in only one of its two files is on disk: the line names that file and the
    // one not written, the memory is remembered as read, and a start erases it without a question.
    void aRunSavedInEitherFileIsOnDisk()
    {
        QFETCH(bool, chassis);
        QFETCH(bool, reserveRefused);
        sim::Instrument instrument(chassis ? sim::InstrumentSetup::eightChannel()
                                           : sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        QTemporaryDir temporary;
        const std::filesystem::path folder = temporary.path().toStdString();
        Program program(temporary.path());
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        QVERIFY2(connectWithMode(program, stationaryMode(0.1, 3.6)), qPrintable(program.seen()));
        // The folder refused takes no file while a file stands where it belongs.
        const std::filesystem::path refused =
                folder / (reserveRefused ? "AutoReservedFiles" : "WorkFiles");
        std::filesystem::remove_all(refused);
        std::ofstream(refused) << "";
        const int ch = chassis ? 2 : 1;
        startRun(program, ch, u"Either"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.AutosaveDone[ch].load() == 1, program.seen());
        const std::vector<sim::WrittenPoint> written = instrument.writtenPoints(ch);
        QCOMPARE(written.size(), std::size_t(360));

        const std::string name = chassis ? "Either_Ch_2.vdf" : "Either.vdf";
        const std::filesystem::path dataFile = folder / "WorkFiles" / name;
        // The run's is the first reserve copy of the program folder.
        QCOMPARE(autosaveCounter(folder), std::string("2"));
        const std::filesystem::path reserveCopy = folder / "AutoReservedFiles" / ("1_" + name);
        QCOMPARE(compareSaved(reserveRefused ? dataFile : reserveCopy, written), QString());
        const QString data = chassis ? u"Данные канала 2"_s : u"Данные"_s;
        const QString line = reserveRefused ? data
                        + u" сохранены только в файле %1: записать резервную копию %2 не удалось"_s
                                  .arg(QString::fromStdString(dataFile.string()),
                                          QString::fromStdString(reserveCopy.string()))
                                            : data
                        + u" сохранены только в резервной копии %1: записать файл %2 не удалось"_s
                                  .arg(QString::fromStdString(reserveCopy.string()),
                                          QString::fromStdString(dataFile.string()));
        OVALIS_WAIT_FOR(program.memoLines(main.Memo1).contains(line), program.seen());
        QVERIFY2(!main.Memo1->toPlainText().contains(u"остаются только в памяти прибора"_s),
                qPrintable(program.seen()));
        QCOMPARE(program.memoLines(main.Memo1).filter(u"сохранены только"_s), QStringList{line});
        QCOMPARE(state.ReadNotSaved[ch].load(), 0);
        rememberedAndErasedUnasked(program, instrument, ch);
        if (QTest::currentTestFailed())
            return;
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // A slot is named as not answering only once a connection of this program has found it:
    // not an empty slot at the first connection from a new program folder, though every tick
    // starts on. A channel that goes away is named at each connection it stays away, also after
    // a restart, and its tick comes back when it is found, as the line says.
    void anAbsentChassisChannelIsNamedOnlyOnceFoundAndAtEachConnection()
    {
        sim::Instrument instrument(
                sim::InstrumentSetup::eightChannel({16, 16, 16, 16, 16, 16, 16, 0}));
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        const auto absentLines = [](Program &program) {
            return program.memoLines(program.main().Memo1).filter(u"не ответил при подключении"_s);
        };
        const QString third = u"Канал 3 не ответил при подключении и считается отсутствующим; "
                              u"если канал установлен, подключитесь к прибору снова: отметка "
                              u"\"Включен\" будет возвращена каналу, когда он будет найден"_s;
        QTemporaryDir folder;
        {
            Program earlier(folder.path());
            QVERIFY(earlier.start());
            ui::TMainForm &main = earlier.main();
            device::SharedState &state = earlier.core.State;
            QCOMPARE(state.ChannelEnabled[8].load(), 1);
            QVERIFY2(earlier.connect(), qPrintable(earlier.seen()));
            QCOMPARE(absentLines(earlier), QStringList{});
            QCOMPARE(main.StringGrid1->item(1, 8)->text(), u"Отсутствует"_s);
            QCOMPARE(state.ChannelEnabled[8].load(), 0);
            QVERIFY(main.CheckBox[3]->isChecked());
            main.BitBtn47Click();
            main.close();
        }

        // After a restart both probes of channel 3 are lost at each of two connections in a row:
        // its tick, which the settings kept, is kept for it.
        {
            Program later(folder.path());
            QVERIFY(later.start());
            ui::TMainForm &main = later.main();
            // Laid out for the chassis it found last time, with nothing connected yet.
            QCOMPARE(later.core.Config.ChannelCount, 8);
            QVERIFY(!main.BitBtn50->isEnabled());
            QVERIFY(!main.BitBtn51->isEnabled());
            // As a user sees the table before "Подключить": no channel ticked.
            OVALIS_WAIT_FOR(!main.CheckBox[3]->isChecked(), later.seen());
            for (int connection = 1; connection <= 2; ++connection) {
                instrument.loseShortStatuses(2, 3);
                QVERIFY2(later.connect(), qPrintable(later.seen()));
                QVERIFY2(absentLines(later) == QStringList{third},
                        qPrintable(u"connection %1: "_s.arg(connection) + later.seen()));
                QCOMPARE(main.StringGrid1->item(1, 3)->text(), u"Отсутствует"_s);
                QVERIFY(!main.CheckBox[3]->isChecked());
                main.BitBtn47Click();
            }
            main.close();
        }

        // Found at the first connection after the next restart, it is back with its tick, which
        // the settings lost when the program closed without it; the empty slot is still not
        // named.
        Program program(folder.path());
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        QVERIFY2(program.connect(), qPrintable(program.seen()));
        QCOMPARE(state.ChannelBoardType[3].load(), std::uint8_t{16});
        QCOMPARE(state.ChannelEnabled[3].load(), 1);
        QVERIFY(main.CheckBox[3]->isChecked());
        QCOMPARE(state.ChannelEnabled[8].load(), 0);
        QCOMPARE(absentLines(program), QStringList{});
        QCOMPARE(program.memoLines(main.Memo1).filter(u"возвращена"_s),
                QStringList{u"Канал 3 найден: отметка \"Включен\" возвращена"_s});
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // A run still going when the program starts anew is taken up by the first connection, even
    // in a channel the settings keep unticked: an unticked run would never be read.
    void aRunningChannelUntickedInTheSettingsIsTickedAndReadAtTheFirstConnection()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        QTemporaryDir folder;
        {
            Program earlier(folder.path());
            QVERIFY(earlier.start());
            QVERIFY2(connectWithMode(earlier, stationaryMode(0.2, 8)), qPrintable(earlier.seen()));
            startRun(earlier, 2, u"Going"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(instrument.runActive(2), earlier.seen());
            earlier.main().BitBtn47Click();
        }
        Program program(folder.path());
        QVERIFY(program.start());
        ui::TMainForm &main = program.main();
        device::SharedState &state = program.core.State;
        main.SavedChannelEnabled[1] = 0;
        QVERIFY2(program.connect(), qPrintable(program.seen()));
        QVERIFY(instrument.runActive(2));
        QCOMPARE(state.ChannelEnabled[2].load(), 1);
        QVERIFY(main.CheckBox[2]->isChecked());
        OVALIS_WAIT_FOR(state.AutosaveDone[2].load() == 1, program.seen());
        QVERIFY(!instrument.runActive(2));
        QCOMPARE(state.unreadBytes(2), std::optional<std::int32_t>(0));
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // "Отключить" cuts the download of a chassis channel's run short: no channel control, those
    // of "Все каналы" among them, is on without an instrument, not even once the pause that
    // gives "Все каналы ■" back has run out.
    void noChannelControlIsOnAfterADisconnectionCutADownload()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        QVERIFY2(connectWithMode(program, stationaryMode(0.2, 20)), qPrintable(program.seen()));
        startRun(program, 1, u"Cut"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.DataReadPointer[1].load() > 0, program.seen());
        HeldBlock block(instrument, [&state] { return state.Downloading[1].load() == 1; });
        instrument.setRunSpeed(200.0);
        OVALIS_WAIT_FOR(!instrument.runActive(1), program.seen());
        instrument.setRunSpeed(1.0);
        OVALIS_WAIT_FOR(block.held(), program.seen());
        // The poll restarts the pause while the download keeps the chassis busy.
        OVALIS_WAIT_FOR(main.Timer6->isActive(), program.seen());

        main.BitBtn47Click();
        instrument.withholdBlock(block.address());
        block.release();
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        instrument.withholdBlock(std::nullopt);
        OVALIS_WAIT_FOR(!main.Timer6->isActive(), program.seen());
        QCoreApplication::processEvents();
        QCOMPARE(main.Label7->toolTip(), u"Прибор не подключен"_s);
        const std::vector<std::pair<const char *, QWidget *>> controls{{"Запустить", main.BitBtn11},
                {"Остановить", main.BitBtn15}, {"Загрузить", main.BitBtn12},
                {"Мониторинг", main.BitBtn43}, {"Пауза", main.BitBtn14},
                {"Следующий этап", main.BitBtn13}, {"Все каналы ■", main.BitBtn6},
                {"Все каналы ⇩", main.BitBtn7}, {"Задать пот-л", main.BitBtn42},
                {"Реверс развертки", main.BitBtn19}, {"Завершить циклом", main.BitBtn20},
                {"следующий канал", main.BitBtn50}, {"предыдущий канал", main.BitBtn51}};
        const auto allOff = [&](const QString &when) {
            QStringList on;
            for (const auto &[name, control] : controls)
                if (control->isEnabled())
                    on << QString::fromUtf8(name);
            if (main.N12->isEnabled() || main.N22->isEnabled())
                on << u"service menus"_s;
            QVERIFY2(on.isEmpty(), qPrintable(when + on.join(u", "_s)));
        };
        allOff(u"after the disconnection: "_s);
        // The view laid out anew, still without an instrument.
        main.BitBtn26Click();
        main.BitBtn25Click();
        allOff(u"after the view changed: "_s);
        ::unsetenv("OVALIS_PORTS");
    }

    // A load that finds an empty memory on the chassis, alone and through "Все каналы", writes
    // no file and says so; a channel with data beside them is saved as before.
    void aLoadOfAnEmptyMemorySavesNoFileAndSaysSo()
    {
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        QVERIFY2(connectWithMode(program, stationaryMode(0.1, 1)), qPrintable(program.seen()));
        startRun(program, 1, u"Full"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        auto files = [&](const char *below) {
            QStringList names;
            for (const auto &entry : std::filesystem::directory_iterator(folder / below))
                names << QString::fromStdString(entry.path().filename().string());
            names.sort();
            return names;
        };
        const QStringList saved = files("WorkFiles");
        QCOMPARE(saved, QStringList{u"Full_Ch_1.vdf"_s});
        auto empty = [](int ch) { return u"В памяти канала %1 нет данных"_s.arg(ch); };
        auto told = [&](int ch) {
            return program.memoLines(main.Memo1).count(empty(ch)) == 1
                    && program.windows.MessageForm->lines().count(empty(ch)) == 1;
        };

        // Twice alone: nothing is saved, so nothing is replaced either.
        for (int again = 0; again < 2; ++again) {
            main.Memo1->clear();
            program.windows.MessageForm->Memo1->clear();
            main.RadioButton[3]->setChecked(true);
            OVALIS_WAIT_FOR(int(state.ActiveChannel.load()) == 3, program.seen());
            OVALIS_WAIT_FOR(main.BitBtn12->isEnabled(), program.seen());
            main.BitBtn12Click();
            OVALIS_WAIT_FOR(told(3), program.seen());
            QCOMPARE(files("WorkFiles"), saved);
            QCOMPARE(files("AutoReservedFiles").size(), 1);
            const QString window = program.windows.MessageForm->Memo1->toPlainText();
            QVERIFY2(!window.contains(u"заменен"_s) && !window.contains(u"Дата запуска"_s),
                    qPrintable(window));
        }

        // Through "Все каналы": a line for each empty channel, the run of channel 1 saved again.
        main.Memo1->clear();
        program.windows.MessageForm->Memo1->clear();
        main.RadioButton[1]->setChecked(true);
        OVALIS_WAIT_FOR(main.BitBtn7->isEnabled(), program.seen());
        main.BitBtn7Click();
        OVALIS_WAIT_FOR(told(2) && told(3) && told(4) && told(5) && told(6) && told(7) && told(8),
                program.seen());
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1 && files("AutoReservedFiles").size() == 2,
                program.seen());
        QVERIFY2(!program.memoLines(main.Memo1).contains(empty(1)), qPrintable(program.seen()));
        QCOMPARE(files("WorkFiles"), saved);
        QCOMPARE(compareSaved(folder / "WorkFiles" / "Full_Ch_1.vdf", instrument.writtenPoints(1)),
                QString());
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // "Отключить" while the program reads a run that has ended: the summary says that the
    // download was cut short and how much it read, what was read is saved, and the next
    // connection saves the run whole over it, naming it as the same run.
    void aDownloadCutShortIsSummarisedSoAndReplacedByTheWholeRun()
    {
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        Program program;
        QVERIFY(program.start());
        device::SharedState &state = program.core.State;
        ui::TMainForm &main = program.main();
        const auto folder = program.programFolder();
        const auto file = folder / "WorkFiles" / "Held.vdf";
        QVERIFY2(connectWithMode(program, stationaryMode(0.2, 20)), qPrintable(program.seen()));

        startRun(program, 1, u"Held"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(state.DataReadPointer[1].load() > 0, program.seen());
        HeldBlock block(instrument, [&state] { return state.Downloading[1].load() == 1; });
        // The run ends faster than streaming reads it: most of it is left to the download.
        instrument.setRunSpeed(200.0);
        OVALIS_WAIT_FOR(!instrument.runActive(1), program.seen());
        instrument.setRunSpeed(1.0);
        OVALIS_WAIT_FOR(block.held(), program.seen());
        const std::int32_t read = state.DataReadPointer[1].load();
        const auto written = static_cast<std::int32_t>(instrument.channel(1).WritePointer);
        QVERIFY(read > 0 && read < written);

        main.BitBtn47Click();
        // The block asked is never answered: no late reply meets the next connection.
        const auto servedBlocks = [&] {
            const auto served = instrument.served();
            return std::count_if(served.begin(), served.end(),
                    [](const sim::Instrument::Served &s) { return s.command == 5; });
        };
        const auto blocksBefore = servedBlocks();
        instrument.withholdBlock(block.address());
        block.release();
        OVALIS_WAIT_FOR(servedBlocks() > blocksBefore, program.seen());
        instrument.withholdBlock(std::nullopt);
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());

        const QString cut = u"Загрузка экспериментальных данных прервана: прочитано %1 из %2 байт "
                            u"данных в памяти прибора ("_s.arg(read)
                                    .arg(written);
        const QStringList summary = program.windows.MessageForm->lines();
        QVERIFY2(summary.filter(cut).size() == 1, qPrintable(summary.join(u'\n')));
        QVERIFY2(summary.filter(u"загрузка экспериментальных данных завершены"_s,
                                Qt::CaseInsensitive)
                         .isEmpty(),
                qPrintable(summary.join(u'\n')));
        data::OpenDataStore partial;
        QVERIFY(data::ReadDataFile(partial, file));
        const std::int32_t partPoints = partial.block(1).step(1, 1).DcCount;
        QVERIFY2(partPoints > 0 && partPoints < 2000, qPrintable(QString::number(partPoints)));

        program.windows.MessageForm->Memo1->clear();
        main.BitBtn54Click();
        QVERIFY2(state.ConnectionReady.load() == 1, qPrintable(program.seen()));
        OVALIS_WAIT_FOR(compareSaved(file, instrument.writtenPoints(1)).isEmpty(), program.seen());
        OVALIS_WAIT_FOR(state.AutosaveDone[1].load() == 1, program.seen());
        const QStringList whole = program.windows.MessageForm->lines();
        QVERIFY2(whole.contains(u"Файл "_s
                         + QString::fromStdString((folder / "WorkFiles" / "Held").string())
                         + u".vdf, в котором была сохранена часть данных этой работы, заменен ее "
                           u"данными, загруженными целиком"_s),
                qPrintable(whole.join(u'\n')));
        QVERIFY2(whole.filter(u"прежнего эксперимента"_s).isEmpty(), qPrintable(whole.join(u'\n')));
        QVERIFY2(whole.contains(u"Работа и загрузка экспериментальных данных завершены"_s),
                qPrintable(whole.join(u'\n')));
        main.BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    // "⇩" on a run saved whole, cut by "Отключить": the working file stays byte for byte, the
    // part read goes to its reserve copy alone, the summary says so and gives the share of the
    // memory the whole run takes; loaded whole again, the run is named as loaded again.
    void aDownloadCutShortNeverReplacesTheRunSavedWhole_data()
    {
        QTest::addColumn<bool>("eight");
        QTest::addColumn<CutLoad>("how");
        for (const bool eight : {false, true}) {
            const char *where = eight ? "chassis channel 2" : "one channel";
            QTest::addRow("%s", where) << eight << CutLoad::Plain;
            QTest::addRow("%s, the status before it lost", where) << eight << CutLoad::StatusLost;
            QTest::addRow("%s, connected again at once", where)
                    << eight << CutLoad::ConnectedAtOnce;
            QTest::addRow("%s, ReadMemory.txt deleted", where) << eight << CutLoad::RecordMissing;
            QTest::addRow("%s, the link lost", where) << eight << CutLoad::LinkLost;
        }
    }

    // Whatever the record, the status and the timing, a download cut short never replaces a
    // file: decided from the download itself.
    void aDownloadCutShortNeverReplacesTheRunSavedWhole()
    {
        QFETCH(bool, eight);
        QFETCH(CutLoad, how);
        cutShortOverTheRunSavedWhole(eight, how);
    }

    void aRunOrLoadCutShortIsSummarisedAsCut_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a run cut off by a lost link") << u"lost"_s;
        QTest::newRow("the same run loaded whole after a restart") << u"restart"_s;
        QTest::newRow("a load of several channels cut by Отключить") << u"several"_s;
    }

    // What a summary says of a run or load cut short: that it was cut and how much was read, the
    // same run loaded whole over its part as the same run, each channel never reached as left
    // in the instrument.
    void aRunOrLoadCutShortIsSummarisedAsCut()
    {
        QFETCH(QString, what);
        const bool several = what == u"several"_s;
        sim::Instrument instrument(several ? sim::InstrumentSetup::eightChannel()
                                           : sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        QTemporaryDir temporary;
        const std::filesystem::path folder = temporary.path().toStdString();
        auto program = std::make_unique<Program>(temporary.path());
        QVERIFY(program->start());
        device::SharedState *state = &program->core.State;
        const auto summary = [&] { return program->windows.MessageForm->lines(); };
        if (several) {
            QVERIFY2(
                    connectWithMode(*program, stationaryMode(0.1, 1)), qPrintable(program->seen()));
            for (int ch : {1, 2, 3}) {
                startRun(*program, ch, u"Several"_s);
                if (QTest::currentTestFailed())
                    return;
                OVALIS_WAIT_FOR(state->AutosaveDone[ch].load() == 1, program->seen());
            }
            ui::TMainForm &main = program->main();
            // "Все каналы ⇩" asks the load of the channels idle at the click, and a run's end
            // lets its channel go a little after its save: all three are awaited.
            const auto loadable = [state](int ch) {
                return control::commandAllowed(control::ChannelCommand::Load,
                        control::readChannelView(*state, ch), state->LinkUp.load() == 1,
                        state->ConnectionReady.load() == 1);
            };
            OVALIS_WAIT_FOR(main.BitBtn7->isEnabled() && loadable(1) && loadable(2) && loadable(3),
                    program->seen());
            program->windows.MessageForm->Memo1->clear();
            // The device thread takes the loads up wherever its pass over the channels is, so
            // the first load begun may be any channel's: that one is held, the others wait.
            const auto downloading = [state] {
                for (int ch : {1, 2, 3})
                    if (state->Downloading[ch].load() == 1)
                        return ch;
                return 0;
            };
            HeldBlock block(instrument, [downloading] { return downloading() != 0; });
            main.BitBtn7Click();
            OVALIS_WAIT_FOR(block.held(), program->seen());
            const int held = downloading();
            main.BitBtn47Click();
            instrument.withholdBlock(block.address());
            block.release();
            OVALIS_WAIT_FOR(
                    summary().filter(u"загрузка экспериментальных данных прервана"_s).size() == 1,
                    program->seen());
            instrument.withholdBlock(std::nullopt);
            const QStringList lines = summary();
            QStringList waiting;
            for (int ch : {1, 2, 3})
                if (ch != held)
                    waiting << u"Данные канала %1 не загружены: прибор отключен до начала их "
                               u"загрузки. Данные остались в приборе; после следующего "
                               u"подключения их можно будет загрузить кнопкой \"⇩\""_s.arg(ch);
            const QString cut = u"Канал %1, загрузка экспериментальных данных прервана"_s.arg(held);
            QVERIFY2(lines.filter(u"не загружены"_s) == waiting
                            && lines.filter(u"завершены"_s).isEmpty()
                            && lines.filter(cut).size() == 1,
                    qPrintable(u"load held: channel %1\n"_s.arg(held)
                            + (lines.filter(u"Канал "_s) + lines.filter(u"не загружены"_s))
                                      .join(u'\n')));
            ::unsetenv("OVALIS_PORTS");
            return;
        }
        QVERIFY2(connectWithMode(*program, stationaryMode(0.2, 4)), qPrintable(program->seen()));
        startRun(*program, 1, u"Cut"_s);
        if (QTest::currentTestFailed())
            return;
        OVALIS_WAIT_FOR(program->core.Live.step(1, 1, 1).DcPointCount > 5, program->seen());
        instrument.simulator().vanish();
        OVALIS_WAIT_FOR(
                state->AutosaveDone[1].load() == 1 && state->LinkUp.load() == 0, program->seen());
        const QStringList cut = summary();
        QVERIFY2(cut.filter(u"Связь с прибором потеряна во время работы: прочитано "_s).size() == 1
                        && cut.filter(u"завершены"_s).isEmpty()
                        && cut.filter(u"Использовано памяти прибора: не менее "_s).size() == 1,
                qPrintable(cut.join(u'\n')));
        if (what == u"lost"_s) {
            ::unsetenv("OVALIS_PORTS");
            return;
        }
        OVALIS_WAIT_FOR(!instrument.runActive(1), program->seen());
        instrument.simulator().reappear();
        program.reset();
        program = std::make_unique<Program>(temporary.path());
        QVERIFY(program->start());
        state = &program->core.State;
        QVERIFY2(program->connect(), qPrintable(program->seen()));
        // Named at the connection as not loaded, the run is loaded by "⇩".
        OVALIS_WAIT_FOR(program->main().BitBtn12->isEnabled(), program->seen());
        program->main().BitBtn12Click();
        const auto file = folder / "WorkFiles" / "Cut.vdf";
        OVALIS_WAIT_FOR(compareSaved(file, instrument.writtenPoints(1)).isEmpty()
                        && state->AutosaveDone[1].load() == 1,
                program->seen());
        const QStringList whole = summary();
        QVERIFY2(whole.contains(u"Файл "_s + QString::fromStdString(file.string())
                         + u", в котором была сохранена часть данных этой работы, заменен ее "
                           u"данными, загруженными целиком"_s)
                        && whole.filter(u"прежнего эксперимента"_s).isEmpty(),
                qPrintable(whole.join(u'\n')));
        program->main().BitBtn47Click();
        ::unsetenv("OVALIS_PORTS");
    }

    void aRunCutOffByALinkLostForGoodIsSavedAsFarAsItCame()
    {
        // On the chassis the run is on channel 2 beside an empty slot 4 and channels never
        // started.
        for (const bool eight : {false, true}) {
            const int ch = eight ? 2 : 1;
            const std::string name = eight ? "Cut_Ch_2" : "Cut";
            sim::Instrument instrument(eight
                            ? sim::InstrumentSetup::eightChannel({16, 16, 16, 0, 16, 16, 16, 16})
                            : sim::InstrumentSetup::oneChannel());
            instrument.calibrate();
            ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
            Program program;
            QVERIFY(program.start());
            device::SharedState &state = program.core.State;
            QVERIFY2(connectWithMode(program, stationaryMode(0.2, 60)), qPrintable(program.seen()));

            startRun(program, ch, u"Cut"_s);
            if (QTest::currentTestFailed())
                return;
            OVALIS_WAIT_FOR(program.core.Live.step(ch, 1, 1).DcPointCount > 50, program.seen());
            instrument.simulator().vanish();
            OVALIS_WAIT_FOR(state.AutosaveDone[ch].load() == 1, program.seen());
            QCOMPARE(state.LinkUp.load(), 0);
            const std::int32_t received = program.core.Live.step(ch, 1, 1).DcPointCount;

            const auto folder = program.programFolder();
            for (const auto &file :
                    {folder / "WorkFiles" / (name + ".vdf"), reserveOf(folder, name)}) {
                data::OpenDataStore store;
                QVERIFY(data::ReadDataFile(store, file));
                const data::StepRecord &step = store.block(1).step(1, 1);
                QCOMPARE(step.DcCount, received);
                QCOMPARE(step.DeviceComment, std::string(control::LinkLostStepEnd));
            }
            const QString summary = program.windows.MessageForm->Memo1->toPlainText();
            QVERIFY(summary.contains(QString::fromUtf8(control::LinkLostStepEnd)));
            // No channel claims a state any more, the running one and those never started
            // alike: the program no longer knows.
            ui::TMainForm &main = program.main();
            OVALIS_WAIT_FOR(main.BitBtn54->isVisible(), program.seen());
            for (int c = 1; c <= program.core.Config.ChannelCount; ++c) {
                const QString expected =
                        c == 4 ? u"Отсутствует"_s : QString::fromUtf8(control::LinkCutOffText);
                OVALIS_WAIT_FOR(main.StringGrid1->item(1, c)->text() == expected,
                        u"channel %1: "_s.arg(c) + main.StringGrid1->item(1, c)->text());
            }
            ::unsetenv("OVALIS_PORTS");
        }
    }
};

QTEST_MAIN(WholeRunLinkTest)
#include "WholeRunLinkTest.moc"
