/*
 * Checks the state that two threads of the program share: the log, the request slots, the status
 * rings and the UI signals. Each test builds its own SharedState and works on it from one thread
 * to pin exact values, or from two at once to show that a reader gets whole, ordered data. A
 * second thread is a std::jthread declared after the state it uses, so it is joined before that
 * state is destroyed, even when a failed ASSERT leaves the test early.
 */
#include "core/device/SharedState.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ovalis::device;

TEST(DeviceEventLog, ConcurrentAppendAndDrainKeepEveryLineOnceInOrder)
{
    SharedState state;
    constexpr int Lines = 20000;
    std::vector<LogLine> seen;
    std::atomic<bool> done{false};
    std::jthread writer([&] {
        for (int i = 0; i < Lines; ++i)
            state.Log.PostLog(std::to_string(i), static_cast<std::uint8_t>(i % 2));
        done = true;
    });
    for (;;) {
        // The flag is read before the drain. Read after it, the writer could post its last lines
        // and finish in between, and the loop would end with those lines still queued.
        bool finished = done.load();
        auto batch = state.Log.drain();
        ASSERT_LE(batch.size(), DeviceEventLog::Capacity);
        seen.insert(seen.end(), batch.begin(), batch.end());
        if (finished && batch.empty())
            break;
    }
    // Every line not dropped for overflow arrives once, in the order written.
    EXPECT_EQ(seen.size() + state.Log.takeDroppedCount(), static_cast<std::size_t>(Lines));
    // Strictly rising numbers rule out repeats as well as swaps, yet allow the gaps that dropped
    // lines leave.
    for (std::size_t i = 1; i < seen.size(); ++i)
        ASSERT_LT(std::stoi(seen[i - 1].Text), std::stoi(seen[i].Text));
    EXPECT_EQ(state.Signals.LogLineCount.load(), 0);
}

TEST(DeviceEventLog, OverflowDropsOldestAndCountsThem)
{
    SharedState state;
    // The log holds 1000 lines, so the last five push out 0 to 4, and 5 becomes the first.
    for (int i = 0; i < 1005; ++i)
        state.Log.AddLogLine(std::to_string(i), 0);
    EXPECT_EQ(state.Signals.LogLineCount.load(), 1000);
    auto lines = state.Log.drain();
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front().Text, "5");
    EXPECT_EQ(lines.back().Text, "1004");
    EXPECT_EQ(state.Log.takeDroppedCount(), 5u);
    // Taking the count also clears it.
    EXPECT_EQ(state.Log.takeDroppedCount(), 0u);
}

TEST(DeviceEventLog, OverflowKeepsTheLinesTheUserMustSee)
{
    SharedState state;
    state.Log.AddLogLine("failure", 1);
    // With the failure these make 1000 lines, so the next line pushes out "0", the oldest with
    // flag 0.
    for (int i = 0; i < 999; ++i)
        state.Log.AddLogLine(std::to_string(i), 0);
    state.Log.AddLogLine("second failure", 1);
    auto lines = state.Log.drain();
    ASSERT_EQ(lines.size(), 1000u);
    // The oldest routine line made room; the first failure stays, in its place.
    EXPECT_EQ(lines.front().Text, "failure");
    EXPECT_EQ(lines[1].Text, "1");
    EXPECT_EQ(lines.back().Text, "second failure");

    SharedState full;
    // With flag 1 on every line there is no routine line to give up, so the oldest goes.
    for (int i = 0; i < 1001; ++i)
        full.Log.AddLogLine(std::to_string(i), 1);
    lines = full.Log.drain();
    EXPECT_EQ(lines.front().Text, "1");
}

TEST(ChannelRequests, PairNeverTearsBetweenThreads)
{
    SharedState state;
    std::atomic<bool> done{false};
    std::jthread window([&] {
        for (int i = 0; i < 20000; ++i)
            state.Requests.post(3, Action::StartWork);
        done = true;
    });
    // The thread's follow-up code for a start is "working, taken"; any mix of the two writes
    // other than these two pairs would be a torn slot.
    while (!done) {
        // The first read can come before the first post, so a fresh slot must also match one of
        // the accepted pairs.
        auto slot = state.Requests.get(3);
        ASSERT_TRUE((slot == ChannelRequest{Action::StartWork, 0})
                || (slot == ChannelRequest{Action::StartWork, 1})
                || (slot == ChannelRequest{0, 1}));
        if (slot.Taken == 0)
            state.Requests.take(3, Action::StartWork);
    }
}

TEST(ChannelRequests, PostIfRefusesAChangedSlot)
{
    SharedState state;
    state.resetForStartup();
    EXPECT_TRUE(state.Requests.postIf(1, ChannelRequest{0, 1}, Action::StartWork));
    // The slot now holds {StartWork, 0} instead of the expected {0, 1}, so it must stay unchanged.
    EXPECT_FALSE(state.Requests.postIf(1, ChannelRequest{0, 1}, Action::Monitor));
    EXPECT_EQ(state.Requests.get(1), (ChannelRequest{Action::StartWork, 0}));
    EXPECT_THROW(state.Requests.get(9), std::out_of_range);
    EXPECT_THROW(state.Requests.get(0), std::out_of_range);
}

TEST(StatusRing, HundredthPollLeavesNinetyEntries)
{
    SharedState state;
    for (int i = 1; i <= 100; ++i)
        state.appendStatusPoint(2, i, -i);
    StatusRing ring = state.statusRing(2);
    // The 100th entry drops the oldest ten. Indexes start at 1, so entry 1 is point 11.
    EXPECT_EQ(ring.Count, 90);
    EXPECT_EQ(ring.Potential[1], 11.0);
    EXPECT_EQ(ring.Potential[90], 100.0);
    EXPECT_EQ(ring.Current[90], -100.0);
}

TEST(StatusRing, ConcurrentAppendAndCopy)
{
    SharedState state;
    std::jthread thread([&] {
        for (int i = 0; i < 5000; ++i)
            state.appendStatusPoint(1, i, i);
    });
    for (int i = 0; i < 2000; ++i) {
        StatusRing ring = state.statusRing(1);
        // The append that reaches 100 trims the ring before a reader can copy it.
        ASSERT_LE(ring.Count, 99);
        for (int k = 2; k <= ring.Count; ++k)
            ASSERT_LT(ring.Potential[static_cast<std::size_t>(k - 1)],
                    ring.Potential[static_cast<std::size_t>(k)]);
    }
}

TEST(UiSignals, FinishedChannelsQueueEachRunOnce)
{
    SharedState state;
    state.Signals.postFinishedChannel(2);
    state.Signals.postFinishedChannel(5);
    EXPECT_EQ(state.Signals.takeFinishedChannel(), 2);
    EXPECT_EQ(state.Signals.takeFinishedChannel(), 5);
    EXPECT_EQ(state.Signals.takeFinishedChannel(), std::nullopt);
}

TEST(UiSignals, TakeClearsAndKeepsARaiseThatCameLater)
{
    SharedState state;
    state.Signals.RedrawRequested = 1;
    EXPECT_EQ(UiSignals::take(state.Signals.RedrawRequested), 1);
    EXPECT_EQ(state.Signals.RedrawRequested.load(), 0);
    std::jthread raiser([&] {
        for (int i = 0; i < 1000; ++i)
            state.Signals.ChannelChanged[4] = 1;
    });
    // Joining puts the last raise before the take. A thousand raises still give 1, since this is a
    // flag and not a counter.
    raiser.join();
    EXPECT_EQ(UiSignals::take(state.Signals.ChannelChanged[4]), 1);
}
