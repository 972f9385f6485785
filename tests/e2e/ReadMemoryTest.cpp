#include "ConnectionRig.h"
#include "Instrument.h"
#include "StepChecks.h"
#include "core/common/AtomicFile.h"
#include "core/control/ChannelMemory.h"
#include "core/device/ReadMemoryRecord.h"
#include "core/device/SharedState.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace ovalis;
using test::CoreProgram;
using test::instrumentWithSerial;

namespace {

/// The bytes channel ch's memory holds.
std::vector<std::uint8_t> memoryOf(const sim::Instrument &instrument, int ch)
{
    std::vector<std::uint8_t> bytes = instrument.memory(ch);
    bytes.resize(instrument.channel(ch).WritePointer);
    return bytes;
}

/// Whether the program remembers channel ch of its connected instrument as read to its end.
bool remembered(CoreProgram &program, int ch)
{
    const auto memories = program.state.ReadMemories.load(program.state.baseFolder());
    return memories
            && std::any_of(memories->begin(), memories->end(),
                    [&](const device::ReadMemory &m) { return m.Channel == ch; });
}

/// What the main window does once it has saved channel ch's run: the memory read for it is
/// remembered. True when the record was written.
bool saved(CoreProgram &program, int ch)
{
    program.state.ReadMemories.markSaved(ch);
    return program.state.ReadMemories.rememberSaved(program.state.baseFolder(), ch).ok();
}

/// Starts a stationary run of `seconds` on channel ch; its clock stands still until the program
/// has seen it working, so that a busy machine's slow start cannot see it end first.
bool startSeen(CoreProgram &program, sim::Instrument &instrument, int ch, double seconds)
{
    instrument.setRunSpeed(0);
    const bool started = program.startRun(ch, seconds);
    instrument.setRunSpeed(1);
    return started;
}

/// Runs a short stationary run on channel ch to its end and saves it; true once it is read and
/// remembered.
bool runToItsEnd(CoreProgram &program, sim::Instrument &instrument, int ch)
{
    return startSeen(program, instrument, ch, 1) && program.waitFinished() == ch
            && saved(program, ch) && remembered(program, ch);
}

/// Channel ch, connected and idle, is neither named nor asked about.
void expectNothingUnread(CoreProgram &program, int ch)
{
    EXPECT_EQ(program.state.Signals.UnreadMemoryFound[ch].load(), 0) << program.seen();
    EXPECT_EQ(program.state.unreadBytes(ch), 0);
    EXPECT_EQ(control::erasureQuestion(program.state, ch), std::nullopt);
}

/// Channel ch, connected and idle, is named with its `bytes` and asked about.
void expectNamedAndAsked(CoreProgram &program, int ch, std::uint32_t bytes)
{
    EXPECT_EQ(program.state.Signals.UnreadMemoryFound[ch].load(), 1) << program.seen();
    EXPECT_EQ(program.state.unreadBytes(ch), static_cast<std::int32_t>(bytes));
    const std::optional<std::string> question = control::erasureQuestion(program.state, ch);
    ASSERT_TRUE(question.has_value());
    EXPECT_TRUE(question->starts_with(
            "В памяти канала " + std::to_string(ch) + " есть данные, не загруженные в компьютер"))
            << *question;
}

/// A program of `folder` connects to the instrument, whose channel 1 holds `memory`: the memory
/// is named and asked about when `named`, else neither.
void expectFoundAs(sim::Instrument &instrument, const std::filesystem::path &folder,
        const std::vector<std::uint8_t> &memory, bool named)
{
    instrument.replaceData(1, memory);
    CoreProgram program(folder);
    ASSERT_TRUE(program.connect()) << program.seen();
    if (named)
        expectNamedAndAsked(program, 1, static_cast<std::uint32_t>(memory.size()));
    else
        expectNothingUnread(program, 1);
}

/// Runs `steps` on the one-channel instrument and on a channel of the chassis, each with its
/// serial number, calibrated and at the port the program finds, with a program folder of its own.
void onOneChannelAndOnTheChassis(const std::function<void(
                sim::Instrument &instrument, int ch, const std::filesystem::path &folder)> &steps)
{
    sim::InstrumentSetup chassis = sim::InstrumentSetup::eightChannel();
    chassis.SerialNumber = 5;
    const std::vector<std::pair<sim::InstrumentSetup, int>> cases{
            {instrumentWithSerial(7), 1}, {chassis, 3}};
    for (const auto &[setup, ch] : cases) {
        SCOPED_TRACE(ch == 1 ? "one channel" : "chassis");
        sim::Instrument instrument(setup);
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        const test::TempFolder folder("read-memory");
        steps(instrument, ch, folder.path());
        ::unsetenv("OVALIS_PORTS");
    }
}

} // namespace

TEST(ReadMemory, ARunReadToItsEndIsNamedNeitherAfterAReconnectionNorAfterARestart)
{
    onOneChannelAndOnTheChassis(
            [](sim::Instrument &instrument, int ch, const std::filesystem::path &folder) {
                {
                    CoreProgram program(folder);
                    ASSERT_TRUE(program.connect()) << program.seen();
                    ASSERT_TRUE(runToItsEnd(program, instrument, ch)) << program.seen();
                    program.disconnect();
                    ASSERT_TRUE(program.connect()) << program.seen();
                    expectNothingUnread(program, ch);
                }
                CoreProgram anew(folder);
                ASSERT_TRUE(anew.connect()) << anew.seen();
                ASSERT_GT(instrument.channel(ch).WritePointer, 0U);
                expectNothingUnread(anew, ch);
            });
}

TEST(ReadMemory, AMemoryRunAgainElsewhereOrADamagedRecordIsNamedAndAsked)
{
    sim::Instrument instrument(instrumentWithSerial(7));
    instrument.calibrate();
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    const test::TempFolder folder("read-memory");
    const auto record = device::ReadMemoryRecord::path(folder.path().string());
    {
        CoreProgram program(folder.path());
        ASSERT_TRUE(program.connect()) << program.seen();
        ASSERT_TRUE(runToItsEnd(program, instrument, 1)) << program.seen();
    }
    const std::vector<std::uint8_t> run = memoryOf(instrument, 1);
    const Result<std::string> recorded = common::readWholeFile(record);
    ASSERT_TRUE(recorded.ok());

    // Another run of the same length differs in its last records (their times and values), or
    // in its first (its name, start date and time).
    std::vector<std::uint8_t> other = run;
    other[other.size() - 3] ^= 0x5a;
    std::vector<std::uint8_t> otherStart = run;
    for (std::size_t k = 10; k < 15; ++k)
        otherStart[k] ^= 0x21;

    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> memory;
        std::string record;
        bool named;
    };

    const Case cases[] = {
            {"as it was read", run, *recorded, false},
            {"run again elsewhere with the same length", other, *recorded, true},
            {"changed near its start", otherStart, *recorded, true},
            {"a record cut short", run, recorded->substr(0, recorded->size() / 2), true},
            {"a record that is no record", run, "1 2 3\n" + *recorded, true},
            {"a record with a write pointer of another length", run,
                    "25 7 1 " + std::to_string(run.size() + 5) + " 40 0 10 5 0000000000000000 40 "
                            + std::to_string(run.size()) + " 10 5 0000000000000000\n",
                    true},
            {"a record whose numbers overflow when added", run,
                    "25 7 1 300 40 2147483647 300 1 0000000000000000\n" + *recorded, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(common::writeFileAtomically(record, c.record).ok());
        expectFoundAs(instrument, folder.path(), c.memory, c.named);
    }
    ::unsetenv("OVALIS_PORTS");
}

// A memory read to its end is remembered only once its run is saved: a program ended between
// the download and the save, or one whose save failed, finds it unread at its next start.
TEST(ReadMemory, ARunReadButNotSavedIsNamedAndAskedAtTheNextStart)
{
    sim::Instrument instrument(instrumentWithSerial(7));
    instrument.calibrate();
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    const test::TempFolder folder("read-memory");
    {
        CoreProgram program(folder.path());
        ASSERT_TRUE(program.connect()) << program.seen();
        ASSERT_TRUE(startSeen(program, instrument, 1, 1)) << program.seen();
        ASSERT_EQ(program.waitFinished(), 1) << program.seen();
        // The whole run is read: nothing but the window's save is missing.
        EXPECT_EQ(program.state.unreadBytes(1), 0);
        EXPECT_FALSE(remembered(program, 1));
    }
    CoreProgram anew(folder.path());
    ASSERT_TRUE(anew.connect()) << anew.seen();
    EXPECT_FALSE(remembered(anew, 1));
    expectNamedAndAsked(anew, 1, instrument.channel(1).WritePointer);
    ::unsetenv("OVALIS_PORTS");
}

// The same run, the same technique and settings, started from another program folder on the same
// instrument is another run: the first program names it and asks before erasing it.
TEST(ReadMemory, TheSameRunStartedFromAnotherProgramFolderIsNamedAndAsked)
{
    sim::Instrument instrument(instrumentWithSerial(7));
    instrument.calibrate();
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    const test::TempFolder folder("read-memory");
    std::vector<std::uint8_t> firstRun;
    {
        CoreProgram program(folder.path());
        ASSERT_TRUE(program.connect()) << program.seen();
        ASSERT_TRUE(runToItsEnd(program, instrument, 1)) << program.seen();
        firstRun = memoryOf(instrument, 1);
    }
    {
        CoreProgram elsewhere;
        ASSERT_TRUE(elsewhere.connect()) << elsewhere.seen();
        ASSERT_TRUE(runToItsEnd(elsewhere, instrument, 1)) << elsewhere.seen();
    }
    const std::vector<std::uint8_t> secondRun = memoryOf(instrument, 1);
    // Of one length and one ending: only their headers tell them apart.
    ASSERT_EQ(secondRun.size(), firstRun.size());
    ASSERT_TRUE(std::equal(secondRun.end() - 100, secondRun.end(), firstRun.end() - 100));
    ASSERT_NE(secondRun, firstRun);

    CoreProgram program(folder.path());
    ASSERT_TRUE(program.connect()) << program.seen();
    expectNamedAndAsked(program, 1, static_cast<std::uint32_t>(secondRun.size()));
    ::unsetenv("OVALIS_PORTS");
}

// A run streamed from its first bytes: its first read held a dozen bytes of its name, and the
// reads after it complete the header, so that another run of the same name and length, started
// at another time, is named; the same run is still known.
TEST(ReadMemory, ARunWhoseFirstReadWasShortIsToldFromOneStartedAtAnotherTime)
{
    sim::Instrument instrument(instrumentWithSerial(7));
    instrument.calibrate();
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    std::vector<std::uint8_t> run;
    {
        CoreProgram elsewhere;
        ASSERT_TRUE(elsewhere.connect()) << elsewhere.seen();
        ASSERT_TRUE(startSeen(elsewhere, instrument, 1, 5)) << elsewhere.seen();
        ASSERT_EQ(elsewhere.waitFinished(), 1) << elsewhere.seen();
        run = memoryOf(instrument, 1);
    }
    // The start time's last character, the 42nd of the header: record 54's second.
    constexpr std::size_t TimeEnd = 5 * 10 + 2;
    // Longer than a download block and the header: no last read holds the header.
    ASSERT_GT(run.size(), 2000U);
    ASSERT_EQ(run[TimeEnd - 2], 54);
    ASSERT_TRUE(run[TimeEnd] >= '0' && run[TimeEnd] <= '9');
    // Found working with a dozen bytes written: the connection takes the run up and reads them.
    instrument.replaceData(1, std::span(run).first(12));
    instrument.update(1, [](sim::SimChannel &c) { c.WorkState = 2; });
    const test::TempFolder folder("read-memory");
    {
        CoreProgram program(folder.path());
        ASSERT_TRUE(program.connect()) << program.seen();
        ASSERT_TRUE(program.waitFor([&] { return program.state.DataReadPointer[1].load() == 12; }));
        ASSERT_EQ(program.state.firstMemoryRead(1).Bytes.size(), 12U);
        instrument.appendData(1, std::span(run).subspan(12));
        instrument.update(1, [](sim::SimChannel &c) { c.WorkState = 1; });
        ASSERT_EQ(program.waitFinished(), 1) << program.seen();
        ASSERT_TRUE(saved(program, 1) && remembered(program, 1)) << program.seen();
    }
    std::vector<std::uint8_t> later = run;
    later[TimeEnd] = later[TimeEnd] == '9' ? '8' : static_cast<std::uint8_t>(later[TimeEnd] + 1);

    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> memory;
        bool named;
    };

    const Case cases[] = {{"the same run", run, false}, {"started a second later", later, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectFoundAs(instrument, folder.path(), c.memory, c.named);
    }
    ::unsetenv("OVALIS_PORTS");
}

// Two instruments of one model take turns at one port: the run this program started on the
// first and lost sight of is never loaded from the second, whose data, though they match the
// first's byte for byte, are named and asked about, and loaded only by "⇩"; the first back, its
// run is loaded whole by itself.
TEST(ReadMemory, ARunLostSightOfOnOneInstrumentIsNeverLoadedAsAnothers)
{
    sim::Instrument first(instrumentWithSerial(7));
    first.calibrate();
    sim::Instrument second(instrumentWithSerial(8));
    second.calibrate();
    const std::string port = first.simulator().stablePath();
    ::setenv("OVALIS_PORTS", port.c_str(), 1);
    CoreProgram program;
    ASSERT_TRUE(program.connect()) << program.seen();
    ASSERT_TRUE(startSeen(program, first, 1, 2)) << program.seen();
    program.disconnect();
    ASSERT_TRUE(program.waitFor([&] { return !first.runActive(1); })) << program.seen();
    ASSERT_TRUE(program.state.startedRun(1).has_value());

    auto atThePort = [&](sim::Instrument &instrument) {
        program.disconnect();
        first.simulator().vanish();
        if (&instrument == &first) {
            first.simulator().reappear();
            return;
        }
        std::filesystem::create_symlink(instrument.simulator().portPath(), port);
    };
    // The second holds a run of its own that this program never read, as long as the first's.
    const std::vector<std::uint8_t> secondRun(first.channel(1).WritePointer, 0x11);
    second.replaceData(1, secondRun);
    atThePort(second);
    ASSERT_TRUE(program.connect()) << program.seen();
    EXPECT_EQ(program.config.SerialNumber, 8);
    expectNamedAndAsked(program, 1, static_cast<std::uint32_t>(secondRun.size()));
    EXPECT_NE(program.state.Requests.get(1).Action, device::Action::StartWork);
    EXPECT_TRUE(program.state.startedRun(1).has_value());
    for (const sim::Instrument::Served &served : second.served())
        EXPECT_NE(served.command, 5) << "a download block of the second instrument";
    EXPECT_FALSE(program.state.Signals.hasFinishedChannel());

    // "⇩" on the second reads the second's own run, and leaves the first's remembered.
    program.state.DataReadPointer[1] = 0;
    program.store.clearRunData(1);
    program.state.Requests.post(1, device::Action::LoadData);
    ASSERT_EQ(program.waitFinished(), 1) << program.seen();
    EXPECT_EQ(program.state.Signals.takeDownloadEnd(1),
            (device::DownloadEnd{device::DownloadEnd::Kind::Whole,
                    static_cast<std::int32_t>(secondRun.size()),
                    static_cast<std::int32_t>(secondRun.size())}));
    EXPECT_TRUE(program.state.startedRun(1).has_value());

    atThePort(first);
    ASSERT_TRUE(program.connect()) << program.seen();
    ASSERT_EQ(program.waitFinished(), 1) << program.seen();
    test::expectStepMatches(program.store.step(1, 1, 1), first.writtenPoints(1), 0, 1, 1);
    ASSERT_TRUE(saved(program, 1));
    ASSERT_TRUE(remembered(program, 1)) << program.seen();

    // Read to its end on the first, the same bytes in the second are still the second's.
    second.replaceData(1, memoryOf(first, 1));
    atThePort(second);
    ASSERT_TRUE(program.connect()) << program.seen();
    expectNamedAndAsked(program, 1, first.channel(1).WritePointer);
    ::unsetenv("OVALIS_PORTS");
}

// The device thread looks at every idle memory again after a reconnection of its own: a memory
// read to its end before stays unnamed, one this program never read is named again.
TEST(ReadMemory, TheDeviceThreadNamesOnlyUnreadDataAfterAReconnection)
{
    sim::Instrument instrument(instrumentWithSerial(7));
    instrument.calibrate();
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    const test::TempFolder folder("read-memory");
    {
        CoreProgram earlier(folder.path());
        ASSERT_TRUE(earlier.connect()) << earlier.seen();
        ASSERT_TRUE(runToItsEnd(earlier, instrument, 1)) << earlier.seen();
    }
    auto statusReads = [&] {
        const auto served = instrument.served();
        return std::count_if(served.begin(), served.end(),
                [](const sim::Instrument::Served &s) { return s.command == 18; });
    };
    // Cuts the port until the thread has tried to reach it, and waits until the thread has
    // reconnected and read the channel's status twice since.
    auto reconnect = [&](CoreProgram &program) {
        const std::size_t since = program.log.size();
        auto logged = [&](const std::string &start) {
            return std::any_of(program.log.begin() + static_cast<std::ptrdiff_t>(since),
                    program.log.end(), [&](const std::string &l) { return l.starts_with(start); });
        };
        instrument.simulator().vanish();
        if (!program.waitFor([&] { return logged("! Восстановление связи с прибором, попытка "); }))
            return false;
        instrument.simulator().reappear();
        if (!program.waitFor([&] { return logged(" ! Связь с прибором восстановлена"); }))
            return false;
        const auto reads = statusReads();
        return program.waitFor([&] { return statusReads() >= reads + 2; });
    };

    CoreProgram program(folder.path());
    ASSERT_TRUE(program.connect()) << program.seen();
    expectNothingUnread(program, 1);
    ASSERT_TRUE(reconnect(program)) << program.seen();
    EXPECT_EQ(program.state.LinkUp.load(), 1);
    expectNothingUnread(program, 1);

    program.disconnect();
    std::vector<std::uint8_t> elsewhere = memoryOf(instrument, 1);
    elsewhere.back() ^= 0x5a;
    instrument.replaceData(1, elsewhere);
    ASSERT_TRUE(program.connect()) << program.seen();
    ASSERT_EQ(device::UiSignals::take(program.state.Signals.UnreadMemoryFound[1]), 1);
    ASSERT_TRUE(reconnect(program)) << program.seen();
    expectNamedAndAsked(program, 1, static_cast<std::uint32_t>(elsewhere.size()));
    ::unsetenv("OVALIS_PORTS");
}

// "⇩" whose status read before the download is lost reads on to the end marker: the run saved
// whole is remembered all the same, on one channel and on the chassis, after a save that failed.
TEST(ReadMemory, ALoadWithoutItsStatusIsRememberedOnceSaved)
{
    onOneChannelAndOnTheChassis([](sim::Instrument &instrument, int ch,
                                        const std::filesystem::path &folder) {
        CoreProgram program(folder);
        ASSERT_TRUE(program.connect()) << program.seen();
        // Read to its end, but its save failed: the window remembers nothing.
        ASSERT_TRUE(startSeen(program, instrument, ch, 1)) << program.seen();
        ASSERT_EQ(program.waitFinished(), ch) << program.seen();
        ASSERT_FALSE(remembered(program, ch));

        {
            // Between two passes, so that the load's own status read is the one lost.
            std::lock_guard pass(program.link.ThreadPassMutex);
            instrument.spoilStatuses(1, ch);
            program.state.DataReadPointer[ch] = 0;
            program.store.clearRunData(ch);
            program.state.Requests.post(ch, device::Action::LoadData);
        }
        ASSERT_EQ(program.waitFinished(), ch) << program.seen();
        const auto written = static_cast<std::int32_t>(instrument.channel(ch).WritePointer);
        const std::optional<device::DownloadEnd> end = program.state.Signals.takeDownloadEnd(ch);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->Ending, device::DownloadEnd::Kind::Whole);
        EXPECT_EQ(end->DataBytes, std::nullopt) << "the status before the load was not lost";
        test::expectStepMatches(
                program.store.step(ch, 1, 1), instrument.writtenPoints(ch), 0, 1, 1);
        ASSERT_TRUE(saved(program, ch));
        EXPECT_TRUE(remembered(program, ch)) << program.seen();

        program.disconnect();
        ASSERT_TRUE(program.connect()) << program.seen();
        EXPECT_EQ(program.state.MemoryReadBefore[ch].load(), written);
        expectNothingUnread(program, ch);
    });
}
