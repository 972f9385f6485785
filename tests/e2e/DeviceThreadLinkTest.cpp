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
#include <thread>
#include <vector>

using namespace ovalis;
namespace Action = device::Action;
using test::ThreadRig;

namespace {

/// A one-channel instrument of serial number `serial`, calibrated for runs.
sim::InstrumentSetup instrumentWithSerial(std::int32_t serial)
{
    sim::InstrumentSetup setup = sim::InstrumentSetup::oneChannel();
    setup.SerialNumber = serial;
    return setup;
}

/// Once the device thread has given the link up for good: no point but the connected
/// instrument's reached the store, and what the main window then does keeps them: the run is
/// saved with the end text of a lost link, and the channel reads that it has no link.
void expectRunKeptAsFarAsItCame(ThreadRig &rig, double volts)
{
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Signals.LinkLost.load() == 1; }, 60000));
    ASSERT_TRUE(rig.waitFor([&] { return !rig.thread->running(); }, 20000));
    EXPECT_EQ(rig.state.LinkUp.load(), 0);
    EXPECT_EQ(rig.state.ConnectionReady.load(), 0);
    EXPECT_FALSE(rig.logged(" ! Связь с прибором восстановлена|1"));

    EXPECT_EQ(control::MarkRunsCutOffByLostLink(rig.state, rig.store, 1), std::vector<int>{1});
    control::MarkChannelsWithoutLink(rig.state, 1);
    EXPECT_EQ(control::FillStateText(control::readChannelView(rig.state, 1)), "Нет связи");
    data::ChannelSaveRequest request;
    request.SaveMode = 2; // a chosen name
    request.SavePath = (rig.folder / "Cut").string();
    request.ProgramFolder = rig.folder.string();
    request.AutosaveFolder = rig.folder.string();
    request.ExperimentName = "Cut";
    const data::ChannelSaveResult saved =
            data::SaveChannelDataFile(1, request, rig.store, rig.config, rig.state.Log);
    ASSERT_TRUE(saved.Saved);
    data::OpenDataStore store;
    ASSERT_TRUE(data::ReadDataFile(store, saved.SaveName + ".vdf"));
    const data::StepRecord &step = store.block(1).step(1, 1);
    ASSERT_GT(step.DcCount, 0);
    for (int k = 1; k <= step.DcCount; ++k)
        ASSERT_NEAR(step.E[static_cast<std::size_t>(k)], volts, 1e-4) << k;
    EXPECT_EQ(step.DeviceComment, control::LinkLostStepEnd);
}

} // namespace

TEST(DeviceThreadLink, ARunGoesOnAcrossALostAndRestoredLink)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.startStationaryRun(0.2, 6));

    rig.sim().vanish();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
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
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Signals.LinkLost.load() == 1; }, 60000));
    EXPECT_TRUE(rig.logged(" ! Связь с прибором потеряна|1"));
    EXPECT_EQ(rig.state.ConnectionReady.load(), 0);
    ASSERT_TRUE(rig.waitFor(
            [&] { return rig.logged("Соединение с прибором потеряно, отключаю прибор|1"); },
            60000));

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
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }, 20000));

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
    rig.sim().vanish();
    std::filesystem::create_symlink(other.simulator().portPath(), rig.sim().stablePath());

    expectRunKeptAsFarAsItCame(rig, 0.1);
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
    rig.sim().vanish();
    // Its power comes back while the thread tries to reach it.
    ASSERT_TRUE(rig.waitFor([&] { return rig.state.Reconnecting.load() == 1; }, 20000));
    rig.instrument.restart();
    rig.sim().reappear();

    expectRunKeptAsFarAsItCame(rig, 0.1);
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
