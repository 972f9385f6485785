#include "StepChecks.h"
#include "ThreadRig.h"
#include "core/control/Autosave.h"
#include "core/control/ChannelTableRules.h"
#include "core/control/RunControls.h"
#include "core/data/ChannelDataFileWriter.h"
#include "core/data/ExperimentDataFile.h"
#include "core/data/OpenDataStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace ovalis;
using test::instrumentWithSerial;
namespace Action = device::Action;
using test::ThreadRig;

namespace {

/// The eight-channel chassis of serial number `serial`, calibrated for runs.
sim::InstrumentSetup chassisWithSerial(std::int32_t serial)
{
    sim::InstrumentSetup setup = sim::InstrumentSetup::eightChannel();
    setup.SerialNumber = serial;
    return setup;
}

/// A channel's run and the potential it holds.
struct ChannelRun
{
    int ch = 1;
    double volts = 0.0;
};

/// Once the device thread has given the link up for good: no point but the connected
/// instrument's reached the store, and what the main window then does keeps them: each run is
/// saved with the end text of a lost link, and every channel reads that it has no link. The
/// log from `since` on (the cut) restores no link.
void expectRunsKeptAsFarAsTheyCame(
        ThreadRig &rig, const std::vector<ChannelRun> &runs, std::size_t since)
{
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Signals.LinkLost.load() == 1; }));
    ASSERT_TRUE(rig.waitFor([&] { return !rig.thread->running(); }));
    EXPECT_EQ(rig.state.LinkUp.load(), 0);
    EXPECT_EQ(rig.state.ConnectionReady.load(), 0);
    EXPECT_EQ(std::count(rig.log.begin() + static_cast<std::ptrdiff_t>(since), rig.log.end(),
                      " ! Связь с прибором восстановлена|1"),
            0)
            << rig.seen();

    const int channels = rig.config.ChannelCount;
    std::vector<int> cut;
    for (const ChannelRun &run : runs)
        cut.push_back(run.ch);
    EXPECT_EQ(control::MarkRunsCutOffByLostLink(rig.state, rig.store, channels), cut);
    control::MarkChannelsWithoutLink(rig.state, channels);
    for (int ch = 1; ch <= channels; ++ch)
        EXPECT_EQ(control::FillStateText(control::readChannelView(rig.state, ch)), "Нет связи")
                << ch;
    for (const ChannelRun &run : runs) {
        SCOPED_TRACE("channel " + std::to_string(run.ch));
        data::ChannelSaveRequest request;
        request.SaveMode = 2; // a chosen name
        request.SavePath = (rig.folder / ("Cut" + std::to_string(run.ch))).string();
        request.ProgramFolder = rig.folder.string();
        request.AutosaveFolder = rig.folder.string();
        request.ExperimentName = "Cut";
        const data::ChannelSaveResult saved =
                data::SaveChannelDataFile(run.ch, request, rig.store, rig.config, rig.state.Log);
        ASSERT_TRUE(saved.Saved);
        data::OpenDataStore store;
        ASSERT_TRUE(data::ReadDataFile(store, saved.SaveName + ".vdf"));
        const data::StepRecord &step = store.block(1).step(1, 1);
        ASSERT_GT(step.DcCount, 0);
        for (int k = 1; k <= step.DcCount; ++k)
            ASSERT_NEAR(step.E[static_cast<std::size_t>(k)], run.volts, 1e-4) << k;
        EXPECT_EQ(step.DeviceComment, control::LinkLostStepEnd);
    }
}

void expectRunKeptAsFarAsItCame(ThreadRig &rig, double volts, std::size_t since)
{
    expectRunsKeptAsFarAsTheyCame(rig, {{1, volts}}, since);
}

/// Starts a stationary run of `seconds` on each channel, one after another; true once all work.
bool startRuns(ThreadRig &rig, const std::vector<ChannelRun> &runs, double seconds)
{
    if (!rig.thread)
        rig.startThread();
    for (const ChannelRun &run : runs) {
        rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(run.volts, seconds));
        if (!rig.post(run.ch, Action::StartWork) || !rig.waitWorking(run.ch))
            return false;
    }
    return true;
}

/// Every run finished with every point the instrument wrote, once, in order.
void expectRunsComplete(ThreadRig &rig, const std::vector<ChannelRun> &runs)
{
    std::vector<int> finished;
    for (std::size_t n = 0; n < runs.size(); ++n) {
        const auto ch = rig.waitFinished(90000);
        ASSERT_TRUE(ch.has_value());
        finished.push_back(*ch);
    }
    std::sort(finished.begin(), finished.end());
    std::vector<int> expected;
    for (const ChannelRun &run : runs)
        expected.push_back(run.ch);
    EXPECT_EQ(finished, expected);
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    EXPECT_EQ(rig.state.Signals.LinkLost.load(), 0);
    for (const ChannelRun &run : runs) {
        SCOPED_TRACE("channel " + std::to_string(run.ch));
        test::expectStepMatches(
                rig.store.step(run.ch, 1, 1), rig.instrument.writtenPoints(run.ch), 0, 1, 1);
    }
}

/// The chassis' runs of the tests below: two channels, the second not the first slot.
const std::vector<ChannelRun> ChassisRuns{{1, 0.125}, {3, -0.2}};

} // namespace

TEST(DeviceThreadLink, ARunGoesOnAcrossALostAndRestoredLink)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.2, 6));

    rig.sim().vanish();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }));
    rig.sim().reappear();

    ASSERT_EQ(rig.waitFinished(60000), 1);
    EXPECT_TRUE(rig.logged(" ! Связь с прибором восстановлена|1"));
    EXPECT_EQ(rig.state.Signals.LinkLost.load(), 0);
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    // Every point once, in order: what the failed requests carried was asked again.
    const auto written = rig.instrument.writtenPoints(1);
    ASSERT_EQ(written.size(), 600U);
    test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
    ASSERT_TRUE(rig.waitPasses(2));
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
}

TEST(DeviceThreadLink, ALinkLostForGoodIsGivenUp)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.2, 60));

    rig.sim().vanish();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Signals.LinkLost.load() == 1; }));
    EXPECT_TRUE(rig.logged(" ! Связь с прибором потеряна|1"));
    EXPECT_EQ(rig.state.ConnectionReady.load(), 0);
    ASSERT_TRUE(rig.waitFor(
            [&] { return rig.logged("Соединение с прибором потеряно, отключаю прибор|1"); }));

    // The main window's disconnection ends the thread at once, before it closes the port.
    const auto begin = std::chrono::steady_clock::now();
    rig.state.LinkUp = 0;
    rig.link.ReplyTimeout = 0;
    rig.thread->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_FALSE(rig.thread->running());
}

TEST(DeviceThreadLink, StoppingTheThreadEndsAReconnectionUnderWay)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.2, 60));
    rig.sim().vanish();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }));

    // Ten attempts take seconds; a stop, even one that leaves LinkUp alone, does not wait
    // them out.
    const auto begin = std::chrono::steady_clock::now();
    rig.thread->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_FALSE(rig.thread->running());
}

TEST(DeviceThreadLink, AStartCutShortByALostLinkIsNotTakenAsStarted)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3));
    rig.startThread();
    ASSERT_TRUE(rig.waitPasses(1));
    rig.instrument.clearServed();
    // The instrument falls silent at the erasure, while the channel is being prepared.
    rig.sim().onCommand(3, [&rig](sim::Exchange &exchange) {
        (void)exchange.readConfirm();
        rig.sim().injectFault(sim::Fault::Silence, 0, 100000);
    });
    ASSERT_TRUE(rig.post(1, Action::StartWork));
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.LinkUp.load() == 0; }, 120000));
    ASSERT_TRUE(rig.waitFor([&] { return !rig.thread->running(); }, 10000));
    EXPECT_EQ(rig.state.Requests.get(1), (device::ChannelRequest{Action::Stop, 1}));
    EXPECT_TRUE(rig.logged("Работа в канале 1 не запущена: связь с прибором прервана|1"));
    std::size_t starts = 0;
    for (const auto &served : rig.instrument.served())
        starts += served.command == 16 ? 1 : 0;
    EXPECT_EQ(starts, 0U);
    EXPECT_EQ(rig.state.Signals.LinkLost.load(), 1);
}

TEST(DeviceThreadLink, AnotherInstrumentOfTheModelAtThePortEndsTheRun)
{
    ThreadRig rig(instrumentWithSerial(7));
    ASSERT_TRUE(rig.startStationaryRun(0.1, 60));
    // The adapter's path comes back leading to another instrument of the same model, working
    // on a cell of its own.
    sim::Instrument other(instrumentWithSerial(8));
    other.calibrate();
    other.setCell(1, sim::Cell{100.0, 10e-6});
    const std::size_t cut = rig.vanishBetweenPasses();
    std::filesystem::create_symlink(other.simulator().portPath(), rig.sim().stablePath());

    expectRunKeptAsFarAsItCame(rig, 0.1, cut);
    EXPECT_TRUE(rig.logged("Связь с прибором потеряна: по адресу порта отвечает другой прибор (SN "
                           "25-2-8, подключен SN 25-2-7)|1"));
    // Asked who it is, and nothing more.
    for (std::uint8_t command : other.simulator().commands())
        EXPECT_TRUE(command == 1 || command == 8) << int{command};
}

TEST(DeviceThreadLink, TheInstrumentRestartedWithAnEmptyMemoryEndsTheRun)
{
    ThreadRig rig(instrumentWithSerial(7));
    ASSERT_TRUE(rig.startStationaryRun(0.1, 60));
    const std::size_t cut = rig.vanishBetweenPasses();
    // Its power comes back while the thread tries to reach it.
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }));
    rig.instrument.restart();
    rig.sim().reappear();

    expectRunKeptAsFarAsItCame(rig, 0.1, cut);
    const std::string lost =
            "Связь с прибором потеряна: по адресу порта отвечает другой прибор (SN 25-2-7, в "
            "памяти канала 1 записано 0 байт из ";
    EXPECT_TRUE(std::any_of(rig.log.begin(), rig.log.end(),
            [&](const std::string &line) { return line.starts_with(lost); }));
}

namespace {

/// Once the port has gone and the thread has tried to reopen it and failed, the adapter is
/// plugged in again: the instrument has gone on meanwhile. (On a loaded machine a reply may have
/// come too late before, so only the attempts after the port went count.)
bool replugAfterAFailedAttempt(ThreadRig &rig)
{
    if (!rig.waitFor([&] { return rig.sim().vanished(); }, 60000))
        return false;
    const auto since = static_cast<std::ptrdiff_t>(rig.log.size());
    const auto attempted = [&] {
        return std::any_of(rig.log.begin() + since, rig.log.end(), [](const std::string &line) {
            return line.starts_with("! Восстановление связи с прибором, попытка ");
        });
    };
    if (!rig.waitFor(attempted, 60000))
        return false;
    rig.sim().reappear();
    return true;
}

std::size_t countServed(ThreadRig &rig, int command)
{
    const std::vector<int> served = rig.servedCommands();
    return static_cast<std::size_t>(std::count(served.begin(), served.end(), command));
}

} // namespace

TEST(DeviceThreadLink, AStartTheInstrumentCarriedOutIsNotSentAgain)
{
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        sim::CutAt cut;
        bool repeated;
    };

    const Case cases[] = {
            {"eight channels, the acknowledgement lost", sim::InstrumentSetup::eightChannel(),
                    sim::CutAt::BeforeReply, false},
            {"one channel, the acknowledgement lost", sim::InstrumentSetup::oneChannel(),
                    sim::CutAt::BeforeReply, false},
            {"eight channels, the start lost on its way", sim::InstrumentSetup::eightChannel(),
                    sim::CutAt::BeforeCarryingOut, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig(c.setup);
        rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3));
        rig.startThread();
        // The adapter is pulled as the start reaches the instrument.
        rig.sim().cutAt(16, c.cut);
        rig.state.Requests.post(1, Action::StartWork);
        ASSERT_TRUE(replugAfterAFailedAttempt(rig));
        ASSERT_EQ(rig.waitFinished(60000), 1);

        EXPECT_TRUE(rig.logged("Запуск работы, ошибок 1|0"));
        EXPECT_EQ(rig.logged("Запуск работы: прибор уже выполнил команду, не повторяю|1"),
                !c.repeated);
        // One start, one run: the store holds that run's points and no others.
        EXPECT_EQ(countServed(rig, 16), 1U);
        const auto written = rig.instrument.writtenPoints(1);
        ASSERT_EQ(written.size(), 300U);
        test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
        EXPECT_EQ(rig.store.step(1, 1, 1).StepEndText, "Шаг завершен по времени работы");
        EXPECT_EQ(rig.state.LinkUp.load(), 1);
    }
}

TEST(DeviceThreadLink, APauseOrNextStepTheInstrumentCarriedOutIsNotSentAgain)
{
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        std::int32_t action;
        int command;
        std::string notRepeated;
    };

    const Case cases[] = {
            {"pause on eight channels", sim::InstrumentSetup::eightChannel(), Action::Pause, 22,
                    "Обработка паузы: прибор уже выполнил команду, не повторяю|1"},
            {"next step on one channel", sim::InstrumentSetup::oneChannel(), Action::NextStep, 23,
                    "Обработка перехода к следующему: прибор уже выполнил команду, не повторяю|1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig(c.setup);
        for (int n = 1; n <= 3; ++n)
            rig.writeFile("step" + std::to_string(n) + ".txt", test::stationaryMode(0.1 * n, 60));
        rig.jobs.update([](techniques::JobState &job) {
            job.ProgrammerMode = 1;
            job.StepModeKinds[1] = job.StepModeKinds[2] = job.StepModeKinds[3] = 1;
            job.ProgrammerCycles = 1;
        });
        rig.startThread();
        ASSERT_TRUE(rig.post(1, Action::StartWork, 60000));
        ASSERT_TRUE(rig.waitWorking(1, 60000));

        // The adapter is pulled as the instrument acknowledges the command.
        rig.sim().cutAt(static_cast<std::uint8_t>(c.command), sim::CutAt::BeforeReply);
        rig.state.Requests.post(1, c.action);
        ASSERT_TRUE(replugAfterAFailedAttempt(rig));
        ASSERT_TRUE(rig.waitFor([&] { return rig.state.Requests.get(1).Taken == 1; }, 60000));
        EXPECT_TRUE(rig.logged(c.notRepeated));
        EXPECT_EQ(countServed(rig, c.command), 1U);

        if (c.action == Action::Pause) {
            // Still paused: a second pause would have resumed the run.
            EXPECT_EQ(rig.instrument.channel(1).WorkState, 7);
            EXPECT_TRUE(
                    rig.waitFor([&] { return rig.state.ChannelWorkState[1].load() == 7; }, 60000));
            continue;
        }
        // The run goes on with the second step; a second next would have skipped it.
        ASSERT_TRUE(rig.waitFor([&] { return rig.store.step(1, 1, 2).DcPointCount > 5; }, 60000));
        rig.state.Requests.post(1, Action::Stop);
        ASSERT_EQ(rig.waitFinished(60000), 1);
        const auto written = rig.instrument.writtenPoints(1);
        test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
        test::expectStepMatches(rig.store.step(1, 1, 2), written, 0, 1, 2);
        EXPECT_EQ(rig.store.step(1, 1, 1).StepEndText, "Шаг завершен пользователем NEXT");
        EXPECT_EQ(rig.store.step(1, 1, 2).StepEndText, "Шаг завершен пользователем STOP");
        EXPECT_EQ(rig.store.step(1, 1, 3).DcPointCount, 0);
    }
}

TEST(DeviceThreadLink, EightChannelRunsGoOnWhenTheSameChassisComesBack)
{
    ThreadRig rig(chassisWithSerial(7));
    ASSERT_TRUE(startRuns(rig, ChassisRuns, 6));
    rig.sim().vanish();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }));
    rig.sim().reappear();
    expectRunsComplete(rig, ChassisRuns);
    EXPECT_TRUE(rig.logged(" ! Связь с прибором восстановлена|1"));
}

TEST(DeviceThreadLink, AnotherChassisAtThePortEndsEveryRun)
{
    ThreadRig rig(chassisWithSerial(7));
    ASSERT_TRUE(startRuns(rig, ChassisRuns, 60));
    sim::Instrument other(chassisWithSerial(8));
    other.calibrate();
    const std::size_t cut = rig.vanishBetweenPasses();
    std::filesystem::create_symlink(other.simulator().portPath(), rig.sim().stablePath());

    expectRunsKeptAsFarAsTheyCame(rig, ChassisRuns, cut);
    EXPECT_TRUE(rig.logged("Связь с прибором потеряна: по адресу порта отвечает другой прибор (SN "
                           "8-16-8, подключен SN 8-16-7)|1"));
}

TEST(DeviceThreadLink, TheChassisRestartedWithAnEmptyMemoryEndsEveryRun)
{
    ThreadRig rig(chassisWithSerial(7));
    ASSERT_TRUE(startRuns(rig, ChassisRuns, 60));
    const std::size_t cut = rig.vanishBetweenPasses();
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }));
    rig.instrument.restart();
    rig.sim().reappear();

    expectRunsKeptAsFarAsTheyCame(rig, ChassisRuns, cut);
    const std::string lost =
            "Связь с прибором потеряна: по адресу порта отвечает другой прибор (SN 8-16-7, в "
            "памяти канала ";
    EXPECT_TRUE(std::any_of(rig.log.begin(), rig.log.end(),
            [&](const std::string &line) { return line.starts_with(lost); }));
}

TEST(DeviceThreadLink, RepliesLateDuringTheReconnectionAreNoOtherInstrument)
{
    // The chassis answers late for a while: a reply the program stopped waiting for arrives
    // during the reconnection's identification (a status frame, an acknowledgement).
    ThreadRig rig(chassisWithSerial(7));
    ASSERT_TRUE(startRuns(rig, ChassisRuns, 8));
    rig.sim().injectFault(sim::Fault::Late, 150, 8);

    expectRunsComplete(rig, ChassisRuns);
    EXPECT_TRUE(rig.logged(" ! Связь с прибором восстановлена|1"));
    for (const std::string &line : rig.log)
        EXPECT_EQ(line.find("другой прибор"), std::string::npos) << line;
}

TEST(DeviceThreadLink, AnotherRunOfTheSameSerialNumberEndsTheRun)
{
    // The instrument of the same serial number that takes the port holds another, longer run
    // (at 0.3 V) in the memory of the channel whose run (at 0.125 V) was being read.
    for (const auto &setup : {instrumentWithSerial(7), chassisWithSerial(7)}) {
        const int ch = setup.BoardTypes.size() == 8 ? 2 : 1;
        SCOPED_TRACE(
                "channel " + std::to_string(ch) + " of " + std::to_string(setup.BoardTypes.size()));
        ThreadRig rig(setup);
        rig.instrument.setRunSpeed(4);
        ASSERT_TRUE(startRuns(rig, {{ch, 0.3}}, 8));
        ASSERT_EQ(rig.waitFinished(60000), ch);
        const std::uint32_t written = rig.instrument.channel(ch).WritePointer;
        std::vector<std::uint8_t> anotherRun = rig.instrument.memory(ch);
        anotherRun.resize(written);
        sim::Instrument other(setup);
        other.calibrate();
        other.appendData(ch, anotherRun);

        rig.instrument.setRunSpeed(1);
        ASSERT_TRUE(startRuns(rig, {{ch, 0.125}}, 60));
        ASSERT_TRUE(rig.waitFor([&] { return rig.state.DataReadPointer[ch].load() > 200; }));
        ASSERT_LT(rig.state.DataReadPointer[ch].load(), static_cast<std::int32_t>(written));
        const std::size_t cut = rig.vanishBetweenPasses();
        std::filesystem::create_symlink(other.simulator().portPath(), rig.sim().stablePath());

        expectRunsKeptAsFarAsTheyCame(rig, {{ch, 0.125}}, cut);
        const std::string lost = "Связь с прибором потеряна: по адресу порта отвечает другой "
                                 "прибор (SN "
                + rig.config.SerialText + ", в памяти канала " + std::to_string(ch) + " по адресу ";
        EXPECT_TRUE(std::any_of(rig.log.begin(), rig.log.end(),
                [&](const std::string &line) { return line.starts_with(lost); }));
    }
}

namespace {

std::size_t countServedOn(ThreadRig &rig, int command, int ch)
{
    const auto served = rig.instrument.served();
    return static_cast<std::size_t>(std::count(served.begin(), served.end(),
            sim::Instrument::Served{static_cast<std::uint8_t>(command), ch}));
}

/// Waits until the adapter has been pulled, then has `lost` of the first full statuses of
/// channel ch that the instrument sends from then on lost on the line, and plugs the adapter in
/// again after a failed attempt.
bool replugLosingStatuses(ThreadRig &rig, int ch, int lost)
{
    if (!rig.waitFor([&] { return rig.sim().vanished(); }, 60000))
        return false;
    rig.instrument.spoilStatuses(lost, ch);
    return replugAfterAFailedAttempt(rig);
}

/// Starts a programmer job of three stationary steps of 0.1, 0.2 and 0.3 V, each far longer
/// than a test, on channel ch; true once the channel works.
bool startLongProgrammerRun(ThreadRig &rig, int ch)
{
    for (int n = 1; n <= 3; ++n)
        rig.writeFile("step" + std::to_string(n) + ".txt", test::stationaryMode(0.1 * n, 600));
    rig.jobs.update([](techniques::JobState &job) {
        job.ProgrammerMode = 1;
        job.StepModeKinds[1] = job.StepModeKinds[2] = job.StepModeKinds[3] = 1;
        job.ProgrammerCycles = 1;
    });
    rig.startThread();
    return rig.post(ch, Action::StartWork, 60000) && rig.waitWorking(ch, 60000);
}

/// After every run has finished, two more passes signal no further finished run.
void expectNoFurtherFinish(ThreadRig &rig)
{
    ASSERT_TRUE(rig.waitPasses(2)) << rig.seen();
    EXPECT_FALSE(rig.state.Signals.hasFinishedChannel());
}

} // namespace

TEST(DeviceThreadLink, AStartWhoseStatusIsLostAfterTheReconnectionIsLookedAtAgain)
{
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        std::vector<ChannelRun> runs; ///< the last one's start is cut
    };

    const Case cases[] = {
            {"one channel", sim::InstrumentSetup::oneChannel(), {{1, 0.1}}},
            {"channel 3 of the chassis, the second run", sim::InstrumentSetup::eightChannel(),
                    ChassisRuns},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig(c.setup);
        const ChannelRun cut = c.runs.back();
        ASSERT_TRUE(startRuns(rig, {c.runs.begin(), c.runs.end() - 1}, 8)) << rig.seen();
        rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(cut.volts, 3));
        // The instrument starts, its acknowledgement is lost with the adapter, and once the
        // adapter is back the channel's first status is lost too.
        rig.sim().cutAt(16, sim::CutAt::BeforeReply);
        rig.state.Requests.post(cut.ch, Action::StartWork);
        ASSERT_TRUE(replugLosingStatuses(rig, cut.ch, 1)) << rig.seen();

        expectRunsComplete(rig, c.runs);
        EXPECT_TRUE(rig.logged("Запуск работы: состояние канала не прочитано|1")) << rig.seen();
        EXPECT_TRUE(rig.logged("Запуск работы: прибор уже выполнил команду, не повторяю|1"));
        EXPECT_EQ(countServedOn(rig, 16, cut.ch), 1U);
        EXPECT_EQ(rig.instrument.writtenPoints(cut.ch).size(), 300U);
        for (const std::string &line : rig.log)
            EXPECT_EQ(line.find("не запущена"), std::string::npos) << line;
        expectNoFurtherFinish(rig);
    }
}

TEST(DeviceThreadLink, AStartWhoseStatusStaysUnreadableGivesTheLinkUpAndSaysTheRunMayBeThere)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3));
    rig.startThread();
    rig.sim().cutAt(16, sim::CutAt::BeforeReply);
    rig.state.Requests.post(1, Action::StartWork);
    ASSERT_TRUE(replugLosingStatuses(rig, 1, 1000)) << rig.seen();

    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Signals.LinkLost.load() == 1; }, 120000))
            << rig.seen();
    ASSERT_TRUE(rig.waitFor([&] { return !rig.thread->running(); }, 20000)) << rig.seen();
    EXPECT_EQ(rig.state.LinkUp.load(), 0);
    // Idle to the windows, which no longer follow it; the run is kept as this instrument's, for
    // the next connection to look for.
    EXPECT_EQ(rig.state.Requests.get(1), (device::ChannelRequest{Action::Stop, 1}));
    EXPECT_EQ(rig.state.startedRun(1),
            (device::StartedRun{rig.config.ChassisTypeCode, rig.config.SerialNumber}));
    EXPECT_EQ(rig.countLogged("Запуск работы: состояние канала не прочитано|1"), 4U);
    EXPECT_TRUE(rig.logged("Связь с прибором потеряна! Проверьте соединение и переподключитесь|1"));
    EXPECT_TRUE(rig.logged("Запуск работы в канале 1 не подтвержден: прибор мог запустить работу, "
                           "и ее данные могут остаться в приборе; после следующего подключения "
                           "их можно будет загрузить|1"))
            << rig.seen();
    for (const std::string &line : rig.log)
        EXPECT_EQ(line.find("не запущена"), std::string::npos) << line;
    // The instrument did start, once.
    EXPECT_EQ(countServedOn(rig, 16, 1), 1U);
    EXPECT_TRUE(rig.waitFor([&] { return !rig.instrument.writtenPoints(1).empty(); }, 20000));
}

TEST(DeviceThreadLink, AStartLostOnItsWayIsSentAgainAndRunsOnce)
{
    ThreadRig rig;
    rig.selectSingleMode(1, "Stationary.txt", test::stationaryMode(0.1, 3));
    rig.startThread();
    rig.sim().cutAt(16, sim::CutAt::BeforeCarryingOut);
    rig.state.Requests.post(1, Action::StartWork);
    ASSERT_TRUE(replugAfterAFailedAttempt(rig)) << rig.seen();
    ASSERT_EQ(rig.waitFinished(60000), 1) << rig.seen();

    EXPECT_TRUE(rig.logged("Запуск работы, ошибок 1|0"));
    EXPECT_FALSE(rig.logged("Запуск работы: прибор уже выполнил команду, не повторяю|1"));
    EXPECT_EQ(countServedOn(rig, 16, 1), 1U);
    const auto written = rig.instrument.writtenPoints(1);
    ASSERT_EQ(written.size(), 300U);
    test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
    EXPECT_EQ(rig.store.step(1, 1, 1).StepEndText, "Шаг завершен по времени работы");
    EXPECT_EQ(rig.state.LinkUp.load(), 1);
    expectNoFurtherFinish(rig);
}

TEST(DeviceThreadLink, APauseOrNextStepLostOnItsWayIsSentAgain)
{
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        int ch;
        std::int32_t action;
        int command;
    };

    const Case cases[] = {
            {"next step on one channel", sim::InstrumentSetup::oneChannel(), 1, Action::NextStep,
                    23},
            {"next step on channel 3 of the chassis", sim::InstrumentSetup::eightChannel(), 3,
                    Action::NextStep, 23},
            {"pause on one channel", sim::InstrumentSetup::oneChannel(), 1, Action::Pause, 22},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig(c.setup);
        ASSERT_TRUE(startLongProgrammerRun(rig, c.ch)) << rig.seen();

        rig.sim().cutAt(static_cast<std::uint8_t>(c.command), sim::CutAt::BeforeCarryingOut);
        rig.state.Requests.post(c.ch, c.action);
        ASSERT_TRUE(replugAfterAFailedAttempt(rig)) << rig.seen();
        ASSERT_TRUE(rig.waitFor([&] { return rig.state.Requests.get(c.ch).Taken == 1; }, 60000))
                << rig.seen();
        for (const std::string &line : rig.log)
            EXPECT_EQ(line.find("не повторяю"), std::string::npos) << line;
        EXPECT_EQ(countServedOn(rig, c.command, c.ch), 1U);

        if (c.action == Action::Pause) {
            EXPECT_EQ(rig.instrument.channel(c.ch).WorkState, 7);
            EXPECT_TRUE(rig.waitFor(
                    [&] { return rig.state.ChannelWorkState[c.ch].load() == 7; }, 60000))
                    << rig.seen();
            continue;
        }
        // Exactly one step ended: the run goes on with the second, far from its end.
        ASSERT_TRUE(rig.waitFor([&] { return rig.store.step(c.ch, 1, 2).DcPointCount > 5; }, 60000))
                << rig.seen();
        rig.state.Requests.post(c.ch, Action::Stop);
        ASSERT_EQ(rig.waitFinished(60000), c.ch) << rig.seen();
        const auto written = rig.instrument.writtenPoints(c.ch);
        test::expectStepMatches(rig.store.step(c.ch, 1, 1), written, 0, 1, 1);
        test::expectStepMatches(rig.store.step(c.ch, 1, 2), written, 0, 1, 2);
        EXPECT_EQ(rig.store.step(c.ch, 1, 1).StepEndText, "Шаг завершен пользователем NEXT");
        EXPECT_EQ(rig.store.step(c.ch, 1, 2).StepEndText, "Шаг завершен пользователем STOP");
        EXPECT_EQ(rig.store.step(c.ch, 1, 3).DcPointCount, 0);
    }
}

TEST(DeviceThreadLink, APauseOrNextStepWhoseOutcomeStaysUnknownGivesTheLinkUp)
{
    struct Case
    {
        const char *name;
        std::int32_t action;
        int command;
        std::string retry;
    };

    const Case cases[] = {
            {"pause", Action::Pause, 22, "Обработка паузы, повторная попытка "},
            {"next step", Action::NextStep, 23,
                    "Обработка перехода к следующему, повторная попытка "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig;
        // A reply that a busy machine delays past its deadline while the run starts is
        // reconnected for, and the link restored: only what follows the command counts.
        rig.sim().injectFault(sim::Fault::Late, 600, 1);
        ASSERT_TRUE(startLongProgrammerRun(rig, 1)) << rig.seen();
        rig.collectLog();
        const std::size_t since = rig.log.size();
        // The instrument acts on the command, its reply is lost with the adapter, and no status
        // of the channel comes through after it.
        rig.sim().cutAt(static_cast<std::uint8_t>(c.command), sim::CutAt::BeforeReply);
        rig.state.Requests.post(1, c.action);
        ASSERT_TRUE(replugLosingStatuses(rig, 1, 100000)) << rig.seen();

        ASSERT_TRUE(rig.waitFor([&] { return rig.state.Signals.LinkLost.load() == 1; }, 120000))
                << rig.seen();
        ASSERT_TRUE(rig.waitFor([&] { return !rig.thread->running(); }, 20000)) << rig.seen();
        EXPECT_EQ(rig.state.LinkUp.load(), 0);
        // The run's memory cannot be checked without the status, so no reconnection restores
        // the link: each of the four ends lost, and then the link is given up.
        for (int retry = 0; retry < 4; ++retry)
            EXPECT_TRUE(rig.logged(c.retry + std::to_string(retry) + "|0")) << retry;
        EXPECT_EQ(rig.countLogged(" ! Связь с прибором потеряна|1", since), 4U) << rig.seen();
        EXPECT_EQ(rig.countLogged(" ! Связь с прибором восстановлена|1", since), 0U) << rig.seen();
        EXPECT_TRUE(rig.log.back()
                == "Связь с прибором потеряна! Проверьте соединение и переподключитесь|1")
                << rig.seen();
        for (const std::string &line : rig.log)
            EXPECT_EQ(line.find("не повторяю"), std::string::npos) << line;
        EXPECT_EQ(countServedOn(rig, c.command, 1), 1U);
        // The run this program started goes on in the instrument, unread.
        EXPECT_TRUE(rig.state.startedRun(1).has_value());
    }
}

TEST(DeviceThreadLink, APauseOrNextStepAfterWhichTheRunEndedSaysItEnded)
{
    struct Case
    {
        const char *name;
        std::int32_t action;
        int command;
        std::string ended;
    };

    const Case cases[] = {
            {"pause", Action::Pause, 22,
                    "Обработка паузы: работа в канале 1 уже закончилась, не повторяю|1"},
            {"next step", Action::NextStep, 23,
                    "Обработка перехода к следующему: работа в канале 1 уже закончилась, не "
                    "повторяю|1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThreadRig rig;
        ASSERT_TRUE(rig.startStationaryRun(0.1, 3)) << rig.seen();
        // The command is lost on its way with the adapter, which comes back only once the run
        // has ended by itself.
        rig.sim().cutAt(static_cast<std::uint8_t>(c.command), sim::CutAt::BeforeCarryingOut);
        rig.state.Requests.post(1, c.action);
        ASSERT_TRUE(rig.waitFor([&] { return rig.sim().vanished(); }, 60000)) << rig.seen();
        ASSERT_TRUE(rig.waitFor([&] { return !rig.instrument.runActive(1); }, 60000)) << rig.seen();
        ASSERT_TRUE(replugAfterAFailedAttempt(rig)) << rig.seen();
        ASSERT_EQ(rig.waitFinished(60000), 1) << rig.seen();

        EXPECT_TRUE(rig.logged(c.ended)) << rig.seen();
        for (const std::string &line : rig.log)
            EXPECT_EQ(line.find("уже выполнил команду"), std::string::npos) << line;
        EXPECT_EQ(countServedOn(rig, c.command, 1), 0U);
        const auto written = rig.instrument.writtenPoints(1);
        ASSERT_EQ(written.size(), 300U);
        test::expectStepMatches(rig.store.step(1, 1, 1), written, 0, 1, 1);
        EXPECT_EQ(rig.state.LinkUp.load(), 1);
        expectNoFurtherFinish(rig);
        // Read to its end: nothing of it is left to load.
        EXPECT_FALSE(rig.state.startedRun(1).has_value());
        EXPECT_EQ(rig.state.unreadBytes(1), 0);
    }
}
