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
