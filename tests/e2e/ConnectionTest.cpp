#include "ConnectionRig.h"
#include "Instrument.h"
#include "StepChecks.h"
#include "core/catalogue/ModelCatalogue.h"
#include "core/catalogue/ModelLoadSink.h"
#include "core/control/FoundChannelsRecord.h"
#include "core/control/InstrumentConnection.h"
#include "core/device/Analyser.h"
#include "core/device/DeviceCommands.h"
#include "core/device/Link.h"
#include "core/device/LiveDataStore.h"
#include "core/device/Retries.h"
#include "core/device/SchedulerBlocks.h"
#include "core/device/SharedState.h"
#include "core/instrument/DeviceConfig.h"
#include "core/instrument/DeviceConstants.h"
#include "core/techniques/JobSelection.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ovalis;

using control::FoundChannelsRecord;
using test::CoreProgram;

namespace {

/// Starts a stationary run of `seconds` on channel ch and disconnects while the instrument runs
/// it: this program started the run and has lost sight of it. False when it did not start.
bool startAndLeave(CoreProgram &program, sim::Instrument &instrument, int ch, double seconds)
{
    // The run stands still until the program has let it go, however long its start takes.
    instrument.setRunSpeed(0);
    const bool started = program.connect() && program.startRun(ch, seconds);
    program.disconnect();
    instrument.setRunSpeed(1);
    return started && program.state.startedRun(ch).has_value();
}

/// What the memo's line of a channel that did not answer its probe says.
constexpr std::string_view NotAnswered = "не ответил при подключении";

/// The memo's lines that hold `text`, in their order.
std::vector<std::string> memoLinesWith(const CoreProgram &program, std::string_view text)
{
    std::vector<std::string> lines;
    for (const std::string &line : program.windows.Memo)
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

/// The memo's line of a run lost sight of that the connection (or the device thread) takes up.
std::string takenUpLine(int ch, std::uint32_t bytes)
{
    return "Канал " + std::to_string(ch)
            + ": работа, запущенная до потери связи с прибором, закончилась в приборе; ее данные "
              "загружаются и будут сохранены автоматически (записей: "
            + std::to_string(bytes / 5) + ", " + std::to_string(bytes) + " байт)";
}

/// The run lost sight of on channel ch, taken up at a connection, is read whole into the store,
/// once.
void expectLoadedWhole(CoreProgram &program, sim::Instrument &instrument, int ch)
{
    const std::optional<int> finished = program.waitFinished();
    ASSERT_TRUE(finished.has_value()) << program.seen();
    EXPECT_EQ(finished, ch);
    const auto written = instrument.writtenPoints(ch);
    ASSERT_FALSE(written.empty());
    test::expectStepMatches(program.store.step(ch, 1, 1), written, 0, 1, 1);
    EXPECT_EQ(program.state.DataReadPointer[ch].load(),
            static_cast<std::int32_t>(instrument.channel(ch).WritePointer));
    // Forgotten once the download has ended, just after the run is handed over.
    EXPECT_TRUE(program.waitFor([&] { return !program.state.startedRun(ch).has_value(); }));
    EXPECT_EQ(program.state.Signals.UnreadMemoryFound[ch].load(), 0);
    EXPECT_EQ(program.state.LinkUp.load(), 1);
}

} // namespace

TEST(Connection, ScanFindsEveryInstrumentAndSkipsWhatIsNoSerialPort)
{
    sim::Instrument one(sim::InstrumentSetup::oneChannel());
    sim::Instrument eight(sim::InstrumentSetup::eightChannel({16, 16, 0, 16, 16, 16, 16, 16}));
    const test::TempFolder folder("not-a-port");
    const auto notSerial = folder / "not-a-port";
    std::ofstream(notSerial) << "text";
    std::string ports = one.simulator().stablePath() + ":" + notSerial.string() + ":"
            + eight.simulator().stablePath();
    ::setenv("OVALIS_PORTS", ports.c_str(), 1);
    {
        CoreProgram program;
        ASSERT_EQ(program.connection.ScanPorts(), 2);
        const auto &found = program.connection.FoundDeviceTable();
        EXPECT_EQ(found[0].Port, 1);
        EXPECT_EQ(found[0].BaudMultiplier, 8);
        EXPECT_EQ(found[1].Port, 3);
        ASSERT_EQ(program.windows.List.size(), 2u);
        EXPECT_EQ(program.windows.List[0].rfind(
                          "Одноканальный потенциостат-гальваностат Maple, SN ", 0),
                0u);
        EXPECT_EQ(program.windows.List[1].rfind(
                          "Многоканальный потенциостат-гальваностат Linden, SN ", 0),
                0u);
        EXPECT_EQ(program.windows.Memo.back(), "Обнаружено приборов: 2");

        program.connection.ConnectChosenInstrument(1);
        ASSERT_EQ(program.state.LinkUp.load(), 1) << program.seen();
        EXPECT_EQ(program.config.ChannelCount, 8);
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(program.state.ChannelBoardType[4].load(), 16);
        EXPECT_EQ(program.windows.Absent, std::vector<int>{3}) << program.seen();
        program.connection.TakeUpRunningChannels(false);
        EXPECT_EQ(program.state.PollingEnabled.load(), 1);
        program.connection.StartDeviceThread();
        EXPECT_TRUE(program.connection.threadRunning());
        program.connection.DisconnectInstrument();
        EXPECT_FALSE(program.connection.threadRunning());
        EXPECT_EQ(program.state.LinkUp.load(), 0);
        EXPECT_EQ(program.link.PortOpen.load(), 0);
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, NoInstrumentIsReported)
{
    const test::TempFolder folder("not-a-port");
    const auto notSerial = folder / "not-a-port";
    std::ofstream(notSerial) << "text";
    ::setenv("OVALIS_PORTS", notSerial.c_str(), 1);
    {
        CoreProgram program;
        EXPECT_EQ(program.connection.ScanPorts(), 0);
        EXPECT_EQ(program.state.LinkUp.load(), 0);
        ASSERT_EQ(program.windows.Messages.size(), 1u);
        EXPECT_EQ(program.windows.Messages[0],
                "Не обнаружено ни одного прибора, проверьте правильность подключения и "
                "попробуйте снова");
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, OnlyASerialNumberReadAtThisConnectionIsRecordedAndCompared)
{
    // Instrument A is connected and let go; then instrument B of the same model, whose
    // constants replies are all lost while it is connected.
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        std::string serialTextOfA;
        std::string serialTextOfB;
    };

    const std::vector<Case> cases{
            {"one channel", sim::InstrumentSetup::oneChannel(), "25-2-7", "25-2-?"},
            {"eight channels", sim::InstrumentSetup::eightChannel(), "8-16-7", "8-16-?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::InstrumentSetup setupA = c.setup;
        setupA.SerialNumber = 7;
        sim::InstrumentSetup setupB = c.setup;
        setupB.SerialNumber = 8;
        sim::Instrument a(setupA);
        sim::Instrument b(setupB);
        const std::string ports = a.simulator().stablePath() + ":" + b.simulator().stablePath();
        ::setenv("OVALIS_PORTS", ports.c_str(), 1);
        {
            CoreProgram program;
            ASSERT_EQ(program.connectOnce(1), std::nullopt);
            EXPECT_EQ(program.config.SerialText, c.serialTextOfA) << program.seen();
            EXPECT_EQ(program.config.SchedulerOption, 1);
            program.connection.DisconnectInstrument();

            b.withholdConstants(1000);
            const std::optional<std::string> failed = program.connectOnce(2);
            b.withholdConstants(0);
            ASSERT_EQ(failed, std::nullopt);
            // Neither A's number nor a number never read stands for B's.
            EXPECT_EQ(program.config.SerialText, c.serialTextOfB) << program.seen();
            EXPECT_EQ(program.config.SerialNumber, std::nullopt);
            EXPECT_EQ(program.config.DisplayName.substr(
                              program.config.DisplayName.size() - c.serialTextOfB.size()),
                    c.serialTextOfB);
            EXPECT_EQ(program.constants.Channel[1].CurrentAdcGain[1], 0);
            EXPECT_EQ(program.config.SchedulerOption, 0); // A's constants carried the marker

            // B itself comes back after a failure: its type code decides, the link is restored.
            program.state.ConnectionReady = 1;
            device::DeviceCommands commands{
                    program.link, program.state, program.config, program.constants};
            device::LinkRetries retries{program.link, program.state, program.config, commands};
            b.simulator().injectFault(sim::Fault::Silence);
            EXPECT_EQ(retries.retryReadShortStatus(1), 0);
            EXPECT_EQ(program.state.LinkUp.load(), 1);
            EXPECT_EQ(program.state.Signals.LinkLost.load(), 0);
        }
        ::unsetenv("OVALIS_PORTS");
    }
}

TEST(Connection, ARunLostSightOfWhoseStatusIsLostAtTheConnectionIsLoadedWhole)
{
    // Lost once, the status comes with the read's retry; lost twice, the device thread reads it.
    for (const int lost : {1, 2}) {
        SCOPED_TRACE("status lost " + std::to_string(lost) + " times");
        sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
        instrument.calibrate();
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        {
            CoreProgram program;
            ASSERT_TRUE(startAndLeave(program, instrument, 1, 1)) << program.seen();
            ASSERT_TRUE(test::waitUntil([&] { return !instrument.runActive(1); }));

            instrument.spoilStatuses(lost, 1);
            ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
            const std::string notRead = "Состояние канала 1 не прочитано: работа, запущенная до "
                                        "потери связи с прибором, может оставаться в его памяти; "
                                        "ее данные будут загружены и сохранены автоматически, как "
                                        "только состояние канала будет прочитано";
            const std::string takenUp = takenUpLine(1, instrument.channel(1).WritePointer);
            const auto &memo = program.windows.Memo;
            EXPECT_EQ(std::count(memo.begin(), memo.end(), notRead), lost == 1 ? 0 : 1)
                    << program.seen();
            EXPECT_EQ(std::count(memo.begin(), memo.end(), takenUp), lost == 1 ? 1 : 0)
                    << program.seen();
            expectLoadedWhole(program, instrument, 1);
            program.collectLog();
            const auto &log = program.log;
            EXPECT_EQ(std::count(log.begin(), log.end(), takenUp + "|1"), lost == 2 ? 1 : 0)
                    << program.seen();
            EXPECT_EQ(instrument.writtenPoints(1).size(), 100U);
        }
        ::unsetenv("OVALIS_PORTS");
    }
}

TEST(Connection, AChassisChannelWhoseProbeIsLostOnceIsPresentAndItsRunLoaded)
{
    sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
    instrument.calibrate();
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    {
        CoreProgram program;
        ASSERT_TRUE(startAndLeave(program, instrument, 3, 1)) << program.seen();
        ASSERT_TRUE(test::waitUntil([&] { return !instrument.runActive(3); }));

        instrument.loseShortStatuses(1, 3);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.windows.Absent, std::vector<int>{}) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 16);
        const auto &memo = program.windows.Memo;
        EXPECT_EQ(std::count(memo.begin(), memo.end(),
                          takenUpLine(3, instrument.channel(3).WritePointer)),
                1)
                << program.seen();
        expectLoadedWhole(program, instrument, 3);
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, AConnectionRightAfterADisconnectionThatCutACommandConnects)
{
    // "Отключить" takes the link down before it stops the device thread, so the command under
    // way stops where it is: the instrument waits for the rest of its frame.
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        std::uint8_t command;
    };

    const std::vector<Case> cases{
            {"one channel, its status", sim::InstrumentSetup::oneChannel(), 18},
            {"eight channels, a channel's status", sim::InstrumentSetup::eightChannel(), 33},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Instrument instrument(c.setup);
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        {
            CoreProgram program;
            ASSERT_TRUE(program.connect()) << program.seen();
            std::atomic<bool> cut{false};
            instrument.simulator().atArrival(c.command, [&] {
                program.state.LinkUp = 0;
                cut = true;
            });
            ASSERT_TRUE(program.waitFor([&] { return cut.load(); }));
            program.connection.DisconnectInstrument();

            program.windows.Messages.clear();
            EXPECT_TRUE(program.connectAtFirstAttempt()) << program.seen();
            EXPECT_EQ(program.windows.Messages, std::vector<std::string>{}) << program.seen();
            EXPECT_EQ(program.windows.Absent, std::vector<int>{}) << program.seen();
        }
        ::unsetenv("OVALIS_PORTS");
    }
}

TEST(Connection, AnAcknowledgementTakenForAChannelsStatusTakesNoChannelUpAsRunning)
{
    // Channel 7 of the chassis is idle with an empty memory. A late acknowledgement answers its
    // probe at the connection, then the device thread's look at its status.
    sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    {
        CoreProgram program;
        const auto downloads = [&] {
            const auto served = instrument.served();
            return std::count_if(served.begin(), served.end(),
                    [](const auto &s) { return s.command == 40 || s.command == 5; });
        };
        const auto looksAt7Since = [&](std::size_t from) {
            const auto served = instrument.served();
            return std::count_if(served.begin() + static_cast<std::ptrdiff_t>(from), served.end(),
                    [](const auto &s) { return s.command == 32 && s.channel == 7; });
        };
        const auto expectIdle = [&] {
            EXPECT_EQ(program.state.ChannelBoardType[7].load(), 16) << program.seen();
            EXPECT_EQ(program.state.ChannelWorkState[7].load(), 1) << program.seen();
        };

        instrument.acknowledgeShortStatuses(1, 7);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        expectIdle();
        EXPECT_EQ(program.state.Requests.get(7).Action, device::Action::Stop);
        EXPECT_EQ(program.windows.Absent, std::vector<int>{}) << program.seen();

        const std::size_t from = instrument.served().size();
        instrument.acknowledgeShortStatuses(1, 7);
        // The acknowledgement, then the look asked again.
        ASSERT_TRUE(program.waitFor([&] { return looksAt7Since(from) >= 2; }));
        program.disconnect();
        expectIdle();
        EXPECT_EQ(downloads(), 0) << program.seen();
        EXPECT_EQ(program.state.Signals.takeFinishedChannel(), std::nullopt) << program.seen();
        program.collectLog();
        const std::string notAStatus =
                "Ответ на запрос состояния канала 7 не является состоянием канала: 1 2 3|0";
        EXPECT_EQ(std::count(program.log.begin(), program.log.end(), notAStatus), 2)
                << program.seen();
    }
    ::unsetenv("OVALIS_PORTS");
}

namespace {

bool isShortStatus(std::uint8_t command)
{
    return command == 2 || command == 32;
}

bool isStatusLook(std::uint8_t command)
{
    return isShortStatus(command) || command == 18 || command == 33;
}

/// How many commands that `counts` served for channel ch from the `from`th on.
std::ptrdiff_t servedSince(
        const sim::Instrument &instrument, std::size_t from, int ch, bool (*counts)(std::uint8_t))
{
    const auto served = instrument.served();
    return std::count_if(served.begin() + static_cast<std::ptrdiff_t>(from), served.end(),
            [&](const auto &s) { return s.channel == ch && counts(s.command); });
}

} // namespace

TEST(Connection, AStrayFrameReadAsAnIdleChannelsStatusTakesNoChannelUpAsRunning)
{
    // Frames whose sum holds and whose work state is "working", with a board type or an
    // overheat that the channel's board never reports, answer one status of an idle channel
    // with an empty memory: the connection's first status, its probe of the channel (once the
    // first has named the board), or the device thread's look. An idle one with a foreign board
    // comes first in the last row: it must not become the board the next is measured by.
    enum class Where { FirstStatus, Probe, DeviceThread };

    struct Stray
    {
        int ch;
        std::array<std::uint8_t, 3> frame;
    };

    struct Case
    {
        const char *name;
        bool chassis;
        std::vector<Stray> strays;
        Where where;
    };

    const std::vector<Case> cases{
            {"chassis, probe, board 1", true, {{7, {1, 2, 0}}}, Where::Probe},
            {"chassis, probe, board 255", true, {{7, {255, 2, 0}}}, Where::Probe},
            {"chassis, probe, overheat 7", true, {{7, {16, 2, 7}}}, Where::Probe},
            {"chassis, first status, board 1", true, {{1, {1, 2, 0}}}, Where::FirstStatus},
            {"chassis, device thread, board 255", true, {{7, {255, 2, 0}}}, Where::DeviceThread},
            {"one channel, probe, board 1", false, {{1, {1, 2, 0}}}, Where::Probe},
            {"one channel, probe, overheat 7", false, {{1, {2, 2, 7}}}, Where::Probe},
            {"one channel, first status, board 16", false, {{1, {16, 3, 0}}}, Where::FirstStatus},
            {"one channel, device thread, board 16", false, {{1, {16, 3, 0}}}, Where::DeviceThread},
            {"chassis, probe, idle board 255 at channel 1, then working at channel 2", true,
                    {{1, {255, 1, 0}}, {2, {255, 2, 0}}}, Where::Probe},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Instrument instrument(c.chassis ? sim::InstrumentSetup::eightChannel()
                                             : sim::InstrumentSetup::oneChannel());
        const std::uint8_t board = c.chassis ? 16 : 2;
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        {
            CoreProgram program;
            const auto downloads = [&] {
                const auto served = instrument.served();
                return std::count_if(served.begin(), served.end(),
                        [](const auto &s) { return s.command == 40 || s.command == 5; });
            };
            const auto expectIdle = [&] {
                for (const Stray &stray : c.strays) {
                    EXPECT_EQ(program.state.ChannelBoardType[stray.ch].load(), board)
                            << program.seen();
                    EXPECT_EQ(program.state.ChannelWorkState[stray.ch].load(), 1) << program.seen();
                    EXPECT_EQ(program.state.ChannelOverheat[stray.ch].load(), 0) << program.seen();
                }
            };
            const auto stray = [&] {
                for (const Stray &s : c.strays)
                    instrument.strayShortStatuses(1, s.ch, s.frame);
            };

            // The constants are read between the first status and the probes, which look at
            // channel 1 again: what the first status stored is seen as the constants are asked.
            std::atomic<int> firstBoard{-1};
            std::atomic<int> firstWorkState{-1};
            if (c.where == Where::FirstStatus) {
                stray();
                instrument.simulator().atArrival(8, [&] {
                    firstBoard = program.state.ChannelBoardType[1].load();
                    firstWorkState = program.state.ChannelWorkState[1].load();
                });
            }
            if (c.where == Where::Probe)
                instrument.simulator().atArrival(8, stray);
            ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
            if (c.where == Where::FirstStatus) {
                EXPECT_EQ(firstBoard.load(), board) << program.seen();
                EXPECT_EQ(firstWorkState.load(), 1) << program.seen();
            }
            EXPECT_EQ(program.config.SerialText,
                    instrument::serialText(
                            program.config.ChassisTypeCode, board, program.config.SerialNumber));
            expectIdle();
            for (const Stray &s : c.strays)
                EXPECT_EQ(program.state.Requests.get(s.ch).Action, device::Action::Stop)
                        << program.seen();
            EXPECT_EQ(program.windows.Absent, std::vector<int>{}) << program.seen();

            const std::size_t from = instrument.served().size();
            if (c.where == Where::DeviceThread)
                stray();
            // A channel taken up as running is read and downloaded in the pass that looks at
            // it; the next pass looks at it again.
            ASSERT_TRUE(program.waitFor([&] {
                return servedSince(instrument, from, c.strays.back().ch, isStatusLook) >= 4;
            }));
            program.disconnect();
            expectIdle();
            EXPECT_EQ(downloads(), 0) << program.seen();
            EXPECT_EQ(program.state.Signals.takeFinishedChannel(), std::nullopt) << program.seen();
            // Each stray frame was looked at twice, and the second look did not bear it out.
            program.collectLog();
            for (const Stray &s : c.strays) {
                const std::string unconfirmed = "Состояние канала " + std::to_string(s.ch)
                        + " не подтверждено повторным запросом: " + std::to_string(s.frame[0]) + " "
                        + std::to_string(s.frame[1]) + " " + std::to_string(s.frame[2]) + "|0";
                EXPECT_EQ(std::count(program.log.begin(), program.log.end(), unconfirmed), 1)
                        << program.seen();
            }
        }
        ::unsetenv("OVALIS_PORTS");
    }
}

TEST(Connection, AWorkingChannelIsTakenUpAtOnceOnItsBoardsStatusAndElseOnASecondLook)
{
    // A status that names the board this connection has seen, the chassis's for a channel not
    // yet looked at, is taken at once; the first status of a connection, and one naming another
    // board, are looked at twice.
    struct Case
    {
        const char *name;
        sim::InstrumentSetup setup;
        int ch;
        std::uint8_t board;
        std::ptrdiff_t shortStatuses; ///< of the channel, while connecting
    };

    const std::vector<Case> cases{
            {"chassis, the chassis's board", sim::InstrumentSetup::eightChannel(), 3, 16, 1},
            {"chassis, another board",
                    sim::InstrumentSetup::eightChannel({16, 28, 16, 16, 16, 16, 16, 16}), 2, 28, 2},
            {"chassis, channel 1", sim::InstrumentSetup::eightChannel(), 1, 16, 3},
            {"one channel", sim::InstrumentSetup::oneChannel(), 1, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Instrument instrument(c.setup);
        instrument.update(c.ch, [](sim::SimChannel &s) { s.WorkState = 2; });
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        {
            CoreProgram program;
            ASSERT_FALSE(program.connectOnce(1).has_value()) << program.seen();
            EXPECT_EQ(program.state.ChannelBoardType[c.ch].load(), c.board) << program.seen();
            EXPECT_EQ(program.state.ChannelWorkState[c.ch].load(), 2) << program.seen();
            EXPECT_EQ(servedSince(instrument, 0, c.ch, isShortStatus), c.shortStatuses)
                    << program.seen();
        }
        ::unsetenv("OVALIS_PORTS");
    }
}

TEST(Connection, BytesStillArrivingWhileTheLineIsClearedAreNotTakenForTheInstrumentsType)
{
    // The rest of a long reply that a disconnection cut goes on arriving, a byte a millisecond,
    // for longer than the clearing zeros take to send: one purge of the line leaves most of it.
    sim::Instrument instrument(sim::InstrumentSetup::oneChannel());
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    {
        CoreProgram program;
        instrument.simulator().sendStaleBytesAtClearing(300);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.config.ChassisTypeCode, 25);
        EXPECT_EQ(program.windows.Messages, std::vector<std::string>{}) << program.seen();
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, AChassisChannelThatDoesNotAnswerItsProbeIsNamedAndGetsTheUsersTickBack)
{
    // Slot 8 is empty; its tick is the start-up's, as in a new program folder.
    sim::Instrument instrument(sim::InstrumentSetup::eightChannel({16, 16, 16, 16, 16, 16, 16, 0}));
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    {
        CoreProgram program;
        ASSERT_EQ(program.state.ChannelEnabled[8].load(), 1);
        const auto absentLines = [&] { return memoLinesWith(program, NotAnswered); };
        const std::string third = "Канал 3 не ответил при подключении и считается отсутствующим; "
                                  "если канал установлен, подключитесь к прибору снова: отметка "
                                  "\"Включен\" будет возвращена каналу, когда он будет найден";
        const std::string fifth = "Канал 5 не ответил при подключении и считается отсутствующим; "
                                  "если канал установлен, подключитесь к прибору снова";
        const std::string thirdBack = "Канал 3 найден: отметка \"Включен\" возвращена";

        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.windows.Absent, std::vector<int>{8}) << program.seen();
        EXPECT_EQ(absentLines(), std::vector<std::string>{}) << program.seen();
        EXPECT_EQ(program.state.ChannelEnabled[8].load(), 0);
        program.state.ChannelEnabled[5] = 0; // the user's untick
        program.disconnect();

        // Both probes of channels 3 and 5 are lost on the line.
        instrument.loseShortStatuses(2, 3);
        instrument.loseShortStatuses(2, 5);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(program.state.ChannelEnabled[3].load(), 0);
        EXPECT_EQ(absentLines(), (std::vector<std::string>{third, fifth})) << program.seen();
        program.disconnect();

        // Still absent at the next connection: said again, once, the tick still kept; the
        // empty slot is never named.
        instrument.loseShortStatuses(2, 3);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(absentLines(), (std::vector<std::string>{third, fifth, third})) << program.seen();
        program.disconnect();

        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 16);
        EXPECT_EQ(program.state.ChannelBoardType[5].load(), 16);
        EXPECT_EQ(program.state.ChannelEnabled[3].load(), 1);
        EXPECT_EQ(program.state.ChannelEnabled[5].load(), 0);
        EXPECT_EQ(program.state.ChannelEnabled[8].load(), 0);
        const auto &memo = program.windows.Memo;
        EXPECT_EQ(std::count(memo.begin(), memo.end(), thirdBack), 1) << program.seen();
        EXPECT_EQ(absentLines().size(), 3U) << program.seen();
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, AChannelIsMissedOnlyInTheChassisThatHadIt)
{
    // Two chassis of one model, told apart by their serial numbers.
    sim::InstrumentSetup fullSetup = sim::InstrumentSetup::eightChannel();
    fullSetup.SerialNumber = 1001;
    sim::InstrumentSetup gapSetup =
            sim::InstrumentSetup::eightChannel({16, 16, 0, 16, 16, 16, 16, 16});
    gapSetup.SerialNumber = 1002;
    sim::Instrument full(fullSetup);
    sim::Instrument gap(gapSetup);
    const std::string ports = full.simulator().stablePath() + ":" + gap.simulator().stablePath();
    ::setenv("OVALIS_PORTS", ports.c_str(), 1);
    {
        CoreProgram program;
        const auto absentLines = [&] {
            return std::ranges::ssize(memoLinesWith(program, NotAnswered));
        };
        ASSERT_EQ(program.connection.ScanPorts(), 2);
        // As the main window connects the instrument chosen in the scan's list; the connection
        // is what is tested, so its first attempt counts.
        const auto connectTo = [&](int index) {
            program.connection.ConnectChosenInstrument(index);
            return program.state.LinkUp.load() == 1;
        };
        ASSERT_TRUE(connectTo(0)) << program.seen();
        EXPECT_EQ(program.windows.Absent, std::vector<int>{}) << program.seen();
        program.disconnect();

        // Slot 3 of the other chassis was never found there.
        ASSERT_TRUE(connectTo(1)) << program.seen();
        EXPECT_EQ(program.windows.Absent, std::vector<int>{3}) << program.seen();
        EXPECT_EQ(absentLines(), 0) << program.seen();
        program.disconnect();

        // Channel 3 of the first one was.
        full.loseShortStatuses(2, 3);
        ASSERT_TRUE(connectTo(0)) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(absentLines(), 1) << program.seen();
        program.disconnect();
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, AChannelFoundBeforeARestartIsNamedAtEachConnectionItStaysAwayAndGetsItsTickBack)
{
    sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
    ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
    const test::TempFolder folder("found-channels");
    const auto absentLines = [](const CoreProgram &program) {
        return memoLinesWith(program, NotAnswered);
    };
    const auto memoCount = [](const CoreProgram &program, const std::string &text) {
        return std::count(program.windows.Memo.begin(), program.windows.Memo.end(), text);
    };
    const std::string third = "Канал 3 не ответил при подключении и считается отсутствующим; "
                              "если канал установлен, подключитесь к прибору снова: отметка "
                              "\"Включен\" будет возвращена каналу, когда он будет найден";
    const std::string fifth = "Канал 5 не ответил при подключении и считается отсутствующим; "
                              "если канал установлен, подключитесь к прибору снова";
    // The ticks the settings carry from one run of the program to the next.
    std::array<std::uint8_t, instrument::MaxChannels + 1> ticks{};
    const auto close = [&ticks](CoreProgram &program) {
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            ticks[static_cast<std::size_t>(ch)] = program.state.ChannelEnabled[ch].load();
    };
    const auto restart = [&ticks](CoreProgram &program) {
        for (int ch = 1; ch <= instrument::MaxChannels; ++ch)
            program.state.ChannelEnabled[ch].store(ticks[static_cast<std::size_t>(ch)]);
    };
    {
        // Slot 8 misses both probes at the first connection: its tick is the start-up's.
        CoreProgram program(folder.path());
        instrument.loseShortStatuses(2, 8);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.windows.Absent, std::vector<int>{8}) << program.seen();
        EXPECT_EQ(absentLines(program), std::vector<std::string>{}) << program.seen();
        EXPECT_EQ(program.state.ChannelEnabled[8].load(), 0);
        program.state.ChannelEnabled[5] = 0; // the user's untick
        program.disconnect();
        close(program);
    }
    {
        // A line that does not read is named once and costs only itself.
        std::ofstream(FoundChannelsRecord::path(folder.path().string()), std::ios::app)
                << "8 x 11111111 00000000\n";
        CoreProgram program(folder.path());
        restart(program);
        instrument.loseShortStatuses(2, 3);
        instrument.loseShortStatuses(2, 5);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 0);
        EXPECT_EQ(program.state.ChannelEnabled[3].load(), 0);
        EXPECT_EQ(absentLines(program), (std::vector<std::string>{third, fifth})) << program.seen();
        EXPECT_EQ(program.state.ChannelEnabled[8].load(), 1);
        EXPECT_EQ(memoCount(program, "Канал 8 найден: отметка \"Включен\" возвращена"), 1)
                << program.seen();
        const std::string damage = "Ошибка в файле "
                + FoundChannelsRecord::path(folder.path().string()).string() + ", строка 2";
        const auto damageLines = [&] {
            return std::count_if(program.windows.Memo.begin(), program.windows.Memo.end(),
                    [&](const std::string &line) { return line.starts_with(damage); });
        };
        EXPECT_EQ(damageLines(), 1) << program.seen();
        program.disconnect();

        instrument.loseShortStatuses(2, 3);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(absentLines(program), (std::vector<std::string>{third, fifth, third}))
                << program.seen();
        EXPECT_EQ(damageLines(), 1) << program.seen();
        program.disconnect();
        close(program);
    }
    {
        // Its tick was gone from the settings when the program closed; the record kept it.
        CoreProgram program(folder.path());
        restart(program);
        ASSERT_EQ(program.state.ChannelEnabled[3].load(), 0);
        instrument.loseShortStatuses(2, 3);
        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(absentLines(program), std::vector<std::string>{third}) << program.seen();
        program.disconnect();

        ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
        EXPECT_EQ(program.state.ChannelBoardType[3].load(), 16);
        EXPECT_EQ(program.state.ChannelEnabled[3].load(), 1);
        EXPECT_EQ(program.state.ChannelEnabled[5].load(), 0);
        EXPECT_EQ(memoCount(program, "Канал 3 найден: отметка \"Включен\" возвращена"), 1)
                << program.seen();
        EXPECT_EQ(absentLines(program).size(), 1U) << program.seen();
        program.disconnect();
    }
    ::unsetenv("OVALIS_PORTS");
}

TEST(Connection, ARecordOfFoundChannelsThatCannotBeReadOrWrittenIsNamedOnceAndLosesNothing)
{
    const std::string third = "Канал 3 не ответил при подключении и считается отсутствующим; "
                              "если канал установлен, подключитесь к прибору снова: отметка "
                              "\"Включен\" будет возвращена каналу, если он будет найден до "
                              "закрытия программы";
    const std::string otherInstrument = "25 4 10000000 00000000\n";

    // What stands where the record goes, put there after the program's start, and a check
    // that the connections left it as it was.
    struct Case
    {
        const char *name;
        std::function<void(const std::filesystem::path &record)> make;
        std::function<void(const std::filesystem::path &record)> check;
    };

    const std::vector<Case> cases{
            {"a pipe",
                    [](const std::filesystem::path &record) {
                        ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
                    },
                    [](const std::filesystem::path &record) {
                        EXPECT_TRUE(std::filesystem::is_fifo(record));
                    }},
            {"a folder",
                    [](const std::filesystem::path &record) {
                        std::filesystem::create_directory(record);
                    },
                    [](const std::filesystem::path &record) {
                        EXPECT_TRUE(std::filesystem::is_directory(record));
                    }},
            // A superuser reads it all the same: the row is left out then.
            {"a file no one may read",
                    [&](const std::filesystem::path &record) {
                        std::ofstream(record) << otherInstrument;
                        std::filesystem::permissions(record, std::filesystem::perms::none);
                    },
                    [&](const std::filesystem::path &record) {
                        std::filesystem::permissions(record, std::filesystem::perms::owner_read);
                        std::ifstream file(record);
                        std::string line;
                        std::getline(file, line);
                        EXPECT_EQ(line + "\n", otherInstrument);
                    }},
            // Nothing to read, and no folder to write into.
            {"a file where its folder goes",
                    [](const std::filesystem::path &record) {
                        std::filesystem::remove_all(record.parent_path());
                        std::ofstream(record.parent_path()) << "x";
                    },
                    [](const std::filesystem::path &record) {
                        EXPECT_TRUE(std::filesystem::is_regular_file(record.parent_path()));
                    }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "a file no one may read" && ::geteuid() == 0)
            continue;
        sim::Instrument instrument(sim::InstrumentSetup::eightChannel());
        ::setenv("OVALIS_PORTS", instrument.simulator().stablePath().c_str(), 1);
        const test::TempFolder folder("found-channels");
        const std::filesystem::path record = FoundChannelsRecord::path(folder.path().string());
        {
            CoreProgram program(folder.path());
            c.make(record);
            const auto absentLines = [&] { return memoLinesWith(program, NotAnswered); };
            const auto recordLines = [&] {
                return std::ranges::ssize(memoLinesWith(program, record.string()));
            };
            ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
            EXPECT_EQ(recordLines(), 1) << program.seen();
            program.disconnect();

            instrument.loseShortStatuses(2, 3);
            ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
            EXPECT_EQ(absentLines(), std::vector<std::string>{third}) << program.seen();
            EXPECT_EQ(recordLines(), 1) << program.seen();
            program.disconnect();

            ASSERT_TRUE(program.connectAtFirstAttempt()) << program.seen();
            EXPECT_EQ(program.state.ChannelEnabled[3].load(), 1) << program.seen();
            EXPECT_EQ(recordLines(), 1) << program.seen();
            program.disconnect();
        }
        c.check(record);
        ::unsetenv("OVALIS_PORTS");
    }
}
