/*
 * Checks how the device link sends commands, times its waits and accepts or refuses replies,
 * against a simulated instrument on a terminal. The fixture opens the link on the simulator's port
 * and answers command 7 with whatever reply a test has prepared. A test sets the reply or a fault
 * first, then sends the command with its key, and judges the return code, the buffers and the
 * elapsed time. The last test works without the simulator and opens ports that cannot serve.
 */
#include "Simulator.h"
#include "core/device/Link.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

using namespace ovalis;
using namespace std::chrono;
using device::Link;

namespace {

/// The processor time the calling thread has used.
nanoseconds threadCpuTime()
{
    // This clock stands still while the thread sleeps, so a wait that blocks adds almost nothing
    // and one that spins adds about its whole length. The work of other threads is not counted.
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return seconds(t.tv_sec) + nanoseconds(t.tv_nsec);
}

/// A link opened on the simulator's terminal with the link up, as after a connection.
class LinkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("OVALIS_PORTS", sim.portPath().c_str(), 1);
        config.BaudMultiplier = 8;
        link.OpenPort(1);
        // A wait ends early once LinkUp is 0, so it must be 1 before a test waits for a reply.
        state.LinkUp = 1;
        // Command 7 + key answers with a frame of whatever the test put in `reply`.
        sim.onCommand(7, [this](sim::Exchange &ex) {
            if (ex.readKey()) {
                // Held while the frame is sent, so that setReply cannot change the bytes halfway
                // through.
                std::lock_guard lock(replyMutex);
                ex.sendFrame(reply);
            }
        });
    }

    // The variable belongs to the whole process: left set, it would reach the tests that run after
    // this one.
    void TearDown() override { ::unsetenv("OVALIS_PORTS"); }

    /// Sends command 7 with its key and reads an n-byte reply; returns the result and how long
    /// the read took.
    std::pair<int, milliseconds> ask(int n)
    {
        link.SendByte(7);
        link.SendByte(Link::KeyByte);
        auto start = steady_clock::now();
        int result = link.ReadFrame(n);
        return {result, duration_cast<milliseconds>(steady_clock::now() - start)};
    }

    device::SharedState state;
    instrument::DeviceConfig config;
    // Declared after state and config because its initialiser uses both, and destroyed before
    // them.
    device::Link link{state, config};

    void setReply(std::vector<std::uint8_t> bytes)
    {
        std::lock_guard lock(replyMutex);
        reply = std::move(bytes);
    }

    std::mutex replyMutex;
    std::vector<std::uint8_t> reply;
    // Last, so that it stops serving before anything its handlers use is destroyed.
    sim::Simulator sim;
};

} // namespace

TEST_F(LinkFixture, GoodFrameIsStoredWithItsChecksum)
{
    setReply({10, 20, 30});
    auto [result, took] = ask(3);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(link.FrameBuffer[0], 10);
    EXPECT_EQ(link.FrameBuffer[2], 30);
    // The checksum follows the data: 10 + 20 + 30 = 60, at index 3 of a three-byte reply.
    EXPECT_EQ(link.FrameBuffer[3], 60);
    EXPECT_EQ(link.ReplyTimedOut, 0);
}

TEST_F(LinkFixture, BadRepliesAreRefused)
{
    struct Case
    {
        const char *name;
        sim::Fault fault;
        int parameter;
        std::vector<std::uint8_t> data;
    };

    // Three zero bytes add up to a checksum of 0, so the sum alone would let them pass; they have
    // to be refused for being all zero.
    const Case cases[] = {
            {"wrong checksum", sim::Fault::WrongChecksum, 0, {1, 2, 3}},
            {"all zero with a matching checksum", sim::Fault::None, 0, {0, 0, 0}},
            {"all zero fault", sim::Fault::AllZero, 0, {4, 5, 6}},
            {"silence", sim::Fault::Silence, 0, {1, 2, 3}},
            {"short", sim::Fault::LostBytes, 2, {1, 2, 3}},
            {"too late (last: its reply lands after the test)", sim::Fault::Late, 250, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setReply(c.data);
        sim.injectFault(c.fault, c.parameter);
        EXPECT_EQ(ask(3).first, 1);
    }
}

TEST_F(LinkFixture, ReplyDeadlinesGrowWithLength)
{
    struct Case
    {
        int n;
        int deadlineMs;
    };

    // The lengths sit on both sides of each step: 10 bytes still get 100 ms and 11 get 200, 50
    // still get 200 and 51 get 300.
    for (Case c : {Case{10, 100}, Case{11, 200}, Case{50, 200}, Case{51, 300}}) {
        SCOPED_TRACE(c.n);
        sim.injectFault(sim::Fault::Silence);
        auto [result, took] = ask(c.n);
        EXPECT_EQ(result, 1);
        EXPECT_GE(took.count(), c.deadlineMs);
        // The 150 ms of slack reaches past the next step (100 + 150 = 250, above 200), so the
        // exact check of ReplyTimeout is what tells a deadline from the one above it.
        EXPECT_LT(took.count(), c.deadlineMs + 150);
        EXPECT_EQ(link.ReplyTimeout.load(), c.deadlineMs);
    }
}

TEST_F(LinkFixture, AShortReplyIsWaitedOutWithoutHoldingTheProcessor)
{
    const auto cpuTime = threadCpuTime;
    // The bytes that did come stay queued, so the wait cannot rest on the port's readiness.
    setReply(std::vector<std::uint8_t>(60, 1));
    // At 60 bytes the request is in the 300 ms class, long enough for a spinning wait to stand out
    // in processor time.
    sim.injectFault(sim::Fault::LostBytes, 2);
    const auto cpuBefore = cpuTime();
    auto [result, took] = ask(60);
    const auto cpu = duration_cast<milliseconds>(cpuTime() - cpuBefore);
    EXPECT_EQ(result, 1);
    EXPECT_GE(took.count(), 300);
    EXPECT_LT(cpu.count(), 100) << "of " << took.count() << " ms";
}

// On a real line a long reply trickles in for milliseconds: the wait follows it without spinning
// and without giving up on the part already queued.
TEST_F(LinkFixture, AReplyAtTheLinesRateIsReadWhole)
{
    // 8 * 115200 is 921600 baud: at ten bits to a byte, 900 bytes and their checksum take about 10
    // ms.
    sim.setBaudRate(config.BaudMultiplier * 115200);
    for (int n : {44, 450, 900}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
        // The pattern runs 1, 8, 15 and so on modulo 256 and repeats only after 256 bytes, so a
        // lost or shifted byte breaks the comparison.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        setReply(data);
        const auto cpuBefore = threadCpuTime();
        auto [result, took] = ask(n);
        const auto cpu = duration_cast<microseconds>(threadCpuTime() - cpuBefore);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), link.FrameBuffer.begin()));
        // A fixed 2 ms plus half the elapsed time: a read of 10 ms may use up to 7 ms of processor
        // time.
        EXPECT_LT(cpu.count(), 2000 + duration_cast<microseconds>(took).count() / 2);
    }
}

TEST_F(LinkFixture, AReplyQueuedInTimeIsTakenHoweverLateTheWaitLooks)
{
    // Time is up before the wait first looks, as for a thread woken late on a loaded machine:
    // a reply already queued is still taken, and nothing is waited for beyond the deadline.
    setReply({3, 4, 5});
    link.SendByte(7);
    link.SendByte(Link::KeyByte);
    link.ReplyTimeout = 0;
    const auto giveUp = steady_clock::now() + seconds(10);
    int seen = 0;
    // With a zero timeout a call may look before the reply has arrived, so it is repeated until
    // the three bytes and their checksum are there; the ten seconds only bound a failure.
    while (seen < 4 && steady_clock::now() < giveUp)
        seen = link.WaitAndRead(4);
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(link.ReplyTimedOut, 0);
    EXPECT_EQ(link.ReceiveBuffer[0], 3);
    EXPECT_EQ(link.ReceiveBuffer[3], 12);
}

TEST_F(LinkFixture, LongerReplyCountsOnlyTheFirstBytesAndIsPurged)
{
    setReply({7, 8});
    sim.injectFault(sim::Fault::ExtraBytes, 40);
    EXPECT_EQ(ask(2).first, 0);
    EXPECT_EQ(link.FrameBuffer[2], 15);
    // Gives the surplus bytes time to arrive, so that the next reply would start with them if they
    // were not purged.
    std::this_thread::sleep_for(milliseconds(30));
    setReply({9, 9});
    EXPECT_EQ(ask(2).first, 0);
    EXPECT_EQ(link.FrameBuffer[0], 9);
}

TEST_F(LinkFixture, WaitNeverWritesPastTheReceiveBuffer)
{
    setReply(std::vector<std::uint8_t>(1500, 1));
    link.SendByte(7);
    link.SendByte(Link::KeyByte);
    // WaitAndRead works with the ReplyTimeout it finds, so a test calling it directly sets its
    // own.
    link.ReplyTimeout = 1000;
    std::this_thread::sleep_for(milliseconds(100));
    int seen = link.WaitAndRead(1200);
    // More than the 1200 bytes asked for may be queued, so only a lower bound holds.
    EXPECT_GE(seen, 1200);
    EXPECT_EQ(link.ReplyTimedOut, 0);
    EXPECT_EQ(link.ReceiveBuffer[1000], 1);
}

TEST_F(LinkFixture, FrameAndConfirmationBytesOnTheWire)
{
    link.FrameBuffer[0] = 123;
    link.FrameBuffer[1] = 5;
    link.SendFrame(2);
    link.SendConfirm();
    EXPECT_TRUE(test::waitUntil([&] { return sim.received().size() >= 6; }));
    // 123 + 5 = 128 closes the frame; the last three bytes are the confirmation, itself ending in
    // its sum, 19 + 199 = 218.
    EXPECT_EQ(sim.received(), (std::vector<std::uint8_t>{123, 5, 128, 19, 199, 218}));
}

TEST_F(LinkFixture, AcknowledgementIsReadOrRefused)
{
    sim.onCommand(3, [](sim::Exchange &ex) {
        if (ex.readConfirm())
            ex.sendAck();
    });
    link.SendByte(3);
    link.SendConfirm();
    EXPECT_EQ(link.ReadAck(), 0);
    EXPECT_EQ(link.ReplyTimeout.load(), 2600);

    // Takes over command 3 with an unframed answer: 1 + 2 + 3 is 6, so the closing 7 does not
    // match as a checksum.
    sim.onCommand(3, [](sim::Exchange &ex) {
        if (ex.readConfirm())
            ex.sendRaw({1, 2, 3, 7});
    });
    link.SendByte(3);
    link.SendConfirm();
    EXPECT_EQ(link.ReadAck(), 1);
}

TEST_F(LinkFixture, ReadAckWithTheLinkDownSucceedsAtOnce)
{
    state.LinkUp = 0;
    // A value unlike 2600, so that the last check shows ReadAck setting its timeout even with the
    // link down.
    link.ReplyTimeout = 5;
    auto start = steady_clock::now();
    EXPECT_EQ(link.ReadAck(), 0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(20));
    EXPECT_EQ(link.ReplyTimeout.load(), 2600);
}

TEST_F(LinkFixture, LinkDroppingEndsAWaitEarly)
{
    link.ReplyTimeout = 2000;
    // The jthread joins when the test's scope ends, so it cannot touch state after the fixture is
    // gone.
    std::jthread dropper([this] {
        std::this_thread::sleep_for(milliseconds(50));
        state.LinkUp = 0;
    });
    auto start = steady_clock::now();
    link.WaitAndRead(4);
    EXPECT_LT(steady_clock::now() - start, milliseconds(500));
    // A wait cut short counts as timed out, though its 2000 ms had not passed.
    EXPECT_EQ(link.ReplyTimedOut, 1);
}

TEST_F(LinkFixture, VanishedPortTimesOutWithoutCrashing)
{
    sim.vanish();
    link.SendByte(7);
    auto [result, took] = ask(3);
    EXPECT_EQ(result, 1);
    EXPECT_LT(took.count(), 250);
}

TEST(LinkOpen, MissingOrNonSerialPortIsLoggedAndRepliesTimeOut)
{
    struct Case
    {
        const char *path;
        const char *reason;
    };

    // The first path does not exist; the second opens but is no terminal, so each has its own
    // reason in the log.
    for (Case c : {Case{"/nonexistent/ttyX", "нет такого устройства"},
                 Case{"/dev/null", "это не последовательный порт"}}) {
        SCOPED_TRACE(c.path);
        ::setenv("OVALIS_PORTS", c.path, 1);
        // Fresh for each case, so the log holds just the line of this OpenPort.
        device::SharedState state;
        instrument::DeviceConfig config;
        config.BaudMultiplier = 8;
        Link link(state, config);
        link.OpenPort(1);
        state.LinkUp = 1;
        auto lines = state.Log.drain();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].Text.find(c.reason), std::string::npos) << lines[0].Text;
        EXPECT_EQ(lines[0].ShowInMemo, 1);
        link.SendByte(1);
        EXPECT_EQ(link.ReadFrame(3), 1);
        ::unsetenv("OVALIS_PORTS");
    }
}
