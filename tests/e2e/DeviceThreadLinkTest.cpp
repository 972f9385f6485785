#include "StepChecks.h"
#include "ThreadRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ovalis;
namespace Action = device::Action;
using test::ThreadRig;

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
